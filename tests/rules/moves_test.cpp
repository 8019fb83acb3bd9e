// Pushes, snakes, eating, explosions, ice and magic blocks driven through the board handler.
#include <cstring>

#include "engine/gfx/bitmap.h"
#include "helpers.h"

namespace {

// One entry is one gesture: the room before, the pressed cell, the cells dragged through and the
// room expected once eaters and slides have settled. An empty path is a press and release on the
// same cell.
struct PushCase {
    const char *name;
    Rows before;
    int x, y;                              // cell pressed
    std::vector<std::pair<int, int>> path; // cells dragged to, one step each
    Rows after;
};

class Push : public RulesTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(Push, EndsAsExpected)
{
    const PushCase &c = GetParam();
    set_room(c.before);
    push(c.x, c.y, c.path);
    Rows expect = c.after;
    expect.resize(15);
    for (auto &r : expect) r.resize(15, '.');
    EXPECT_EQ(room_rows(), expect);
}

// In turkish_chain the animal t enters T at (2,1). The blasts clear the 3 by 3 squares around
// (2,1) and (2,2), so columns 1 to 3 of rows 0 to 3 become empty while row 4 and the outer columns
// stay.
const PushCase push_cases[] = {
    {"block_right", {"0.."}, 0, 0, {{1, 0}}, {".0."}},
    {"block_down", {"0", "."}, 0, 0, {{0, 1}}, {".", "0"}},
    {"block_against_wall", {"0#"}, 0, 0, {{1, 0}}, {"0#"}},
    {"block_left_border", {"0"}, 0, 0, {{-1, 0}}, {"0"}},
    {"block_top_border", {"0"}, 0, 0, {{0, -1}}, {"0"}},
    {"block_bottom_border",
     {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "0"},
     0,
     14,
     {{0, 15}},
     {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "0"}},
    {"choc_pair_right_border", {".............WW"}, 14, 0, {{15, 0}}, {".............WW"}},
    {"choc_pair_left", {".............WW"}, 14, 0, {{13, 0}}, {"............WW."}},
    {"group_moves_whole", {"00.", "0.."}, 0, 0, {{1, 0}}, {".00", ".0."}},
    {"choc_onto_animal", {"Ww"}, 0, 0, {{1, 0}}, {"Ww"}},
    {"kinds_move_separately", {"WF."}, 1, 0, {{2, 0}}, {"W.F"}},
    {"kinds_block_each_other", {"WF."}, 0, 0, {{1, 0}}, {"WF."}},
    {"animal_onto_its_choc", {"wWW", "..W"}, 0, 0, {{1, 0}}, {"...", "..."}},
    {"animal_onto_other_choc", {"wF"}, 0, 0, {{1, 0}}, {"wF"}},
    {"animal_onto_choc_vertical", {"f", "F", "F"}, 0, 0, {{0, 1}}, {".", ".", "."}},
    {"animal_w_onto_turkish", {"wT"}, 0, 0, {{1, 0}}, {"wT"}},
    {"animal_onto_animal", {"wf."}, 0, 0, {{1, 0}}, {"wf."}},
    {"turkish_pushable", {"T.."}, 0, 0, {{1, 0}, {2, 0}}, {"..T"}},
    {"turkish_explodes_walls",
     {"..#..", ".tT##", "..#.."},
     1,
     1,
     {{2, 1}},
     {".....", "....#", "....."}},
    {"turkish_chain",
     {"#####", "#tT##", "##T##", "#####", "#####"},
     1,
     1,
     {{2, 1}},
     {"#...#", "#...#", "#...#", "#...#", "#####"}},
    {"turkish_takes_everything", {"wW@", "tT0", "iFs"}, 0, 1, {{1, 1}}, {"...", "...", "..."}},
    {"wall_is_fixed", {"#."}, 0, 0, {{1, 0}}, {"#."}},
    {"magic_becomes_wall", {"*.."}, 0, 0, {{1, 0}}, {".#."}},
    {"magic_without_moving", {"**."}, 0, 0, {}, {"##."}},
    {"ice_slides_to_stop", {"i.....#"}, 0, 0, {{1, 0}, {2, 0}}, {".....i#"}},
    {"ice_slides_to_border", {"", "..i"}, 2, 1, {{2, 0}}, {"..i", "..."}},
    {"ice_group_slides",
     {"ii", ".i", "", "", "#0"},
     0,
     0,
     {{0, 1}, {0, 2}},
     {"", "", "ii", ".i", "#0"}},
    {"ice_blocked_at_once", {"i#"}, 0, 0, {{1, 0}, {2, 0}}, {"i#"}},
};

// The name field becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rooms, Push, ::testing::ValuesIn(push_cases),
                         [](const auto &info) { return std::string(info.param.name); });

