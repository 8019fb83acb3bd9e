// Level play: the room's loop, its buttons and keys, the solved test and the saved solution.
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "engine/ruko.h"
#include "game/play/colours.h"
#include "game/play/effects.h"
#include "game/play/frame.h"
#include "game/play/hint.h"
#include "game/play/instructions.h"
#include "game/play/keyplay.h"
#include "game/play/level.h"
#include "game/play/startup.h"
#include "game/play/title.h"
#include "game/rules/eater.h"
#include "game/rules/hooks.h"
#include "game/rules/level_state.h"
#include "game/rules/moves.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"

// Level play runs one room from opening to leaving. do_level repeats a pass that reads keys,
// moves, draws and handles messages, then carries out whatever command a button or key left in
// menu_option, until that command is MENU_LEAVE. menu_mode picks the table of side buttons, so a
// change to it must be followed by brix_generate_ingame_interface. The solved test works only
// after move_was_made is set, and finished_level_count tells whether the celebration has begun.
// Undo, redo, restart and a loaded recording therefore zero both.
int32_t menu_mode = 0;
int32_t finished_level_count = 0;
int32_t last_room = 0;
int32_t showing_info = 0;
int32_t modifier_key_down = 0;
int32_t show_room_t = 0;
int32_t instructions_page = 0;
int32_t solved_moves = 0, solved_best = 0;
const char *set_name[3] = {"Easy", "Medium", "Hard"};

// Side buttons: x, y, two unused values, data[2], width, command.
static const int32_t button_dat[7][7] = {
    {500, 100, 200, 0, 0, 58, MENU_UNDO},          {562, 100, 200, 0, 0, 58, MENU_REDO},
    {500, 130, 200, 0, 0, 120, MENU_RESTART},      {500, 170, 200, 0, 0, 120, MENU_OPTIONS},
    {500, 200, 200, 0, 0, 120, MENU_INSTRUCTIONS}, {500, 230, 200, 0, 0, 120, MENU_LEAVE_ROOM},
    {500, 260, 200, 0, 0, 120, MENU_HINT}, // the next move of a shortest solution
};
static const int32_t button_dat_options[6][7] = {
    {500, 100, 200, 0, 0, 120, MENU_SOUND_VOLUME},
    {500, 130, 200, 0, 0, 120, MENU_MUSIC_VOLUME},
    {500, 160, 200, 0, 0, 120, MENU_SCREEN_MODE},
    {500, 190, 200, 0, 0, 120, MENU_LOAD_RECORDING},
    {500, 220, 200, 0, 0, 120, MENU_COPY_RECORDING},
    {500, 250, 200, 0, 0, 120, MENU_BACK},
};
// Yes and No share the place of one full button: 500 + 58 ends at 558, and after a gap of 4 the
// second runs from 562 to 620, the right edge of a 120 wide button. They take the hint button's
// row, so no hint is offered while the question stands.
static const int32_t button_dat_exit[7][7] = {
    {500, 100, 200, 0, 0, 58, MENU_UNDO},
    {562, 100, 200, 0, 0, 58, MENU_REDO},
    {500, 130, 200, 0, 0, 120, MENU_RESTART},
    {500, 170, 200, 0, 0, 120, MENU_OPTIONS},
    {500, 200, 200, 0, 0, 120, MENU_INSTRUCTIONS},
    {500, 260, 200, 0, 0, 58, MENU_LEAVE_YES},
    {562, 260, 200, 0, 0, 58, MENU_NO},
};
static const int32_t button_dat_restart[7][7] = {
    {500, 100, 200, 0, 0, 58, MENU_UNDO},        {562, 100, 200, 0, 0, 58, MENU_REDO},
    {500, 150, 200, 0, 0, 58, MENU_RESTART_YES}, {562, 150, 200, 0, 0, 58, MENU_NO},
    {500, 190, 200, 0, 0, 120, MENU_OPTIONS},    {500, 220, 200, 0, 0, 120, MENU_INSTRUCTIONS},
    {500, 250, 200, 0, 0, 120, MENU_LEAVE_ROOM},
};

