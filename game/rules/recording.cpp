// The move recording: appending entries, closing moves, replay, undo and redo,
// recording files and the clipboard.
#include "game/rules/recording.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/system.h"
#include "engine/files/file.h"
#include "engine/gfx/bitmap.h"
#include "game/rules/eater.h"
#include "game/rules/level_state.h"
#include "game/rules/moves.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"
#include "game/rules/roomtext.h"

// Keeps the moves of a room as one text and rebuilds the room by running that text again. A piece
// entry is M with a start and a destination cell (M2353 goes from 2,3 to 5,3); a snake entry is S,
// a cell and step letters. The cursor rec.len parts the moves done from those ready to redo, and
// undo replays from initial_state up to an earlier cursor. The room must therefore be in place
// before a recording starts. Files carry the whole text under a header with the room's
// fingerprint.
thread_local struct rec rec;

// The redo history that a new entry wrote over: a press that moves nothing gives it back.
static char *redo_tail;

static void forget_redo_tail()
{
    free(redo_tail);
    redo_tail = nullptr;
}

const char move_char[] = "M0123456789abcdeSudlr";
const char snake_code[] = "?lrud";

int is_move_char(int c)
{
    // strchr also finds the terminating zero, so 0 has to be ruled out first.
    return c != 0 && strchr(move_char, c) != nullptr;
}

char int_to_hex(int v)
{
    // Values outside 0..15 are clamped so that an entry keeps one character per coordinate.
    if (v < 0) return '0';
    if (v > 15) return 'f';
    return static_cast<char>(v < 10 ? '0' + v : 'a' + v - 10);
}

int hex_to_int(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    // 'a' is 97, so 97 - 87 gives 10. Letters past 'e' give 15 or more, which rec_execute turns
    // away with in_grid.
    if (c >= 'a' && c <= 'z') return c - 87;
    return 0;
}

static bool is_coord_char(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'e');
}
static bool is_step_char(int c)
{
    return c == 'l' || c == 'r' || c == 'u' || c == 'd';
}

int rec_count_moves(const char *text)
{
    int n = 0;
    if (!text) return 0;
    for (; *text; text++)
        if (*text == 'M' || *text == 'S') n++;
    return n;
}

int generate_chash(struct puzzle *p)
{
    // Only the low 16 bits count: a hash of 0x12345678 gives 0x5678 ^ 0x5A3C = 0x0C44.
    return static_cast<int>((generate_validation_hash(p) & 0xFFFFu) ^ CHASH_MASK);
}

static void rec_empty()
{
    forget_redo_tail();
    rec.len = rec.moves = rec.max_moves = 0;
    if (rec.buf) rec.buf[0] = 0;
}

static void rec_reserve(int needed)
{
    if (needed <= rec.cap) return;
    // Half as much again is taken to spare later calls: a need of 30000 makes the capacity 45000.
    // The buffer never shrinks here.
    rec.cap = needed * 3 / 2;
    rec.buf = static_cast<char *>(realloc(rec.buf, rec.cap));
}

void rec_init()
{
    free(rec.buf); // a second start-up call must not leak the first buffer
    rec.cap = 24576;
    rec.buf = static_cast<char *>(calloc(1, rec.cap));
    rec_empty();
    rec.old_max_moves = 0;
    if (!initial_state) initial_state = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    copy_puzzle(initial_state, puzzle);
    rec.chash = puzzle ? generate_chash(puzzle) : 0;
}

void rec_exit()
{
    destroy_puzzle(initial_state);
    initial_state = nullptr;
    free(rec.buf);
    rec.buf = nullptr;
    rec.cap = 0;
    // With buf already null this resets the counters and frees the kept redo text without writing
    // to the buffer.
    rec_empty();
}

void rec_start()
{
    rec_empty();
    copy_puzzle(initial_state, puzzle);
    rec.chash = generate_chash(puzzle);
}

void rec_restart()
{
    // The held move is dropped before the room under it is replaced.
    cancel_move();
    copy_puzzle(puzzle, initial_state);
    // The eaters belong to the room just replaced.
    clear_eaters();
    rec_empty();
    rec.chash = generate_chash(puzzle);
}

