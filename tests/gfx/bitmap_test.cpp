// Bitmap records, pixel access and the colour helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/gfx/bitmap.h"

namespace {

// Exercises bitmap creation, destruction, pixel access and the colour helpers through the engine's
// public calls. Bitmaps are mostly held in Bmp, whose deleter passes the pointer to
// ruko_destroy_bitmap, so they are released when a test ends early on a failed ASSERT. The tests
// share the global ruko_items_created, so counts are compared with a value read at the start of
// the test. Stored bytes are checked through data and line where a clipped read would hide them.
struct BitmapDeleter {
    void operator()(ruko_bitmap *b) const { ruko_destroy_bitmap(b); }
};
using Bmp = std::unique_ptr<ruko_bitmap, BitmapDeleter>;

// Depths of whole bytes up to four are made; others, negative sizes and blocks beyond
// reach give no bitmap (and count nothing as created).
TEST(Bitmap, CreateRefusesBadDepthsAndSizes)
{
    struct Case {
        int w, h, depth;
    } refused[] = {{4, 4, 0},
                   {4, 4, 4},
                   {4, 4, 12},
                   {4, 4, 40},
                   {4, 4, -8},
                   {-1, 4, 8},
                   {4, -1, 8},
                   {1 << 20, 1 << 20, 32},
                   {1 << 30, 1 << 30, 8}};
    int before = ruko_items_created;
    for (const Case &c : refused)
        EXPECT_EQ(ruko_create_bitmap(c.w, c.h, c.depth), nullptr)
            << c.w << "x" << c.h << "x" << c.depth;
    EXPECT_EQ(ruko_items_created, before);
    for (int depth : {8, 16, 24, 32}) {
        Bmp b(ruko_create_bitmap(3, 2, depth));
        ASSERT_TRUE(b) << depth;
        // Rows follow one another without padding: at depth 24, row 1 starts 3 * 24 / 8 = 9 bytes
        // after data.
        EXPECT_EQ(b->line[1], b->data + 3 * depth / 8);
    }
}

TEST(Bitmap, NewBitmapIsClearWithWholeClipAndRowTable)
{
    for (int depth : {8, 32}) {
        Bmp b(ruko_create_bitmap(13, 7, depth));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->clip_x1, 0);
        EXPECT_EQ(b->clip_x2, 13);
        EXPECT_EQ(b->clip_y1, 0);
        EXPECT_EQ(b->clip_y2, 7);
        EXPECT_EQ(b->flags, 0);
        for (int y = 0; y < 7; y++) {
            EXPECT_EQ(b->line[y], b->data + y * 13 * depth / 8);
            for (int x = 0; x < 13; x++) EXPECT_EQ(ruko_getpixel(b.get(), x, y), 0);
        }
    }
}

TEST(Bitmap, CreateAndDestroyKeepTheLiveCount)
{
    int before = ruko_items_created;
    ruko_bitmap *b = ruko_create_bitmap(4, 4, 8);
    uint8_t *pal = ruko_create_palette();
    // Bitmaps and palettes share one counter, hence two more. Destroying null must leave it alone,
    // or the last check would come out below the start.
    EXPECT_EQ(ruko_items_created, before + 2);
    EXPECT_EQ(ruko_destroy_bitmap(b), 0);
    ruko_destroy_palette(pal);
    EXPECT_EQ(ruko_items_created, before);
    EXPECT_EQ(ruko_destroy_bitmap(nullptr), 0);
    ruko_destroy_palette(nullptr);
    EXPECT_EQ(ruko_items_created, before);
}

TEST(Bitmap, PixelAccessHonoursTheClipRectangle)
{
    Bmp b(ruko_create_bitmap(10, 10, 8));
    // The values run from 1 to 100, so a 0 from ruko_getpixel can only mean that the point was cut
    // off.
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) b->line[y][x] = (uint8_t)(1 + x + y * 10);
    // The second edges are exclusive: with x2 = 8 and y2 = 9, the pixel (7, 8) is the last one
    // readable, while (8, 3) and (2, 9) give 0.
    b->clip_x1 = 2;
    b->clip_x2 = 8;
    b->clip_y1 = 3;
    b->clip_y2 = 9;
    struct Case {
        int x, y, expect;
    } cases[] = {
        {2, 3, 1 + 2 + 30}, {7, 8, 1 + 7 + 80}, {8, 3, 0},   {2, 9, 0},
        {1, 3, 0},          {2, 2, 0},          {-1, -1, 0}, {100, 5, 0},
    };
    for (auto c : cases) EXPECT_EQ(ruko_getpixel(b.get(), c.x, c.y), c.expect) << c.x << "," << c.y;

    ruko_putpixel(b.get(), 8, 5, 99); // right of the clip: dropped
    ruko_putpixel(b.get(), 5, 2, 99); // above it: dropped
    // These reads go through line because ruko_getpixel returns 0 outside the clip, whatever is
    // stored there.
    EXPECT_EQ(b->line[5][8], 1 + 8 + 50);
    EXPECT_EQ(b->line[2][5], 1 + 5 + 20);
    // An 8-bit pixel keeps the low byte of the colour: 300 - 256 = 44.
    ruko_putpixel(b.get(), 5, 5, 300);
    EXPECT_EQ(ruko_getpixel(b.get(), 5, 5), 44);
    ruko_putpixel(b.get(), 6, 6, 200);
    EXPECT_EQ(ruko_getpixel(b.get(), 6, 6), 200); // never negative

    EXPECT_EQ(ruko_getpixel(nullptr, 0, 0), 0);
    ruko_put_pixel(nullptr, 0, 0, 1);
}