// The two numbers become one index into 120 rooms, so set 2, room 5 is entry 85. Only that index
// is checked, so room must stay within 0 to 39 or it lands in another set. A bad index or an empty
// entry leaves puzzle and current_source as they were.
void load_internal_puzzle(int room, int set)
{
    int i = set * 40 + room;
    if (i < 0 || i >= 120 || !internal_puzzle[i]) return;
    copy_puzzle(puzzle, internal_puzzle[i]);
    current_source = 1;
}

void level_init()
{
    show_message_count = 0;
    // -20 lies off the 15 by 15 board, so no position left from the room before carries over.
    last_eater_x = last_eater_y = -20;
}

// The side buttons in their table's order, for the keyboard focus (Up and Down; -1: none).
static int side_element[8], side_count = 0, side_focus = -1;

// Adds one table's rows as buttons and remembers their elements in the same order for the
// keyboard. The focus is dropped because the same index may mean another button in the new table.
// count must not exceed the table's rows, and the options table has one fewer than the others.
static void add_buttons(const int32_t (*rows)[7], int count)
{
    side_count = 0;
    side_focus = -1;
    for (int i = 0; i < count; i++) {
        const int32_t *r = rows[i];
        // The tables' y values are 30 less than where the buttons stand: a row with 100 is placed
        // at 130.
        int e = ruko_add_guie(ruko_back_page, r[0], r[1] + 30, r[5], 20, 0, vhand_button);
        // Buttons past the eighth would still be added to the page, but Up and Down could not
        // reach them.
        if (side_count < 8) side_element[side_count++] = e;
        if (guie *g = ruko_get_gui_element(e)) {
            g->data[2] = r[4];
            g->data[3] = r[6];
        }
    }
}

// Steps round the buttons in both directions. The added side_count keeps the remainder from going
// negative: with 7 buttons, -1 from index 0 gives (-1 + 7) % 7 = 6, the last one. With no focus
// yet, Down starts at the first button and Up at the last.
static void move_side_focus(int step)
{
    if (side_count == 0) return;
    if (side_focus < 0) side_focus = step > 0 ? 0 : side_count - 1;
    else side_focus = ((side_focus + step) % side_count + side_count) % side_count;
}

// Draws two nested frames, the inner in colour 64 starting 2 pixels outside the button and the
// outer in colour 31 starting 3 pixels outside.
void draw_side_focus(ruko_bitmap *target)
{
    if (side_focus < 0 || side_focus >= side_count || !target) return;
    if (guie *g = ruko_get_gui_element(side_element[side_focus]))
        for (int k = 0; k < 2; k++)
            ruko_rect(target, g->x - 2 - k, g->y - 2 - k, g->x + g->w + 1 + k, g->y + g->h + 1 + k,
                      k ? 31 : 64);
}

void brix_generate_ingame_interface()
{
    // The remembered elements are about to be cleared, so they are forgotten first. A menu_mode
    // without a table adds no side buttons and would otherwise leave the old ones in the list.
    side_count = 0;
    side_focus = -1;
    ruko_gui_clear();
    int board = ruko_add_guie(ruko_back_page, 0, 0, 480, 480, 0, vhand_board);
    if (guie *g = ruko_get_gui_element(board)) g->data[0] = 0;
    int cont = ruko_add_guie(ruko_back_page, 260, 500, 120, 20, 0, vhand_button);
    if (guie *g = ruko_get_gui_element(cont)) {
        g->data[2] = 0;
        g->data[3] = MENU_CONTINUE;
    }
    switch (menu_mode) {
    case 0: add_buttons(button_dat, 7); break;
    case 1: add_buttons(button_dat_options, 6); break;
    case 2: add_buttons(button_dat_exit, 7); break;
    case 3: add_buttons(button_dat_restart, 7); break;
    }
}

// Used wherever the board jumps to another state, so that effects and eaters of the old state do
// not run on in the new one. A pool that is still null is skipped.
void empty_level_pools()
{
    for (cpod *pool : {eater, sparkle, balloon, crumb})
        if (pool) cpod_clear(pool);
    end_blast();
}

