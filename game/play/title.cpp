// The title screen: its sliding menu, the castle's room windows, flags, stars and celebrations.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/ruko.h"
#include "game/play/board.h"
#include "game/play/colours.h"
#include "game/play/effects.h"
#include "game/play/frame.h"
#include "game/play/instructions.h"
#include "game/play/level.h"
#include "game/play/startup.h"
#include "game/play/title.h"
#include "game/play/title_community.h"
#include "game/play/title_editor.h"
#include "game/rules/hooks.h"
#include "game/rules/level_state.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"

// Runs the title screen as a loop over title_state: 0 is the main menu, 1 the room map, 3 the
// options and 4 the language menu. Each pass of do_title loads the shown room, reads the keys,
// moves everything by the ticks that have passed, draws, and lets the engine send messages to the
// buttons and windows. Keys and handlers leave a command in menu_option, which
// process_common_menu_option and the switch in do_title then carry out. change_state starts a
// slide by setting transition_t, title_move counts it down and get_transition_t turns it into
// positions. game_ticks times the fade-in and the celebration after a level.
int32_t title_state = 0, last_title_state = 0;
// Counts down from 80 to 0 during a slide; 0 means that the screen is at rest, which several
// functions test before they react.
int32_t transition_t = 0, transition_t_max = 80;
// twilight_t runs from 0 for day to 65536 for full twilight. light_display_t is 0 when no lighting
// sweep runs, else its tick from 1 to 119.
int32_t twilight_t = 0, light_display_t = 0;
// last_room_loaded holds set * 40 + room, or -1 to force a reload. next_room is 40 when the set
// has no unsolved room.
int32_t last_room_loaded = -1, next_room = 0, all_rooms_solved = 0;
int32_t shooting_star_offset = 0;

// The top left pixel of each room's window on the castle picture, indexed by room. The light, the
// pointer's target boxes, the confetti and the balloons all start from it.
const int32_t window_position[40][2] = {
    {75, 386},  {75, 358},  {99, 390},  {118, 390}, {140, 402}, {140, 374}, {160, 390}, {177, 390},
    {199, 390}, {216, 390}, {235, 402}, {235, 374}, {257, 390}, {276, 390}, {300, 386}, {300, 358},
    {108, 338}, {107, 310}, {107, 282}, {268, 338}, {268, 310}, {268, 282}, {155, 310}, {175, 326},
    {200, 326}, {220, 310}, {155, 282}, {175, 298}, {200, 298}, {220, 282}, {155, 254}, {175, 270},
    {200, 270}, {220, 254}, {155, 226}, {175, 243}, {200, 243}, {220, 226}, {188, 195}, {188, 167},
};

namespace {

// x, y, slide dx, slide dy, state, command.
const int32_t title_buttons[24][6] = {
    {360, 210, 0, 300, 0, MENU_ROOM_MAP},
    {360, 235, 0, 300, 0, MENU_INSTRUCTIONS},
    {360, 260, 0, 300, 0, MENU_EDITOR},
    {360, 285, 0, 300, 0, MENU_OPTIONS},
    {360, 365, 320, 0, 1, MENU_BACK},
    {360, 235, 300, 0, 3, MENU_SOUND_VOLUME},
    {360, 260, 300, 0, 3, MENU_MUSIC_VOLUME},
    {360, 285, 300, 0, 3, MENU_SCREEN_MODE},
    {360, 310, 300, 0, 3, MENU_LANGUAGE},
    {360, 335, 300, 0, 3, MENU_BACK},
    {340, 270, 320, 0, 1, MENU_PREVIOUS_ROOM},
    {480, 270, 320, 0, 1, MENU_NEXT_ROOM},
    {340, 300, 320, 0, 1, MENU_PREVIOUS_SET},
    {480, 300, 320, 0, 1, MENU_NEXT_SET},
    {340, 330, 320, 0, 1, MENU_PREVIOUS_PLAYER},
    {480, 330, 320, 0, 1, MENU_NEXT_PLAYER},
    {360, 270, 320, 0, 1, MENU_PLAY_ROOM},
    {360, 130, 320, 0, 1, MENU_ROOM_PREVIEW},
    {360, 235, 400, 0, 4, MENU_ENGLISH},
    {360, 260, 400, 0, 4, MENU_FRENCH},
    {360, 285, 400, 0, 4, MENU_GERMAN},
    {360, 310, 400, 0, 4, MENU_SPANISH},
    {360, 335, 400, 0, 4, MENU_LANGUAGE_BACK},
    // Below the options, so every other button keeps its place.
    {360, 360, 300, 0, 3, MENU_SCREEN_SHAKE},
};
// Must equal the number of rows in title_buttons. Rows are also addressed by number, as in
// draw_options_header, so new ones belong at the end.
const int BUTTONS = 24;

// The top flag has to stay first: draw_flags knows it by its position and shows the totals from
// it.
const int32_t flag_position[9][2] = {{188, 97}, {156, 167}, {221, 167}, {108, 225}, {269, 225},
                                     {76, 289}, {140, 305}, {236, 305}, {300, 289}};
// Colours of an unlit window by the pointer's distance, nearest first, in steps of 8 units.
const int32_t fade_light_col[10] = {215, 214, 213, 212, 211, 210, 209, 208, 171, 168};
const int32_t confetti_colour[8] = {64, 65, 66, 15, 66, 65, 64, 64};
const int32_t star_col[4] = {255, 104, 104, 105};

// phase is a frame number with 16 fraction bits and speed is added to it each tick. A speed of
// 8192 moves on by one frame in 8 ticks.
struct flag_rec {
    int32_t x, y, phase, speed;
};

// Element numbers by table row and by room. They hold only until the next generate_interface,
// which clears the GUI and fills them again.
int button_element[BUTTONS];
int window_element[40];
int title_last_mx = -1, title_last_my = -1;
// The window the pointer is nearest to during the last GUI pass, or -1.
int hovered_window = -1, hovering_now = -1;

int clamp_room(int r)
{
    return std::clamp(r, 0, 39);
}

// Unlike clamp_room this goes round: -1 gives 39 and 40 gives 0. The added 40 is needed because
// the remainder of a negative number is negative in C++.
int wrap_room(int r)
{
    return (r % 40 + 40) % 40;
}

// Returns a reference, so callers both read and change the stored choice, which brix_save_config
// writes out. Player 2 in set 1 uses element 7; the clamps keep the index within 0 to 14.
int &selected_room()
{
    return button_room[std::clamp(current_player, 0, 4) * 3 + std::clamp(current_set, 0, 2)];
}

// room counts within the current set, so room 5 of set 1 is looked up as 45. A room outside 0 to
// 39, such as next_room at 40, counts as unsolved.
bool solved(int room)
{
    int i = std::clamp(current_set, 0, 2) * 40 + room;
    return room >= 0 && room < 40 && player_room_solved(i);
}

// The record make_confetti or make_balloon just took: the last used position, or slot 0
// when the pool was full and slot 0 was overwritten.
template <typename T> T *just_made(cpod *pool, int count_before)
{
    if (!pool) return nullptr;
    if (pool->count > count_before)
        return static_cast<T *>(pool->items[pool->order[pool->count - 1]]);
    return static_cast<T *>(pool->items[0]);
}

// Makes one piece of confetti and returns its record, so the caller can replace its speed, age and
// lifetime. Null when the pool does not exist.
sparkle_rec *title_confetti(int x, int y)
{
    int before = sparkle ? sparkle->count : 0;
    make_confetti(x, y);
    return just_made<sparkle_rec>(sparkle, before);
}

// The balloon is made at 0, 0 and then placed, as positions have 16 fraction bits and a pixel is
// 65536. The wider range subtracted for dy makes most balloons start upwards.
void title_balloon(int wx, int wy)
{
    if (!balloon) return;
    int before = balloon->count;
    make_balloon(0, 0);
    auto *b = just_made<balloon_rec>(balloon, before);
    if (!b) return;
    b->dx = ruko_random(0x4000) - ruko_random(0x4000);
    b->dy = ruko_random(0x3000) - ruko_random(0x5000);
    b->x = (wx + ruko_random(2)) * 65536;
    b->y = (wy + ruko_random(5)) * 65536;
}

// Walks from the last position to the first, so a visitor may delete the item it was given without
// disturbing those still to come. The slot is passed along because the deletion needs it.
template <typename T, typename F> void each_backwards(cpod *pool, F visit)
{
    if (!pool) return;
    for (int pos = pool->count - 1; pos >= 0; pos--) {
        int slot = pool->order[pos];
        visit(static_cast<T *>(pool->items[slot]), slot);
    }
}

cpod *font(int n)
{
    return gfx_pod[n];
}

void empty_title_pools()
{
    if (balloon) cpod_clear(balloon);
    if (sparkle) cpod_clear(sparkle);
}

} // namespace

