// Level play: the room's loop, its buttons and keys, the solved test and the saved solution.
// The level state the rules share (menu_option, room_was_solved, game_ticks, the message,
// current_source) and the sound and message calls are declared in game/rules/standins.h.
#pragma once
#include <cstdint>

// Which side buttons level play shows: 0 play, 1 options, 2 leave?, 3 restart?
extern int32_t menu_mode;
// 0 while the room is unsolved, then counts the ticks since it was solved.
extern int32_t finished_level_count;
// set x 40 + room of the room played last, for the title screen.
extern int32_t last_room;
// 1 while the instruction pages are shown.
extern int32_t showing_info;
extern int32_t modifier_key_down;
// Set while the pointer is over a button or window that shows the selected room.
extern int32_t show_room_t;
extern int32_t instructions_page;
extern const char *set_name[3];

void do_level();
void load_internal_puzzle(int room, int set);
void level_init();
void brix_generate_ingame_interface();
void empty_level_pools();
void process_keys();
void check_finished_level();
void process_finished_level();
void take_tga_screen_shot();
void save_screen_shot();
// 5000 random pushes of chocolate and blocks, each recorded as a move (rooms from the editor).
void do_shuffle();
