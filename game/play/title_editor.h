// The room editor as the title screen opens it.
#pragma once

// The room editor's loop (game/editor/editor.cpp); it returns when the player leaves it.
void do_maped();
