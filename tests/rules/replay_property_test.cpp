// Live play against replay: random presses and drags, then undo all and redo all. Half the
// games wait for every slide and eater after each move; the other half go on at a random tick,
// while eaters and slides are still at work.
#include <algorithm>
#include <cstring>
#include <random>

#include "helpers.h"

namespace {

struct PropertyRoom {
    Rows rows;
    std::vector<std::vector<std::pair<int, int>>> snakes;
};

const PropertyRoom rooms[] = {
    {{"###############", "#w..WW..0.....#", "#...WW..00..i.#", "#.@@@...*...i.#", "#.......*.....#",
      "#.f..FF.....@.#", "#....F...tTT..#", "#..0.....T....#", "#..00..d.DD...#", "#.........D.s.#",
      "#..SS.........#", "#..S....ii....#", "#...........T.#", "#.@.......0...#",
      "###############"},
     {{{2, 3}, {3, 3}, {4, 3}}, {{12, 5}}, {{2, 13}}}},
    {{"w.W....t.T.T...", "..W..f.F.......", ".......F..@@...", "d.D.......@....", "..D..s.SS......",
      ".......S...*...", "...0..i....*...", "..000.i........", "...0.....TTT...", ".........TtT...",
      "....@@@@.......", "....@..@.......", "...........ii..", "..W.w......i...",
      "..............."},
     {{{10, 2}, {11, 2}, {10, 3}}, {{4, 10}, {5, 10}, {6, 10}, {7, 10}, {7, 11}}, {{4, 11}}}},
    {{"i.i.i.i.i.i.i.i", ".*.*.*.*.*.*.*.", "i.0.0.0.0.0.0.i", ".w.f.d.s.t.....", "WFDST..........",
      "...............", "..@...@...@....", "..@...@...@....", "...............", "iiii...0000....",
      "...............", "...*****.......", "...............", "#.#.#.#.#.#.#.#",
      "..............."},
     {{{2, 6}, {2, 7}}, {{6, 7}, {6, 6}}, {{10, 6}, {10, 7}}}},
    // Pieces of one kind close together, so that one is pushed against one being eaten.
    {{"w.WW.W.w.WW.W.w", "..W...W...W....", "w.W.W.W.w.W.W.w", "..WW.WW..WW.W..", "...............",
      "f.FF.F.f.FF.F.f", "..F...F...F....", "f.F.F.F.f.F.F.f", "...............", "d.DD.D.d.DD.D.d",
      "..D...D...D....", "s.SS.S.s.SS.S.s", "..S...S...S....", "w.W.W.W.f.F.F.f",
      "..............."},
     {}},
};

class ReplayProperty : public RulesTest, public ::testing::WithParamInterface<int> {};

// Lets the slides and eaters work: to the end, or for a random number of ticks.
void wait_some(std::mt19937 &rng, bool settle)
{
    if (settle) {
        rules_settle();
        return;
    }
    std::uniform_int_distribution<int> ticks(0, 40);
    for (int n = ticks(rng); n > 0; n--) rules_tick();
}

// Presses a random cell that holds a piece, drags the pointer through a few random
// points (near the piece most of the time, anywhere now and then) and lets go.
void random_move(std::mt19937 &rng, bool settle)
{
    std::uniform_int_distribution<int> cell(0, 14), coin(0, 9), pixel(0, 479), step(-48, 48);
    int cx = 0, cy = 0;
    for (int tries = 0; tries < 50; tries++) {
        cx = cell(rng);
        cy = cell(rng);
        int c = layer(0, cx, cy);
        if (c != CODE_EMPTY && c != CODE_WALL) break;
    }
    if (coin(rng) == 0) {
        press(cx, cy, 2);
        release();
        return;
    }
    press(cx, cy);
    int px = cx * 32 + 16, py = cy * 32 + 16;
    int drags = 1 + coin(rng) % 4;
    for (int i = 0; i < drags; i++) {
        if (coin(rng) == 0) {
            px = pixel(rng);
            py = pixel(rng);
        } else {
            px = std::clamp(px + step(rng), 0, 479);
            py = std::clamp(py + step(rng), 0, 479);
        }
        drag_to_pixel(px, py);
        // An ice slide runs on while the button is still held.
        if (coin(rng) < 3) wait_some(rng, settle);
    }
    release();
    wait_some(rng, settle);
}

TEST_P(ReplayProperty, RedoAfterUndoGivesBackLivePlay)
{
    const PropertyRoom &room = rooms[GetParam() % 4];
    const bool settle = GetParam() < 12;
    std::mt19937 rng(1234 + GetParam());
    for (int game = 0; game < 8; game++) {
        set_room(room.rows, room.snakes);
        rec_start();
        clear_eaters();
        std::string start = room_state(puzzle);
        for (int m = 0; m < 60; m++) random_move(rng, settle);
        rules_settle();
        std::string live = room_state(puzzle);
        int entries = rec_count_moves(rec.buf);
        ASSERT_EQ(rec.moves, entries);
        ASSERT_TRUE(rec_text_is_valid(rec.buf, (int)strlen(rec.buf))) << rec.buf;

        int undos = 0;
        while (rec.len > 0 && undos <= entries) {
            clear_eaters();
            rec_undo();
            undos++;
        }
        EXPECT_EQ(undos, entries);
        EXPECT_EQ(rec.moves, 0);
        EXPECT_EQ(room_state(puzzle), start) << "game " << game;
        while (rec.len < (int)strlen(rec.buf)) {
            int before = rec.len;
            rec_redo();
            ASSERT_GT(rec.len, before) << rec.buf;
        }
        EXPECT_EQ(rec.moves, entries);
        EXPECT_EQ(room_state(puzzle), live) << "game " << game << " moves " << rec.buf;
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, ReplayProperty, ::testing::Range(0, 24));

} // namespace