void rec_add_code(int c)
{
    if (!rec.buf) return;
    // Room is needed for the new character and the terminator. At the first capacity of 24576, a
    // cursor of 24574 triggers growth to 36864.
    if (rec.len + 2 >= rec.cap) {
        rec.cap = (rec.len + 2) * 3 / 2;
        rec.buf = static_cast<char *>(realloc(rec.buf, rec.cap));
    }
    if (c == 'M' || c == 'S') {
        // Until the piece really moves, the redo history after the cursor is only lent.
        forget_redo_tail();
        // This must happen before the write below, whose terminator cuts off the text after the
        // cursor. The coordinates and steps that follow find nothing left there, so saving at the
        // entry's first letter is enough.
        if (rec.buf[rec.len]) redo_tail = strdup(rec.buf + rec.len);
    }
    rec.buf[rec.len++] = static_cast<char>(c);
    rec.buf[rec.len] = 0;
    if (c == 'M' || c == 'S') {
        rec.moves++;
        rec.max_moves = rec.moves;
    }
}

void rec_wind_back(int n)
{
    // Only the cursor moves; the characters stay in the buffer and count as redo text.
    rec.len -= n;
    if (rec.len < 0) rec.len = 0;
}

int rec_get_number(int i)
{
    if (!rec.buf) return 0;
    // The index is relative to the cursor: -1 is the last character written, 0 the first one after
    // it.
    int at = rec.len + i;
    if (at < 0 || at >= static_cast<int>(strlen(rec.buf))) return 0;
    return hex_to_int(rec.buf[at]);
}

static bool entry_ends_at_cursor()
{
    // Coordinates are never 'M', so an M five places back means a complete piece entry. A snake
    // entry or an unfinished one fails the test and is left unchanged.
    return rec.buf && rec.len >= 5 && rec.buf[rec.len - 5] == 'M';
}

void rec_set_destination(int x, int y)
{
    if (!entry_ends_at_cursor()) return;
    rec.buf[rec.len - 2] = int_to_hex(x);
    rec.buf[rec.len - 1] = int_to_hex(y);
}

void rec_shift_destination(int dx, int dy)
{
    if (!entry_ends_at_cursor()) return;
    rec_set_destination(hex_to_int(rec.buf[rec.len - 2]) + dx,
                        hex_to_int(rec.buf[rec.len - 1]) + dy);
}

// Drops the entry that moved nothing and gives back the redo history it wrote over.
static void drop_last_entry(int n)
{
    rec.len -= n;
    rec.buf[rec.len] = 0;
    rec.moves--;
    // With two moves done and two to redo, a new entry makes moves and max_moves 3. Dropping it
    // gives 2, and the two entries in redo_tail bring max_moves back to 4.
    rec.max_moves = rec.moves;
    if (!redo_tail) return;
    int length = static_cast<int>(strlen(redo_tail));
    rec_reserve(rec.len + length + 1);
    memcpy(rec.buf + rec.len, redo_tail, length + 1);
    rec.max_moves = rec.moves + rec_count_moves(redo_tail);
    forget_redo_tail();
}

void rec_check_last_move(int t)
{
    if (!rec.buf) return;
    bool counts = true;
    // A magic piece's entry is kept and counted even when its start and destination are the same.
    if (t == CODE_MAGIC) {
        counts = true;
    } else if (t == CODE_SNAKE) {
        // An S three places back means a cell but no step letter, so the snake was only touched.
        if (rec.len >= 3 && rec.buf[rec.len - 3] == 'S') {
            drop_last_entry(3);
            counts = false;
        }
    } else {
        if (rec.len < 5 || rec.buf[rec.len - 5] != 'M') return;
        const char *e = rec.buf + rec.len - 5;
        // Start and destination agree, as in M3434: the piece was put back where it came from.
        if (e[1] == e[3] && e[2] == e[4]) {
            drop_last_entry(5);
            counts = false;
        }
    }
    // The entry stays, so the redo text it replaced is gone for good. After a drop there is
    // nothing left to free.
    forget_redo_tail();
    if (counts) player_stat_step(&current_player_stats()->moves_made);
}