using Moves = RulesTest;

TEST_F(Moves, SeparateGroupsOfOneCodeStaySeparate)
{
    set_room({"00."});
    // Two touching blocks get different numbers here, so they are two pieces: the left one cannot
    // push the right one along, and the right one leaves alone.
    set_group(0, 0, 3);
    set_group(1, 0, 4);
    push(0, 0, {{1, 0}});
    EXPECT_EQ(room_rows()[0], std::string("00............."));
    push(1, 0, {{2, 0}});
    EXPECT_EQ(room_rows()[0], std::string("0.0............"));

    // Chocolate groups by code alone, whatever layer1 holds.
    set_room({"WW."});
    set_group(0, 0, 3);
    set_group(1, 0, 4);
    find_group(move_bmp, 0, 0);
    EXPECT_EQ(ruko_getpixel(move_bmp, 1, 0), 1);
}

TEST_F(Moves, PressOnWallEmptyOrSnakeBodyHoldsNothing)
{
    set_room({"#.@@"}, {{{2, 0}, {3, 0}}});
    // Cell 3 is the snake's tail. Only the head at (2,0) can be taken hold of, and its entry S20
    // is written at the press, before a step is made.
    for (int x : {0, 1, 3}) {
        press(x, 0);
        EXPECT_EQ(move_type, 0) << x;
        release();
    }
    EXPECT_STREQ(rec.buf, "");
    EXPECT_EQ(move_was_made, 0);
    press(2, 0);
    EXPECT_EQ(move_type, CODE_SNAKE);
    EXPECT_STREQ(rec.buf, "S20");
}

TEST_F(Moves, RightButtonAsksForUndoAndHoldsNothing)
{
    set_room({"0."});
    press(0, 0, 2);
    EXPECT_EQ(move_type, 0);
    EXPECT_EQ(menu_option, 14);
    EXPECT_EQ(show_message_count, 100);
    EXPECT_STREQ(rec.buf, "");
}

TEST_F(Moves, FastDragMovesThreeCellsInOneFrame)
{
    set_room({"0...#"});
    press(0, 0);
    drag(3, 0);
    EXPECT_EQ(room_rows()[0].substr(0, 5), "...0#");
    // The entry is the start cell followed by the end cell, here (0,0) and (3,0). It is rewritten
    // while the piece is held, so the later drag to (1,2) gives M0012 and the whole gesture counts
    // as one move.
    EXPECT_STREQ(rec.buf, "M0030");
    drag(6, 0); // blocked by the wall: stays
    EXPECT_EQ(room_rows()[0].substr(0, 5), "...0#");
    // Diagonal drag: right first, then down, each from where the last step left it.
    drag(1, 2);
    release();
    EXPECT_EQ(room_rows()[2].substr(0, 2), ".0");
    EXPECT_STREQ(rec.buf, "M0012");
    EXPECT_EQ(player_stats[0][0].moves_made, 1);
}

TEST_F(Moves, AnimalEatingRecordsTheChocolateCellAndCountsAMove)
{
    set_room({"wWW"});
    press(0, 0);
    // Eating ends the hold at once: the animal leaves its cell, the whole chocolate piece is
    // marked in layer 3 and the move is counted before the button is released, so the release must
    // not count it again.
    drag(1, 0);
    EXPECT_EQ(move_type, 0);
    EXPECT_EQ(layer(0, 0, 0), 0);
    EXPECT_EQ(layer(3, 1, 0), 1);
    EXPECT_EQ(layer(3, 2, 0), 1);
    EXPECT_EQ(eaters_busy(), 1);
    EXPECT_STREQ(rec.buf, "M0010");
    EXPECT_EQ(player_stats[0][0].moves_made, 1);
    release();
    EXPECT_EQ(player_stats[0][0].moves_made, 1);
    // The piece being eaten cannot be picked up.
    press(2, 0);
    EXPECT_EQ(move_type, 0);
    rules_settle();
    EXPECT_EQ(layer(0, 1, 0), 0);
    EXPECT_EQ(layer(0, 2, 0), 0);
}

