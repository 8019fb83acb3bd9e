// The instruction pages over level play and the title screen.
#include "game/play/brix.h"

void instructions_enter()
{
    // The illustrated pages come with the title screen; until then the room stays in view.
}

void draw_instructions() {}