// Changes only the room on show. The player's lasting choice is in selected_room(), which callers
// set separately when it should change too.
void select_current_room(int r)
{
    current_room = clamp_room(r);
}

// Finds the lowest unsolved room of the current set. It has to run again after a change of set,
// player or solutions, or the arrow and the lighting show old results.
void calculate_next_room()
{
    next_room = 40;
    for (int r = 0; r < 40; r++)
        if (!solved(r)) {
            next_room = r;
            break;
        }
    all_rooms_solved = next_room == 40;
}

// Starts behind r and goes round: from 38, with 39 solved and 0 not, it returns 0. The last step,
// k = 40, tests r itself, and r is also the answer when every room is solved.
int find_next_unsolved(int r)
{
    for (int k = 1; k <= 40; k++) {
        int n = ((r + k) % 40 + 40) % 40;
        if (!solved(n)) return n;
    }
    return r;
}

// Loads the room into the rules and draws it, shrunk, into temp_bmp for the preview. The key lets
// do_title ask on every pass while the work is done only when the room has changed.
void load_current_room()
{
    int key = current_set * 40 + current_room;
    if (key == last_room_loaded) return;
    load_internal_puzzle(current_room, current_set);
    if (temp_bmp) {
        draw_puzzle_state(temp_bmp);
        shrink_bmp(temp_bmp);
    }
    last_room_loaded = key;
}

// Builds the whole GUI anew and is therefore called after a level, the editor or the instruction
// pages. Elements start off the screen at -100 and get their places from set_button_positions.
void generate_interface()
{
    ruko_gui_clear();
    for (int i = 0; i < BUTTONS; i++) {
        const int32_t *row = title_buttons[i];
        int command = row[5];
        // The size follows from the order of the menu commands: those from MENU_PREVIOUS_ROOM
        // upwards become 20 pixels wide, the others 120. A command added or moved in that list can
        // change a button's width.
        int w = command >= MENU_PREVIOUS_ROOM ? 20 : 120, h = 20;
        auto handler = vhand_button;
        if (command == MENU_ROOM_PREVIEW) {
            w = h = 120;
            handler = vhand_room_preview;
        }
        int e = ruko_add_guie(ruko_back_page, -100, -100, w, h, 0, handler);
        button_element[i] = e;
        if (guie *g = ruko_get_gui_element(e)) {
            g->data[2] = row[4];
            g->data[3] = command;
        }
    }
    // Windows are added in a fixed order, one for each room, and vhand_room_window compares their
    // element numbers to settle ties.
    for (int r = 0; r < 40; r++) {
        int e = ruko_add_guie(ruko_back_page, -100, -100, 40, 40, 0, vhand_room_window);
        window_element[r] = e;
        if (guie *g = ruko_get_gui_element(e)) g->data[3] = r;
    }
    calculate_next_room();
    show_room_t = 0;
    // No key is ever -1, so the shown room is loaded again even if it is the same one; a level or
    // the editor may have left other data behind.
    last_room_loaded = -1;
    title_last_mx = title_last_my = -1;
    hovered_window = hovering_now = -1;
    current_room = clamp_room(current_room);
}

void title_init()
{
    generate_interface();
    if (!flag) return;
    // Emptied first, so entering the title again does not double the flags.
    cpod_clear(flag);
    for (const auto &p : flag_position) {
        int slot = cpod_get_free_item(flag);
        if (slot < 0) break;
        auto *f = static_cast<flag_rec *>(flag->items[slot]);
        f->x = p[0];
        f->y = p[1];
        // A random start keeps the flags from waving in step.
        f->phase = ruko_random(4 * 65536);
        f->speed = 8192 + ruko_random(1280);
    }
}

void change_state(int s)
{
    last_title_state = title_state;
    title_state = s;
    // From rest this gives 80, a full slide. With 30 left, turning back gives 50, which is exactly
    // how far the old screen had moved out, so it returns from there without a jump.
    transition_t = 80 - transition_t;
    transition_t_max = 80;
    // Starts the lighting sweep that runs up the castle when the room map opens.
    if (s == 1) light_display_t = 1;
}

// Gives how far the buttons of state s are from their places: 0 is in place, 65536 fully out. The
// current state slides in while the previous one slides out, and any other state stays out.
int get_transition_t(int s)
{
    int max = transition_t_max > 0 ? transition_t_max : 1;
    int p;
    if (s == title_state) p = transition_t * 65536 / max;
    else if (s == last_title_state) p = (max - transition_t) * 65536 / max;
    else return 65536;
    // Eases the motion with a parabola for each half. With 20 of 80 left p is 16384 and the result
    // 8192; with 60 left p is 49152, q is 16384 and the result 57344. The two halves meet at
    // 32768.
    if (p <= 32767) return p * p / 32768;
    int q = 65536 - p;
    return 65536 - q * q / 32768;
}