// Removes the piece whose cells are marked in group_bmp from layers 0 to 2 and returns
// how many cells it had, with their positions.
static int lift_group(int *xs, int *ys)
{
    int n = 0;
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++)
            if (ruko_getpixel(group_bmp, x, y)) {
                xs[n] = x;
                ys[n] = y;
                n++;
                // Layer 3 is not cleared, so what it holds stays when a piece leaves.
                for (int l = 0; l < 3; l++) layer_put(puzzle, l, x, y, 0);
            }
    return n;
}

int rec_execute(int pos)
{
    if (!rec.buf || !puzzle || !group_bmp || pos < 0) return pos;
    int length = static_cast<int>(strlen(rec.buf));
    // Returning pos unchanged means nothing was run; rec_undo and rec_redo both stop on it.
    if (pos >= length) return pos;
    const char *e = rec.buf + pos;
    if (e[0] == 'M') {
        if (pos + 5 > length) return pos;
        int x = hex_to_int(e[1]), y = hex_to_int(e[2]), x2 = hex_to_int(e[3]),
            y2 = hex_to_int(e[4]);
        // A hand-edited entry may name cells off the grid; it starts no move.
        if (!in_grid(x, y) || !in_grid(x2, y2)) return pos;
        int c = layer_get(puzzle, 0, x, y), g = layer_get(puzzle, 1, x, y);
        int xs[PUZZLE_SIZE * PUZZLE_SIZE], ys[PUZZLE_SIZE * PUZZLE_SIZE];
        find_group(group_bmp, x, y);
        // The piece is lifted before the destination is looked at. Otherwise a wide piece moving
        // by one cell would find itself there and take the cell for occupied.
        int n = lift_group(xs, ys);
        if (layer_get(puzzle, 0, x2, y2) == CODE_EMPTY) {
            for (int i = 0; i < n; i++) {
                // Each cell moves by the same offset. For M2353 a piece on (2,3) and (3,3) lands
                // on (5,3) and (6,3). A magic piece turns into wall where it lands.
                int tx = xs[i] + x2 - x, ty = ys[i] + y2 - y;
                layer_put(puzzle, 0, tx, ty, c == CODE_MAGIC ? CODE_WALL : c);
                layer_put(puzzle, 1, tx, ty, g);
            }
        } else if (c == CODE_ANIMAL_T) {
            do_turkish_explode(x2, y2, 1);
        } else {
            // The destination is occupied, so this is a meal: the mover is already lifted, and the
            // whole group it reached goes too.
            find_group(group_bmp, x2, y2);
            lift_group(xs, ys);
        }
        return pos + 5;
    }
    if (e[0] == 'S') {
        if (pos + 3 > length) return pos;
        int x = hex_to_int(e[1]), y = hex_to_int(e[2]);
        if (!in_grid(x, y)) return pos;
        snake_x = x;
        snake_y = y;
        int p = pos + 3;
        for (; p < length && is_step_char(rec.buf[p]); p++) {
            // A letter's place in snake_code is its direction code: 'u' is at 3, DIR_UP, which
            // gives the step 0, -1.
            int d = static_cast<int>(strchr(snake_code, rec.buf[p]) - snake_code);
            move_snake(dir_dx[d], dir_dy[d], 1);
        }
        return p;
    }
    return pos;
}

// A piece still held or sliding belongs to the room that is about to be replaced:
// close its entry as a release would and let go of it.
static void end_move_in_progress()
{
    // A slide can go on with move_type 0; it then takes the piece branch of rec_check_last_move.
    // This may drop the last entry and shift the cursor, so callers do it before they use rec.len.
    if (move_type != 0 || (slide_ice >= 1 && slide_ice <= 4)) rec_check_last_move(move_type);
    cancel_move();
}

