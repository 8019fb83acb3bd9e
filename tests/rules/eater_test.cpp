// Eaters: planned ticks and order, bites, the pool limit and idle animal frames.
#include <cstring>

#include "engine/files/container.h"
#include "engine/gfx/bitmap.h"
#include "helpers.h"

namespace {

using Eaters = RulesTest;

struct eater *only_eater()
{
    return static_cast<struct eater *>(cpod_get_item(eater, 0, 0));
}

// Ticks (counted from the push) at which each cell of the piece disappears.
std::vector<int> eaten_ticks(int cells)
{
    std::vector<int> ticks;
    int left = cells;
    for (int t = 0; t < 1000 && left > 0; t++) {
        move_all_eaters();
        int now = 0;
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 15; x++)
                if (layer(0, x, y) == CODE_CHOC_W) now++;
        for (; left > now; left--) ticks.push_back(t);
    }
    return ticks;
}

TEST_F(Eaters, PlannedTicksSpreadOverTheDuration)
{
    struct Case {
        Rows room;
        int cells, duration;
        std::vector<int> ticks;
    } cases[] = {
        {{"wW"}, 1, 32, {0}},
        {{"wWW", ".WW"}, 4, 38, {0, 9, 19, 28}},
        {{"wWWWWWWWWWW"}, 10, 50, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45}},
    };
    for (auto &c : cases) {
        SetUp();
        set_room(c.room);
        press(0, 0);
        drag(1, 0);
        release();
        ASSERT_NE(only_eater(), nullptr);
        EXPECT_EQ(only_eater()->count, c.cells);
        EXPECT_EQ(only_eater()->duration, c.duration);
        EXPECT_EQ(eaten_ticks(c.cells), c.ticks);
        EXPECT_EQ(player_stats[0][0].eaten, c.cells);
        EXPECT_EQ(eaters_busy(), 0);
    }
}

TEST_F(Eaters, OrderFollowsTheReferencePoint)
{
    set_room({"WWW", "WWW", "WWW"});
    find_group(group_bmp, 1, 1);
    make_eater(group_bmp, 1, 1, CODE_CHOC_W);
    auto *e = only_eater();
    ASSERT_EQ(e->count, 9);
    EXPECT_EQ(e->node[0][0], 1);
    EXPECT_EQ(e->node[0][1], 1);
    EXPECT_EQ(e->node[1][0], 1);
    EXPECT_EQ(e->node[1][1], 2);
    EXPECT_EQ(e->node[2][0], 0);
    EXPECT_EQ(e->node[2][1], 2);
}

TEST_F(Eaters, StartOffThePieceEatsNothing)
{
    set_room({"W."});
    find_group(group_bmp, 0, 0);
    make_eater(group_bmp, 1, 0, CODE_CHOC_W);
    EXPECT_EQ(only_eater()->count, 0);
    EXPECT_EQ(only_eater()->duration, 30);
    move_all_eaters();
    EXPECT_EQ(layer(0, 0, 0), CODE_CHOC_W);
}

TEST_F(Eaters, BiteMarks)
{
    struct Case {
        int before, side, after;
    } cases[] = {
        {0, 4, 0},   {1, 2, 12},  {1, 7, 17},  {10, 5, 15}, {13, 4, 14},
        {11, 0, 11}, {14, 0, 14}, {14, 5, 14}, {17, 3, 17},
    };
    set_room({"W"});
    for (auto &c : cases) {
        layer_put(puzzle, 3, 0, 0, c.before);
        bite_choc(0, 0, c.side);
        EXPECT_EQ(layer(3, 0, 0), c.after) << c.before << " side " << c.side;
    }
    bite_choc(-1, 0, 4);
    bite_choc(15, 15, 4);
}

TEST_F(Eaters, BitesMarkOnlyThePieceBeingEaten)
{
    // The W piece is eaten from its left end; the F piece beside it is not touched.
    set_room({"wWW", ".WF", ".FF"});
    push(0, 0, {{1, 0}});
    EXPECT_EQ(layer(3, 2, 1), 0);
    EXPECT_EQ(layer(3, 1, 2), 0);
    EXPECT_EQ(layer(0, 2, 1), CODE_CHOC_F);
    EXPECT_EQ(layer(0, 1, 0), 0);
}

TEST_F(Eaters, CornerBiteBecomesEdgeBite)
{
    set_room({"WW", "WW"});
    find_group(group_bmp, 0, 0);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++) layer_put(puzzle, 3, x, y, 1);
    make_eater(group_bmp, 0, 0, CODE_CHOC_W);
    auto *e = only_eater();
    move_eater(e); // eats (0,0) at tick 0
    EXPECT_EQ(layer(3, 1, 1), 10);
    EXPECT_EQ(layer(3, 1, 0), 17);
    EXPECT_EQ(layer(3, 0, 1), 14);
    int second_x = e->node[1][0], second_y = e->node[1][1];
    while (layer(0, second_x, second_y) != 0) move_eater(e);
    EXPECT_GE(layer(3, 1, 1), 14); // now an edge mark
    EXPECT_EQ(last_eater_x, second_x);
    EXPECT_EQ(last_eater_y, second_y);
}