TEST(Bitmap, ThirtyTwoBitPixelsKeepTheWholeWord)
{
    Bmp b(ruko_create_bitmap(3, 3, 32));
    ruko_putpixel(b.get(), 1, 2, (int)0xFF123456u);
    EXPECT_EQ((uint32_t)ruko_getpixel(b.get(), 1, 2), 0xFF123456u);
    ruko_clear_bitmap(b.get());
    EXPECT_EQ(ruko_getpixel(b.get(), 1, 2), 0);
}

TEST(Bitmap, ClearIgnoresTheClipRectangle)
{
    Bmp b(ruko_create_bitmap(6, 4, 8));
    memset(b->data, 7, 24);
    // A clear that obeyed this clip would leave 7s in the first two rows and columns.
    b->clip_x1 = b->clip_y1 = 2;
    ruko_clear_bitmap(b.get());
    for (int i = 0; i < 24; i++) EXPECT_EQ(b->data[i], 0);
}

TEST(Colour, FindColourPrefersFirstExactThenLowestTie)
{
    uint8_t pal[768];
    // Filling with 200 keeps the unset entries far from the colours searched for, so only entries
    // placed by set can win.
    memset(pal, 200, sizeof pal);
    auto set = [&](int i, int r, int g, int b) {
        pal[i * 3] = (uint8_t)r;
        pal[i * 3 + 1] = (uint8_t)g;
        pal[i * 3 + 2] = (uint8_t)b;
    };
    set(3, 10, 20, 30);
    set(7, 10, 20, 30);
    EXPECT_EQ(ruko_find_colour(10, 20, 30, pal), 3);
    set(5, 50, 50, 50);
    set(9, 50, 50, 54);
    EXPECT_EQ(ruko_find_colour(50, 50, 52, pal), 5); // both at distance 4
    set(11, 50, 50, 53);
    EXPECT_EQ(ruko_find_colour(50, 50, 52, pal), 11); // strictly nearer wins
}

TEST(Colour, Blend32)
{
    // Alpha weights b and 255 - alpha weights a, and the result's top byte is 0 whatever the
    // inputs hold. In the last row, red is 255 * 51 / 255 = 0x33 and blue is 255 * 204 / 255 =
    // 0xCC.
    struct Case {
        uint32_t a, b;
        int alpha;
        uint32_t expect;
    } cases[] = {
        {0xAA102030u, 0xBB405060u, 0, 0x00102030u},   {0xAA102030u, 0xBB405060u, 255, 0x00405060u},
        {0x00000000u, 0x00FFFFFFu, 128, 0x00808080u}, // 255*128/255 = 128
        {0x00FFFFFFu, 0x00000000u, 128, 0x007F7F7Fu}, // 255*127/255 = 127
        {0xFF0000FFu, 0xFFFF0000u, 51, 0x003300CCu},
    };
    for (auto c : cases) EXPECT_EQ(ruko_blend32(c.a, c.b, c.alpha), c.expect) << c.alpha;
}

TEST(Colour, ConvertBitmapGivesIndexZeroNoAlpha)
{
    uint8_t pal[768];
    for (int i = 0; i < 768; i++) pal[i] = (uint8_t)(i * 7);
    Bmp src(ruko_create_bitmap(4, 2, 8)), dst(ruko_create_bitmap(4, 2, 32));
    for (int i = 0; i < 8; i++) src->data[i] = (uint8_t)(i * 3);
    ruko_convert_bitmap(src.get(), dst.get(), pal);
    for (int i = 0; i < 8; i++) {
        int c = i * 3;
        // Palette bytes are red, green, blue. Index 3 reads bytes 9 to 11, which hold 63, 70 and
        // 77, so the pixel is 0xFF3F464D.
        uint32_t rgb = (uint32_t)pal[c * 3] << 16 | (uint32_t)pal[c * 3 + 1] << 8 | pal[c * 3 + 2];
        EXPECT_EQ(((uint32_t *)dst->data)[i], rgb | (c ? 0xFF000000u : 0u));
    }
    // One column wider than the source: when sizes differ nothing is converted, so all ten pixels
    // stay 0.
    Bmp wrong(ruko_create_bitmap(5, 2, 32));
    ruko_convert_bitmap(src.get(), wrong.get(), pal);
    for (int i = 0; i < 10; i++) EXPECT_EQ(((uint32_t *)wrong->data)[i], 0u);
}

} // namespace
