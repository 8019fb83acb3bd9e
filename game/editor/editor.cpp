// The room editor's loop: its screens, buttons, palette, room fields, keys, dialogs and help,
// play-testing the room, and proving it with the solver.
#include "game/editor/editor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/ruko.h"
#include "game/editor/browser.h"
#include "game/editor/paint.h"
#include "game/editor/solve_task.h"
#include "game/solver/solver.h"
#include "game/editor/thumbnails.h"
#include "game/play/colours.h"
#include "game/play/level.h"
#include "game/play/startup.h"
#include "game/play/title.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "game/rules/roomtext.h"
#include "game/rules/hooks.h"
#include "game/rules/level_state.h"

// Runs the room editor as a loop of modes held in maped_mode, with maped_mode2 naming the dialog
// message. Input handlers and keys mostly just put a command in action_item. Once events are
// handled, maped_frame_after_events carries it out, notices a changed mode, rebuilds the elements
// for it and draws the frame. The room being edited is the global puzzle; kept_room holds it while
// play or a watched solution overwrites puzzle, and must be copied back afterwards. maped_init has
// to come before the loop and maped_exit after it, since they create and free the spare rooms and
// the snapshot.
int32_t maped_mode = 0, maped_mode2 = 0;
int32_t quit_maped = 0;
// The command waiting for process_action_item, 0 for none. There is one slot, so a later request
// in the same frame replaces an earlier one.
int32_t action_item = 0;
int32_t selected_piece = CODE_WALL;
int32_t selected_group = 0;
int32_t show_grid = 1;
int32_t unsaved_changes_exist = 0;
// Element index of the open title or author field, -1 when neither is open. The browser's name
// field is kept apart in text_field_index.
int32_t text_field_i = -1;
// Shared by the title and author fields, so one of them at most can be open. The field is limited
// to 51 characters, which with the ending zero fits in 64.
char text_field_s[64];

// Four parallel tables describe the palette's 16 slots: column, row and width in steps of 40
// pixels, then the piece code. Slot 14, for example, has column 0, row 4, width 3 and code 7, so
// it is a 120 by 40 button at (440, 340). An entry added to one table needs its partner in the
// others, and the loops that count to 16 must follow.
const int32_t maped_piece_x[16] = {0, 2, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 3};
const int32_t maped_piece_y[16] = {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4};
const int32_t maped_piece_w[16] = {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 1};
const int32_t maped_piece_i[16] = {0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 20, 21, 22, 16, 7, 6};

static const char *const difficulty_name[5] = {"*", "**", "***", "****", "*****"};

