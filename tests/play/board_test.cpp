// The board's drawing rules on small rooms, drawn in-process with the built archive.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ruko.h"
#include "game/play/board.h"
#include "game/play/colours.h"
#include "game/play/startup.h"
#include "game/rules/puzzle.h"
#include "tests/play/game_archive.h"

using namespace play_test;

namespace {

class Board : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!load_game_archive()) GTEST_SKIP() << "no built archive";
        clear_room();
    }
};

// Which of the five tiles of a set (offsets 0 to 4) match the 16 x 16 corner drawn at (px, py),
// each taken from the place a board-wide texture would have there. Bit i stands for offset i.
int matching_tiles(const Bitmap &drawn, int pod, int base, int px, int py)
{
    int mask = 0;
    for (int offset = 0; offset < 5; offset++) {
        ruko_bitmap *tile = pod_bitmap(pod, base + offset);
        if (!tile) continue;
        bool same = true;
        for (int j = 0; j < tile->h / 2 && same; j++)
            for (int i = 0; i < tile->w / 2 && same; i++)
                same = drawn.at(px + i, py + j) ==
                       ruko_getpixel(tile, (px + i) % tile->w, (py + j) % tile->h);
        if (same) mask |= 1 << offset;
    }
    return mask;
}

TEST_F(Board, WallsAndBlocksJoinByCodeAndGroup)
{
    // Walls: a pair, a column on the right edge, a 2 x 2 square, an L, one in the room's corner.
    for (auto c : {std::pair{5, 5},
                   {6, 5},
                   {14, 6},
                   {14, 7},
                   {14, 8},
                   {8, 8},
                   {9, 8},
                   {8, 9},
                   {9, 9},
                   {3, 10},
                   {4, 10},
                   {3, 11},
                   {0, 0}})
        put(c.first, c.second, CODE_WALL);
    // Blocks of one group, of two groups, and one beside a wall; two magic blocks of one group.
    put(5, 12, CODE_BLOCK, 1);
    put(6, 12, CODE_BLOCK, 1);
    put(9, 12, CODE_BLOCK, 1);
    put(10, 12, CODE_BLOCK, 2);
    put(12, 12, CODE_BLOCK, 3);
    put(13, 12, CODE_WALL);
    put(5, 2, CODE_MAGIC, 4);
    put(6, 2, CODE_MAGIC, 4);
    Drawn d;

    // Tile offsets: 0 interior, 1 vertical join only, 2 horizontal join only, 3 both without the
    // diagonal, 4 no join.
    struct Case {
        const char *what;
        int pod, base, x, y, dx, dy;
        int tile, wrong;
    };
    const Case cases[] = {
        {"wall pair, facing corner", POD_WALLS, 8, 5, 5, 1, -1, 2, 4},
        {"wall pair, outer corner", POD_WALLS, 8, 5, 5, -1, -1, 4, 2},
        {"wall on the right edge: outside never joins", POD_WALLS, 8, 14, 7, 1, -1, 1, 0},
        {"wall in the room's corner", POD_WALLS, 8, 0, 0, -1, -1, 4, 0},
        {"square of walls, inner corner", POD_WALLS, 8, 8, 8, 1, 1, 0, 3},
        {"L of walls, no diagonal", POD_WALLS, 8, 3, 10, 1, 1, 3, 0},
        {"blocks of one group", POD_BLOCKS, 8, 5, 12, 1, -1, 2, 4},
        {"blocks of two groups stay apart", POD_BLOCKS, 8, 9, 12, 1, -1, 4, 2},
        {"block beside a wall stays apart", POD_BLOCKS, 8, 12, 12, 1, 1, 4, 2},
        {"magic blocks of one group", POD_BLOCKS, 16, 6, 2, -1, 1, 2, 4},
    };
    for (const Case &c : cases) {
        int px = c.x * 32 + (c.dx > 0 ? 16 : 0), py = c.y * 32 + (c.dy > 0 ? 16 : 0);
        int m = matching_tiles(d, c.pod, c.base, px, py);
        EXPECT_TRUE(m & (1 << c.tile)) << c.what << ": matching tiles " << m;
        EXPECT_FALSE(m & (1 << c.wrong)) << c.what << ": matching tiles " << m;
    }
}