void set_button_positions()
{
    // The instruction pages are on show and the title's buttons are left alone; generate_interface
    // makes new ones when the pages close.
    if (showing_info) return;
    for (int i = 0; i < BUTTONS; i++) {
        guie *g = ruko_get_gui_element(button_element[i]);
        if (!g) continue;
        const int32_t *row = title_buttons[i];
        int p = get_transition_t(row[4]);
        // p has 16 fraction bits: at 32768 a slide of 320 puts the button 160 pixels to the right
        // of its place.
        g->x = row[0] + ((p * row[2]) >> 16);
        g->y = row[1] + ((p * row[3]) >> 16);
    }
    for (int r = 0; r < 40; r++) {
        guie *g = ruko_get_gui_element(window_element[r]);
        if (!g) continue;
        if (title_state == 1) {
            // Centres the 40 pixel box on the window's pane, which is 2 by 5 pixels. Room 0 at 75,
            // 386 gets the corner 56, 368 and so the centre 76, 388.
            g->x = window_position[r][0] + 1 - 20;
            g->y = window_position[r][1] + 2 - 20;
        } else {
            // A negative x also tells vhand_room_window that the room map is not shown.
            g->x = g->y = -100;
        }
    }
}

// Keyboard focus on the title's buttons: the row of title_buttons, or -1.
static int title_focus = -1, title_focus_state = -1;
// A short message over the title (the forum page that could not be opened).
static char title_message[256];
// Ticks the message stays up; title_move counts it down and 0 hides it.
static int title_message_ticks = 0;

// The rows the arrows step through in the current state: its buttons, but not the preview,
// and in the room map not the room arrows (Left and Right choose the room there).
static bool focusable(int row)
{
    const int32_t *b = title_buttons[row];
    if (b[4] != title_state || b[5] == MENU_ROOM_PREVIEW) return false;
    return !(title_state == 1 && (b[5] == MENU_PREVIOUS_ROOM || b[5] == MENU_NEXT_ROOM));
}

// Steps the focus through the state's buttons from top to bottom, left to right.
static void move_focus(int step)
{
    // Focus belongs to the state it was set in, so the first arrow key after a change of state
    // starts afresh.
    if (title_focus_state != title_state) title_focus = -1;
    title_focus_state = title_state;
    std::vector<int> rows;
    for (int row = 0; row < BUTTONS; row++)
        if (focusable(row)) rows.push_back(row);
    if (rows.empty()) return;
    // The order of the table is not that of the screen: on the room map the Back button at height
    // 365 stands in row 4, before the arrows at 300 and 330, yet must come last.
    std::sort(rows.begin(), rows.end(), [](int a, int b) {
        const int32_t *p = title_buttons[a], *q = title_buttons[b];
        return p[1] != q[1] ? p[1] < q[1] : p[0] < q[0];
    });
    int at = -1;
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i] == title_focus) at = int(i);
    int n = int(rows.size());
    // Without a focus, a step forward begins at the top button and a step back at the bottom one.
    // Otherwise the focus goes round at both ends.
    if (at < 0) title_focus = step > 0 ? rows[0] : rows[n - 1];
    else title_focus = rows[((at + step) % n + n) % n];
}

// Checks the stored row again on each use, so a focus left from another state is neither drawn nor
// pressed by Return.
static int focused_row()
{
    if (title_focus_state != title_state || showing_info) return -1;
    return title_focus >= 0 && focusable(title_focus) ? title_focus : -1;
}

// Handles key presses before the tick work of the pass. Moves of the room or the focus take effect
// here, while the other choices become a command in menu_option.
void title_keys()
{
    while (ruko_keypressed()) {
        // The inner loop empties the buffer and keeps the last key, so several queued presses
        // count as one.
        int key = 0;
        while (ruko_keypressed()) key = ruko_readkey();
        if (key == 41) save_screen_shot();
        // The arrows are read as held keys, but only after a key press has arrived, so holding one
        // down moves no faster than presses come in.
        bool left = ruko_get_key_state(276), right = ruko_get_key_state(275);
        bool up = ruko_get_key_state(273), down = ruko_get_key_state(274);
        if (showing_info) {
            // The instruction pages: Left and Right turn them, Return closes them.
            if (left) menu_option = MENU_PREVIOUS_PAGE;
            if (right) menu_option = MENU_NEXT_PAGE;
            if (key == 13) menu_option = MENU_INSTRUCTIONS_DONE;
        } else if (title_state == 1 || title_state == 0) {
            // The room map (and the main menu, as before): Left and Right choose the room.
            if (left) {
                // The stored choice is changed first and then shown. Changing only current_room
                // would not last, as do_title returns to the stored choice when the pointer is on
                // no window.
                selected_room() = wrap_room(selected_room() - 1);
                select_current_room(selected_room());
            }
            if (right) {
                selected_room() = wrap_room(selected_room() + 1);
                select_current_room(selected_room());
            }
            if (up) move_focus(-1);
            if (down) move_focus(1);
        } else {
            if (up || left) move_focus(-1);
            if (down || right) move_focus(1);
        }
        if (key == 13 && !showing_info) {
            // Return presses the button with the keyboard focus, else plays the shown room.
            int row = focused_row();
            if (row >= 0) {
                menu_option = title_buttons[row][5];
                play_sound(3);
            } else {
                menu_option = MENU_PLAY_ROOM;
            }
        }
        bool shift = ruko_get_key_state(303) || ruko_get_key_state(304);
        // Shift and D forget the solution of the shown room. The next room is worked out again,
        // because this one may now be the lowest unsolved.
        if ((key == 'D' || key == 'd') && shift) {
            int i = std::clamp(current_set, 0, 2) * 40 + clamp_room(current_room);
            std::free(player_solution[i]);
            player_solution[i] = nullptr;
            calculate_next_room();
        }
        if (key == 27) {
            if (title_state == 0) menu_option = showing_info ? MENU_INSTRUCTIONS_DONE : MENU_QUIT;
            else menu_option = MENU_BACK;
        }
    }
    // F1: the instruction pages.
    if (ruko_take_key_hit(282) && !showing_info) menu_option = MENU_INSTRUCTIONS;
}

// The keyboard focus: a frame round its button; and the title's message.
static void draw_title_keys(ruko_bitmap *page)
{
    // The frame is drawn from the element's present position, so it slides along with its button.
    int row = focused_row();
    if (row >= 0)
        if (guie *g = ruko_get_gui_element(button_element[row]))
            for (int k = 0; k < 2; k++)
                ruko_rect(page, g->x - 2 - k, g->y - 2 - k, g->x + g->w + 1 + k,
                          g->y + g->h + 1 + k, k ? 31 : 64);
    if (title_message_ticks > 0)
        ruko_draw_text_phat(page, title_message, gfx_pod[POD_FONT_SMALL], 320, 452, 3, 31, 15);
}

// Copies at most 255 characters, so the caller's buffer need not outlive the call. A null text
// gives an empty message.
void show_title_message(const char *text)
{
    size_t n = text ? strnlen(text, sizeof title_message - 1) : 0;
    if (n) std::memcpy(title_message, text, n);
    title_message[n] = 0;
    title_message_ticks = 400;
}

