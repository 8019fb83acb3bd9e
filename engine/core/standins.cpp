// Temporary stand-ins for services of other engine parts that start-up and the pump call.
// Each block goes away when the real function lands in its own file.
#include "engine/gfx/text.h"
#include "engine/gfx/video.h"
#include "engine/gui/gui.h"

// ---- video output (engine/gfx/video.cpp) -------------------------------------------------
int ruko_gfx_init() { return 0; }
int ruko_gfx_exit() { return 0; }
int ruko_get_windowed() { return ruko_screen_mode == RUKO_MODE_FULLSCREEN ? 0 : ruko_screen_mode == RUKO_MODE_SMALL ? 2 : 1; }
void ruko_set_windowed(int) {}
void ruko_toggle_fullscreen() {}
void ruko_glViewport(int, int, int, int) {}
// ---- end video output ----------------------------------------------------------------------

// ---- GUI pass (engine/gui/gui.cpp) ---------------------------------------------------------
void ruko_gui_init() {}
void ruko_gui_exit() {}
void ruko_process_gui() {}
// ---- end GUI pass --------------------------------------------------------------------------