// Copies the text, so a caller may pass a local buffer, but it must not pass message_string
// itself. Text too long for the buffer is cut to fit, and null gives an empty message.
void show_message(const char *text)
{
    size_t n = text ? strnlen(text, sizeof message_string - 1) : 0;
    if (n) std::memcpy(message_string, text, n);
    message_string[n] = 0;
    show_message_count = 300;
}

static void message_line(int line)
{
    show_message(brix_text("INTERFACE", line));
}

// Answers null while sound effects are off or the sound system is not running, and both callers
// take null as nothing to do.
static csound *sound_item(int n)
{
    if (!cconfig.sound_on || !ruko_sound_inited) return nullptr;
    return static_cast<csound *>(cpod_get_item(gfx_pod[POD_SOUNDS], n, CPOD_SOUND));
}

static void level_play_sound(int n)
{
    csound *s = sound_item(n);
    if (!s) return;
    // A bite or a looping sound that is already playing is left to run on; other sounds are
    // started again on each call.
    if ((n == SOUND_BITE || s->loop) && ruko_sound_is_playing(s)) return;
    ruko_play_sound(s);
}

static void level_stop_sound(int n)
{
    if (csound *s = sound_item(n)) ruko_stop_sound(s);
}

void install_level_hooks()
{
    rules_hooks h;
    h.play_sound = level_play_sound;
    h.stop_sound = level_stop_sound;
    h.make_crumbs_explosion = make_crumbs;
    h.interface_string = [](int line) { return brix_text("INTERFACE", line); };
    set_rules_hooks(h);
}

// Tries names until one is free: the first has no number, the next ends in (2), then (3). Built-in
// rooms are named by set and room counted from 1, so set 0, room 4 gives "Easy 5". The message
// appears only when the picture was saved.
void take_tga_screen_shot()
{
    char name[512], path[1024];
    for (int n = 1; n < 10000; n++) {
        if (current_source == 2) {
            if (n == 1) std::snprintf(name, sizeof name, "Quillmoor %s.tga", puzzle->title);
            else std::snprintf(name, sizeof name, "Quillmoor %s (%d).tga", puzzle->title, n);
        } else {
            if (n == 1)
                std::snprintf(name, sizeof name, "Quillmoor %s %d.tga", set_name[current_set],
                              current_room + 1);
            else
                std::snprintf(name, sizeof name, "Quillmoor %s %d (%d).tga", set_name[current_set],
                              current_room + 1, n);
        }
        // A room title is the player's text: keep it to one file name inside the desktop folder.
        for (char *c = name; *c; c++)
            if (*c == '/' || *c == '\\') *c = '_';
        // The folder is added after the slashes in the name were replaced, since doing it the
        // other way round would spoil the folder's own separators.
        ruko_prefix_with_desktop_path(name, path);
        if (!ruko_file_exists(path)) break;
    }
    char text[1200];
    if (ruko_save_tga(path, ruko_back_page, 0) == 0) {
        // In the player's language, with the folder it went to.
        std::snprintf(text, sizeof text, brix_text("HINTS", 4), path);
        show_message(text);
    }
}

void save_screen_shot()
{
    // An existing pod is extended, so pictures from earlier calls stay in it, while out.tga is
    // saved under one name each time.
    cpod *pod = ruko_load_pod("out.pod");
    if (!pod) pod = ruko_create_pod(0);
    int a = cpod_add_item(pod, CPOD_PALETTE, ruko_palette);
    int b = cpod_add_item(pod, CPOD_BITMAP, ruko_back_page);
    ruko_save_pod("out.pod", pod);
    // The palette and the back page are not the pod's to free.
    if (a >= 0) cpod_delete_item_soft(pod, a);
    if (b >= 0) cpod_delete_item_soft(pod, b);
    ruko_destroy_pod(pod);
    ruko_save_tga("out.tga", ruko_back_page, 0);
}