namespace {

// The room as it was before a play-test or while a solution is watched.
struct puzzle *kept_room;
// The last frame drawn before a dialog or a solver run, shown dimmed behind it.
ruko_bitmap *snapshot;
bool snapshot_taken = false;
// The solver's last answer, for the dialog, watching and keeping it.
solve_task_result last_solve;
// The solution cut into entries, and how many of them are shown so far. watch_step runs from 0,
// the untouched room, up to the number of entries.
std::vector<std::string> watch_entries;
int watch_step = 0, watch_timer = 0;
int frame_counter = 0;
// The engine's exit hook while the editor runs: a solver run is stopped before shutdown.
void (*saved_exit_func)() = nullptr;
// Key states of the last frame, for shortcuts that act once per press.
bool key_was_down[512];

cpod *font(int n)
{
    return gfx_pod[n];
}

// True while the browser owns the screen. Typed letters then belong to its name field, so the
// single-letter shortcuts are off.
bool browsing()
{
    return maped_mode == MAPED_LOAD || maped_mode == MAPED_SAVE;
}

// The board and the help share the same side buttons and room fields, so the editing shortcuts
// work on both. Watching a solution looks alike but is left out, because puzzle then holds the
// replay and must not be edited or saved.
bool editing_screen()
{
    return maped_mode == MAPED_EDIT || maped_mode == MAPED_HELP;
}

// Stores the command in data[3], where vhand_maped_button reads it back both to pick the label and
// to request the action.
void add_button(int x, int y, int w, int command)
{
    int e = ruko_add_guie(ruko_back_page, x, y, w, 15, 0, vhand_maped_button);
    if (guie *g = ruko_get_gui_element(e)) g->data[3] = command;
}

// The open title or author field: its text goes into the room when confirmed.
void store_text_field()
{
    guie *g = ruko_get_gui_element(text_field_i);
    if (!g || g->type != GUI_TYPE_TEXTFIELD) return;
    // The element does not say which field it is, so its height on the screen decides. The title's
    // field is made at y 431 and the author's at y 451, with 441 between them. Moving those rows
    // in maped_generate_interface means moving this limit too.
    char *target = g->y < 441 ? puzzle->title : puzzle->author;
    std::snprintf(target, 256, "%s", text_field_s);
}

// Ends typing at once instead of waiting for the end of the frame. The text has to be stored
// before the index is dropped, and data[2] is set to 1 so that the element itself counts as
// finished. With no field open nothing happens, so callers need not check first.
void close_text_field(bool keep)
{
    if (text_field_i < 0) return;
    if (keep) store_text_field();
    if (guie *g = ruko_get_gui_element(text_field_i))
        if (g->type == GUI_TYPE_TEXTFIELD && g->data[2] == 0) g->data[2] = 1;
    text_field_i = -1;
}

void draw_label(ruko_bitmap *page, int line, int x, int y, int flags = 0, int colour = 255)
{
    ruko_draw_text_ex(page, maped_text("EDITOR_INTERFACE", line), font(POD_FONT_EDITOR), x, y,
                      flags | RUKO_TEXT_COLOUR, colour);
}

// Translates each pixel's palette index through dark_col, so gfx_calculate_dark_col must have run
// for the editor's palette first, as do_maped and play_room see to. Without a snapshot the page is
// left as it is.
void draw_dimmed_snapshot(ruko_bitmap *page)
{
    if (!snapshot) return;
    for (int y = 0; y < 480; y++) {
        const uint8_t *from = snapshot->line[y];
        uint8_t *to = page->line[y];
        for (int x = 0; x < 640; x++) to[x] = dark_col[from[x]];
    }
}

void draw_dialog_box(ruko_bitmap *page)
{
    if (ruko_bitmap *box = pod_bitmap(POD_EDITOR, 9))
        ruko_draw_sprite(box, page, 0, 0, 200, 190, 240, 100);
    else ruko_rect_lit(page, 200, 190, 439, 289, 224, 228, 231);
}

void centred(ruko_bitmap *page, const char *text, int y)
{
    ruko_draw_text_c(page, text, font(POD_FONT), 320, y);
}

// The two lines of a dialog message (the second may be empty).
void dialog_lines(char *a, char *b, int size)
{
    // Both lines start empty, so a message with one line can leave b alone and an unknown message
    // gives two empty lines. maped_draw looks at b to choose between the one-line and the two-line
    // layout.
    a[0] = b[0] = 0;
    auto line = [](int n) { return maped_text("EDITOR_INTERFACE", n); };
    switch (maped_mode2) {
    case MAPED_MSG_EXISTS:
        std::snprintf(a, size, "%s", line(18));
        std::snprintf(b, size, "%s", line(19));
        break;
    case MAPED_MSG_SAVED: std::snprintf(a, size, "%s", line(20)); break;
    case MAPED_MSG_NOT_SAVED:
        std::snprintf(a, size, "%s", line(21));
        std::snprintf(b, size, "%s", line(22));
        break;
    case MAPED_MSG_UNSAVED:
        std::snprintf(a, size, "%s", line(16));
        std::snprintf(b, size, "%s", line(17));
        break;
    case MAPED_MSG_SOLVED:
        std::snprintf(a, size, "%s", line(31));
        std::snprintf(b, size, brix_format("EDITOR_INTERFACE", 32, 1), last_solve.moves);
        break;
    case MAPED_MSG_UNSOLVABLE:
        std::snprintf(a, size, "%s", line(33));
        std::snprintf(b, size, brix_format("EDITOR_INTERFACE", 35, 1),
                      static_cast<int>(last_solve.states));
        break;
    case MAPED_MSG_LIMITS:
        std::snprintf(a, size, "%s", line(34));
        std::snprintf(b, size, brix_format("EDITOR_INTERFACE", 35, 1),
                      static_cast<int>(last_solve.states));
        break;
    case MAPED_MSG_KEPT:
        std::snprintf(a, size, "%s", line(36));
        std::snprintf(b, size, "%s", line(37));
        break;
    case MAPED_MSG_NO_CLIPBOARD: std::snprintf(a, size, "%s", line(38)); break;
    case MAPED_MSG_NOTHING_TO_EAT: std::snprintf(a, size, "%s", line(40)); break;
    default: break;
    }
}

// Messages that need a choice get OK and Cancel; other dialogs can simply be closed.
bool is_question(int message)
{
    return message == MAPED_MSG_EXISTS || message == MAPED_MSG_UNSAVED;
}

// The room's own file: the one it was opened from or saved to, and still names. A room from
// the clipboard is named after its title, but a file of that name is not its own.
bool has_room_file()
{
    return room_file_in_hand[0] && std::strcmp(room_file_in_hand, puzzle->filename) == 0;
}

// Puts the real room back from kept_room, because puzzle holds a replayed position during
// watching. Outside that mode it does nothing: kept_room may then be an old copy, and restoring it
// would lose edits.
void stop_watching()
{
    if (maped_mode != MAPED_WATCH) return;
    copy_puzzle(puzzle, kept_room);
    watch_entries.clear();
    maped_mode = maped_mode2 = 0;
}

// Replays from the starting room each time instead of adding one entry to the current position.
// With watch_step at 3, entries 0, 1 and 2 are joined and played from kept_room, so errors cannot
// build up from step to step.
void show_watch_step()
{
    std::string played;
    for (int i = 0; i < watch_step && i < static_cast<int>(watch_entries.size()); i++)
        played += watch_entries[static_cast<size_t>(i)];
    replay_entries(kept_room, played);
}

void start_watching()
{
    watch_entries = split_entries(last_solve.recording);
    // Without entries there is nothing to show, so the solved dialog stays open.
    if (watch_entries.empty()) return;
    // The room must be kept before the first replay, which starts from kept_room and takes over
    // puzzle.
    copy_puzzle(kept_room, puzzle);
    watch_step = 0;
    watch_timer = 0;
    maped_mode = MAPED_WATCH;
    maped_mode2 = 0;
    show_watch_step();
}

// Loads the solver's answer into the recorder and saves it through the same path as a played
// recording. current_source is 2 only for the time of the save and then gets its former value
// back. The browser lists are marked for a new scan, and the dialog tells whether rec_save
// returned 0.
void keep_solution()
{
    char path[1100];
    level_solution_filename(puzzle, path, sizeof path);
    int source = current_source;
    current_source = 2;
    rec_start();
    rec_load_from_string(last_solve.recording.c_str());
    int r = rec_save(path);
    current_source = source;
    rec_start();
    browser_rescan();
    maped_mode = MAPED_DIALOG;
    maped_mode2 = r == 0 ? MAPED_MSG_KEPT : MAPED_MSG_NOT_SAVED;
}

void start_solving()
{
    // Typed text goes into the room first, so the room handed to the solver is complete.
    close_text_field(true);
    draw_board_picture();
    // A run stopped a moment ago may still be ending.
    if (solve_task_state() != SOLVE_TASK_IDLE) solve_task_cancel();
    solve_task_limits limits;
    // If the search cannot start, the mode stays unchanged and the editor simply carries on.
    if (!solve_task_start(puzzle, limits)) return;
    maped_mode = MAPED_SOLVING;
    maped_mode2 = 0;
}

// Polled once a frame to collect a finished search. Taking the answer matters even when the player
// has stopped waiting, since otherwise the task would stay in its done state.
void check_solving()
{
    if (solve_task_state() != SOLVE_TASK_DONE) return;
    if (maped_mode != MAPED_SOLVING) {
        // A run the player stopped has ended: its answer is not wanted.
        solve_task_take();
        return;
    }
    last_solve = solve_task_take();
    maped_mode = MAPED_DIALOG;
    if (last_solve.status == SOLVE_TASK_SOLVED && last_solve.moves == 0) {
        // No chocolate at all: nothing to prove.
        maped_mode2 = MAPED_MSG_NOTHING_TO_EAT;
    } else if (last_solve.status == SOLVE_TASK_SOLVED) {
        // The solving screen has neither board nor room fields, so puzzle is still the room that
        // was handed to the solver and may carry its proof.
        maped_mark_validated();
        maped_mode2 = MAPED_MSG_SOLVED;
    } else {
        maped_mode2 =
            last_solve.status == SOLVE_TASK_UNSOLVABLE ? MAPED_MSG_UNSOLVABLE : MAPED_MSG_LIMITS;
    }
}

// Lets the player play the room with the normal level loop, then rebuilds the editor around the
// kept copy. The call does not return until the play is over, so the editor's own frame loop
// stands still meanwhile.
void play_room()
{
    close_text_field(true);
    copy_puzzle(kept_room, puzzle);
    current_source = 2;
    ruko_fade_palette_down(ruko_palette, 16);
    if (ruko_screen) ruko_clear_bitmap(ruko_screen);
    do_level();
    bool solved = room_was_solved != 0;
    // The room comes back as it was before the play, with the editor's palette and buttons.
    copy_puzzle(puzzle, kept_room);
    // This has to follow the copy back, which also restores the old validated flag; marking the
    // room earlier would be undone by it.
    if (solved) maped_mark_validated();
    room_was_solved = 0;
    if (snake_bmp) ruko_clear_bitmap(snake_bmp);
    maped_generate_interface();
    gfx_calculate_dark_col(game_palette(6));
    // The first editor frame is drawn and flipped under a black palette, so it stays unseen until
    // the fade brings the colours up.
    ruko_set_palette(ruko_black_palette);
    maped_draw(ruko_back_page);
    ruko_blit_back_page();
    ruko_flip_screen();
    ruko_fade_palette_up(game_palette(6), 16);
    maped_set_palette();
}

// Ctrl+S: to the room's own file, or through the save browser when it has none.
void quick_save()
{
    close_text_field(true);
    if (!has_room_file()) {
        // Setting the mode is enough: maped_frame_after_events sees the change and builds the
        // browser's elements in the same frame.
        maped_mode = MAPED_SAVE;
        return;
    }
    // save_over_existing_file asks no question, which is right here because has_room_file has
    // shown that the name is the room's own file.
    std::snprintf(current_filename, sizeof current_filename, "%s", puzzle->filename);
    save_over_existing_file();
}

// The game is shutting down: a search still going is stopped, and given a moment to end, but
// the window never waits long for a search in a large room.
void exit_hook()
{
    solve_task_stop();
    // At most 100 waits of 20 milliseconds, about two seconds, and fewer as soon as the search
    // leaves the running state.
    for (int i = 0; i < 100 && solve_task_state() == SOLVE_TASK_RUNNING; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (solve_task_state() == SOLVE_TASK_DONE) solve_task_take();
    // The hook found on entering the editor is passed on to, so the shutdown work set up before
    // the editor still happens.
    if (saved_exit_func) saved_exit_func();
}

// Reports a press in the frame where the key goes down and not again while it is held. It compares
// with the state stored by the previous call, so a key must be asked about once per frame: a
// second call would find no press, and a skipped frame would leave an old state behind. The code
// must lie in 0 to 511.
bool key_pressed_now(int code)
{
    bool down = ruko_get_key_state(code) != 0;
    bool was = key_was_down[code];
    key_was_down[code] = down;
    return down && !was;
}

} // namespace

const char *maped_text(const char *key, int line)
{
    return brix_text(key, line);
}

void maped_set_palette()
{
    gfx_set_palette(game_palette(6));
}

// Used after both a solved play-test and a solver proof. The flag is part of the room, so setting
// it counts as a change and leaving will ask about it.
void maped_mark_validated()
{
    puzzle->validated = 1;
    unsaved_changes_exist = 1;
}

void maped_init()
{
    // Rooms that already exist are reused; maped_exit sets the pointers to null, so the next visit
    // makes new ones.
    if (!undo_puzzle) undo_puzzle = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    if (!backup_puzzle) backup_puzzle = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    if (!temp_puzzle) temp_puzzle = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    if (!kept_room) kept_room = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    if (!snapshot) snapshot = ruko_create_bitmap(640, 480, 8);

    puzzle_clear(puzzle);
    std::snprintf(puzzle->title, sizeof puzzle->title, "Untitled");
    std::snprintf(puzzle->author, sizeof puzzle->author, "Anon.");
    puzzle->difficulty = 2;
    puzzle->validation = 0;
    puzzle->validated = 0;
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++) layer_put(puzzle, 0, x, y, CODE_EMPTY);
    // Undo exchanges puzzle with undo_puzzle, so the latter must hold a valid room from the start.
    // Before the first edit both are the same and an undo shows no difference.
    copy_puzzle(undo_puzzle, puzzle);

