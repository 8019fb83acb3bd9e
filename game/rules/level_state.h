// The level state the rules share with level play: the rules read and write it, level play
// shows it. It lives here so the rules link and run without the screens.
#pragma once
#include <cstdint>

// The command level play runs next (set by the buttons, the keys and the rules).
extern int32_t menu_option;
// The message line: its text and the ticks it stays on screen.
extern int32_t show_message_count;
extern char message_string[256];
// Game ticks since the screen in play started; eaters blink and ice slides by them.
extern int32_t game_ticks;
// Set once the room has been solved in this visit.
extern int32_t room_was_solved;
// Where the room in play comes from: 1 a built-in room, 2 the editor or a room file.
extern int32_t current_source;
// The chosen set (0..2), player (0..4) and room (0..39).
extern int32_t current_set;
extern int32_t current_player;
extern int32_t current_room;