void check_finished_level()
{
    // Without a move there is nothing to celebrate. Undo and redo clear this flag, so stepping by
    // redo into a solved position neither saves nor celebrates again.
    if (!move_was_made) return;
    int count = 0;
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            int c = layer_get(puzzle, 0, x, y);
            if (is_chocolate(c)) count++;
        }
    if (count == 0) {
        if (finished_level_count == 0) {
            // Undo and restart zero finished_level_count but leave this at 1, so leave_room still
            // saves the player's solutions after a solved room was taken back.
            room_was_solved = 1;
            play_sound(SOUND_SOLVED);
            stop_sound(SOUND_LAST_BITE);
            // Leaving 0 here makes the sound and the saving happen once for each time the room
            // becomes solved.
            finished_level_count = 1;
            process_finished_level();
        }
        // The music waits until the count stands at 100. With the music volume at 0 the jingle is
        // heard in its place.
        if (finished_level_count == 100) {
            cmusic_play(comp_music, 0, 0, 1);
            if (cconfig.music_volume == 0) play_sound(SOUND_JINGLE);
        }
    } else {
        finished_level_count = 0;
    }
}

void process_finished_level()
{
    // What the banner tells: this solution's length, and the best one known before it.
    solved_moves = rec_get_moves();
    // Read before anything is stored, because a successful save below replaces the old best with
    // the new one.
    solved_best = rec_get_old_max_moves();
    if (current_source == 2) {
        // A room from a file is saved only when it beats the old best: with 30 known, 30 is
        // dropped and 29 is kept. An old best of 0 means none, so any solution is saved.
        if (rec_get_max_moves() >= rec_get_old_max_moves() && rec_get_old_max_moves() != 0) return;
        char path[512];
        level_solution_filename(puzzle, path, sizeof path);
        // The best known changes only once the file is written, so after a failed save a later
        // solution is still measured against the old one.
        if (rec_save(path) == 0) rec_set_old_max_moves(rec_get_max_moves());
        return;
    }
    // The keep-best rule, also against a solution kept earlier in this visit.
    store_solution_if_best(current_set * 40 + current_room);
}

// Makes 5000 tries rather than 5000 moves, as a try that hits a cell without chocolate or a block
// is skipped.
void do_shuffle()
{
    for (int i = 0; i < 5000; i++) {
        int x = ruko_random(15), y = ruko_random(15);
        int code = layer_get(puzzle, 0, x, y);
        if (!(is_chocolate(code) || code == CODE_BLOCK)) continue;
        bool horizontal = (ruko_random(256) & 32) != 0;
        // Gives -1 or 1, the direction along the axis chosen above.
        int d = 2 * ruko_random(2) - 1;
        // Picked up and pushed one cell as a player's move, recorded the same way.
        move_type = code;
        // The group under the cell is marked in move_bmp and the record is begun before the push.
        // Coordinates stay below 15, so each fits one hex digit.
        find_group(move_bmp, x, y);
        for (int c : {'M', int_to_hex(x), int_to_hex(y), int_to_hex(x), int_to_hex(y)})
            rec_add_code(c);
        move_piece(horizontal ? d : 0, horizontal ? 0 : d);
        if (move_type) rec_check_last_move(move_type);
        // Nothing may stay held between tries or after the shuffle.
        move_type = 0;
    }
}

void copy_recording_to_clipboard()
{
    message_line(rec_save_to_clipboard() == 0 ? 5 : 4);
}

void load_recording_from_clipboard()
{
    int r = rec_load_from_clipboard();
    // Only a successful load touches the running room; after a failure the board's effects and the
    // celebration go on.
    if (r == 0) {
        // The room is back at its start: what ran in the old one ends with it.
        empty_level_pools();
        finished_level_count = 0;
        move_was_made = 0;
    }
    if (r >= 0 && r <= 2) message_line(r == 0 ? 6 : r == 1 ? 7 : 8);
}

static bool key_held(int code)
{
    return ruko_get_key_state(code) != 0;
}

// The Undo and Redo buttons' actions, which the keys share: undoing a solved room stops its
// celebration. Only the button (and the mouse) count undos in the player's statistics.
static void level_undo(bool counted = false)
{
    // With nothing to undo, the effects, the celebration and the statistics are all left alone.
    if (!rec_undo()) return;
    if (counted) player_stat_step(&current_player_stats()->undos);
    empty_level_pools();
    finished_level_count = 0;
    move_was_made = 0;
}

static void level_redo()
{
    // A redo with nothing to redo leaves the eating in progress alone.
    if (!rec_redo()) return;
    // The effect pools are not emptied here, unlike in level_undo.
    finished_level_count = 0;
    move_was_made = 0;
}