// Pixels of floor cells that a piece's shadow darkened, against the same room without it.
std::set<int> shadowed(const Bitmap &with, const Bitmap &without)
{
    std::set<int> s;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 480; x++)
            if (getp(x / 32, y / 32) == CODE_EMPTY && with.at(x, y) != without.at(x, y))
                s.insert(y * 480 + x);
    return s;
}

struct Piece {
    const char *what;
    int code, group;
};
const Piece PIECES[] = {
    {"chocolate", CODE_CHOC_W, 0}, {"animal", CODE_ANIMAL_F, 0},
    {"block", CODE_BLOCK, 1},      {"turkish block", CODE_TURKISH, 0},
    {"snake head", CODE_SNAKE, 0}, {"magic block", CODE_MAGIC, 2},
};

TEST_F(Board, ShadowsDarkenTheFloorButNeverAWall)
{
    for (const Piece &p : PIECES) {
        // Walls to the left, below left and below: where the shadows fall.
        clear_room();
        for (auto c : {std::pair{5, 5}, {5, 6}, {6, 6}}) put(c.first, c.second, CODE_WALL);
        Drawn walls_only;
        put(6, 5, p.code, p.group);
        Drawn walls_and_piece;
        for (auto c : {std::pair{5, 5}, {5, 6}, {6, 6}})
            EXPECT_EQ(differing(walls_only, walls_and_piece, c.first * 32, c.second * 32, 32, 32),
                      0)
                << p.what << ": its shadow stays on wall cell " << c.first << "," << c.second;

        // On open floor the same shadow shows, one darkening of the plain floor.
        clear_room();
        Drawn empty;
        put(6, 5, p.code, p.group);
        Drawn alone;
        std::set<int> dark = shadowed(alone, empty);
        EXPECT_GT(dark.size(), 20u) << p.what << " casts no shadow";
        for (int i : dark)
            ASSERT_EQ(alone.at(i % 480, i / 480),
                      dark_col[ruko_getpixel(floor_bmp, i % 480, i / 480)])
                << p.what;
    }
}

// Puts another bitmap into an archive slot for the life of the object.
struct SwapItem {
    cpod *pod;
    int item;
    void *saved;
    SwapItem(int pod_number, int item_number, ruko_bitmap *bmp)
        : pod(gfx_pod[pod_number]), item(item_number)
    {
        saved = pod->items[item];
        pod->items[item] = bmp;
    }
    ~SwapItem() { pod->items[item] = saved; }
};

TEST_F(Board, OverlappingShadowsAreNoDarkerThanOne)
{
    // The archive's shadows are the cell itself moved 3 pixels and never overlap on the floor;
    // shadows two cells wide do, the walls' and the pieces' alike.
    Bitmap wide(64, 64);
    ruko_rectfill(wide.bmp, 0, 0, 63, 63, 1);
    SwapItem wall_shadow(POD_CHOCOLATE, 3, wide.bmp), block_shadow(POD_BLOCKS, 2, wide.bmp);
    struct Cell {
        int x, y, code, group;
    };
    const Cell cells[] = {
        {6, 5, CODE_CHOC_W, 0},  {7, 5, CODE_CHOC_D, 0},   {9, 6, CODE_WALL, 0},
        {8, 8, CODE_BLOCK, 1},   {6, 8, CODE_ANIMAL_S, 0}, {7, 9, CODE_TURKISH, 0},
        {4, 10, CODE_CHOC_F, 0}, {4, 9, CODE_SNAKE, 0},
    };
    clear_room();
    Drawn empty;
    // Each piece alone: the floor pixels its shadow covers; then the pixels covered twice or more.
    std::vector<std::set<int>> alone;
    for (const Cell &c : cells) {
        clear_room();
        put(c.x, c.y, c.code, c.group);
        Drawn d;
        alone.push_back(shadowed(d, empty));
    }
    clear_room();
    for (const Cell &c : cells) put(c.x, c.y, c.code, c.group);
    Drawn all;
    int overlaps = 0, darker_twice = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 480; x++) {
            if (getp(x / 32, y / 32) != CODE_EMPTY) continue;
            int n = 0;
            for (const auto &s : alone) n += s.count(y * 480 + x) ? 1 : 0;
            if (n < 2) continue;
            overlaps++;
            int once = dark_col[ruko_getpixel(floor_bmp, x, y)];
            darker_twice += dark_col[once] != once;
            ASSERT_EQ(all.at(x, y), once) << "at " << x << "," << y;
        }
    EXPECT_GT(overlaps, 1000) << "the pieces' shadows should overlap";
    EXPECT_GT(darker_twice, overlaps / 2) << "the floor's colours should show a second darkening";
}

