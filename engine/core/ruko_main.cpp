// The engine-driven loop for applications that supply ruko_main_init/update/draw/exit.
#include <cstdio>

#include "engine/audio/sound.h"
#include "engine/core/input.h"
#include "engine/core/main.h"
#include "engine/gfx/video.h"
#include "engine/gui/gui.h"

// Runs update, draw, page display and event pump in turn. ruko_quit is tested only between frames,
// and ruko_main_exit runs before ruko_exit shuts the engine down.
int ruko_main(int argc, char **argv)
{
    ruko_set_argv0(argc > 0 ? argv[0] : "");
    ruko_main_init();
    while (!ruko_quit) {
        ruko_main_update();
        ruko_main_draw();
        ruko_blit_back_page();
        ruko_flip_screen();
        ruko_handle_messages();
    }
    ruko_main_exit();
    ruko_exit();
    return 0;
}
