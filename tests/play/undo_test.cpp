// Undo, redo and restart in level play by buttons, keys and the right mouse button, driven by
// scripts.
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "tests/play/game_run.h"

using namespace play_test;

namespace {

// Four separate one-cell moves of the piece the stored solution of Easy room 1 starts with,
// through floor cells of the room; the cell it stands on after k of them (cell 0: its start).
struct Walk {
    std::string moves;
    int at[5][2];
};

bool extend(const std::vector<std::string> &grid, Walk &w, int k)
{
    if (k == 4) return true;
    static const int step[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto &d : step) {
        int x = w.at[k][0] + d[0], y = w.at[k][1] + d[1];
        if (x < 0 || y < 0 || x > 14 || y > 14 || grid[y][x] != '.') continue;
        bool seen = false;
        for (int j = 0; j <= k; j++) seen |= w.at[j][0] == x && w.at[j][1] == y;
        if (seen) continue;
        w.at[k + 1][0] = x;
        w.at[k + 1][1] = y;
        if (extend(grid, w, k + 1)) return true;
    }
    return false;
}

// False when room 1 offers no such walk.
bool walk_in_room_1(Walk &w)
{
    std::vector<std::string> grid = room_grid(1);
    std::string solution = stored_solution(1);
    if (grid.empty() || solution.size() < 5 || solution[0] != 'M') return false;
    w.at[0][0] = hex(solution[1]);
    w.at[0][1] = hex(solution[2]);
    if (!extend(grid, w, 0)) return false;
    const char *digits = "0123456789abcdef";
    w.moves.clear();
    for (int k = 0; k < 4; k++)
        for (int v : {w.at[k][0], w.at[k][1], w.at[k + 1][0], w.at[k + 1][1]})
            w.moves += (w.moves.size() % 5 == 0 ? std::string("M") : std::string()) + digits[v];
    return true;
}
// Side buttons of the play menu (centres).
constexpr int UNDO_X = 529, REDO_X = 591, UNDO_Y = 140;
constexpr int RESTART_X = 560, RESTART_Y = 170;
constexpr int RESTART_YES_X = 529, RESTART_YES_Y = 190; // in the restart confirmation

// After k moves the piece stands on cell k of the walk and on none of its other cells.
// The start snapshot shows those cells as plain floor, so a changed cell holds the piece.
void expect_piece_after(const Walk &w, const Picture &start, const Picture &now, int k,
                        const std::string &what)
{
    for (int j = 1; j <= 4; j++) {
        double d = cell_changed(start, now, w.at[j][0], w.at[j][1]);
        // A neighbour's shadow reaches three pixel rows into a cell: a tenth of its pixels.
        if (j == k) {
            EXPECT_GT(d, 0.2) << what << ": the piece should stand on cell " << j;
        } else {
            EXPECT_LT(d, 0.1) << what << ": cell " << j << " should be floor";
        }
    }
}

std::string four_moves(const Walk &w, int &frame, const std::string &prefix)
{
    std::string script = "0 move 600 470\n" + snap(ROOM_OPEN, prefix + "start.tga");
    frame = drags_for(w.moves, ROOM_OPEN + 1, script);
    // The pointer goes back to the panel's corner so that it covers no cell.
    script += std::to_string(frame) + " move 600 470\n" + snap(frame + 2, prefix + "moved.tga");
    frame += 4;
    return script;
}

TEST(Undo, ButtonsAndTheRightMouseButton)
{
    Walk w;
    ASSERT_TRUE(walk_in_room_1(w));
    int f = 0;
    std::string script = four_moves(w, f, "ub-");
    struct Step {
        const char *what;
        int x, y;
        const char *button;
        int piece_after; // moves in effect afterwards
    };
    const Step steps[] = {
        {"undo button", UNDO_X, UNDO_Y, "left", 3},
        {"right button on the board", 300, 60, "right", 2},
        {"redo button", REDO_X, UNDO_Y, "left", 3},
        {"restart asks first", RESTART_X, RESTART_Y, "left", 3},
        {"yes, restart", RESTART_YES_X, RESTART_YES_Y, "left", 0},
    };
    for (size_t i = 0; i < std::size(steps); i++) {
        f = click(steps[i].x, steps[i].y, f, script, steps[i].button);
        script += snap(f + 2, "ub-" + std::to_string(i) + ".tga");
        f += 4;
    }
    GameRun r = run_game("undo-buttons", "--room 1 1", script);
    ASSERT_EQ(r.status, 0) << r.out();

    Picture start(r.shot("ub-start.tga")), moved(r.shot("ub-moved.tga"));
    ASSERT_TRUE(start.bmp && moved.bmp);
    expect_piece_after(w, start, moved, 4, "four moves");
    for (size_t i = 0; i < std::size(steps); i++) {
        Picture p(r.shot("ub-" + std::to_string(i) + ".tga"));
        ASSERT_TRUE(p.bmp) << steps[i].what;
        expect_piece_after(w, start, p, steps[i].piece_after, steps[i].what);
        if (i == 0) {
            EXPECT_GT(counter_changed(moved, p), 0.01) << "the move counter shows the undo";
        }
    }
    // The two undos by button and mouse count, and the restart; the moves were counted as made.
    Stats s = easy_stats(r);
    EXPECT_EQ(s.undos, 2);
    EXPECT_EQ(s.restarts, 1);
    EXPECT_GE(s.moves, 4);
}

TEST(Undo, TypedKeysAndArrows)
{
    Walk w;
    ASSERT_TRUE(walk_in_room_1(w));
    int f = 0;
    std::string script = four_moves(w, f, "uk-");
    struct Step {
        const char *what;
        int key;
        int piece_after;
    };
    const Step steps[] = {
        {"u", 'u', 3}, {"Backspace", 8, 2}, {"Left arrow", 276, 1},
        {"U", 'U', 2}, {"Return", 13, 3},   {"Right arrow", 275, 4},
    };
    for (size_t i = 0; i < std::size(steps); i++) {
        f = tap(steps[i].key, f, script);
        script += snap(f + 2, "uk-" + std::to_string(i) + ".tga");
        f += 4;
    }
    GameRun r = run_game("undo-keys", "--room 1 1", script);
    ASSERT_EQ(r.status, 0) << r.out();

    Picture start(r.shot("uk-start.tga")), moved(r.shot("uk-moved.tga"));
    ASSERT_TRUE(start.bmp && moved.bmp);
    expect_piece_after(w, start, moved, 4, "four moves");
    for (size_t i = 0; i < std::size(steps); i++) {
        Picture p(r.shot("uk-" + std::to_string(i) + ".tga"));
        ASSERT_TRUE(p.bmp) << steps[i].what;
        expect_piece_after(w, start, p, steps[i].piece_after, steps[i].what);
    }
    // Keys undo through the recording alone: only the button and the mouse count undos.
    EXPECT_EQ(easy_stats(r).undos, 0);
}

// A held arrow key steps through the recording with the cursor-key repeat: one step at once,
// the next after a quarter of a second, then one about every 50 ms.
TEST(Undo, HeldArrowsStepThroughTheRecording)
{
    Walk w;
    ASSERT_TRUE(walk_in_room_1(w));
    int f = 0;
    std::string script = four_moves(w, f, "ua-");
    const int left = f + 2;
    script += std::to_string(left) + " key 276\n";
    script += snap(left + 8, "ua-early.tga") + snap(left + 30, "ua-held.tga");
    const int right = left + 32;
    script += std::to_string(right) + " keyup 276\n" + std::to_string(right + 2) + " key 275\n";
    script += snap(right + 5, "ua-right.tga") + std::to_string(right + 6) + " keyup 275\n";
    GameRun r = run_game("undo-arrows", "--room 1 1", script);
    ASSERT_EQ(r.status, 0) << r.out();

    Picture start(r.shot("ua-start.tga")), early(r.shot("ua-early.tga")),
        held(r.shot("ua-held.tga")), redo(r.shot("ua-right.tga"));
    ASSERT_TRUE(start.bmp && early.bmp && held.bmp && redo.bmp);
    expect_piece_after(w, start, early, 3, "Left held for 8 frames");
    expect_piece_after(w, start, held, 0, "Left held for half a second");
    expect_piece_after(w, start, redo, 1, "Right held for 5 frames");
}

// Control-Z held: one undo at once, the next after a little more than 550 ms, then one every
// frame that is more than 50 ms after the last (at 60 frames a second: frames 0, 34, 38, 42).
// Control-Y held redoes the same way.
TEST(Undo, HeldControlZRepeatsOnItsSchedule)
{
    Walk w;
    ASSERT_TRUE(walk_in_room_1(w));
    int f = 0;
    std::string script = four_moves(w, f, "uz-");
    const int z = f + 2;
    script += std::to_string(z - 1) + " key 306\n" + std::to_string(z) + " key 122\n";
    struct Shot {
        int frame; // after the Z key went down
        int piece_after;
    };
    const Shot shots[] = {{1, 3}, {33, 3}, {36, 2}, {38, 2}, {45, 0}};
    for (const Shot &s : shots)
        script += snap(z + s.frame, "uz-" + std::to_string(s.frame) + ".tga");
    const int y = z + 50;
    script += std::to_string(y) + " keyup 122\n" + std::to_string(y + 2) + " key 121\n";
    script += snap(y + 4, "uz-redo.tga");
    script += std::to_string(y + 6) + " keyup 121\n" + std::to_string(y + 7) + " keyup 306\n";
    GameRun r = run_game("undo-ctrl-z", "--room 1 1", script);
    ASSERT_EQ(r.status, 0) << r.out();

    Picture start(r.shot("uz-start.tga"));
    ASSERT_TRUE(start.bmp);
    for (const Shot &s : shots) {
        Picture p(r.shot("uz-" + std::to_string(s.frame) + ".tga"));
        ASSERT_TRUE(p.bmp);
        expect_piece_after(w, start, p, s.piece_after,
                           "Control-Z held for " + std::to_string(s.frame) + " frames");
    }
    Picture redo(r.shot("uz-redo.tga"));
    ASSERT_TRUE(redo.bmp);
    expect_piece_after(w, start, redo, 1, "Control-Y");
}

// Undoing the solving move takes the banner and the continue button away; solving again
// starts the celebration from its beginning, and the continue button still leaves the room.
TEST(Undo, UndoingTheSolutionResetsTheCelebration)
{
    std::string solution = stored_solution(1);
    ASSERT_FALSE(solution.empty());
    std::string script = "0 move 600 470\n" + snap(ROOM_OPEN, "us-start.tga");
    int f = drags_for(solution, ROOM_OPEN + 1, script);
    script += snap(f + 200, "us-solved.tga");
    f = click(UNDO_X, UNDO_Y, f + 202, script);
    script += snap(f + 2, "us-undone.tga");
    f = drags_for(solution, f + 4, script);
    // About 40 ticks after the second solution: the final sparkle, no banner or button yet.
    script += snap(f + 28, "us-again-early.tga");
    script += snap(f + 200, "us-again.tga");
    f = click(320, 430, f + 204, script);
    script += snap(f + 600, "us-never.tga");
    GameRun r = run_game("undo-solved", "--room 1 1", script);
    ASSERT_EQ(r.status, 0) << r.out();
    EXPECT_LT(r.frames, f + 300) << "the continue button did not leave the room";

    Picture start(r.shot("us-start.tga")), solved(r.shot("us-solved.tga")),
        undone(r.shot("us-undone.tga"));
    Picture early(r.shot("us-again-early.tga")), again(r.shot("us-again.tga"));
    ASSERT_TRUE(start.bmp && solved.bmp && undone.bmp && early.bmp && again.bmp);
    struct Area {
        const char *what;
        int x1, y1, x2, y2;
    } banner{"banner", 200, 215, 440, 265}, button{"continue button", 262, 422, 378, 438};
    for (const Area &a : {banner, button}) {
        EXPECT_GT(changed(start, solved, a.x1, a.y1, a.x2, a.y2), 0.3) << a.what << " when solved";
        EXPECT_LT(changed(start, undone, a.x1, a.y1, a.x2, a.y2), 0.1)
            << a.what << " after the undo";
        EXPECT_LT(changed(start, early, a.x1, a.y1, a.x2, a.y2), 0.1)
            << a.what << " soon after solving again";
        EXPECT_GT(changed(start, again, a.x1, a.y1, a.x2, a.y2), 0.3)
            << a.what << " when solved again";
    }
    // The best solution is kept, and the undo counted.
    std::vector<std::string> l = lines_of(read_file(r.data() / "player1.txt"));
    ASSERT_GE(l.size(), 121u);
    EXPECT_EQ(l[0], solution);
    EXPECT_EQ(easy_stats(r).undos, 1);
}

} // namespace