TEST_F(Moves, BlockPickedUpAndLetGoUnmovedLeavesNoEntry)
{
    set_room({"0*"});
    push(0, 0, {});
    EXPECT_STREQ(rec.buf, "");
    EXPECT_EQ(player_stats[0][0].moves_made, 0);
    // Letting go of a magic block turns it into a wall even where it stands, so this unmoved piece
    // does get an entry, with start and end both (1,0), and counts as a move.
    push(1, 0, {});
    EXPECT_STREQ(rec.buf, "M1010");
    EXPECT_EQ(player_stats[0][0].moves_made, 1);
    EXPECT_EQ(layer(0, 1, 0), CODE_WALL);
}

TEST_F(Moves, IceSlideIsOneEntryFromStartToStop)
{
    set_room({".i....0"});
    press(1, 0);
    drag(2, 0);
    EXPECT_EQ(slide_ice, 1);
    release();
    // The end cell still equals the start while the ice slides. The block at column 6 stops it in
    // column 5, and the same entry becomes M1050 instead of a second one being added.
    EXPECT_STREQ(rec.buf, "M1010");
    // Presses are ignored while it slides.
    press(6, 0);
    EXPECT_EQ(move_type, 0);
    rules_settle();
    EXPECT_EQ(slide_ice, 5);
    EXPECT_EQ(room_rows()[0].substr(0, 7), ".....i0");
    EXPECT_STREQ(rec.buf, "M1050");
    EXPECT_EQ(rec.moves, 1);
    EXPECT_EQ(player_stats[0][0].moves_made, 1);
}

TEST_F(Moves, IceWaitsUntilThePointerLeavesEveryIceCell)
{
    set_room({"ii..."});
    press(0, 0);
    drag(1, 0); // still over the block's own second cell
    EXPECT_EQ(slide_ice, 0);
    drag(2, 0);
    EXPECT_EQ(slide_ice, 1);
}

TEST_F(Moves, IceReleasedOverItselfDoesNotSlide)
{
    set_room({"ii..."});
    press(0, 0);
    drag(1, 0);
    release();
    rules_settle();
    EXPECT_EQ(room_rows()[0].substr(0, 5), "ii...");
    EXPECT_STREQ(rec.buf, "");
}

TEST_F(Moves, SnakeFollowsItsHead)
{
    set_room({"@@@."}, {{{2, 0}, {1, 0}, {0, 0}}});
    // The body shifts one cell for each step of the head: after r it covers (3,0), (2,0), (1,0),
    // and after d (3,1), (3,0), (2,0). The entry keeps the head's starting cell and adds one
    // letter for each step.
    press(2, 0);
    drag(3, 0);
    drag(3, 1);
    release();
    EXPECT_STREQ(rec.buf, "S20rd");
    EXPECT_EQ(room_rows()[0].substr(0, 4), "..@@");
    EXPECT_EQ(layer(0, 3, 1), CODE_SNAKE);
    // Head (3,1) links up to (3,0), which links left to the tail (2,0).
    EXPECT_EQ(layer(1, 3, 1), 0);
    // Layer 1 points toward the head and layer 2 toward the tail; 0 marks the end of the snake on
    // that side.
    EXPECT_EQ(layer(2, 3, 1), DIR_UP);
    EXPECT_EQ(layer(1, 3, 0), DIR_DOWN);
    EXPECT_EQ(layer(2, 3, 0), DIR_LEFT);
    EXPECT_EQ(layer(1, 2, 0), DIR_RIGHT);
    EXPECT_EQ(layer(2, 2, 0), 0);
}

TEST_F(Moves, SnakeAroundASquareMayEnterItsTailButNotItsBody)
{
    // Head (0,0) -> (0,1) -> (1,1) -> tail (1,0).
    set_room({"@@", "@@"}, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}});
    // move_snake starts from the head cell in snake_x and snake_y and moves them along when the
    // step succeeds, so they must be set before another snake is moved.
    snake_x = 0;
    snake_y = 0;
    EXPECT_EQ(move_snake(0, 1, 1), 0); // into its own neck
    // The tail leaves (1,0) in the same step that the head enters it, so the snake turns round the
    // square: head (1,0), then (0,0), (0,1) and tail (1,1).
    EXPECT_EQ(move_snake(1, 0, 1), 1); // into the tail's cell
    EXPECT_EQ(snake_x, 1);
    find_group(group_bmp, 1, 0);
    EXPECT_EQ(snake_tail_x, 1);
    EXPECT_EQ(snake_tail_y, 1);
    EXPECT_EQ(layer(2, 1, 1), 0);
    EXPECT_EQ(layer(1, 1, 0), 0);
    EXPECT_EQ(layer(2, 1, 0), DIR_LEFT);
}