void process_keys()
{
    bool modifier = key_held(305) || key_held(306) || key_held(309) || key_held(310);
    bool shift = key_held(303) || key_held(304);
    bool z = key_held(122), yk = key_held(121);
    if (modifier && (z || yk)) {
        // The first press acts at once and sets the gate 500 ahead; later repeats come more than
        // 50 milliseconds apart. Pressed at 1000, the gate is 1500, so the next step comes after
        // 1550. If that is at 1551, the one after it comes after 1601.
        int now = ruko_get_time();
        bool act = false;
        if (modifier_key_down == 0) {
            modifier_key_down = now + 500;
            act = true;
        } else if (now > modifier_key_down + 50) {
            modifier_key_down = now;
            act = true;
        }
        if (act) {
            // Ctrl+Shift+Z redoes, as on most desktops.
            if (z && !shift) level_undo();
            else level_redo();
        }
    } else {
        // Letting go clears the gate, so the next press acts at once instead of waiting for the
        // repeat.
        modifier_key_down = 0;
    }
    // F1: the instruction pages (again: back to the room).
    if (ruko_take_key_hit(282))
        menu_option = showing_info ? MENU_INSTRUCTIONS_DONE : MENU_INSTRUCTIONS;

    // Done before the keys are read, so that an arrow or Space acts on a piece that is still there
    // after the last pass.
    key_cursor_update();
    hint_update();
    while (ruko_keypressed()) {
        // The queue is emptied and only its last key is acted on, so a backlog of repeats cannot
        // run on after the key is released.
        int key = 0;
        while (ruko_keypressed()) key = ruko_readkey();
        // Taken before Escape can hide the cursor, so the whole of this step treats the key by one
        // state.
        bool cursor = key_cursor_shown != 0;
        if (key == 27) {
            // Escape hides the keyboard cursor first, then leaves.
            if (!key_cursor_escape()) menu_option = MENU_LEAVE;
        } else if (key == 32 && !cursor && room_was_solved) {
            menu_option = MENU_LEAVE;
        } else if (key == 41) {
            save_screen_shot();
        }
        if (cursor) {
            // The arrows push the held piece, or move the cursor; each tick of a held arrow is
            // one step.
            if (key_held(276)) key_cursor_arrow(-1, 0);
            else if (key_held(275)) key_cursor_arrow(1, 0);
            else if (key_held(273)) key_cursor_arrow(0, -1);
            else if (key_held(274)) key_cursor_arrow(0, 1);
        } else {
            if (key_held(276)) level_undo();
            if (key_held(275)) level_redo();
            // Up and Down step a focus through the side buttons; Return presses it.
            if (key_held(273)) move_side_focus(-1);
            if (key_held(274)) move_side_focus(1);
        }
        switch (key) {
        case 9:
            // Tab hands the keyboard to the piece cursor, so the side button gives up its focus
            // frame.
            side_focus = -1;
            key_cursor_step(shift ? -1 : 1);
            break;
        case 32:
            if (cursor) key_cursor_toggle_hold();
            break;
        case 13:
            // Return serves the piece cursor first, then a focused side button, and redoes a move
            // when there is neither. The button's command goes into menu_option, and do_level
            // carries it out in the same pass.
            if (cursor) {
                key_cursor_toggle_hold();
            } else if (side_focus >= 0 && side_focus < side_count) {
                if (guie *g = ruko_get_gui_element(side_element[side_focus])) {
                    menu_option = static_cast<int32_t>(g->data[3]);
                    play_sound(3);
                }
            } else {
                level_redo();
            }
            break;
        case 'u':
        case 8: level_undo(); break;
        case 'U': level_redo(); break;
        case 'h':
        case 'H': hint_request(); break;
        case 'p': take_tga_screen_shot(); break;
        case 'L': show_black_line = !show_black_line; break;
        case 'b':
            if (balloon && balloon->count < 127)
                make_balloon(ruko_random(640) * 65536, 520 * 65536);
            break;
        default: break;
        }
    }
    // The key's state is read rather than its queued hits, so holding it shuffles again on every
    // pass.
    if (current_source == 2 && key_held(49)) {
        show_message("Shuffle!");
        do_shuffle();
    }
}

