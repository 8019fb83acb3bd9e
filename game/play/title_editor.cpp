// Stand-in for the room editor's loop until the editor is part of the game.
#include "engine/ruko.h"
#include "game/play/title_editor.h"

// Weak, so that the editor's own loop replaces it once both are linked.
[[gnu::weak]] void do_maped()
{
    ruko_debug("do_maped: the room editor is not part of this build\n");
}