TEST_F(Moves, SnakeIsBlockedByEverythingButAnimals)
{
    const char *blockers = "#WT0*i@";
    for (const char *b = blockers; *b; b++) {
        set_room({std::string("@") + *b});
        snake_x = snake_y = 0;
        EXPECT_EQ(move_snake(1, 0, 1), 0) << *b;
    }
    set_room({"@"});
    snake_x = snake_y = 0;
    EXPECT_EQ(move_snake(-1, 0, 1), 0);
    EXPECT_EQ(move_snake(0, 0, 1), 0);
}

TEST_F(Moves, SnakeEatsAnAnimalAndItsMarkTravelsWithTheBody)
{
    set_room({"@@w.."}, {{{1, 0}, {0, 0}}});
    snake_x = 1;
    snake_y = 0;
    // The mark stays on cell (2,0) while the snake passes over it: after the second step the tail
    // lies there, and the third step, which brings the tail to (3,0), must clear it. Each step is
    // an ASSERT because the next starts from its result.
    ASSERT_EQ(move_snake(1, 0, 1), 1);
    EXPECT_EQ(animal_was_eaten, 1);
    EXPECT_EQ(layer(3, 2, 0), 1);
    ASSERT_EQ(move_snake(1, 0, 1), 1);
    EXPECT_EQ(layer(3, 2, 0), 1); // the body now lies over it, drawn as eating
    EXPECT_EQ(layer(3, 3, 0), 0);
    ASSERT_EQ(move_snake(0, 1, 1), 1);
    EXPECT_EQ(layer(0, 2, 0), 0);
    EXPECT_EQ(layer(3, 2, 0), 0); // the tail has left: plain floor again
}

TEST_F(Moves, BlockPushedWhereASnakeHasEatenCanBePickedUp)
{
    set_room({"@w..", "", "0"}, {{{0, 0}}});
    snake_x = snake_y = 0;
    ASSERT_EQ(move_snake(1, 0, 1), 1);
    ASSERT_EQ(move_snake(0, 1, 1), 1);
    ASSERT_EQ(move_snake(1, 0, 1), 1);
    // The snake has eaten at (1,0) and gone on to (2,1). A piece on cells marked as being eaten
    // cannot be picked up, so a mark left behind at (1,0) would make the last push of the block
    // fail.
    push(0, 2, {{0, 1}, {0, 0}});
    push(0, 0, {{1, 0}});
    EXPECT_EQ(layer(0, 1, 0), CODE_BLOCK);
    push(1, 0, {{2, 0}});
    EXPECT_EQ(layer(0, 2, 0), CODE_BLOCK);
}

TEST_F(Moves, OneSegmentSnakesKeepNoLinksAndCrossPaths)
{
    // Snake A at (0,1) crawls right along row 1; snake B at (2,0) then crawls down
    // through the cells A has left.
    set_room({"..@..", "@...."}, {{{0, 1}}, {{2, 0}}});
    snake_x = 0;
    snake_y = 1;
    // Three steps take A to (3,1). A snake of one cell has no neighbour to link to, and a link
    // left on its path would be picked up by a snake that crosses it later.
    for (int i = 0; i < 3; i++) ASSERT_EQ(move_snake(1, 0, 1), 1);
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            EXPECT_EQ(layer(1, x, y), 0) << x << "," << y;
            EXPECT_EQ(layer(2, x, y), 0) << x << "," << y;
        }
    snake_x = 2;
    snake_y = 0;
    ASSERT_EQ(move_snake(0, 1, 1), 1);
    ASSERT_EQ(move_snake(0, 1, 1), 1);
    snake_x = 3;
    snake_y = 1;
    ASSERT_EQ(move_snake(-1, 0, 1), 1);
    ASSERT_EQ(move_snake(0, -1, 1), 1);
    Rows r = room_rows();
    EXPECT_EQ(r[0].substr(0, 5), "..@..");
    EXPECT_EQ(r[1].substr(0, 5), ".....");
    EXPECT_EQ(r[2].substr(0, 5), "..@..");
}

