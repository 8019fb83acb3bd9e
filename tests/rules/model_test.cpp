// The room record: defaults, copying, clearing, reading cells and built-in room conversion.
#include <algorithm>
#include <cstring>

#include "engine/gfx/bitmap.h"
#include "helpers.h"

namespace {

using Model = RulesTest;

TEST_F(Model, GetpAnswers255OutsideTheGrid)
{
    // Fifteen rows put a wall at (0,0) and an animal at (14,14), so both ends of the valid range 0
    // to 14 are read as well as the first cells past each border.
    set_room({"#", "", "", "", "", "", "", "", "", "", "", "", "", "", "..............w"});
    struct Case {
        int x, y, code;
    } cases[] = {{-1, 0, 255}, {15, 0, 255}, {0, -1, 255}, {0, 15, 255},
                 {0, 0, 1},    {14, 14, 2},  {1, 0, 0}};
    for (auto &c : cases) EXPECT_EQ(getp(c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST_F(Model, NewRoomDefaults)
{
    auto *p = create_puzzle(15, 15);
    EXPECT_STREQ(p->title, "Untitled");
    EXPECT_STREQ(p->author, "Anon.");
    EXPECT_EQ(p->difficulty, 2);
    EXPECT_EQ(p->validation, 0u);
    EXPECT_EQ(p->validated, 0);
    EXPECT_STREQ(p->filename, "");
    for (int l = 0; l < 4; l++)
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 15; x++) EXPECT_EQ(layer_get(p, l, x, y), 0);
    destroy_puzzle(p);
    destroy_puzzle(nullptr);
}

TEST_F(Model, ClearResetsOnlyTheDescription)
{
    set_room({"###"});
    strcpy(puzzle->title, "Mine");
    strcpy(puzzle->author, "Me");
    strcpy(puzzle->filename, "rooms/x.txt");
    puzzle->wall = puzzle->floor = 4;
    puzzle->difficulty = 0;
    puzzle->validation = 77;
    puzzle->validated = 1;
    puzzle_clear(puzzle);
    EXPECT_STREQ(puzzle->title, "Untitled");
    EXPECT_STREQ(puzzle->author, "Anon.");
    EXPECT_EQ(puzzle->wall, 0);
    EXPECT_EQ(puzzle->floor, 0);
    EXPECT_EQ(puzzle->difficulty, 2);
    // The validation fields, the filename and the cells are outside what puzzle_clear resets.
    EXPECT_EQ(puzzle->validation, 77u);
    EXPECT_EQ(puzzle->validated, 1);
    EXPECT_STREQ(puzzle->filename, "rooms/x.txt");
    EXPECT_EQ(room_rows()[0].substr(0, 3), "###");
}

TEST_F(Model, CopyTakesEverythingIncludingMarks)
{
    set_room({"0W@"}, {{{2, 0}}});
    // A mark is put into layer 3 by hand so that room_state, which covers all four layers, differs
    // if the copy leaves that layer out.
    layer_put(puzzle, 3, 1, 0, 14);
    strcpy(puzzle->title, "T");
    puzzle->validated = 1;
    puzzle->validation = 5;
    auto *p = create_puzzle(15, 15);
    copy_puzzle(p, puzzle);
    EXPECT_EQ(room_state(p), room_state(puzzle));
    EXPECT_STREQ(p->title, "T");
    EXPECT_EQ(p->validated, 1);
    EXPECT_EQ(p->validation, 5u);
    // Null on either side must not crash the copy; nothing is compared after these calls.
    copy_puzzle(p, nullptr);
    copy_puzzle(nullptr, p);
    destroy_puzzle(p);
}

TEST_F(Model, BuiltInRoomSourceBitmap)
{
    // The source is four quarters of 15 by 15 pixels: layer 0 at top left, layer 1 at bottom right
    // (x + 15, y + 15) and layer 2 at bottom left (x, y + 15). The top right quarter gives the
    // wall value in its first pixel and the floor value in its second.
    ruko_bitmap *bmp = ruko_create_bitmap(30, 30, 8);
    ruko_putpixel(bmp, 0, 0, CODE_BLOCK);
    ruko_putpixel(bmp, 15, 15, 9); // layer1 of (0, 0)
    ruko_putpixel(bmp, 14, 14, CODE_SNAKE);
    ruko_putpixel(bmp, 14, 29, DIR_UP); // layer2 of (14, 14)
    ruko_putpixel(bmp, 15, 0, 3);
    ruko_putpixel(bmp, 16, 0, 5);
    ruko_putpixel(bmp, 20, 5, 99); // unused corner
    auto *p = create_puzzle(15, 15);
    // The bitmap has no quarter for layer 3, so a mark set before the conversion must still be
    // there after it.
    layer_put(p, 3, 1, 1, 1);
    convert_bmp_to_puzzle(bmp, p);
    EXPECT_EQ(layer_get(p, 0, 0, 0), CODE_BLOCK);
    EXPECT_EQ(layer_get(p, 1, 0, 0), 9);
    EXPECT_EQ(layer_get(p, 0, 14, 14), CODE_SNAKE);
    EXPECT_EQ(layer_get(p, 2, 14, 14), DIR_UP);
    EXPECT_EQ(layer_get(p, 3, 1, 1), 1);
    EXPECT_EQ(p->wall, 3);
    EXPECT_EQ(p->floor, 5);
    EXPECT_STREQ(p->title, "Untitled");
    // A null bitmap leaves the room as it was, so wall keeps the 3 read above.
    convert_bmp_to_puzzle(nullptr, p);
    EXPECT_EQ(p->wall, 3);
    destroy_puzzle(p);
    ruko_destroy_bitmap(bmp);
}

TEST(SnakeBody, PicturesMatchTheJoinedSides)
{
    // Straight pieces for opposite sides, one corner picture per pair of sides, the same
    // picture whichever end is the head's.
    auto picture = [](int toward_head, int toward_tail) {
        // Directions count from 1, with four entries for each direction toward the head: the pair
        // (1, 2) reads entry 0 * 4 + 2 - 1 = 1.
        return body_segment[(toward_head - 1) * 4 + toward_tail - 1];
    };
    EXPECT_EQ(picture(DIR_LEFT, DIR_RIGHT), picture(DIR_RIGHT, DIR_LEFT));
    EXPECT_EQ(picture(DIR_UP, DIR_DOWN), picture(DIR_DOWN, DIR_UP));
    EXPECT_NE(picture(DIR_LEFT, DIR_RIGHT), picture(DIR_UP, DIR_DOWN));
    std::vector<int> corners;
    for (int a : {DIR_LEFT, DIR_RIGHT})
        for (int b : {DIR_UP, DIR_DOWN}) {
            EXPECT_EQ(picture(a, b), picture(b, a));
            corners.push_back(picture(a, b));
        }
    // std::unique drops only neighbouring duplicates, so the corners are sorted first; reaching
    // end() then proves four different pictures.
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(std::unique(corners.begin(), corners.end()), corners.end());
    for (int c : corners) {
        EXPECT_NE(c, picture(DIR_LEFT, DIR_RIGHT));
        EXPECT_NE(c, picture(DIR_UP, DIR_DOWN));
    }
    // This also covers the entries that pair a direction with itself, which the comparisons above
    // do not read.
    for (int v : body_segment) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 5);
    }
}

} // namespace
