// Temporary stand-ins for services of other engine parts that start-up and the pump call.
// Each block goes away when the real function lands in its own file.
#include "engine/gfx/text.h"
#include "engine/gfx/video.h"