TEST_F(Moves, ExplosionRepairsGroupsAndSnakes)
{
    // A block row cut in two becomes two pieces; a snake cut in two keeps clean ends.
    set_room({"00000", "..T..", "..t..", "@@@@@"}, {{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}});
    // The blast clears columns 1 to 3 of rows 0 to 2. The snake in row 3 is just out of reach, and
    // the two remaining blocks get groups 1 and 2.
    do_turkish_explode(2, 1, 1);
    Rows r = room_rows();
    EXPECT_EQ(r[0].substr(0, 5), "0...0");
    EXPECT_EQ(layer(1, 0, 0), 1);
    EXPECT_EQ(layer(1, 4, 0), 2);
    EXPECT_EQ(r[3].substr(0, 5), "@@@@@");
    set_room({"00000", "..T..", "..@..", "@@@@@"},
             {{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}, {{2, 2}}});
    // The blast centre moves one row down, so the cleared square now covers rows 1 to 3 and cuts
    // the snake while row 0 is spared.
    layer_put(puzzle, 0, 2, 2, CODE_TURKISH);
    layer_put(puzzle, 0, 2, 1, 0);
    do_turkish_explode(2, 2, 1);
    r = room_rows();
    EXPECT_EQ(r[3].substr(0, 5), "@...@");
    EXPECT_EQ(layer(2, 0, 3), 0); // the head's piece lost its tail link
    EXPECT_EQ(layer(1, 4, 3), 0); // the far piece lost its head link
    // Only a head can be picked up, so pushing both one-cell remains down shows that each has
    // become a head of its own.
    push(0, 3, {{0, 4}});
    EXPECT_EQ(layer(0, 0, 4), CODE_SNAKE);
    push(4, 3, {{4, 4}});
    EXPECT_EQ(layer(0, 4, 4), CODE_SNAKE);
}

TEST_F(Moves, HandEditedSnakeLinksCannotTrapTheGroupSearch)
{
    set_room({"@@", "@@"});
    // A loop of links and a link that points nowhere valid.
    layer_put(puzzle, 1, 0, 0, DIR_RIGHT);
    // Following layer 1 from (0,0) leads to (1,0), (1,1), (0,1) and back to (0,0), so a walk that
    // waits for a cell without a link would not end.
    layer_put(puzzle, 1, 1, 0, DIR_DOWN);
    layer_put(puzzle, 1, 1, 1, DIR_LEFT);
    layer_put(puzzle, 1, 0, 1, DIR_UP);
    layer_put(puzzle, 2, 0, 0, 200);
    find_group(group_bmp, 0, 0);
    // The walk stops at the first cell it meets again: the four cells, ends inside the grid.
    int marked_cells = 0;
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++) marked_cells += group_bmp->line[y][x] != 0;
    EXPECT_EQ(marked_cells, 4);
    for (int v : {snake_head_x, snake_head_y, snake_tail_x, snake_tail_y}) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 2);
    }
    snake_x = 0;
    snake_y = 0;
    auto snake_cells = [] {
        int n = 0;
        for (int y = 0; y < PUZZLE_SIZE; y++)
            for (int x = 0; x < PUZZLE_SIZE; x++) n += layer(0, x, y) == CODE_SNAKE;
        return n;
    };
    // The crawl from one end found by the walk keeps the snake whole.
    int moved = move_snake(0, 1, 1);
    EXPECT_TRUE(moved == 0 || moved == 1);
    EXPECT_EQ(snake_cells(), 4);
    validate_snakes();
    // The repair cuts the loop at the ends the walk found and drops the link to nowhere.
    EXPECT_EQ(layer(1, snake_head_x, snake_head_y), 0);
    EXPECT_EQ(layer(2, snake_tail_x, snake_tail_y), 0);
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++) {
            EXPECT_LE(layer(1, x, y), DIR_DOWN) << x << "," << y;
            EXPECT_LE(layer(2, x, y), DIR_DOWN) << x << "," << y;
        }
    EXPECT_EQ(snake_cells(), 4);
}

TEST_F(Moves, UndoWhileHoldingLetsGoOfThePiece)
{
    set_room({"0...."});
    rec_start();
    push(0, 0, {{1, 0}});
    press(1, 0);
    drag(2, 0);
    // The undo takes back the held step and drops the hold, so the drag to (4,0) moves nothing.
    // rec.len falls to 5, the length of the first entry, while the buffer still keeps both
    // entries.
    rec_undo(); // the undo key while the button is still down
    EXPECT_EQ(move_type, 0);
    drag(4, 0);
    release();
    EXPECT_EQ(room_rows()[0].substr(0, 5), ".0...");
    EXPECT_STREQ(rec.buf, "M0010M1020");
    EXPECT_EQ(rec.len, 5);
}

} // namespace
