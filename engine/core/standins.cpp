// Temporary stand-ins for services of other engine parts that start-up and the pump call.
// Each block goes away when the real function lands in its own file.
#include "engine/gfx/text.h"
#include "engine/gfx/video.h"

// ---- TGA writing (engine/files/image.cpp) --------------------------------------------------
struct ruko_bitmap;
int ruko_save_tga(const char *, ruko_bitmap *, int) { return 1; }
// ---- end TGA writing -----------------------------------------------------------------------