    unsaved_changes_exist = 0;
    room_file_in_hand[0] = 0;
    browser_rescan();
    thumbnails_create();
    paint_create();
    if (!loadsave_path[0]) set_default_loadsave_path();
    // A new room has just the folder as its filename. With room_file_in_hand empty, has_room_file
    // is false and Ctrl+S leads to the save browser.
    std::snprintf(puzzle->filename, sizeof puzzle->filename, "%s", loadsave_path);

    if (snake_bmp) ruko_clear_bitmap(snake_bmp);
    maped_mode = maped_mode2 = 0;
    // Must be reset before the interface is built, which closes and stores any open field; an old
    // index could put stale text into the new room.
    text_field_i = -1;
    snapshot_taken = false;
    std::memset(key_was_down, 0, sizeof key_was_down);
    maped_generate_interface();
    maped_set_palette();
    action_item = 0;
}

void maped_exit()
{
    // A search still going ends on its own thread; the next Solve or the next visit takes it.
    solve_task_stop();
    if (solve_task_state() == SOLVE_TASK_DONE) solve_task_take();
    // Done before the spare rooms are destroyed, because the real room is still in kept_room while
    // a solution is being watched.
    if (maped_mode == MAPED_WATCH) stop_watching();
    ruko_gui_clear();
    thumbnails_destroy();
    paint_destroy();
    destroy_puzzle(undo_puzzle);
    destroy_puzzle(backup_puzzle);
    destroy_puzzle(temp_puzzle);
    destroy_puzzle(kept_room);
    undo_puzzle = backup_puzzle = temp_puzzle = kept_room = nullptr;
    ruko_destroy_bitmap(snapshot);
    snapshot = nullptr;
    text_field_i = -1;
    text_field_index = -1;
    current_source = 1;
}