int rec_undo()
{
    if (!rec.buf) return 0;
    end_move_in_progress();
    copy_puzzle(puzzle, initial_state);
    // Replay eats at once; the eaters of the room just replaced have nothing left to do.
    clear_eaters();
    animal_was_eaten = 0;
    room_was_solved = 0;
    if (rec.len == 0) {
        rec.moves = 0;
        return 0;
    }
    int start = -1;
    // Entries differ in length, so the last one is found by its letter; M and S never occur inside
    // an entry.
    for (int i = rec.len - 1; i >= 0; i--)
        if (rec.buf[i] == 'M' || rec.buf[i] == 'S') {
            start = i;
            break;
        }
    if (start < 0) {
        rec.len = 0;
        rec.moves = 0;
        return 1;
    }
    // No terminator is written here: the entry taken back stays after the cursor, where rec_redo
    // finds it. max_moves keeps its value for the same reason.
    rec.len = start;
    rec.moves = 0;
    int p = 0;
    // Entries name cells but not what was eaten there, so a move cannot be reversed in place. All
    // earlier ones are run again and counted afresh; an entry that cannot run ends the replay.
    while (p < rec.len) {
        int q = rec_execute(p);
        if (q == p) break;
        p = q;
        rec.moves++;
    }
    return 1;
}

int rec_redo()
{
    // An entry still being written ends at the cursor, so this returns before a held piece is
    // disturbed.
    if (!rec.buf || rec.len >= static_cast<int>(strlen(rec.buf))) return 0;
    end_move_in_progress();
    int p = rec_execute(rec.len);
    if (p == rec.len) return 0;
    rec.len = p;
    rec.moves++;
    // Only a redo that really moves the recording replaces the eating in progress.
    clear_eaters();
    return 1;
}

int rec_get_moves()
{
    return rec.moves;
}
int rec_get_max_moves()
{
    return rec.max_moves;
}
int rec_get_old_max_moves()
{
    return rec.old_max_moves;
}
void rec_set_old_max_moves(int v)
{
    rec.old_max_moves = v;
}

void rec_save_to_string(char **s)
{
    if (!s) return;
    free(*s);
    *s = strdup(rec.buf ? rec.buf : "");
}

void rec_load_from_string(const char *s)
{
    if (!s || !rec.buf) return;
    int needed = static_cast<int>(strlen(s)) + 1;
    rec_reserve(needed);
    memcpy(rec.buf, s, needed);
    // The whole text becomes redo history. The room is not touched, and the entries only fit it
    // when it stands at its start position.
    rec.len = 0;
    rec.moves = 0;
    rec.max_moves = rec_count_moves(s);
}

int rec_save(const char *path)
{
    if (!path || !rec.buf) return 1;
    ruko_debugf("rec_save %s\n", path);
    ruko_file *f = ruko_fopen_replace(path);
    if (!f) {
        ruko_debugf("rec_save: cannot write %s\n", path);
        return 1;
    }
    // Moves and Len cover the redo part as well as the moves done, because the whole text is
    // written. rec_load compares both with what it reads.
    int length = static_cast<int>(strlen(rec.buf));
    bool editor = current_source == 2;
    ruko_fprintf(f, "[code]\nQuillmoor Recording\n");
    ruko_fprintf(f, "Room: %d  Set: %d  Moves: %d  Len: %d  Chash: %x\n",
                 editor ? 0 : current_room + 1, editor ? 0 : current_set + 1,
                 rec_count_moves(rec.buf), length, static_cast<unsigned>(rec.chash));
    // Lines hold 40 characters, so 100 characters make lines of 40, 40 and 20. Len leaves out the
    // line breaks, which rec_load skips.
    for (int i = 0; i < length; i += 40) {
        int n = length - i < 40 ? length - i : 40;
        ruko_fwrite(rec.buf + i, 1, n, f);
        ruko_fprintf(f, "\n");
    }
    ruko_fprintf(f, "[/code]\n");
    int closed = ruko_fclose(f);
    if (closed < 0) {
        ruko_debugf("rec_save: could not replace %s; the old file is kept\n", path);
        return 1;
    }
    // The new file is in place; only its folder's sync failed (logged by ruko_fclose).
    if (closed > 0) ruko_debugf("rec_save: %s saved, its folder not synced\n", path);
    return 0;
}

