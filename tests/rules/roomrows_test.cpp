// Rooms from rows of cell characters: pieces, group numbers, snake links and the faults.
#include "helpers.h"

namespace {

std::string layer_rows(const struct puzzle *p, int l, int w, int h)
{
    std::string s;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) s += static_cast<char>('0' + layer_get(p, l, x, y));
        s += '/';
    }
    return s;
}

TEST(RoomRows, GroupsSnakesAndFill)
{
    struct puzzle *p = create_puzzle(15, 15);
    // Touching blocks drawn 1 and 2 are two pieces, the blocks beside the ice another; the
    // snake runs from its head X along its body.
    ASSERT_EQ(room_from_rows(p, {"112i", "X@.0", ".@@0"}, '#'), "");
    std::string cells;
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++)
            cells += static_cast<char>(code_to_ascii(layer_get(p, 0, x, y)));
    EXPECT_EQ(cells, "000i#@@.0#.@@0#") << "missing cells are the fill";
    EXPECT_EQ(layer_get(p, 0, 0, 14), CODE_WALL);
    EXPECT_EQ(layer_rows(p, 1, 4, 3), "1123/0104/0314/") << "group numbers, links to the head";
    EXPECT_EQ(layer_rows(p, 2, 4, 3), "0000/2400/0200/") << "links to the tail";
    EXPECT_EQ(layer_rows(p, 3, 4, 3), "0000/0000/0000/");

    // Listed snakes: two that touch, and cells that do not touch get no link.
    ASSERT_EQ(room_from_rows(p, {"@@", "@@"}, '.', {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}}), "");
    EXPECT_EQ(layer_rows(p, 1, 2, 2), "01/01/");
    EXPECT_EQ(layer_rows(p, 2, 2, 2), "20/20/");
    ASSERT_EQ(room_from_rows(p, {"@.@"}, '.', {{{0, 0}, {2, 0}}}), "");
    EXPECT_EQ(layer_rows(p, 1, 3, 1) + layer_rows(p, 2, 3, 1), "000/000/");
    destroy_puzzle(p);
}

TEST(RoomRows, Faults)
{
    struct Case {
        std::vector<std::string> rows;
        const char *fault;
        int row;
    } cases[] = {
        {{"..", ".?"}, "unknown cell character '?'", 2},
        {{"", ".@", "@X@"}, "a snake body forks", 3},
        {{"................"}, "a row of more than 15 cells", 1},
        {std::vector<std::string>(16, "."), "more than 15 rows", 16},
    };
    struct puzzle *p = create_puzzle(15, 15);
    for (const Case &c : cases) {
        int row = -1;
        EXPECT_EQ(room_from_rows(p, c.rows, '.', {}, &row), c.fault);
        EXPECT_EQ(row, c.row) << c.fault;
    }
    destroy_puzzle(p);
}

} // namespace