// Throws away the current elements and builds those of maped_mode. It must run whenever the mode
// or the dialog message changes, since old buttons would otherwise stay clickable. Element indexes
// kept from before are worthless afterwards.
void maped_generate_interface()
{
    // An open field is stored while its element still exists; after the clear its text could no
    // longer be matched to title or author.
    close_text_field(true);
    ruko_gui_clear();
    text_field_index = -1;
    switch (maped_mode) {
    case MAPED_EDIT:
    case MAPED_HELP: {
        if (maped_mode == MAPED_EDIT) {
            ruko_add_guie(ruko_back_page, MAPED_BOARD_X, MAPED_BOARD_Y, 360, 360, 0,
                          vhand_room_editor);
        } else {
            ruko_gui_add_scroll_box(ruko_back_page, 40, 28, 368, 360, vhand_help, 1000, 252, 254,
                                    255);
        }
        const int commands[6] = {MAPED_CMD_PLAY, MAPED_CMD_LOAD, MAPED_CMD_SAVE,
                                 MAPED_CMD_UNDO, MAPED_CMD_HELP, MAPED_CMD_LEAVE};
        // The six buttons stand 20 pixels apart, from y 50 to y 150, in the order of the commands
        // table.
        for (int i = 0; i < 6; i++) add_button(460, 50 + 20 * i, 120, commands[i]);
        add_button(584, 50, 52, MAPED_CMD_SOLVE);
        for (int i = 0; i < 16; i++) {
            int e = ruko_add_guie(ruko_back_page, 440 + 40 * maped_piece_x[i],
                                  180 + 40 * maped_piece_y[i], 40 * maped_piece_w[i], 40, 0,
                                  vhand_piece_button);
            if (guie *g = ruko_get_gui_element(e)) g->data[0] = i;
        }
        const int fields[5][4] = {{100, 428, 316, 16},
                                  {100, 448, 316, 16},
                                  {520, 408, 90, 16},
                                  {520, 428, 90, 16},
                                  {520, 448, 90, 16}};
        // The index f is what vhand_bluearea switches on: 0 title, 1 author, 2 difficulty, 3 wall,
        // 4 floor. Reordering the rows changes what each area edits.
        for (int f = 0; f < 5; f++) {
            int e = ruko_add_guie(ruko_back_page, fields[f][0], fields[f][1], fields[f][2],
                                  fields[f][3], 0, vhand_bluearea);
            if (guie *g = ruko_get_gui_element(e)) g->data[0] = f;
        }
        break;
    }
    case MAPED_LOAD:
    case MAPED_SAVE: browser_generate_interface(maped_mode); break;
    case MAPED_DIALOG:
        if (maped_mode2 == MAPED_MSG_SOLVED) {
            add_button(205, 260, 70, MAPED_CMD_WATCH);
            add_button(285, 260, 70, MAPED_CMD_KEEP_SOLUTION);
            add_button(365, 260, 70, MAPED_CMD_OK);
        } else if (is_question(maped_mode2)) {
            add_button(220, 260, 80, MAPED_CMD_OK);
            add_button(340, 260, 80, MAPED_CMD_CANCEL);
        } else {
            add_button(270, 260, 100, MAPED_CMD_OK);
        }
        break;
    case MAPED_SOLVING: add_button(280, 262, 80, MAPED_CMD_STOP_SOLVE); break;
    case MAPED_WATCH: add_button(460, 50, 120, MAPED_CMD_CANCEL); break;
    default: break;
    }
}