bool rec_text_is_valid(const char *text, int length)
{
    int p = 0;
    while (p < length) {
        if (text[p] == 'M') {
            if (p + 5 > length) return false;
            for (int k = 1; k < 5; k++)
                if (!is_coord_char(text[p + k])) return false;
            p += 5;
        } else if (text[p] == 'S') {
            if (p + 3 > length || !is_coord_char(text[p + 1]) || !is_coord_char(text[p + 2]))
                return false;
            p += 3;
            while (p < length && is_step_char(text[p])) p++;
        } else {
            return false;
        }
    }
    return true;
}

int rec_load(const char *path)
{
    if (!path || !rec.buf) return 1;
    int size = 0;
    char *text = read_whole_file(path, RULES_MAX_TEXT_FILE, &size, false);
    if (!text) return 1;
    int result = 1;
    int room = 0, set = 0, moves = 0, len = 0;
    unsigned file_chash = 0;
    const char *head = strstr(text, "Quillmoor Recording");
    const char *room_key = head ? strstr(head, "Room:") : nullptr;
    const char *chash_key = room_key ? strstr(room_key, "Chash") : nullptr;
    // The search starts at Chash because "Set" and "Moves" earlier in the header would match too.
    const char *start = chash_key ? strpbrk(chash_key, "MS") : nullptr;
    if (!room_key ||
        sscanf(room_key, "Room: %d  Set: %d  Moves: %d  Len: %d  Chash: %x", &room, &set, &moves,
               &len, &file_chash) != 5 ||
        room < -1 || set < -1 || room > 40 || set > 3 || len < 0) {
        free(text);
        return 1;
    }
    ruko_debugf("rec_load %s   chash: %d   expected: %d\n", path, static_cast<int>(file_chash),
                rec.chash);
    // Room -1 is accepted whatever its fingerprint. This test comes before the one for missing
    // moves, so an empty recording of another room gives 2 and one of this room gives 1.
    if (static_cast<int>(file_chash) != rec.chash && room != -1) {
        free(text);
        return 2;
    }
    if (!start) {
        free(text);
        return 1;
    }
    // The move text ends with the block; any other text after it is not part of it.
    const char *end = strstr(start, "[/code]");
    if (!end) end = text + size;
    char *moves_text = static_cast<char *>(malloc(end - start + 1));
    int n = 0;
    // Line breaks and other foreign characters are dropped, so text wrapped differently on its way
    // still loads.
    for (const char *c = start; c < end; c++)
        if (*c && is_move_char(*c)) moves_text[n++] = *c;
    moves_text[n] = 0;
    // The recording is changed only after all four checks pass; a failed load leaves the old one,
    // its cursor and any held move as they were.
    if (n < len) {
        ruko_debug("rec_load: not enough data!\n");
    } else if (n > len) {
        ruko_debug("rec_load: more data than Len!\n");
    } else if (rec_count_moves(moves_text) != moves) {
        ruko_debug("rec_load: Moves does not match the text!\n");
    } else if (!rec_text_is_valid(moves_text, n)) {
        ruko_debug("rec_load: bad move text!\n");
    } else {
        cancel_move();
        rec_reserve(n + 1);
        memcpy(rec.buf, moves_text, n + 1);
        rec.len = 0;
        rec.moves = 0;
        rec.max_moves = rec_count_moves(rec.buf);
        result = 0;
    }
    free(moves_text);
    free(text);
    return result;
}

int rec_save_to_clipboard()
{
    char path[512];
    ruko_prefix_with_appdata_path("cliptemp.txt", path);
    ruko_debugf("rec_save_to_clipboard: %s\n", path);
    if (rec_save(path)) return 1;
    // No display or no tool: the moves are not on the clipboard, whatever the file holds.
    if (ruko_load_clipboard_from_file(path) != 0) return 1;
    return 0;
}

int rec_load_from_clipboard()
{
    char path[512];
    ruko_prefix_with_appdata_path("cliptemp.txt", path);
    ruko_debugf("rec_load_from_clipboard: %s\n", path);
    ruko_save_clipboard_to_file(path);
    int r = rec_load(path);
    if (r == 0) {
        // rec_load puts the cursor at 0 but leaves the room alone, so the room must go back to the
        // start for redo to match.
        copy_puzzle(puzzle, initial_state);
        clear_eaters();
    }
    return r;
}
