// Keyboard play in a room, driven by scripts: the cursor, picking up, pushing, letting go, ice,
// Escape, F1, and keyboard undo of a solved room.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/play/keyplay.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "game/rules/roomtext.h"
#include "tests/play/game_archive.h"
#include "tests/play/game_run.h"

using namespace play_test;

namespace {

constexpr int TAB = 9, RETURN = 13, ESCAPE = 27, SPACE = 32, F1 = 282;
constexpr int UP = 273, DOWN = 274, RIGHT = 275, LEFT = 276;

// A key that types its character and comes up the next frame; returns the frame after.
int press(int code, int frame, std::string &script)
{
    return tap(code, frame, script);
}

std::string room_path(int room)
{
    char name[64];
    std::snprintf(name, sizeof name, "/data/rooms/easy/%02d.txt", room);
    return std::string(QM_SOURCE_DIR) + name;
}

// The scripts that play a solution's "M" entries by keys and by the mouse along the same cells.
// Keys, for each entry: Escape hides the cursor (shown since the move before), Tab stops on the
// pieces in reading order until the entry's piece, Return picks it up, the arrows push it one
// cell at a time (ice: one arrow), and Space lets go unless the piece was eaten or slid away.
// The way (across first or along first) and the number of Tabs are found by playing the keys
// here, on the room in this process, with the game's own cursor and rules.
struct Plans {
    std::string keys, mouse;
    int keys_end = 0, mouse_end = 0;
};

void add_line(std::string &script, int frame, const std::string &event)
{
    script += std::to_string(frame) + " " + event + "\n";
}

Plans plans_for(int room, const std::string &entries, int frame)
{
    Plans p;
    int fk = frame, fm = frame;
    EXPECT_TRUE(load_game_archive());
    EXPECT_EQ(load_room(puzzle, room_path(room).c_str()), 0);
    rec_init();
    rec_start();
    for (size_t i = 0; i + 5 <= entries.size(); i += 5) {
        EXPECT_EQ(entries[i], 'M') << "the plans play piece moves only";
        int x = hex(entries[i + 1]), y = hex(entries[i + 2]);
        int tx = hex(entries[i + 3]), ty = hex(entries[i + 4]);
        bool ice = getp(x, y) == CODE_ICE;
        std::vector<int> path; // arrow codes, one a cell
        bool done = false;
        int tabs = 0;
        for (int order = 0; order < 2 && !done; order++) {
            path.clear();
            if (ice) {
                path.push_back(tx > x ? RIGHT : tx < x ? LEFT : ty > y ? DOWN : UP);
            } else {
                std::vector<int> across(std::abs(tx - x), tx > x ? RIGHT : LEFT);
                std::vector<int> along(std::abs(ty - y), ty > y ? DOWN : UP);
                path = order == 0 ? across : along;
                path.insert(path.end(), (order == 0 ? along : across).begin(),
                            (order == 0 ? along : across).end());
            }
            key_cursor_reset();
            tabs = 0;
            do {
                key_cursor_step(1);
                tabs++;
            } while ((key_cursor_x != x || key_cursor_y != y) && tabs < 300);
            EXPECT_LT(tabs, 300) << "no cursor stop on the piece at " << x << "," << y;
            key_cursor_toggle_hold();
            for (int key : path)
                key_cursor_arrow(key == RIGHT  ? 1
                                 : key == LEFT ? -1
                                               : 0,
                                 key == DOWN ? 1
                                 : key == UP ? -1
                                             : 0);
            bool let_go = key_cursor_holding();
            if (let_go) key_cursor_toggle_hold();
            rules_settle();
            char *text = nullptr;
            rec_save_to_string(&text);
            done = text && entries.compare(0, i + 5, text) == 0;
            std::free(text);
            if (!done) {
                rec_undo();
                continue;
            }
            if (i > 0) fk = press(ESCAPE, fk, p.keys);
            for (int t = 0; t < tabs; t++) fk = press(TAB, fk, p.keys);
            fk = press(RETURN, fk, p.keys);
            for (int key : path) fk = press(key, fk, p.keys);
            if (let_go) fk = press(SPACE, fk, p.keys);
            fk += 150; // slides and bites finish
        }
        EXPECT_TRUE(done) << "entry " << i / 5 << " of room " << room << " cannot be played";
        // The mouse along the same cells, 8 pixels a frame.
        int px = x * 32 + 16, py = y * 32 + 16;
        add_line(p.mouse, fm, "move " + std::to_string(px) + " " + std::to_string(py));
        add_line(p.mouse, ++fm, "down");
        for (int key : path) {
            int dx = key == RIGHT  ? 1
                     : key == LEFT ? -1
                                   : 0,
                dy = key == DOWN ? 1
                     : key == UP ? -1
                                 : 0;
            int cells = ice ? std::abs(tx - x) + std::abs(ty - y) : 1;
            for (int k = 0; k < 4 * cells; k++) {
                px += 8 * dx;
                py += 8 * dy;
                add_line(p.mouse, ++fm, "move " + std::to_string(px) + " " + std::to_string(py));
            }
        }
        add_line(p.mouse, ++fm, "up");
        fm += 150;
    }
    rec_exit();
    p.keys_end = fk;
    p.mouse_end = fm;
    return p;
}

// The player's stored solution of an Easy room.
std::string solution_line(const GameRun &r, int room)
{
    std::vector<std::string> l = lines_of(read_file(r.data() / "player1.txt"));
    return int(l.size()) >= room ? l[room - 1] : "";
}

// Solved by keys alone and by the mouse, the room records the same text; for Easy room 40
// (ice, a magic block, a blast) and room 1 (the cursor's first stop, eaten on the last push).
TEST(Keyboard, KeysRecordWhatTheMouseRecords)
{
    for (int room : {1, 40}) {
        std::string solution = stored_solution(room);
        ASSERT_FALSE(solution.empty());
        Plans plans = plans_for(room, solution, ROOM_OPEN);
        std::string keys = "0 move 600 470\n" + plans.keys;
        keys += std::to_string(plans.keys_end + 100) + " key 27\n";
        std::string mouse = "0 move 600 470\n" + plans.mouse;
        mouse += std::to_string(plans.mouse_end + 100) + " key 27\n";
        std::string args = "--room 1 " + std::to_string(room);
        GameRun by_keys = run_game("keys_" + std::to_string(room), args, keys);
        GameRun by_mouse = run_game("mouse_" + std::to_string(room), args, mouse);
        ASSERT_EQ(by_keys.status, 0);
        ASSERT_EQ(by_mouse.status, 0);
        EXPECT_EQ(solution_line(by_keys, room), solution) << "room " << room << " by keys";
        EXPECT_EQ(solution_line(by_keys, room), solution_line(by_mouse, room)) << "room " << room;
    }
}

// Escape hides the cursor first (and lets go of what it held), then leaves; F1 shows the
// instruction pages; Tab's frame shows on the board.
TEST(Keyboard, EscapeHidesTheCursorBeforeLeaving)
{
    std::string script = "0 move 600 470\n" + snap(ROOM_OPEN, "plain.tga");
    int f = press(TAB, ROOM_OPEN + 2, script);
    script += snap(f, "cursor.tga");
    f = press(RETURN, f + 1, script);
    f = press(RIGHT, f, script); // the rabbit one cell right, still held
    f = press(ESCAPE, f, script);
    script += snap(f + 2, "hidden.tga");
    f = press(F1, f + 4, script);
    script += snap(f + 30, "pages.tga");
    f = press(F1, f + 32, script);
    f = press(ESCAPE, f + 30, script);
    script += snap(f + 200, "never.tga");
    GameRun r = run_game("keys_escape", "--room 1 1", script);
    ASSERT_EQ(r.status, 0);
    Picture plain(r.shot("plain.tga")), cursor(r.shot("cursor.tga")), hidden(r.shot("hidden.tga")),
        pages(r.shot("pages.tga"));
    ASSERT_TRUE(plain.bmp && cursor.bmp && hidden.bmp && pages.bmp);
    // The rabbit of Easy room 1 stands at (5, 6): the cursor frames that cell.
    EXPECT_GT(cell_changed(plain, cursor, 5, 6), 0.05);
    // After Escape the rabbit stands one cell on, let go (one move counted), with no frame.
    EXPECT_GT(cell_changed(plain, hidden, 6, 6), 0.2);
    EXPECT_GT(counter_changed(plain, hidden), 0.01);
    EXPECT_GT(changed(plain, pages, 0, 0, 480, 480), 0.3) << "F1 shows the instruction pages";
    EXPECT_FALSE(fs::exists(r.shot("never.tga"))) << "the second Escape leaves the room";
    EXPECT_EQ(lines_of(read_file(r.data() / "player1.txt")).at(0), "") << "room 1 is unsolved";
}

// Undoing a solved room by a key stops the celebration as the Undo button does: no banner, no
// confetti over the room.
TEST(Keyboard, KeyboardUndoStopsTheCelebration)
{
    for (int undo_key : {int('u'), 8, LEFT}) {
        std::string script = "0 move 600 470\n" + snap(ROOM_OPEN, "start.tga");
        int f = press(TAB, ROOM_OPEN + 2, script);
        f = press(RETURN, f, script);
        for (int i = 0; i < 4; i++) f = press(RIGHT, f, script);
        script += snap(f + 250, "solved.tga");
        // With nothing left to pick up the cursor is gone, so Left means undo.
        f = press(undo_key, f + 252, script);
        script += snap(f + 100, "undone.tga");
        GameRun r = run_game("keys_undo_" + std::to_string(undo_key), "--room 1 1", script);
        ASSERT_EQ(r.status, 0);
        Picture start(r.shot("start.tga")), solved(r.shot("solved.tga")),
            undone(r.shot("undone.tga"));
        ASSERT_TRUE(start.bmp && solved.bmp && undone.bmp);
        EXPECT_GT(changed(start, solved, 200, 215, 440, 265), 0.5) << "the banner shows";
        EXPECT_LT(changed(start, undone, 0, 0, 480, 480), 0.02)
            << "key " << undo_key << ": the room is back at its start, nothing flies over it";
    }
}

} // namespace