// Paints in layers: the mode's background and texts, then the elements through a GUI_DRAW
// broadcast, then the mouse cursor on top. It does not flip the screen; callers do that.
void maped_draw(ruko_bitmap *page)
{
    if (!page) return;
    frame_counter++;
    if (maped_mode == MAPED_DIALOG || maped_mode == MAPED_SOLVING) {
        draw_dimmed_snapshot(page);
        draw_dialog_box(page);
        if (maped_mode == MAPED_SOLVING) {
            centred(page, maped_text("EDITOR_INTERFACE", 30), 205);
            // The count appears once the solver reports more than zero states.
            if (int64_t seen = solve_task_progress()) {
                char text[128];
                std::snprintf(text, sizeof text, maped_text("EDITOR_INTERFACE", 35),
                              static_cast<int>(seen));
                ruko_draw_text_c(page, text, font(POD_FONT_EDITOR), 320, 250);
            }
            // Eight pictures, 16 to 23, shown for five frames each, so a turn takes 40 frames. At
            // frame 47, for example, 47 / 5 is 9 and 9 % 8 is 1, which gives picture 17.
            if (ruko_bitmap *spin = pod_bitmap(POD_EDITOR, 16 + (frame_counter / 5) % 8))
                ruko_draw_sprite(spin, page, 0, 0, 308, 224, 24, 24);
        } else {
            char a[256], b[256];
            dialog_lines(a, b, sizeof a);
            if (b[0]) {
                centred(page, a, 220);
                centred(page, b, 235);
            } else {
                centred(page, a, 225);
            }
        }
    } else if (browsing()) {
        browser_draw(page, maped_mode);
    } else {
        if (ruko_bitmap *bg = pod_bitmap(POD_EDITOR, 2)) ruko_blit(bg, page, 0, 0, 0, 0, 640, 480);
        else ruko_clear_bitmap(page);
        ruko_draw_text_c(page, maped_text("EDITOR_INTERFACE", 1), font(POD_FONT), 520, 22);
        draw_label(page, 2, 32, 411);
        draw_label(page, 3, 32, 431);
        draw_label(page, 4, 32, 451);
        ruko_set_clip(page, 100, 408, 416, 424);
        ruko_draw_text_ex(page, puzzle->filename, font(POD_FONT_EDITOR), 102, 411,
                          RUKO_TEXT_TRUNCATE | RUKO_TEXT_COLOUR, 255);
        ruko_reset_clip(page);
        draw_label(page, 5, 430, 411);
        draw_label(page, 6, 430, 431);
        draw_label(page, 7, 430, 451);
        if (maped_mode == MAPED_WATCH) {
            char text[256];
            std::snprintf(text, sizeof text, brix_format("EDITOR_INTERFACE", 39, 2), watch_step,
                          static_cast<int>(watch_entries.size()));
            ruko_draw_text_ex(page, text, font(POD_FONT_EDITOR), 520, 390,
                              RUKO_TEXT_CENTRE | RUKO_TEXT_COLOUR, 255);
            // No board element exists while watching, so the board is drawn here instead of by
            // vhand_room_editor.
            draw_board_picture();
            blit_board_picture(page, false);
        } else if (puzzle->validated) {
            draw_label(page, 8, 520, 390, RUKO_TEXT_CENTRE, 255);
        } else {
            draw_label(page, 9, 520, 390, RUKO_TEXT_CENTRE, 254);
        }
    }
    ruko_gui_broadcast(GUI_DRAW, 0);
    ruko_draw_mouse_cursor(page);
}

void process_action_item()
{
    int command = action_item;
    // Cleared before the command runs, so it is carried out once and a request made during its
    // work is not wiped out.
    action_item = 0;
    menu_option = 0;
    switch (command) {
    case MAPED_CMD_LOAD: maped_mode = MAPED_LOAD; break;
    case MAPED_CMD_SAVE: maped_mode = MAPED_SAVE; break;
    case MAPED_CMD_HELP: maped_mode = maped_mode == MAPED_HELP ? MAPED_EDIT : MAPED_HELP; break;
    case MAPED_CMD_LEAVE:
        if (unsaved_changes_exist) {
            maped_mode = MAPED_DIALOG;
            maped_mode2 = MAPED_MSG_UNSAVED;
        } else {
            quit_maped = 1;
        }
        break;
    case MAPED_CMD_CANCEL:
        if (maped_mode == MAPED_WATCH) stop_watching();
        // Cancel always ends in mode 0, so refusing to overwrite a file returns to the room, not
        // to the browser.
        maped_mode = maped_mode2 = 0;
        break;
    case MAPED_CMD_SAVE_NAME:
    case MAPED_CMD_OPEN_NAME:
        if (browsing()) process_filename();
        break;
    case MAPED_CMD_OK:
        if (maped_mode2 == MAPED_MSG_UNSAVED) {
            quit_maped = 1;
        } else if (maped_mode2 == MAPED_MSG_EXISTS) {
            save_over_existing_file();
        } else {
            maped_mode = maped_mode2 = 0;
        }
        break;
    case MAPED_CMD_TO_CLIPBOARD: save_to_clipboard(); break;
    case MAPED_CMD_FROM_CLIPBOARD: open_from_clipboard(); break;
    case MAPED_CMD_PLAY: play_room(); break;
    case MAPED_CMD_REBUILD: maped_generate_interface(); break;
    case MAPED_CMD_UNDO: {
        // An exchange, so a second undo brings the stroke back.
        copy_puzzle(backup_puzzle, puzzle);
        copy_puzzle(puzzle, undo_puzzle);
        copy_puzzle(undo_puzzle, backup_puzzle);
        // An undo counts as a change even when it brings back the saved state, as rooms are not
        // compared.
        unsaved_changes_exist = 1;
        if (snake_bmp) ruko_clear_bitmap(snake_bmp);
        break;
    }
    case MAPED_CMD_SOLVE: start_solving(); break;
    case MAPED_CMD_STOP_SOLVE:
        // The room is the editor's again at once; the search stops on its own thread.
        solve_task_stop();
        maped_mode = maped_mode2 = 0;
        break;
    case MAPED_CMD_WATCH: start_watching(); break;
    case MAPED_CMD_KEEP_SOLUTION: keep_solution(); break;
    default: break;
    }
}