static void move_twilight()
{
    if (title_state == 1) {
        // Twilight falls in 32 ticks and lifts in 64. The limits matter because title_draw uses
        // the value as a blend between two palettes.
        twilight_t = std::min(twilight_t + 2048, 65536);
        if (light_display_t != 0) light_display_t++;
    } else {
        twilight_t = std::max(twilight_t - 1024, 0);
    }
    if (light_display_t > 119) light_display_t = 0;
}

static void move_flags()
{
    each_backwards<flag_rec>(flag, [](flag_rec *f, int) {
        f->phase += f->speed;
        // Keeps the phase from growing without end. The value may rest at exactly five frames,
        // which draw_flags brings back to frame 0 with its remainder.
        if (f->phase > 5 * 65536) f->phase -= 5 * 65536;
    });
}

// wx and wy are the window of the room played last. After a solution a balloon rises now and then
// from tick 51 on, and at tick 200 a group of them goes up with the burst of
// solved_window_confetti.
static void celebrate(int wx, int wy)
{
    if (room_was_solved) {
        if (game_ticks >= 51 && game_ticks <= 199 && ruko_random(50) == 0) title_balloon(wx, wy);
        if (game_ticks == 200)
            for (int n = 2 + ruko_random(4); n > 0; n--) title_balloon(wx, wy);
    }
    // With the whole set solved, random windows send up a balloon and 80 pieces of confetti, but
    // only while the room map is at rest.
    if (all_rooms_solved && title_state == 1 && transition_t == 0 && ruko_random(50) == 0) {
        const int32_t *w = window_position[ruko_random(40)];
        title_balloon(w[0], w[1]);
        for (int i = 0; i < 80; i++) {
            sparkle_rec *s = title_confetti(w[0] + ruko_random(2), w[1] + ruko_random(5));
            if (!s) break;
            s->dx = ruko_random(0x4000) - ruko_random(0x4000);
            s->dy = ruko_random(0x4000) - ruko_random(0x8000);
            // A random start age spreads the pieces over the colour cycle, which title_draw picks
            // from the age.
            s->age = ruko_random(50);
            s->lifetime = 200 + ruko_random(200);
        }
    }
}

static void pointer_trail()
{
    int mx = 0, my = 0, b = 0;
    ruko_get_mouse(&mx, &my, &b);
    // On the first call the last position is unknown, so it is set to the present one; otherwise a
    // streak would start at the corner of the screen.
    if (title_last_mx == -1) title_last_mx = mx;
    if (title_last_my == -1) title_last_my = my;
    if (b != 0 && title_state == 1 && transition_t == 0) {
        // One sparkle for every two pixels along the longer axis: a move of 10 across and 4 down
        // gives 5, spaced evenly from the old position towards the new. Without movement n is 0,
        // so the loop and its divisions are skipped.
        int n = std::max(std::abs(mx - title_last_mx), std::abs(my - title_last_my)) / 2;
        for (int k = 0; k < n; k++) {
            sparkle_rec *s = title_confetti(((n - k) * title_last_mx + k * mx) / n,
                                            ((n - k) * title_last_my + k * my) / n);
            if (!s) break;
            s->age = ruko_random(50);
            // Counted from the random start age, so a sparkle that starts old still lives for at
            // least 200 ticks.
            s->lifetime = s->age + ruko_random(100) + 200;
            s->dx = ruko_random(0x1000) - ruko_random(0x1000);
            s->dy = ruko_random(0x1000) - ruko_random(0x1000);
        }
    }
    // Updated with no button held as well, so the trail starts where the button goes down and not
    // where the last trail ended.
    title_last_mx = mx;
    title_last_my = my;
}

static void solved_window_confetti(int wx, int wy)
{
    if (!room_was_solved) return;
    int count = 0;
    // A single piece every 8 ticks leads up to the burst of 250 at tick 200.
    if (game_ticks < 200 && game_ticks % 8 == 0) count = 1;
    if (game_ticks == 200) count = 250;
    for (int i = 0; i < count; i++) {
        sparkle_rec *s = title_confetti(wx + ruko_random(2), wy + ruko_random(5));
        if (!s) break;
        s->dx = ruko_random(0x8000) - ruko_random(0x8000);
        s->dy = ruko_random(0x8000) - ruko_random(0xA000);
        // The pieces before the burst fly at half speed; the shift works on negative speeds as
        // well.
        if (game_ticks < 200) {
            s->dx >>= 1;
            s->dy >>= 1;
        }
        s->age = ruko_random(100);
        s->lifetime = 200 + ruko_random(300);
    }
}

// Runs one step per tick that has passed, so movement keeps its pace at any frame rate. Only the
// button positions are set once at the end, as nothing in the steps needs them.
void title_move()
{
    int ticks = get_num_frames();
    // Gives a valid index for any last_room: 45 becomes 5 and -1 becomes 39.
    const int32_t *w = window_position[((last_room % 40) + 40) % 40];
    for (int t = 0; t < ticks; t++) {
        if (title_message_ticks > 0) title_message_ticks--;
        // change_state produces only even values from 80, so steps of 2 end exactly on 0, which
        // the tests for a screen at rest need.
        if (transition_t > 0) transition_t -= 2;
        move_flags();
        move_twilight();
        celebrate(w[0], w[1]);
        each_backwards<balloon_rec>(balloon, [](balloon_rec *b, int slot) {
            b->y += b->dy;
            b->touched++;
            b->x += b->dx;
            // Each tick takes away 1/256 of the speed and adds a steady push to the left and
            // upwards. The speed therefore settles near -10240 across and -28672 down, about 0.44
            // pixels a tick upwards.
            b->dx = ((b->dx * 255) >> 8) - 40;
            b->dy = ((b->dy * 255) >> 8) - 112;
            // Dropped only when 20 pixels above the top edge, so a balloon does not vanish while
            // part of it still shows.
            if (b->y < -20 * 65536) cpod_delete_item_soft(balloon, slot);
        });
        pointer_trail();
        solved_window_confetti(w[0], w[1]);
        each_backwards<sparkle_rec>(sparkle, [](sparkle_rec *s, int slot) {
            s->age++;
            s->x += s->dx;
            s->dx = (s->dx * 252) >> 8;
            s->y += s->dy + 0x400;
            // Drag of 4/256 against a constant pull: dy settles near 5120, and with the extra
            // 0x400 in the line above a piece sinks about a tenth of a pixel a tick.
            s->dy = ((s->dy * 252) >> 8) + 0x50;
            if (s->age > s->lifetime) cpod_delete_item_soft(sparkle, slot);
        });
        // Advanced inside the loop, so each value is seen by one step and a test such as
        // game_ticks == 200 is not skipped when a frame covers several ticks.
        game_ticks++;
    }
    set_button_positions();
}

