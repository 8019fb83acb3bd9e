// The room editor: its screen modes, its loop, the buttons and fields, help and play-testing.
#pragma once
#include <cstdint>

struct guie;
struct ruko_bitmap;

// Screen modes (maped_mode).
enum {
    MAPED_EDIT = 0,
    MAPED_LOAD = 1,
    MAPED_SAVE = 2,
    MAPED_DIALOG = 3,
    MAPED_HELP = 5,
    MAPED_WATCH = 6, // the solver's solution played on the board
    MAPED_SOLVING = 7,
};

// Dialog messages (maped_mode2 in MAPED_DIALOG).
enum {
    MAPED_MSG_EXISTS = 1,
    MAPED_MSG_SAVED = 2,
    MAPED_MSG_NOT_SAVED = 3,
    MAPED_MSG_UNSAVED = 6,
    MAPED_MSG_SOLVED = 7,
    MAPED_MSG_UNSOLVABLE = 8,
    MAPED_MSG_LIMITS = 9,
    MAPED_MSG_KEPT = 10,
    MAPED_MSG_NO_CLIPBOARD = 11,
    MAPED_MSG_NOTHING_TO_EAT = 12,
};

// Command numbers of the editor's buttons and keys (action_item).
enum {
    MAPED_CMD_LOAD = 1,
    MAPED_CMD_SAVE = 2,
    MAPED_CMD_HELP = 3,
    MAPED_CMD_LEAVE = 4,
    MAPED_CMD_CANCEL = 5,
    MAPED_CMD_SAVE_NAME = 6,
    MAPED_CMD_OPEN_NAME = 7,
    MAPED_CMD_OK = 8,
    MAPED_CMD_TO_CLIPBOARD = 10,
    MAPED_CMD_FROM_CLIPBOARD = 11,
    MAPED_CMD_PLAY = 12,
    MAPED_CMD_REBUILD = 14,
    MAPED_CMD_UNDO = 15,
    MAPED_CMD_SOLVE = 16,
    MAPED_CMD_STOP_SOLVE = 17,
    MAPED_CMD_WATCH = 18,
    MAPED_CMD_KEEP_SOLUTION = 19,
};

extern int32_t maped_mode, maped_mode2;
extern int32_t quit_maped;
extern int32_t action_item;
extern int32_t selected_piece;
extern int32_t selected_group;
extern int32_t show_grid;
extern int32_t unsaved_changes_exist;
extern int32_t text_field_i;
extern char text_field_s[64];

// Palette buttons: column, row and width in 40-pixel steps, and the code each one paints.
extern const int32_t maped_piece_x[16], maped_piece_y[16], maped_piece_w[16], maped_piece_i[16];

void do_maped();
void maped_init();
void maped_exit();
void maped_generate_interface();
void maped_draw(ruko_bitmap *page);
void maped_process_keys();
void process_action_item();
// One frame of the editor's loop after the event pump (keys, commands, fields, drawing);
// do_maped runs it, and the tests drive it frame by frame.
void maped_frame_after_events();
// The editor palette (pod 0 item 6) made current.
void maped_set_palette();
// The room's validated standing changed from outside a stroke (play-testing, the solver).
void maped_mark_validated();

void vhand_maped_button(guie *e, int x, int y, int buttons, int message);
void vhand_piece_button(guie *e, int x, int y, int buttons, int message);
void vhand_bluearea(guie *e, int x, int y, int buttons, int message);
void vhand_help(guie *e, int x, int y, int buttons, int message);
// A line of the editor's texts; the string lists of the current language.
const char *maped_text(const char *key, int line);