// Which pictures of a pod, among items first to last, match the opaque pixels drawn at cell (x, y).
std::set<int> matching_sprites(const Bitmap &drawn, int pod, int first, int last, int x, int y)
{
    std::set<int> found;
    for (int item = first; item <= last; item++) {
        ruko_bitmap *s = pod_bitmap(pod, item);
        if (!s) continue;
        bool same = true;
        for (int j = 0; j < s->h && j < 32 && same; j++)
            for (int i = 0; i < s->w && i < 32 && same; i++) {
                int p = ruko_getpixel(s, i, j);
                same = p == 0 || drawn.at(x * 32 + i, y * 32 + j) == p;
            }
        if (same) found.insert(item);
    }
    return found;
}

TEST_F(Board, SnakeSegmentsByTheirLinks)
{
    // layer1 links toward the head (0 for the head itself), layer2 toward the tail (0 for the
    // tail); a marked cell (layer3) uses the second set of pictures.
    struct Case {
        const char *what;
        int link1, link2, mark;
        int item, wrong;
    };
    const Case cases[] = {
        {"a lone head", 0, 0, 0, 8, 12},
        {"head with its tail below", 0, 4, 0, 11, 8},
        {"tail with its head to the right", 2, 0, 0, 13, 9},
        {"body, head left, tail right", 1, 2, 0, 16 + body_segment[0 * 4 + 1],
         32 + body_segment[0 * 4 + 1]},
        {"body, head up, tail left", 3, 1, 0, 16 + body_segment[2 * 4 + 0],
         16 + body_segment[0 * 4 + 1]},
        {"marked head", 0, 1, 1, 24, 8},
        {"marked body", 4, 1, 5, 32 + body_segment[3 * 4 + 0], 16 + body_segment[3 * 4 + 0]},
        {"a link out of range counts as the last", 9, 0, 0, 15, 20},
    };
    for (const Case &c : cases) {
        clear_room();
        put(7, 7, CODE_SNAKE, c.link1, c.link2, c.mark);
        Drawn d;
        std::set<int> m = matching_sprites(d, POD_SNAKES, 8, 37, 7, 7);
        EXPECT_TRUE(m.count(c.item)) << c.what << ": item " << c.item;
        EXPECT_FALSE(m.count(c.wrong)) << c.what << ": not item " << c.wrong;
    }
}

TEST_F(Board, ChocolateBittenByItsMark)
{
    // Marks 10 to 17 pick a bitten picture of the kind; any other mark shows it whole.
    struct Case {
        int code, mark, item, wrong;
    };
    const Case cases[] = {
        {CODE_CHOC_W, 0, 4, 16},   {CODE_CHOC_F, 0, 5, 24},   {CODE_CHOC_S, 0, 7, 40},
        {CODE_CHOC_W, 10, 16, 4},  {CODE_CHOC_W, 17, 23, 22}, {CODE_CHOC_F, 13, 27, 5},
        {CODE_CHOC_D, 11, 33, 25}, {CODE_CHOC_S, 17, 47, 7},  {CODE_CHOC_D, 9, 6, 31},
        {CODE_CHOC_D, 18, 6, 40},
    };
    for (const Case &c : cases) {
        clear_room();
        put(4, 9, c.code, 0, 0, c.mark);
        Drawn d;
        std::set<int> m = matching_sprites(d, POD_CHOCOLATE, 4, 47, 4, 9);
        EXPECT_TRUE(m.count(c.item))
            << "code " << c.code << " mark " << c.mark << ": item " << c.item;
        EXPECT_FALSE(m.count(c.wrong))
            << "code " << c.code << " mark " << c.mark << ": not item " << c.wrong;
    }
}

} // namespace