// Keeps no state: everything comes from the clock. Time is cut into blocks of 64 steps and the
// hash of the block's number gives the star its start, length and path, so it moves smoothly
// within its block.
void draw_shooting_stars()
{
    ruko_bitmap *page = ruko_back_page;
    uint32_t T = static_cast<uint32_t>(ruko_get_time() + shooting_star_offset) / 10;
    uint32_t h = static_cast<uint32_t>(ruko_mangle_int32(static_cast<int32_t>(T / 64)));
    // Only about one block in 64 has a star.
    if (h % 64 != 0) return;
    // Progress through the block in 64 steps of 1024: step 32 gives 32768.
    int f = static_cast<int>((T * 1024) & 0xFC00);
    // Rises to the middle of the block and falls again, so the tail grows from one pixel to at
    // most 11 and then shrinks.
    int a = f > 0x7FFF ? 65536 - f : f;
    int a2 = std::min(2 * a, 65535);
    int n = ((a2 * static_cast<int>(((h >> 8) & 15) / 2 + 4)) >> 16) + 1;
    // The distance travelled so far, 30 to 60 pixels over the block. It is taken from x and added
    // to y, so the star falls to the lower left while its tail points to the upper right.
    int d = ((static_cast<int>((h >> 11) & 30) + 30) * f) >> 16;
    int x = static_cast<int>((h >> 4) & 15) * 30 + 80 - d, y = d + 10;
    for (int i = 1; i <= n; i++)
        ruko_putpixel(page, x + i - 1, y - (i - 1), star_col[std::min(3, 4 * i / n)]);
}

// Set by draw_flags while the top flag is held: the frame ends with the totals over everything.
static bool totals_held = false;

// The player's totals for the set on a panel of its own beside the top flag: a heading, the
// counters as aligned columns (names on the left, figures on the right) and the set's progress,
// rooms solved of 40, as a bar of one cell per room.
static void draw_statistics(int set)
{
    // set indexes player_stats directly and must be 0 to 2; title_draw clamps it.
    ruko_bitmap *page = ruko_back_page;
    const int px = 206, py = 8;
    if (ruko_bitmap *panel = pod_bitmap(POD_TITLE, 42)) {
        ruko_draw_sprite_shadow(panel, page, 0, 0, px - 5, py + 5, panel->w, panel->h, dark_col);
        ruko_draw_sprite(panel, page, 0, 0, px, py, panel->w, panel->h);
    }
    char text[512];
    std::snprintf(text, sizeof text, "%s %s (%s)", brix_text("PLAYER_NAME", current_player),
                  brix_text("PLAYER_TOTALS", 0), brix_text("PUZZLE_SET", set));
    ruko_draw_text_phat(page, text, font(POD_FONT), px + 130, py + 10, RUKO_TEXT_CENTRE, 103, 106);
    const struct player_stats &s = player_stats[std::clamp(current_player, 0, 4)][set];
    char values[6][64];
    const int counts[4] = {s.eaten, s.moves_made, s.undos, s.restarts};
    for (int i = 0; i < 4; i++) std::snprintf(values[i], sizeof values[i], "%d", counts[i]);
    // Hours, minutes and seconds: 3725 seconds are shown as 1:02:05.
    std::snprintf(values[4], sizeof values[4], "%d:%02d:%02d", s.seconds / 3600,
                  s.seconds / 60 % 60, s.seconds % 60);
    std::snprintf(values[5], sizeof values[5], "%d", get_total_score());
    for (int i = 0; i < 6; i++) {
        int y = py + 36 + 13 * i;
        ruko_draw_text_ex(page, brix_text("PLAYER_TOTALS", i + 1), font(POD_FONT), px + 20, y,
                          RUKO_TEXT_COLOUR, 44);
        ruko_draw_text_ex(page, values[i], font(POD_FONT), px + 240, y,
                          RUKO_TEXT_COLOUR | RUKO_TEXT_RIGHT, 15);
    }
    int solved_count = 0;
    for (int r = 0; r < 40; r++) solved_count += player_room_solved(set * 40 + r);
    // The table's text may use two numbers, the rooms solved and 40, which is why brix_format is
    // told 2.
    std::snprintf(text, sizeof text, brix_format("PLAYER_TOTALS", 7, 2), solved_count, 40);
    ruko_draw_text_ex(page, text, font(POD_FONT), px + 130, py + 116,
                      RUKO_TEXT_COLOUR | RUKO_TEXT_CENTRE, 106);
    // The bar: a cell per room, lit gold when solved, sunk dark when not.
    int bx = px + 30, by = py + 131;
    // The dark ground of the bar. Forty cells at a spacing of 5 pixels end at bx + 198, which
    // leaves a small margin on each side.
    ruko_rectfill(page, bx - 2, by - 2, bx + 201, by + 9, 31);
    for (int r = 0; r < 40; r++) {
        int x = bx + 5 * r;
        bool lit = player_room_solved(set * 40 + r);
        ruko_rectfill(page, x, by, x + 3, by + 7, lit ? 47 : 32);
        ruko_hline(page, x, x + 3, by, lit ? 15 : 73);
    }
}

void draw_flags()
{
    // Cleared on each call, so the totals vanish in the first frame after the button is let go.
    // title_draw must call this before it tests the flag.
    totals_held = false;
    if (!flag) return;
    int mx = 0, my = 0, b = 0;
    ruko_get_mouse(&mx, &my, &b);
    for (int pos = 0; pos < flag->count; pos++) {
        auto *f = static_cast<flag_rec *>(flag->items[flag->order[pos]]);
        int frame = (f->phase >> 16) % 5;
        // Items 10 to 14 are the plain frames; items 50 to 54 replace them while the pointer is
        // over the top flag.
        int item = 10 + frame;
        bool over_top =
            pos == 0 && mx > f->x - 8 && mx < f->x + 5 && my > f->y - 15 && my < f->y + 5;
        if (over_top) item = 50 + frame;
        if (ruko_bitmap *pic = pod_bitmap(POD_TITLE, item))
            ruko_draw_sprite_h(pic, ruko_back_page, 0, 0, f->x - 12, f->y - 15, pic->w, pic->h);
        if (over_top && b != 0) totals_held = true;
    }
}

void draw_options_header()
{
    // Rows 5 and 18 of title_buttons are the first buttons of the options and of the language
    // menu. Each heading is placed from its button and so slides with it.
    guie *sound = ruko_get_gui_element(button_element[5]);
    guie *english = ruko_get_gui_element(button_element[18]);
    if (sound)
        ruko_draw_text_c(ruko_back_page, brix_text("INTERFACE", 1), font(POD_FONT),
                         sound->x + sound->w / 2, sound->y - 25);
    if (english)
        ruko_draw_text_c(ruko_back_page, brix_text("INTERFACE", 20), font(POD_FONT),
                         english->x + english->w / 2, english->y - 25);
}

static void draw_logo()
{
    ruko_bitmap *logo = pod_bitmap(POD_TITLE, 6);
    if (!logo) return;
    // Tied to the room map's slide: with the map out the logo stays at height 80, and as the map
    // comes in it rises by up to 240 pixels and leaves the screen.
    int up = (240 * (65536 - get_transition_t(1))) >> 16;
    int x = 420 - logo->w / 2, y = 80 - up;
    ruko_draw_sprite_col(logo, ruko_back_page, 0, 0, x - 5, y + 5, logo->w, logo->h, 139, 0);
    ruko_draw_sprite(logo, ruko_back_page, 0, 0, x, y, logo->w, logo->h);
}