// Turns keys into text for the elements, shortcuts and commands, in that order. Shortcuts with
// Control are looked at first and end the function, so one frame acts on one of them.
void maped_process_keys()
{
    bool ctrl = ruko_get_key_state(305) || ruko_get_key_state(306) || ruko_get_key_state(309) ||
                ruko_get_key_state(310);
    // These are read before any early return and in every mode, to keep the stored key states
    // current. Otherwise a key held while changing screens could look newly pressed later.
    bool s = key_pressed_now('s'), o = key_pressed_now('o'), z = key_pressed_now('z');
    bool f1 = key_pressed_now(282);
    int key = 0;
    while (ruko_keypressed()) {
        int k = ruko_readkey();
        // A letter typed with Control held is a shortcut, not text.
        if (k <= 0 || ctrl) continue;
        // Every typed key reaches the fields, so fast typing loses no letter.
        ruko_gui_key_event(k);
        // Elements receive each typed key, but the single-key commands below see just the last one
        // of the frame.
        key = k;
    }
    bool field_open = text_field_i >= 0 || browsing();
    if (editing_screen()) {
        if (ctrl && s) {
            quick_save();
            return;
        }
        if (ctrl && o) {
            close_text_field(true);
            action_item = MAPED_CMD_LOAD;
            return;
        }
        // While a title or author is being typed, undo is ignored, since it would exchange the
        // room under the open field.
        if (ctrl && z && text_field_i < 0) {
            action_item = MAPED_CMD_UNDO;
            return;
        }
        if (f1) {
            close_text_field(true);
            action_item = MAPED_CMD_HELP;
            return;
        }
    }
    if (!key) return;
    if (key == 27) {
        // In an open title or author field Escape ends the typing only.
        if (text_field_i >= 0) return;
        if (browsing()) {
            // Leaving the browser with Escape drops the folders walked through: the path from the
            // backup returns, and the lists must be scanned again to match it.
            std::snprintf(loadsave_path, sizeof loadsave_path, "%s", loadsave_path_backup);
            browser_rescan();
            maped_mode = maped_mode2 = 0;
        } else if (maped_mode == MAPED_SOLVING) {
            action_item = MAPED_CMD_STOP_SOLVE;
        } else if (maped_mode == MAPED_WATCH) {
            stop_watching();
        } else if (maped_mode != MAPED_EDIT) {
            maped_mode = maped_mode2 = 0;
        } else {
            action_item = MAPED_CMD_LEAVE;
        }
        return;
    }
    if (field_open) return;
    if (key == 'g' || key == 'G') show_grid = !show_grid;
    else if ((key == 'u' || key == 'U') && editing_screen()) action_item = MAPED_CMD_UNDO;
}

// One frame's work after the engine has handed out its events. Commands run first, a changed mode
// is answered with new elements next, and drawing comes last, so the picture and the buttons
// belong to the same mode.
void maped_frame_after_events()
{
    // Remembered to find out at the end whether anything in this frame changed the screen,
    // whichever function did it.
    int mode = maped_mode, mode2 = maped_mode2;
    if (maped_mode != MAPED_SOLVING) process_common_menu_option();
    maped_process_keys();
    process_action_item();
    check_solving();
    if (browsing()) {
        guie *g = ruko_get_gui_element(text_field_index);
        if (g && g->type == GUI_TYPE_TEXTFIELD && g->data[2] == 1) {
            // Taken back at once, so a confirmed name is processed a single time.
            g->data[2] = 0;
            process_filename();
            process_action_item();
            // Walking into a folder keeps the mode, so the comparison below would not rebuild the
            // browser. If the mode did change, that comparison does the work and this is skipped.
            if (maped_mode == mode && maped_mode2 == mode2) maped_generate_interface();
        }
    }
    // Shows one more entry every 40 frames. After the last entry the final position stays until
    // the player leaves.
    if (maped_mode == MAPED_WATCH && ++watch_timer >= 40) {
        watch_timer = 0;
        if (watch_step < static_cast<int>(watch_entries.size())) {
            watch_step++;
            show_watch_step();
        }
    }
    // The message is compared too, because one dialog can follow another and need different
    // buttons.
    if (maped_mode != mode || maped_mode2 != mode2) {
        bool dimmed_before = mode == MAPED_DIALOG || mode == MAPED_SOLVING;
        bool dimmed_now = maped_mode == MAPED_DIALOG || maped_mode == MAPED_SOLVING;
        // The screen behind a dialog is the last frame shown before it.
        if (dimmed_now && !dimmed_before && snapshot)
            ruko_blit(ruko_back_page, snapshot, 0, 0, 0, 0, 640, 480);
        maped_generate_interface();
        maped_set_palette();
    }
    // A value of 1 in data[2] means the text was confirmed and goes into the room; another value
    // that is not zero ends the typing and leaves the room's text as it was.
    if (text_field_i >= 0) {
        guie *g = ruko_get_gui_element(text_field_i);
        if (!g || g->type != GUI_TYPE_TEXTFIELD) {
            text_field_i = -1;
        } else if (g->data[2] != 0) {
            if (g->data[2] == 1) store_text_field();
            text_field_i = -1;
        }
    }
    if (!ruko_back_page) return;
    maped_draw(ruko_back_page);
    ruko_blit_back_page();
    ruko_flip_screen();
}