TEST_F(Eaters, FullPoolLeavesThePieceMarkedAndUneaten)
{
    for (int i = 0; i < EATER_POOL_SIZE; i++) ASSERT_GE(cpod_get_free_item(eater), 0);
    set_room({"wW"});
    press(0, 0);
    drag(1, 0);
    release();
    EXPECT_EQ(layer(0, 0, 0), 0);
    EXPECT_EQ(layer(3, 1, 0), 1);
    for (int i = 0; i < 10; i++) rules_tick();
    EXPECT_EQ(layer(0, 1, 0), CODE_CHOC_W);
}

TEST_F(Eaters, AnimalReactionFrames)
{
    // With the animal at (1, 1): t = (33 + 57 + game_ticks / 20) mod 64 = (26 + game_ticks / 20)
    // mod 64.
    auto ticks_for_t = [](int t) { return ((t - 26 + 64) % 64) * 20; };
    struct Case {
        int fx, fy; // food cell, or (-1, -1) for none
        int t, frame;
    } cases[] = {
        {0, 1, 20, 4},   {0, 1, 60, 4},   {0, 1, 24, 0},  {2, 1, 8, 5},  {2, 1, 56, 5},
        {1, 0, 28, 6},   {1, 0, 48, 6},   {1, 2, 36, 7},  {1, 2, 44, 7}, {-1, -1, 1, 1},
        {-1, -1, 37, 1}, {-1, -1, 51, 1}, {-1, -1, 2, 0}, {0, 1, 1, 1},
    };
    for (auto &c : cases) {
        set_room({"", ".w"});
        if (c.fx >= 0) layer_put(puzzle, 0, c.fx, c.fy, CODE_CHOC_W);
        game_ticks = ticks_for_t(c.t);
        EXPECT_EQ(animal_reaction(CODE_ANIMAL_W, 1, 1), c.frame)
            << c.fx << "," << c.fy << " t=" << c.t;
    }
    // Animal t glances at the turkish block; other chocolate is not its food.
    set_room({"", "Tt"});
    game_ticks = ticks_for_t(20);
    EXPECT_EQ(animal_reaction(CODE_ANIMAL_T, 1, 1), 4);
    set_room({"", "Fw"});
    EXPECT_EQ(animal_reaction(CODE_ANIMAL_W, 1, 1), 0);
}

} // namespace

namespace {

// Plays the moves live with a few ticks between them, then checks that undoing all and
// redoing all gives back the live room.
void expect_replay_matches_live(const std::string &start)
{
    rules_settle();
    std::string live = room_state(puzzle);
    int entries = rec_count_moves(rec.buf);
    for (int i = 0; i < entries; i++) {
        clear_eaters();
        rec_undo();
    }
    EXPECT_EQ(room_state(puzzle), start);
    while (rec.len < (int)strlen(rec.buf)) rec_redo();
    EXPECT_EQ(room_state(puzzle), live) << rec.buf;
}

using EatersAndReplay = RulesTest;

TEST_F(EatersAndReplay, SecondAnimalCannotJoinAPieceBeingEaten)
{
    set_room({"wWWWWWWWWW", "..w"});
    rec_start();
    std::string start = room_state(puzzle);
    press(0, 0);
    drag(1, 0);
    release();
    for (int i = 0; i < 3; i++) rules_tick();
    press(2, 1);
    drag(2, 0);
    release();
    EXPECT_EQ(layer(0, 2, 1), CODE_ANIMAL_W); // blocked: the piece is already being eaten
    expect_replay_matches_live(start);
    EXPECT_EQ(layer(0, 2, 1), CODE_ANIMAL_W);
}

TEST_F(EatersAndReplay, CellsBlownUpDuringEatingAreNotEatenLater)
{
    // The explosion takes (9,0) and (10,0) from the piece being eaten; a block is pushed
    // into the gap before the eater gets there and must survive it.
    set_room({"wWWWWWWWWW..0", ".........tT"});
    rec_start();
    std::string start = room_state(puzzle);
    press(0, 0);
    drag(1, 0);
    release();
    rules_tick();
    press(9, 1);
    drag(10, 1);
    release();
    press(12, 0);
    drag(10, 0);
    release();
    EXPECT_EQ(layer(0, 10, 0), CODE_BLOCK);
    rules_settle();
    EXPECT_EQ(layer(0, 10, 0), CODE_BLOCK);
    EXPECT_EQ(player_stats[0][0].eaten, 8);
    expect_replay_matches_live(start);
}

} // namespace

namespace {

using EatingInProgress = RulesTest;

// A chocolate piece pushed against chocolate of its kind that is being eaten stays a piece of
// its own: picking it up takes only its own cells, the eaten cells go on being eaten, and
// replay builds the same room.
TEST_F(EatingInProgress, JoinedPieceLeavesTheEatenCellsBehind)
{
    set_room({"wWW.W", "....."});
    rec_start();
    std::string start = room_state(puzzle);
    press(0, 0);
    drag(1, 0); // the animal eats (1, 0) and (2, 0)
    release();
    rules_tick();
    ASSERT_NE(layer(3, 2, 0), 0) << "the piece is being eaten";
    press(4, 0);
    drag(3, 0); // now touching the cell being eaten
    release();
    rules_tick();
    press(3, 0);
    drag(3, 1);
    release();
    rules_settle();
    EXPECT_EQ(room_rows()[0], "...............");
    EXPECT_EQ(room_rows()[1], "...W...........");
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(layer(3, x, y), 0) << x << "," << y;
    expect_replay_matches_live(start);
}

} // namespace