static void draw_title_balloons()
{
    if (!balloon) return;
    ruko_bitmap *pic = pod_bitmap(POD_BALLOONS, 31);
    if (!pic) return;
    // Goes over all slots instead of the order list, so a slot of type 0, which is unused, has to
    // be skipped.
    for (int slot = 0; slot < balloon->capacity; slot++) {
        if (balloon->types[slot] == 0) continue;
        auto *b = static_cast<balloon_rec *>(balloon->items[slot]);
        int colour = std::clamp(b->colour, 0, 7);
        int left = (b->x >> 16) - pic->w / 2, top = (b->y >> 16) - pic->h / 2;
        ruko_draw_sprite_pal(pic, ruko_back_page, 0, 0, left, top, pic->w, pic->h,
                             balloon_col + 256 * colour);
        // The string grows with the balloon's age: touched 20 gives 2, and from 40 ticks on it
        // keeps its full extra length of 5.
        int s = b->touched > 47 ? 5 : b->touched / 8;
        ruko_vline(ruko_back_page, left + 4, top + 8, top + 9 + s,
                   colour == 0 || colour == 3 ? 47 : 70);
    }
}

static void draw_lit_windows(ruko_bitmap *page);

// Draws from back to front, so the order of the calls decides what covers what. The pointer comes
// last, and the GUI_DRAW broadcast is what makes the buttons and room windows draw themselves.
void title_draw()
{
    ruko_bitmap *page = ruko_back_page;
    if (!page) return;
    if (ruko_bitmap *pic = pod_bitmap(POD_TITLE, 2)) ruko_blit(pic, page, 0, 0, 0, 0, 640, 480);
    else ruko_clear_bitmap(page);
    draw_shooting_stars();
    draw_lit_windows(page);
    draw_flags();
    draw_logo();
    draw_options_header();
    ruko_gui_broadcast(GUI_DRAW, 0);
    if (sparkle)
        for (int pos = 0; pos < sparkle->count; pos++) {
            auto *s = static_cast<sparkle_rec *>(sparkle->items[sparkle->order[pos]]);
            ruko_putpixel(page, s->x >> 16, s->y >> 16,
                          confetti_colour[(std::max(s->age, 0) / 2) % 8]);
        }
    draw_title_balloons();
    // Drawn after the confetti and the balloons, so the hedge covers those low on the screen.
    if (ruko_bitmap *hedge = pod_bitmap(POD_TITLE, 3))
        ruko_draw_sprite(hedge, page, 0, 0, 320, 400, hedge->w / 2, hedge->h);
    if (totals_held) draw_statistics(std::clamp(current_set, 0, 2));
    // A player file that could not be read or saved: the player must know progress is at risk.
    if (player_file_problem[0])
        ruko_draw_text_phat(page, player_file_problem, font(POD_FONT_SMALL), 320, 466, 3, 31, 15);
    if (showing_info == 1) draw_instructions(page);
    draw_title_keys(page);
    ruko_draw_mouse_cursor(page);

    uint8_t *day = game_palette(3);
    // The twilight palette is kept while the room map is leaving too, so the light can return to
    // day gradually.
    uint8_t *target = title_state == 1 || last_title_state == 1 ? game_palette(7) : day;
    if (day && target) {
        // The first 64 ticks fade in from black, with 4 * game_ticks reaching 252. Whoever returns
        // to the title sets game_ticks to 0 to get this fade.
        if (game_ticks <= 63) {
            if (title_state == 0 && transition_t == 0) target = day;
            ruko_fade_palette_moment(ruko_black_palette, target, 4 * game_ticks);
        } else {
            // twilight_t / 256 gives the share of the target palette from 0 to 256.
            ruko_fade_palette_moment(day, target, twilight_t / 256);
        }
    }
    ruko_blit_back_page();
    ruko_flip_screen();
}

// A window's light: its pane (wx..wx+1, wy..wy+4 at the window's position) in the colour, and
// for a lit window warm light spilling onto the wall round it, brightest at the pane and
// thinning out into a scatter. Drawn in the lower colours, which twilight does not dim.
static void draw_window_light(ruko_bitmap *page, int room, int colour, bool glow)
{
    int wx = window_position[room][0], wy = window_position[room][1];
    if (glow)
        for (int y = wy - 5; y <= wy + 9; y++)
            for (int x = wx - 5; x <= wx + 6; x++) {
                int ddx = x < wx ? wx - x : (x > wx + 1 ? x - wx - 1 : 0);
                int ddy = y < wy ? wy - y : (y > wy + 4 ? y - wy - 4 : 0);
                // A cheap measure of distance from the pane: the longer side plus half the
                // shorter, so 3 across and 2 down count as 4. Zero is the pane itself, which is
                // drawn last.
                int d = std::max(ddx, ddy) + std::min(ddx, ddy) / 2;
                if (d == 0 || d > 5) continue;
                bool even = ((x + y) & 1) == 0;
                if (d == 1) ruko_putpixel(page, x, y, 97);
                else if (d == 2) ruko_putpixel(page, x, y, even ? 98 : 99);
                else if (d == 3) ruko_putpixel(page, x, y, even ? 99 : 100);
                else if (d == 4 && even) ruko_putpixel(page, x, y, 100);
                else if (d == 5 && even && ((x ^ y) & 2)) ruko_putpixel(page, x, y, 101);
            }
    ruko_rect(page, wx, wy, wx + 1, wy + 4, colour);
}

// The next room to play: an arrow bobbing over its window, in the window's cycling colour.
static void draw_next_room_arrow(ruko_bitmap *page, int room, int colour)
{
    int wx = window_position[room][0], wy = window_position[room][1];
    // Runs through 3, 2, 1, 0, 1, 2 and repeats every 36 ticks.
    int bob = std::abs((game_ticks / 6) % 6 - 3);
    int top = wy - 12 - bob;
    for (int row = -1; row <= 4; row++)
        for (int x = wx - 4; x <= wx + 5; x++) {
            int half = 4 - row; // the arrow's half width on this row, tip at row 4
            // Both middle columns count as 0, which makes the arrow symmetrical about the two
            // pixel pane. On row 0 the colour covers 8 pixels and the outline adds one on each
            // side; row -1 is outline only.
            int off = x < wx ? wx - x : x - wx - 1;
            if (row >= 0 && off < half) ruko_putpixel(page, x, top + row, colour);
            else if (off <= half) ruko_putpixel(page, x, top + row, 31);
        }
}

// The main menu shows the solved rooms' windows lit on the castle; the others stay dark.
static void draw_lit_windows(ruko_bitmap *page)
{
    if (title_state == 1 && transition_t == 0) return; // the room windows draw themselves
    for (int r = 0; r < 40; r++)
        if (solved(r)) draw_window_light(page, r, 47, true);
}