void do_maped()
{
    saved_exit_func = exit_func;
    ruko_set_exit_func(exit_hook);
    maped_init();
    gfx_calculate_dark_col(game_palette(6));
    ruko_set_palette(ruko_black_palette);
    maped_draw(ruko_back_page);
    ruko_blit_back_page();
    ruko_flip_screen();
    ruko_fade_palette_up(game_palette(6), 16);
    maped_set_palette();
    // Set just before the loop, so a quit request left from an earlier visit cannot end it
    // immediately.
    quit_maped = maped_mode = maped_mode2 = 0;
    while (!quit_maped && !ruko_quit) {
        if (browsing()) {
            // Files are checked two per pass, so the browser stays usable during a long scan: 100
            // files take about 50 passes.
            update_filelist();
            update_filelist();
        }
        ruko_handle_messages();
        maped_frame_after_events();
    }
    maped_exit();
    // The former hook returns after maped_exit has finished, so the editor's search is covered by
    // exit_hook until then.
    ruko_set_exit_func(saved_exit_func);
    ruko_fade_palette_down(ruko_palette, 16);
    if (ruko_screen) ruko_clear_bitmap(ruko_screen);
}

// --- the buttons, the palette, the room fields and help ---

void vhand_maped_button(guie *e, int x, int y, int, int message)
{
    if (!e) return;
    int n = static_cast<int>(e->data[3]);
    bool over = x >= e->x && x < e->x + e->w && y >= e->y && y < e->y + e->h;
    switch (message) {
    case GUI_ENTER: play_sound(SOUND_HOVER); break;
    case GUI_PRESS: play_sound(SOUND_PRESS); break;
    case GUI_RELEASE:
        // A button merely requests its command. Running it here could clear the elements while the
        // engine is still handing events to them. Letting go outside the button cancels the press.
        if (over) action_item = n;
        break;
    case GUI_DRAW: {
        ruko_bitmap *page = e->bmp;
        bool pressed = (e->flags & 3) == 3, hover = (e->flags & GUI_FLAG_OVER) != 0;
        int look = pressed ? 7 : hover ? 6 : 5;
        if (ruko_bitmap *body = pod_bitmap(POD_EDITOR, look)) {
            // The picture is drawn in two parts, so buttons of different widths keep their right
            // edge: a 120 pixel button takes the first 110 columns, then the picture's last 10 at
            // x + 110.
            ruko_draw_sprite(body, page, 0, 0, e->x, e->y, e->w - 10, e->h);
            ruko_draw_sprite(body, page, body->w - 10, 0, e->x + e->w - 10, e->y, 10, e->h);
        } else {
            ruko_rect_lit(page, e->x, e->y, e->x + e->w - 1, e->y + e->h - 1, 224, 228, 231);
        }
        const char *label = maped_text("EDITOR_BUTTON_NAME", n);
        if (n == MAPED_CMD_UNDO) label = brix_text("BUTTON_NAME", 14);
        if (n == MAPED_CMD_HELP && maped_mode == MAPED_HELP)
            label = maped_text("EDITOR_INTERFACE", 29);
        // A label wider than the button less 4 pixels is set in the small font; the 52 pixel Solve
        // button has room for 48.
        cpod *f = ruko_get_text_width(label, font(POD_FONT)) <= e->w - 4 ? font(POD_FONT)
                                                                         : font(POD_FONT_SMALL);
        ruko_draw_text_ex(page, label, f, e->x + e->w / 2, e->y + 2 + (pressed ? 1 : 0),
                          RUKO_TEXT_CENTRE, 0);
        break;
    }
    default: break;
    }
}

void vhand_piece_button(guie *e, int x, int y, int, int message)
{
    if (!e) return;
    int i = static_cast<int>(e->data[0]);
    if (i < 0 || i >= 16) return;
    bool over = x >= e->x && x < e->x + e->w && y >= e->y && y < e->y + e->h;
    if (message == GUI_RELEASE && over) {
        // Stores the piece code, not the slot number: slot 6 selects code 12. The highlight below
        // compares codes in the same way.
        selected_piece = maped_piece_i[i];
    } else if (message == GUI_PRESS) {
        play_sound(SOUND_PRESS);
    } else if (message == GUI_DRAW) {
        ruko_bitmap *page = e->bmp;
        if (ruko_bitmap *slot = pod_bitmap(POD_EDITOR, 8)) {
            ruko_blit(slot, page, 0, 0, e->x, e->y, e->w - 10, 40);
            ruko_blit(slot, page, slot->w - 10, 0, e->x + e->w - 10, e->y, 10, 40);
        }
        draw_palette_picture();
        blit_palette_piece(page, i, e->x + 4, e->y + 4);
        if (e->flags & GUI_FLAG_OVER)
            ruko_rect(page, e->x + 1, e->y + 1, e->x + e->w - 2, e->y + e->h - 2, 231);
        if (selected_piece == maped_piece_i[i]) {
            ruko_rect(page, e->x, e->y, e->x + e->w - 1, e->y + e->h - 1, 255);
            ruko_rect(page, e->x + 1, e->y + 1, e->x + e->w - 2, e->y + e->h - 2, 255);
        }
    }
}