namespace {

// A straight drag of the pointer from cell (x, y) through the given cells, 8 pixels a frame;
// returns the frame of the release.
int drag_cells(int x, int y, const std::vector<std::pair<int, int>> &cells, int frame,
               std::string &script)
{
    int px = x * 32 + 16, py = y * 32 + 16;
    script +=
        std::to_string(frame) + " move " + std::to_string(px) + " " + std::to_string(py) + "\n";
    script += std::to_string(++frame) + " down\n";
    for (auto [cx, cy] : cells)
        while (px != cx * 32 + 16 || py != cy * 32 + 16) {
            px += px < cx * 32 + 16 ? 8 : px > cx * 32 + 16 ? -8 : 0;
            py += py < cy * 32 + 16 ? 8 : py > cy * 32 + 16 ? -8 : 0;
            script += std::to_string(++frame) + " move " + std::to_string(px) + " " +
                      std::to_string(py) + "\n";
        }
    script += std::to_string(++frame) + " up\n";
    return frame;
}

} // namespace

// Easy room 37: the snake moves off the raccoon's way, and the raccoon is pushed onto its
// chocolate. A Redo pressed two frames later has nothing to redo and must leave the eating
// alone: the board ends as it does without the press.
TEST(Undo, RedoWithNothingToRedoKeepsTheEating)
{
    fs::path board[2];
    for (int pressed = 0; pressed < 2; pressed++) {
        std::string script = "0 move 600 470\n";
        int f = drag_cells(9, 5, {{12, 5}}, ROOM_OPEN, script);
        f = drag_cells(9, 4, {{9, 5}, {8, 5}}, f + 150, script);
        if (pressed) f = click(REDO_X, UNDO_Y, f + 1, script);
        else script += std::to_string(f + 1) + " move " + std::to_string(REDO_X) + " 140\n";
        script += snap(f + 200, "redo-eat.tga");
        std::string name = pressed ? "redo-eat-pressed" : "redo-eat-plain";
        GameRun r = run_game(name, "--room 1 37", script + std::to_string(f + 204) + " key 27\n");
        ASSERT_EQ(r.status, 0) << r.out();
        board[pressed] = r.shot("redo-eat.tga");
    }
    Picture plain(board[0]), pressed(board[1]);
    ASSERT_TRUE(plain.bmp && pressed.bmp);
    // The chocolate of the raccoon (7, 5), (8, 5) and (7, 6) is eaten in both.
    for (auto [x, y] : {std::pair{7, 5}, {8, 5}, {7, 6}})
        EXPECT_LT(cell_changed(plain, pressed, x, y), 0.02) << "cell " << x << "," << y;
    EXPECT_LT(changed(plain, pressed, 0, 0, 480, 480), 0.01);
}