// Colour of a window while the lighting sweep runs: dark until the sweep reaches its height.
static int get_light_display_col(int room, int colour)
{
    // Lights the windows from the bottom up. The lowest, at height 402, is dark until tick 10, as
    // 4 * 10 passes 38; one at height 167 waits until tick 69.
    if (light_display_t != 0 && 4 * light_display_t < 440 - window_position[room][1]) return 242;
    return colour;
}

// Serves all 40 room windows. The hover part runs for each message, including GUI_DRAW, before the
// message itself is handled.
void vhand_room_window(guie *e, int, int, int, int message)
{
    int r = clamp_room(static_cast<int>(e->data[3]));
    int cx = e->x + e->w / 2, cy = e->y + e->h / 2;
    int px = 0, py = 0;
    ruko_get_mouse(&px, &py, nullptr);
    if (e->flags & GUI_FLAG_OVER) {
        // Windows overlap and only the topmost one under the pointer hears of it: it hands the
        // hover to the nearest window (ties go to the one added later).
        int best = r, best_d = std::abs(py - cy) + 3 * std::abs(px - cx);
        for (int o = 0; o < 40; o++) {
            if (o == r) continue;
            guie *g = ruko_get_gui_element(window_element[o]);
            if (!g) continue;
            // Sideways distance counts three times, so the pointer's column matters more than its
            // height when the nearest window is chosen.
            int d = std::abs(py - (g->y + g->h / 2)) + 3 * std::abs(px - (g->x + g->w / 2));
            if (d < best_d || (d == best_d && window_element[o] > window_element[best])) {
                best = o;
                best_d = d;
            }
        }
        if (best != r) e->flags &= ~GUI_FLAG_OVER;
        // Only noted here: do_title copies it to hovered_window after the messages, and the next
        // frame draws that window lit.
        hovering_now = best;
    }
    switch (message) {
    case GUI_DRAW: {
        int distance = std::abs(py - cy) + 3 * std::abs(px - cx);
        // Holds back the light of a room just solved until tick 200, when the burst of confetti
        // goes off.
        bool just_solved = r == ((last_room % 40) + 40) % 40 && room_was_solved && game_ticks < 200;
        int colour;
        if ((solved(r) && !just_solved) || r == hovered_window) colour = 47;
        else if (distance < 80) colour = fade_light_col[std::min(9, distance * 10 / 80)];
        else colour = 242;
        // The later choices win: the next room's cycling colour replaces the light by distance,
        // and the sweep can still turn any window dark.
        if (r == next_room) colour = rainbow_col[(game_ticks / 8) % 8];
        colour = get_light_display_col(r, colour);
        if (e->x < 0) break; // not placed: the room map is not shown
        draw_window_light(e->bmp, r, colour, colour == 47 || r == next_room);
        if (r == next_room && colour != 242) draw_next_room_arrow(e->bmp, r, colour);
        if (show_room_t > 0 && r == current_room)
            if (ruko_bitmap *marker = pod_bitmap(POD_TITLE, 19 + (game_ticks / 20) % 2))
                ruko_draw_sprite(marker, e->bmp, 0, 0, e->x, e->y, marker->w, marker->h);
        break;
    }
    // Plays the room the hover made current and stores it as the player's choice, so the map comes
    // back to it afterwards.
    case GUI_PRESS:
        menu_option = MENU_PLAY_ROOM;
        selected_room() = clamp_room(current_room);
        break;
    case GUI_ENTER:
    case GUI_HOVER:
    case GUI_HELD:
        // Tells do_title that the pointer is on a window; otherwise it would put the stored choice
        // back on show.
        show_room_t = 1;
        // A held button does not change the room, and neither does a hover once a command is
        // waiting, so the room that was pressed is the one that is played.
        if (message != GUI_HELD && hovering_now >= 0 && menu_option == MENU_NONE)
            select_current_room(hovering_now);
        break;
    default: break;
    }
}

void vhand_room_preview(guie *e, int, int, int, int message)
{
    ruko_bitmap *page = e->bmp;
    int cx = e->x + e->w / 2, cy = e->y + e->h / 2;
    switch (message) {
    case GUI_DRAW: {
        if (!page) return;
        if (ruko_bitmap *frame = pod_bitmap(POD_TITLE, e->flags & GUI_FLAG_OVER ? 26 : 25))
            ruko_draw_sprite(frame, page, 0, 0, cx - frame->w / 2, cy - frame->h / 2, frame->w,
                             frame->h);
        // Copies the top left 120 by 120 pixels, where load_current_room left the shrunk room.
        if (temp_bmp) ruko_blit(temp_bmp, page, 0, 0, cx - 60, cy - 60, 120, 120);
        char text[256];
        std::snprintf(text, sizeof text, brix_format("INTERFACE", 13, 1), current_room + 1);
        ruko_draw_text_phat(page, text, font(POD_FONT), e->x + 60, e->y - 40, 3, 0, 15);
        int shown = std::clamp(current_set, 0, 2) * 40 + clamp_room(current_room);
        const char *solution = player_solution[shown];
        // The recording is read only for a solved room; otherwise a fixed text stands in its
        // place.
        if (player_room_solved(shown))
            std::snprintf(text, sizeof text, brix_format("INTERFACE", 3, 1),
                          rec_count_moves(solution));
        else std::snprintf(text, sizeof text, "%s", brix_text("INTERFACE", 2));
        ruko_draw_text_ex(page, text, font(POD_FONT_SMALL), e->x + 60, e->y - 25, 3, 106);
        break;
    }
    case GUI_PRESS: menu_option = MENU_PLAY_ROOM; break;
    default: break;
    }
}

// Handles the commands that need no change of state. None of them appears in the switch of
// do_title, which sees the same menu_option afterwards.
void process_common_menu_option()
{
    switch (menu_option) {
    case MENU_SOUND_VOLUME:
        // Steps through 0, 64, 128, 192 and 256 and then starts again at 0; the music volume below
        // does the same.
        cconfig.sound_volume += 64;
        if (cconfig.sound_volume > 256) cconfig.sound_volume = 0;
        ruko_set_sound_volume(cconfig.sound_volume);
        break;
    case MENU_MUSIC_VOLUME:
        cconfig.music_volume += 64;
        if (cconfig.music_volume > 256) cconfig.music_volume = 0;
        ruko_set_music_volume(cconfig.music_volume);
        break;
    case MENU_SCREEN_SHAKE: screen_shake = !screen_shake; break;
    case MENU_SCREEN_MODE:
        // The small window turns into the normal one; after that the button only switches between
        // normal window and full screen.
        if (cconfig.windowed == 2) cconfig.windowed = 1;
        else cconfig.windowed = cconfig.windowed == 0 ? 1 : 0;
        ruko_set_screen(640, 480, 8,
                        RUKO_SCREEN_ALWAYS |
                            (cconfig.windowed != 0 ? RUKO_SCREEN_WINDOW : RUKO_SCREEN_FULLSCREEN));
        break;
    case MENU_COMMUNITY: {
        char address[1024];
        community_page_address(address, sizeof address);
        ruko_debugf("community page: %s\n", address);
        // Without a browser the opener fails: the screen says so, and play goes on.
        if (ruko_launch_html(address) != 0) {
            char text[1200];
            std::snprintf(text, sizeof text, brix_text("HINTS", 5), address);
            show_title_message(text);
        }
        break;
    }
    case MENU_PREVIOUS_PAGE:
        if (instructions_page > 0) instructions_page--;
        break;
    case MENU_NEXT_PAGE:
        if (instructions_page < 6) instructions_page++;
        break;
    default: break;
    }
}

