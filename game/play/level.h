// Level play: the room's loop, its buttons and keys, the solved test and the saved solution.
// The level state the rules share (menu_option, room_was_solved, game_ticks, the message,
// current_source) is declared in game/rules/level_state.h, the sound calls in
// game/rules/hooks.h.
#pragma once
#include <cstdint>

struct ruko_bitmap;

// The commands buttons and keys leave in menu_option for the screen loops; a button carries
// its command in data[3].
enum {
    MENU_NONE = 0,
    MENU_ROOM_MAP = 1,
    MENU_INSTRUCTIONS = 2,
    MENU_EDITOR = 3,
    MENU_OPTIONS = 4,
    MENU_LEAVE = 5, // ends the level loop
    MENU_BACK = 8,
    MENU_SOUND_VOLUME = 10,
    MENU_MUSIC_VOLUME = 11,
    MENU_SCREEN_MODE = 12, // window or full screen
    MENU_PLAY_ROOM = 13,
    MENU_UNDO = 14,
    MENU_REDO = 15,
    MENU_RESTART_YES = 16,
    MENU_COMMUNITY = 17,
    MENU_INSTRUCTIONS_DONE = 23,
    MENU_COPY_RECORDING = 24,
    MENU_LOAD_RECORDING = 25,
    MENU_LEAVE_ROOM = 26, // asks first unless the room is solved
    MENU_NO = 27,
    MENU_LEAVE_YES = 28,
    MENU_RESTART = 29, // asks first
    MENU_CONTINUE = 30,
    MENU_QUIT = 31,
    MENU_LANGUAGE_BACK = 32,
    MENU_LANGUAGE = 33,
    MENU_ENGLISH = 34,
    MENU_FRENCH = 35,
    MENU_GERMAN = 36,
    MENU_SPANISH = 37,
    MENU_SCREEN_SHAKE = 38, // the blast's screen shake on or off
    MENU_LAST_NAMED = 38,   // the last command with a line of its own in "BUTTON_NAME"
    // Commands from 200 on are small picture buttons without a label.
    MENU_PREVIOUS_ROOM = 200,
    MENU_NEXT_ROOM = 201,
    MENU_PREVIOUS_SET = 202,
    MENU_NEXT_SET = 203,
    MENU_PREVIOUS_PLAYER = 204,
    MENU_NEXT_PLAYER = 205,
    MENU_PREVIOUS_PAGE = 206,
    MENU_NEXT_PAGE = 207,
    MENU_ROOM_PREVIEW = 1000,
};

// The sound effects, items of the sound pod.
enum {
    SOUND_HOVER = 2,       // the pointer enters a button
    SOUND_PRESS = 3,       // a button is pressed
    SOUND_START = 4,       // a room starts from the title screen
    SOUND_SOLVED = 5,      // the room becomes solved
    SOUND_JINGLE = 6,      // in place of the completion music when the music is off
    SOUND_PICKUP = 9,      // a block, chocolate or turkish block is picked up or let go
    SOUND_ANIMAL = 16,     // an animal or a snake is picked up or let go
    SOUND_BITE = 20,       // an eater bites; never restarted while playing
    SOUND_LAST_BITE = 21,  // an eater's last bite
    SOUND_ICE = 24,        // an ice block is picked up or let go
    SOUND_MAGIC_HOLD = 25, // a magic block is held; stopped on release
    SOUND_MAGIC_SET = 26,  // a magic block sets into wall
    SOUND_EXPLOSION = 27,
    SOUND_ICE_STOP = 28, // sliding ice stops
};

// Which side buttons level play shows: 0 play, 1 options, 2 leave confirmation, 3 restart
// confirmation.
extern int32_t menu_mode;
// 0 while the room is unsolved, then counts the ticks since it was solved.
extern int32_t finished_level_count;
// set x 40 + room of the room played last, for the title screen.
extern int32_t last_room;
// 1 while the instruction pages are shown.
extern int32_t showing_info;
// Gates the repeat of the undo and redo shortcut keys (milliseconds); 0 while not held.
extern int32_t modifier_key_down;
// 1 when the pointer is over a room window or the room button during this frame.
extern int32_t show_room_t;
extern int32_t instructions_page;
// The solved banner's figures: the moves of the solution just made, and the best known before
// it (0 when there was none).
extern int32_t solved_moves, solved_best;
extern const char *set_name[3];

void do_level();
// Points the rules' calls out (sounds, crumbs, texts) at level play's own; pod_init does it.
void install_level_hooks();
// Shows a text on the message line for 300 ticks.
void show_message(const char *text);
void load_internal_puzzle(int room, int set);
void level_init();
void brix_generate_ingame_interface();
void empty_level_pools();
void process_keys();
void check_finished_level();
void process_finished_level();
// The Options menu's recording buttons: each shows on the message line what came of it.
void copy_recording_to_clipboard();
void load_recording_from_clipboard();
void take_tga_screen_shot();
void save_screen_shot();
// 5000 random pushes of chocolate and blocks, each recorded as a move (rooms from the editor).
void do_shuffle();
// The keyboard focus of the side buttons: a frame round the focused one.
void draw_side_focus(ruko_bitmap *target);