void vhand_bluearea(guie *e, int x, int y, int, int message)
{
    if (!e) return;
    int field = static_cast<int>(e->data[0]);
    bool over = x >= e->x && x < e->x + e->w && y >= e->y && y < e->y + e->h;
    if (message == GUI_RELEASE && over) {
        unsaved_changes_exist = 1;
        switch (field) {
        case 0:
        case 1: {
            // The open field is stored first, because the new one uses the same text_field_s and
            // would overwrite text not yet in the room.
            close_text_field(true);
            text_field_i = ruko_gui_add_text_field(e->bmp, e->x + 3, e->y + 3, e->w - 6, e->h - 4,
                                                   text_field_s, font(POD_FONT_EDITOR), 51);
            const char *text = field == 0 ? puzzle->title : puzzle->author;
            size_t n = std::min<size_t>(std::strlen(text), 51);
            std::memcpy(text_field_s, text, n);
            text_field_s[n] = 0;
            if (guie *g = ruko_get_gui_element(text_field_i))
                g->data[0] = static_cast<intptr_t>(std::strlen(text_field_s));
            break;
        }
        // Clicks step through the values and wrap round: difficulty and wall run 0 to 4, floor 0
        // to 11, so a click on floor 11 gives 0.
        case 2: puzzle->difficulty = (puzzle->difficulty + 1) % 5; break;
        case 3: puzzle->wall = (puzzle->wall + 1) % 5; break;
        case 4: puzzle->floor = (puzzle->floor + 1) % 12; break;
        default: break;
        }
    } else if (message == GUI_DRAW) {
        ruko_bitmap *page = e->bmp;
        ruko_rectfill(page, e->x, e->y, e->x + e->w - 1, e->y + e->h - 1,
                      (e->flags & GUI_FLAG_OVER) ? 220 : 192);
        guie *open = ruko_get_gui_element(text_field_i);
        bool typing = open && text_field_i >= 0 && open->type == GUI_TYPE_TEXTFIELD &&
                      open->y >= e->y && open->y < e->y + e->h;
        if (typing) return;
        char text[256];
        int flags = RUKO_TEXT_COLOUR, tx = e->x + 3;
        switch (field) {
        case 0: std::snprintf(text, sizeof text, "%s", puzzle->title); break;
        case 1: std::snprintf(text, sizeof text, "%s", puzzle->author); break;
        case 2:
            // A difficulty outside 0 to 4 is shown as one star, so the name table is not read out
            // of bounds.
            std::snprintf(text, sizeof text, "%s",
                          difficulty_name[puzzle->difficulty >= 0 && puzzle->difficulty < 5
                                              ? puzzle->difficulty
                                              : 0]);
            break;
        case 3: std::snprintf(text, sizeof text, "%d", puzzle->wall); break;
        default: std::snprintf(text, sizeof text, "%d", puzzle->floor); break;
        }
        if (field >= 2) {
            flags |= RUKO_TEXT_CENTRE;
            tx = e->x + e->w / 2;
        }
        ruko_set_clip(page, e->x, e->y, e->x + e->w, e->y + e->h);
        ruko_draw_text_ex(page, text, font(POD_FONT_EDITOR), tx, e->y + 3, flags, 255);
        ruko_reset_clip(page);
    }
}

// Draws the help text shifted up by the scroll offset and measures it on the way. The first
// character of a line is a marker and is not drawn: a colon makes a heading, anything else plain
// text. Empty lines take no room, while a line with just its marker leaves a 12 pixel gap.
void vhand_help(guie *e, int, int, int, int message)
{
    if (!e || message != GUI_DRAW) return;
    ruko_bitmap *page = e->bmp;
    int offset = static_cast<int>(e->data[0]);
    ruko_set_clip(page, e->x, e->y, e->x + e->w, e->y + e->h);
    ruko_rectfill(page, e->x, e->y, e->x + e->w - 1, e->y + e->h - 1, 44);
    int y = e->y + 8 - offset;
    ruko_draw_text_ex(page, maped_text("EDITOR_INTERFACE", 28), font(POD_FONT), e->x + e->w / 2, y,
                      RUKO_TEXT_CENTRE | RUKO_TEXT_COLOUR, 103);
    y += 18;
    int last = 0;
    // Finds the last line with text after its marker, so that trailing blank lines do not lengthen
    // the scroll area.
    for (int line = 0; line < 200; line++) {
        const char *text = maped_text("EDITOR_HELP", line);
        if (text[0] && text[1]) last = line;
    }
    for (int line = 0; line <= last; line++) {
        const char *text = maped_text("EDITOR_HELP", line);
        if (!text[0]) continue;
        if (text[0] == ':') {
            y += 10;
            ruko_rectfill(page, e->x + 8, y + 3, e->x + 11, y + 6, 57);
            ruko_draw_text_ex(page, text + 1, font(POD_FONT), e->x + 16, y, RUKO_TEXT_COLOUR, 57);
        } else {
            ruko_draw_text_ex(page, text + 1, font(POD_FONT_EDITOR), e->x + 16, y, RUKO_TEXT_COLOUR,
                              32);
        }
        y += 12;
    }
    // The full height of the text, for the scroll box. Adding offset cancels the shift made at the
    // start, so the result does not depend on scrolling: with the title and three plain lines it
    // is 8 + 18 + 36 + 8 = 70.
    e->data[1] = y + offset - e->y + 8;
    ruko_reset_clip(page);
}