static void play_selected_room()
{
    play_sound(SOUND_START);
    load_internal_puzzle(current_room, current_set);
    cmusic_stop(title_music, 1000);
    ruko_fade_palette_down(ruko_palette, 16);
    if (ruko_screen) ruko_clear_bitmap(ruko_screen);
    ruko_rest(100);
    do_level();
    // Needed before the test below, as it also works out next_room again with the room just
    // played.
    generate_interface();
    game_ticks = 0;
    // Moves on to the next unsolved room after a solution. When none is left next_room is 40 and
    // the choice stays where it was.
    if (room_was_solved && next_room <= 39) {
        selected_room() = find_next_unsolved(selected_room());
        select_current_room(selected_room());
    }
}

static void open_editor()
{
    cmusic_stop(title_music, 1000);
    ruko_fade_palette_down(ruko_palette, 16);
    if (ruko_screen) ruko_clear_bitmap(ruko_screen);
    do_maped();
    if (ruko_screen) ruko_clear_bitmap(ruko_screen);
    gfx_set_palette(game_palette(3));
    generate_interface();
    // Prevents a celebration for a room solved before the editor was opened, since game_ticks
    // starts from 0 again below.
    room_was_solved = 0;
    empty_title_pools();
    game_ticks = 0;
    cmusic_play(title_music, 1000, 1 + ruko_random(8), 1);
}

// Judges a set by its first room only. The archive check does not ask for the Medium and Hard
// pods, so a missing pod is an ordinary case.
bool set_has_rooms(int set)
{
    if (set < 0 || set > 2) return false;
    cpod *pod = gfx_pod[POD_ROOMS + set];
    return pod && cpod_get_item(pod, 0, CPOD_BITMAP) != nullptr;
}

// Goes round in the direction of step: from 0 with step -1 it tries 2, then 1, then 0 itself. If
// no set has rooms the given one is returned, clamped.
int next_set_with_rooms(int set, int step)
{
    for (int n = 1; n <= 3; n++) {
        int s = ((set + step * n) % 3 + 3) % 3;
        if (set_has_rooms(s)) return s;
    }
    return std::clamp(set, 0, 2);
}

void do_title()
{
    title_init();
    // A set chosen last time may hold no rooms in this archive.
    if (!set_has_rooms(current_set)) current_set = next_set_with_rooms(current_set, 1);
    if (first_execution) {
        // The language menu stands in place at once because no transition is running; leaving it
        // slides like any other change of state.
        title_state = 4;
        last_title_state = 3;
        transition_t = 0;
        transition_t_max = 80;
        first_execution = 0;
    }
    shooting_star_offset = ruko_random(65536);
    cmusic_play(title_music, 0, 0, 1);
    ruko_reset_timer();

    while (!ruko_quit) {
        // Cleared before the keys and messages of this pass, so a command is carried out only
        // once.
        menu_option = MENU_NONE;
        if (current_set * 40 + current_room != last_room_loaded) load_current_room();
        title_keys();
        title_move();
        title_draw();

        // The handlers set these two while the messages run, so they must be cleared after
        // drawing, which still needs the old show_room_t, and before ruko_handle_messages.
        show_room_t = 0;
        hovering_now = -1;
        ruko_handle_messages();
        hovered_window = hovering_now;
        // The pointer was on no window, so the room on show goes back to the player's stored
        // choice.
        if (show_room_t == 0) {
            select_current_room(selected_room());
            show_room_t = 1;
        }
        process_common_menu_option();

        switch (menu_option) {
        case MENU_ROOM_MAP: change_state(1); break;
        case MENU_INSTRUCTIONS:
            instructions_enter();
            // Ends a slide at once, since set_button_positions stops moving the buttons while the
            // pages are shown.
            transition_t = 0;
            break;
        case MENU_EDITOR: open_editor(); break;
        case MENU_OPTIONS: change_state(3); break;
        case MENU_LANGUAGE: change_state(4); break;
        case MENU_BACK:
        case MENU_LANGUAGE_BACK: change_state(0); break;
        case MENU_PREVIOUS_ROOM:
        case MENU_NEXT_ROOM:
            selected_room() =
                wrap_room(selected_room() + (menu_option == MENU_PREVIOUS_ROOM ? -1 : 1));
            select_current_room(selected_room());
            break;
        case MENU_PREVIOUS_SET:
        case MENU_NEXT_SET:
            current_set =
                next_set_with_rooms(current_set, menu_option == MENU_PREVIOUS_SET ? -1 : 1);
            // A new set brings other solved rooms: the sweep runs again, the next room is worked
            // out anew and a celebration under way is dropped.
            light_display_t = 1;
            calculate_next_room();
            room_was_solved = 0;
            select_current_room(selected_room());
            break;
        case MENU_PREVIOUS_PLAYER:
        case MENU_NEXT_PLAYER:
            // The leaving player's counters and forgotten rooms are kept before the next one loads.
            save_player_solutions();
            // Adding 4 modulo 5 is one step back without a negative remainder: player 0 becomes 4.
            current_player = (current_player + (menu_option == MENU_PREVIOUS_PLAYER ? 4 : 1)) % 5;
            load_player_solutions();
            light_display_t = 1;
            calculate_next_room();
            room_was_solved = 0;
            select_current_room(selected_room());
            break;
        case MENU_PLAY_ROOM: play_selected_room(); break;
        case MENU_INSTRUCTIONS_DONE:
            // Must be 0 before the next title_move, or the new buttons would stay off the screen.
            showing_info = 0;
            generate_interface();
            break;
        case MENU_QUIT: ruko_quit = 1; break;
        case MENU_ENGLISH:
        case MENU_FRENCH:
        case MENU_GERMAN:
        case MENU_SPANISH: {
            static const int32_t codes[4] = {LANG_CODE('e', 'n'), LANG_CODE('f', 'r'),
                                             LANG_CODE('d', 'e'), LANG_CODE('e', 's')};
            // Relies on the four language commands following each other in the order of this
            // table.
            language_code = codes[menu_option - MENU_ENGLISH];
            load_language_table();
            break;
        }
        default: break;
        }
    }
    ruko_fade_palette_down(ruko_palette, 16);
    if (ruko_screen) ruko_clear_bitmap(ruko_screen);
}