static void leave_room()
{
    // The instruction pages belong to the room: the title comes back without them.
    showing_info = 0;
    key_cursor_reset();
    hint_reset();
    ruko_gui_clear();
    empty_level_pools();
    if (room_was_solved) cmusic_stop(comp_music, 600);
    ruko_fade_palette_down(ruko_palette, 16);
    if (ruko_screen) ruko_clear_bitmap(ruko_screen);
    ruko_rest(100);
    // A visit in which the room was never solved writes nothing here.
    if (room_was_solved) save_player_solutions();
    if (current_source == 1) cmusic_play(title_music, 1000, ruko_random(8) + 1, 1);
}

void do_level()
{
    animal_was_eaten = 0;
    last_room = current_set * 40 + current_room;
    room_was_solved = 0;
    move_was_made = 0;
    menu_mode = 0;
    ruko_set_palette(ruko_black_palette);
    gfx_calculate_dark_col(game_palette(3));
    // Must come before the player file's trouble is shown below, because it zeroes
    // show_message_count and would wipe that message.
    level_init();
    brix_generate_ingame_interface();
    empty_level_pools();
    finished_level_count = 0;
    load_level_solution();
    // The room opens with the player file's trouble, if any, so it is seen in play too.
    if (player_file_problem[0]) show_message(player_file_problem);
    menu_option = MENU_NONE;
    game_ticks = 0;
    key_cursor_reset();
    hint_reset();
    // Keys hit before the room opened must not act in its first pass.
    ruko_clear_key_hits();
    ruko_reset_timer();

    do {
        // Cleared at the start of each pass so that a command is carried out once.
        menu_option = MENU_NONE;
        process_keys();
        move_all();
        draw_frame();
        ruko_handle_messages();
        process_common_menu_option();
        switch (menu_option) {
        case MENU_INSTRUCTIONS: instructions_enter(); break;
        case MENU_OPTIONS:
            menu_mode = 1;
            brix_generate_ingame_interface();
            break;
        case MENU_BACK:
        case MENU_NO:
            menu_mode = 0;
            brix_generate_ingame_interface();
            break;
        case MENU_UNDO: level_undo(true); break;
        case MENU_HINT: hint_request(); break;
        case MENU_REDO: level_redo(); break;
        case MENU_RESTART_YES:
            player_stat_step(&current_player_stats()->restarts);
            rec_restart();
            if (crumb) cpod_clear(crumb);
            menu_mode = 0;
            brix_generate_ingame_interface();
            cmusic_stop(comp_music, 600);
            if (balloon) cpod_clear(balloon);
            if (sparkle) cpod_clear(sparkle);
            load_level_solution();
            finished_level_count = 0;
            move_was_made = 0;
            break;
        case MENU_INSTRUCTIONS_DONE:
            brix_generate_ingame_interface();
            // menu_mode is not changed by this command, so the side menu that was open before the
            // pages comes back.
            showing_info = 0;
            break;
        case MENU_COPY_RECORDING:
            copy_recording_to_clipboard();
            menu_mode = 0;
            brix_generate_ingame_interface();
            break;
        case MENU_LOAD_RECORDING:
            load_recording_from_clipboard();
            menu_mode = 0;
            brix_generate_ingame_interface();
            break;
        case MENU_LEAVE_ROOM:
            // A solved room is left without asking. If the solution was undone, the count is 0
            // again and the question returns. Escape sets MENU_LEAVE directly and so skips the
            // question.
            if (finished_level_count > 0) {
                menu_option = MENU_LEAVE;
            } else {
                menu_mode = 2;
                brix_generate_ingame_interface();
            }
            break;
        case MENU_LEAVE_YES:
            // Yes counts only while the leave question is showing; otherwise the loop goes on.
            if (menu_mode == 2) menu_option = MENU_LEAVE;
            break;
        case MENU_RESTART:
            menu_mode = 3;
            brix_generate_ingame_interface();
            break;
        case MENU_CONTINUE: menu_option = MENU_LEAVE; break;
        default: break;
        }
    } while (menu_option != MENU_LEAVE);
    leave_room();
}
