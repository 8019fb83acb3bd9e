// The move recording: entries, undo and redo by replay, recording files and the clipboard.
#pragma once
#include <cstdint>

struct puzzle;

// The fixed 16-bit mask of the room fingerprint: it keeps a recording's room check
// apart from the room text's validation value, which share the same hash.
#define CHASH_MASK 0x5A3Cu

struct rec {
    char *buf;
    int32_t cap;
    int32_t len; // cursor; the text after it is the redo history
    int32_t moves;
    int32_t max_moves;
    int32_t chash;
    int32_t old_max_moves;
};
extern thread_local struct rec rec; // one recording per thread, like the room

extern const char move_char[];  // "M0123456789abcdeSudlr"
extern const char snake_code[]; // indexed by direction code: "?lrud"

// The largest recording or room text file the readers take.
#define RULES_MAX_TEXT_FILE (1 << 20)

int is_move_char(int c);
char int_to_hex(int v);
int hex_to_int(int c);
int rec_count_moves(const char *text);
int generate_chash(struct puzzle *p);

void rec_init();
void rec_exit();
void rec_start();
// Back to the start with an empty recording and no eaters.
void rec_restart();
void rec_add_code(int c);
void rec_wind_back(int n);
int rec_get_number(int i);
void rec_check_last_move(int t);
int rec_execute(int pos);
// Undo rebuilds the room by replay and empties the eaters of the old room; it gives 0 when
// there was no move to take back. Redo gives 1 when it replayed an entry (and only then
// empties the eaters), 0 when there was nothing to redo.
int rec_undo();
int rec_redo();
int rec_get_moves();
int rec_get_max_moves();
int rec_get_old_max_moves();
void rec_set_old_max_moves(int v);
// Replaces *s (freeing it) by a copy of the whole recording text.
void rec_save_to_string(char **s);
void rec_load_from_string(const char *s);
// 0 on success; 1 when the file could not be written (the old file stays).
int rec_save(const char *path);
// 0 on success, 1 on failure, 2 when the recording belongs to another room.
int rec_load(const char *path);
// 0 when the moves are on the clipboard; 1 when the file or the clipboard tool failed.
int rec_save_to_clipboard();
// As rec_load; on success the room is back at its start with the entries ready to redo.
int rec_load_from_clipboard();

// The destination of the "M" entry that ends at the cursor: set it, or move it by one step.
void rec_set_destination(int x, int y);
void rec_shift_destination(int dx, int dy);
// Checks that text is a sequence of well-formed entries with every cell in the grid.
bool rec_text_is_valid(const char *text, int length);