namespace {

// Ctrl+Z undoes and Ctrl+Shift+Z redoes (as Ctrl+Y does).
TEST(Keyboard, CtrlShiftZRedoes)
{
    std::string script = "0 move 600 470\n" + snap(ROOM_OPEN, "start.tga");
    int f = press(TAB, ROOM_OPEN + 2, script);
    f = press(RETURN, f, script);
    f = press(RIGHT, f, script); // the rabbit one cell on, still held
    f = press(SPACE, f, script);
    f = press(ESCAPE, f, script);
    script += snap(f, "moved.tga");
    auto chord = [&](std::vector<int> keys) {
        for (int k : keys) script += std::to_string(f++) + " key " + std::to_string(k) + "\n";
        for (int k : keys) script += std::to_string(f++) + " keyup " + std::to_string(k) + "\n";
        f += 2;
    };
    chord({306, 122}); // Ctrl+Z
    script += snap(f, "undone.tga");
    chord({306, 304, 122}); // Ctrl+Shift+Z
    script += snap(f, "redone.tga");
    GameRun r = run_game("keys_ctrl_shift_z", "--room 1 1", script);
    ASSERT_EQ(r.status, 0);
    Picture start(r.shot("start.tga")), moved(r.shot("moved.tga")), undone(r.shot("undone.tga")),
        redone(r.shot("redone.tga"));
    ASSERT_TRUE(start.bmp && moved.bmp && undone.bmp && redone.bmp);
    EXPECT_GT(cell_changed(start, moved, 6, 6), 0.2);
    EXPECT_LT(changed(start, undone, 0, 0, 480, 480), 0.01) << "Ctrl+Z undid the move";
    EXPECT_LT(changed(moved, redone, 0, 0, 480, 480), 0.01) << "Ctrl+Shift+Z redid it";
}

} // namespace

namespace {

// The side menus by keys: Down steps a focus through the buttons, Return presses the focused
// one: Leave room, then Yes in its confirmation.
TEST(Keyboard, SideButtonsByUpDownAndReturn)
{
    std::string script = "0 move 600 470\n";
    int f = ROOM_OPEN;
    for (int i = 0; i < 6; i++) f = press(DOWN, f, script); // undo ... leave room
    script += snap(f, "focus.tga");
    f = press(RETURN, f, script);
    for (int i = 0; i < 6; i++) f = press(DOWN, f, script); // undo ... yes
    f = press(RETURN, f, script);
    script += snap(f + 300, "never.tga");
    GameRun r = run_game("keys_side_menu", "--room 1 1", script);
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(r.shot("never.tga"))) << "Yes by Return did not leave the room";
    Picture focus(r.shot("focus.tga"));
    ASSERT_TRUE(focus.bmp);
    // The frame round Leave room (500, 260, 120 x 20): its top line above the button.
    int framed = 0;
    for (int x = 500; x < 620; x++) framed += ruko_getpixel(focus.bmp, x, 258) == 64;
    EXPECT_GT(framed, 60);
}

} // namespace
