// Blits and sprites against a per-pixel reference, 32-bit blending, scaling and the cursor.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/sprite.h"

namespace {

// Compares the blit and sprite routines with a slow per-pixel model, then checks 32-bit blending,
// scaling and the default cursor on small fixed cases. In the random test a target is filled and
// clipped, copied with copy_of, drawn on by the routine, and the copy is drawn on by reference;
// same_pixels then compares the two. The routines differ to the model only in a mirror flag and a
// per-pixel op. The cursor test changes globals and puts them back at its end.
struct BitmapDeleter {
    void operator()(ruko_bitmap *b) const { ruko_destroy_bitmap(b); }
};
using Bmp = std::unique_ptr<ruko_bitmap, BitmapDeleter>;

// The clip is copied along with the pixels, because reference cuts at the clip of its own target
// and would otherwise draw more than the routine under test.
Bmp copy_of(ruko_bitmap *b)
{
    Bmp c(ruko_create_bitmap(b->w, b->h, b->depth));
    for (int y = 0; y < b->h; y++)
        memcpy(c->line[y], b->line[y], (size_t)b->w * (size_t)(b->depth / 8));
    c->clip_x1 = b->clip_x1;
    c->clip_x2 = b->clip_x2;
    c->clip_y1 = b->clip_y1;
    c->clip_y2 = b->clip_y2;
    return c;
}

// Takes its size and depth from a, so b must match. Whole rows are compared, including pixels
// outside the clip, which is how stray writes are found.
bool same_pixels(ruko_bitmap *a, ruko_bitmap *b)
{
    for (int y = 0; y < a->h; y++)
        if (memcmp(a->line[y], b->line[y], (size_t)a->w * (size_t)(a->depth / 8))) return false;
    return true;
}

// Walks the copy rectangle pixel by pixel: op(source value, target pixel address) for every
// pixel whose source lies in the bitmap and whose target lies in the clip rectangle.
void reference(ruko_bitmap *src, ruko_bitmap *dst, int sx, int sy, int dx, int dy, int w, int h,
               bool mirror, const std::function<void(uint32_t, uint8_t *)> &op)
{
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            int c = sx + i, r = sy + j, tx = dx + i, ty = dy + j;
            if (c < 0 || c >= src->w || r < 0 || r >= src->h) continue;
            if (tx < dst->clip_x1 || tx >= dst->clip_x2 || ty < dst->clip_y1 || ty >= dst->clip_y2)
                continue;
            // Mirroring comes after the bounds check, so sx counts columns of the already flipped
            // image. The flipped index stays in range: with a width of 10, column 3 becomes 6.
            if (mirror) c = src->w - 1 - c;
            uint32_t v = src->depth == 8 ? src->line[r][c] : ((uint32_t *)src->line[r])[c];
            // Steps by the target's bytes per pixel, so op gets the address of the pixel's first
            // byte at either depth.
            op(v, dst->line[ty] + tx * (dst->depth / 8));
        }
}

void fill_random(ruko_bitmap *b, std::mt19937 &rng, int zero_percent)
{
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++) {
            uint32_t v = (int)(rng() % 100) < zero_percent ? 0 : (uint32_t)rng();
            // A non-zero value maps to 1..255. Plain truncation would turn 256 into 0 and add
            // transparent pixels beyond the share asked for.
            if (b->depth == 8) b->line[y][x] = (uint8_t)(v ? (v % 255) + 1 : 0);
            else ((uint32_t *)b->line[y])[x] = v;
        }
}

// Every 8-bit routine, at random rectangles crossing every edge, against the reference.
TEST(Sprites, EightBitRoutinesMatchThePerPixelReference)
{
    std::mt19937 rng(3);
    uint8_t table[256];
    // A reversing table makes the source of a lookup visible: shadow maps the pixel already in the
    // target, while pal maps the sprite's own pixel.
    for (int i = 0; i < 256; i++) table[i] = (uint8_t)(255 - i);
    using Fn = std::function<void(ruko_bitmap *, ruko_bitmap *, int, int, int, int, int, int)>;
    // Pairs the routine under test with its expected effect: op is applied to pixels left after
    // clipping, and mirror tells reference to flip the columns.
    struct Routine {
        const char *name;
        Fn run;
        bool mirror;
        std::function<void(uint32_t, uint8_t *)> op;
    };
    const Routine routines[] = {
        {"blit", ruko_blit, false, [](uint32_t s, uint8_t *d) { *d = (uint8_t)s; }},
        {"sprite", ruko_draw_sprite, false,
         [](uint32_t s, uint8_t *d) {
             if (s) *d = (uint8_t)s;
         }},
        {"sprite_h", ruko_draw_sprite_h, true,
         [](uint32_t s, uint8_t *d) {
             if (s) *d = (uint8_t)s;
         }},
        {"shadow",
         [&](ruko_bitmap *a, ruko_bitmap *b, int sx, int sy, int dx, int dy, int w, int h) {
             ruko_draw_sprite_shadow(a, b, sx, sy, dx, dy, w, h, table);
         },
         false,
         [&](uint32_t s, uint8_t *d) {
             if (s) *d = table[*d];
         }},
        {"pal",
         [&](ruko_bitmap *a, ruko_bitmap *b, int sx, int sy, int dx, int dy, int w, int h) {
             ruko_draw_sprite_pal(a, b, sx, sy, dx, dy, w, h, table);
         },
         false,
         [&](uint32_t s, uint8_t *d) {
             if (s) *d = table[s];
         }},
        {"col",
         [](ruko_bitmap *a, ruko_bitmap *b, int sx, int sy, int dx, int dy, int w, int h) {
             // On an 8-bit target only the low byte of the colour counts, so 0x1234 must draw
             // 0x34. The last argument turns mirroring on.
             ruko_draw_sprite_col(a, b, sx, sy, dx, dy, w, h, 0x1234, 0);
         },
         false,
         [](uint32_t s, uint8_t *d) {
             if (s) *d = 0x34;
         }},
        {"col mirrored",
         [](ruko_bitmap *a, ruko_bitmap *b, int sx, int sy, int dx, int dy, int w, int h) {
             ruko_draw_sprite_col(a, b, sx, sy, dx, dy, w, h, 0x1234, 1);
         },
         true,
         [](uint32_t s, uint8_t *d) {
             if (s) *d = 0x34;
         }},
    };
    // Sizes include 0, so empty rectangles are covered. Source positions are divided by 3, giving
    // -10 to 20, so that they often fall on sources of at most 40 by 30.
    std::uniform_int_distribution<int> pos(-30, 60), size(0, 50);
    for (const auto &r : routines) {
        for (int round = 0; round < 3000; round++) {
            Bmp src(ruko_create_bitmap(1 + (int)(rng() % 40), 1 + (int)(rng() % 30), 8));
            Bmp dst(ruko_create_bitmap(48, 40, 8));
            fill_random(src.get(), rng, 30);
            // With 0 percent zeros the target starts without a 0, so transparent pixels copied by
            // mistake show up.
            fill_random(dst.get(), rng, 0);
            ruko_set_clip(dst.get(), (int)(rng() % 10), (int)(rng() % 10), 48 - (int)(rng() % 10),
                          40 - (int)(rng() % 10));
            // The copy must be made after the clip is set and before drawing, since both drawings
            // have to start from the same state.
            Bmp want = copy_of(dst.get());
            int sx = pos(rng) / 3, sy = pos(rng) / 3, dx = pos(rng), dy = pos(rng);
            int w = size(rng), h = size(rng);
            r.run(src.get(), dst.get(), sx, sy, dx, dy, w, h);
            reference(src.get(), want.get(), sx, sy, dx, dy, w, h, r.mirror, r.op);
            ASSERT_TRUE(same_pixels(dst.get(), want.get()))
                << r.name << " src " << src->w << "x" << src->h << " rect " << sx << "," << sy
                << " " << w << "x" << h << " at " << dx << "," << dy;
        }
    }
}

TEST(Sprites, NegativePositions)
{
    Bmp src(ruko_create_bitmap(20, 1, 8)), dst(ruko_create_bitmap(30, 1, 8));
    for (int i = 0; i < 20; i++) src->line[0][i] = (uint8_t)(i + 1);
    ruko_draw_sprite(src.get(), dst.get(), 0, 0, -5, 0, 20, 1);
    // The first five source pixels are cut off, so x = 0 shows source column 5, which holds 6.
    // Column 15 lies past the sprite's end and stays 0.
    for (int x = 0; x < 15; x++) EXPECT_EQ(dst->line[0][x], x + 5 + 1) << x;
    EXPECT_EQ(dst->line[0][15], 0);

    Bmp ten(ruko_create_bitmap(10, 1, 8)), out(ruko_create_bitmap(10, 1, 8));
    for (int i = 0; i < 10; i++) ten->line[0][i] = (uint8_t)(i + 1);
    ruko_draw_sprite_h(ten.get(), out.get(), 0, 0, -3, 0, 10, 1);
    // Flipped, the sprite reads 10 down to 1. Cutting three pixels on the left leaves 7 at x = 0
    // and 1 at x = 6.
    for (int x = 0; x <= 6; x++) EXPECT_EQ(out->line[0][x], 6 - x + 1) << x;
    EXPECT_EQ(out->line[0][7], 0);

    Bmp col(ruko_create_bitmap(10, 1, 8));
    ruko_draw_sprite_col(ten.get(), col.get(), 0, 0, -3, 0, 10, 1, 9, 1);
    for (int x = 0; x < 10; x++) EXPECT_EQ(col->line[0][x], x <= 6 ? 9 : 0) << x;
}

TEST(Sprites, NothingIsDrawnWhenItCannotBe)
{
    Bmp src(ruko_create_bitmap(8, 8, 8)), dst(ruko_create_bitmap(8, 8, 8)),
        wide(ruko_create_bitmap(8, 8, 32));
    memset(src->data, 3, 64);
    ruko_draw_sprite(src.get(), dst.get(), 8, 0, 0, 0, 8, 8); // sx at the source width
    ruko_blit(src.get(), wide.get(), 0, 0, 0, 0, 8, 8);       // depths differ
    ruko_draw_sprite(src.get(), wide.get(), 0, 0, 0, 0, 8, 8);
    ruko_blit(ruko_screen, dst.get(), 0, 0, 0, 0, 8, 8); // from the display
    ruko_draw_sprite_h(src.get(), ruko_screen, 0, 0, 0, 0, 8, 8);
    ruko_draw_sprite(nullptr, dst.get(), 0, 0, 0, 0, 8, 8);
    for (int i = 0; i < 64; i++) EXPECT_EQ(dst->data[i], 0);
    for (int i = 0; i < 64 * 4; i++) EXPECT_EQ(wide->data[i], 0);

    Bmp clear(ruko_create_bitmap(8, 8, 8));
    memset(dst->data, 5, 64);
    ruko_draw_sprite(clear.get(), dst.get(), 0, 0, 0, 0, 8, 8);
    uint8_t identity[256];
    for (int i = 0; i < 256; i++) identity[i] = (uint8_t)i;
    // The sprite is solid, so all 64 pixels pass through the table; one that maps each value to
    // itself must leave the 5s as they are.
    ruko_draw_sprite_shadow(src.get(), dst.get(), 0, 0, 0, 0, 8, 8, identity);
    for (int i = 0; i < 64; i++) EXPECT_EQ(dst->data[i], 5);
}

TEST(Sprites, ThirtyTwoBitBlendKeepsTheTargetTopByte)
{
    struct Case {
        uint32_t target, source, expect;
    } cases[] = {
        {0x11223344u, 0x00FFFFFFu, 0x11223344u}, // alpha 0: untouched
        {0x11223344u, 0xFFA0B0C0u, 0x11A0B0C0u}, // alpha 255: colour replaced, top byte kept
        {0x7F000000u, 0x80FF00FFu, 0x7F800080u}, // alpha 128 halfway
    };
    // The source's top byte is its alpha. In the last row red and blue become 255 * 128 / 255 =
    // 0x80, while the target's own 0x7F stays on top.
    for (auto c : cases) {
        Bmp src(ruko_create_bitmap(1, 1, 32)), dst(ruko_create_bitmap(1, 1, 32));
        ((uint32_t *)src->data)[0] = c.source;
        ((uint32_t *)dst->data)[0] = c.target;
        ruko_draw_sprite(src.get(), dst.get(), 0, 0, 0, 0, 1, 1);
        EXPECT_EQ(((uint32_t *)dst->data)[0], c.expect) << std::hex << c.source;
    }
}

TEST(Sprites, ThirtyTwoBitColourAndMirror)
{
    Bmp src(ruko_create_bitmap(4, 1, 8)), dst(ruko_create_bitmap(4, 1, 32));
    src->line[0][0] = 1;
    ruko_draw_sprite_col(src.get(), dst.get(), 0, 0, 0, 0, 4, 1, 0xFF102030u, 1);
    // Flipping moves source column 0 to column 3. The other source pixels are index 0 and leave
    // the target untouched.
    EXPECT_EQ(((uint32_t *)dst->data)[3], 0xFF102030u);
    EXPECT_EQ(((uint32_t *)dst->data)[0], 0u);

    Bmp s32(ruko_create_bitmap(3, 1, 32)), d32(ruko_create_bitmap(3, 1, 32));
    uint32_t *s = (uint32_t *)s32->data;
    s[0] = 0xFF000001u;
    s[1] = 0xFF000002u;
    s[2] = 0x00000003u;
    ruko_draw_sprite_h(s32.get(), d32.get(), 0, 0, 0, 0, 3, 1);
    uint32_t *d = (uint32_t *)d32->data;
    // The flipped order is s[2], s[1], s[0]. s[2] has alpha 0 and draws nothing; the other two
    // replace the colour but keep the target's top byte of 0.
    EXPECT_EQ(d[0], 0u);
    EXPECT_EQ(d[1], 2u);
    EXPECT_EQ(d[2], 1u);
}

TEST(Stretch, SamplesAtHalfStepCentres)
{
    Bmp src(ruko_create_bitmap(2, 2, 8)), dst(ruko_create_bitmap(4, 4, 8));
    src->line[0][0] = 1;
    src->line[0][1] = 2;
    src->line[1][0] = 3;
    src->line[1][1] = 4;
    ruko_stretch_blit(src.get(), dst.get(), 0, 0, 4, 4, 0);
    // Two pixels onto four give steps of 0.5 with samples at 0.25, 0.75, 1.25 and 1.75. Rounded
    // down, that is source 0, 0, 1, 1 in both directions.
    const uint8_t want[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    EXPECT_EQ(memcmp(dst->data, want, 16), 0);

    // Three source columns onto two: steps of 1.5, samples at 0.75 and 2.25.
    Bmp three(ruko_create_bitmap(3, 1, 8)), two(ruko_create_bitmap(2, 1, 8));
    three->line[0][0] = 5;
    three->line[0][1] = 6;
    three->line[0][2] = 7;
    ruko_stretch_blit(three.get(), two.get(), 0, 0, 2, 1, 0);
    // 0.75 and 2.25 round down to columns 0 and 2, so the middle value 6 is skipped.
    EXPECT_EQ(two->line[0][0], 5);
    EXPECT_EQ(two->line[0][1], 7);
}

TEST(Stretch, ClippedAndTransparent)
{
    Bmp src(ruko_create_bitmap(2, 2, 8)), dst(ruko_create_bitmap(4, 4, 8));
    src->line[0][0] = 1;
    src->line[0][1] = 0;
    src->line[1][0] = 3;
    src->line[1][1] = 4;
    memset(dst->data, 9, 16);
    // Half off the top-left corner: the visible part keeps its source positions.
    ruko_stretch_blit(src.get(), dst.get(), -2, -2, 4, 4, 1);
    // Target pixels 0 and 1 are scaled pixels 2 and 3, which sample source (1, 1) and give 4.
    // Starting the source afresh at the clip edge would show 1 there.
    const uint8_t want[16] = {4, 4, 9, 9, 4, 4, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(memcmp(dst->data, want, 16), 0);
    memset(dst->data, 9, 16);
    ruko_stretch_blit(src.get(), dst.get(), 0, 0, 4, 4, 1);
    // The last argument makes source value 0 transparent, so the 9s show through where source (1,
    // 0) would have been drawn.
    const uint8_t holes[16] = {1, 1, 9, 9, 1, 1, 9, 9, 3, 3, 4, 4, 3, 3, 4, 4};
    EXPECT_EQ(memcmp(dst->data, holes, 16), 0);
    ruko_stretch_blit(src.get(), ruko_screen, 0, 0, 4, 4, 0); // no scaling onto the display
}

TEST(Cursor, DefaultCrossHair)
{
    // The screen record is shared by the whole program, so its depth is kept for restoring. It has
    // to be 8 before the cursor is created, as the values expected below are 8-bit ones.
    int saved_depth = ruko_screen->depth;
    ruko_screen->depth = 8;
    ruko_create_mouse_bmp();
    ASSERT_TRUE(ruko_mouse_bmp);
    EXPECT_EQ(ruko_current_mouse_bmp, ruko_mouse_bmp);
    EXPECT_EQ(ruko_mouse_bmp->w, 33);
    // The points sample the cross around its centre at (16, 16). Down column 16 the value is 255
    // at rows 8 and 24, 160 just inside them at rows 9 and 23, and 0 at the centre.
    struct Case {
        int x, y, v;
    } cases[] = {
        {16, 16, 0},   {14, 14, 0},   {18, 18, 0},  {16, 12, 255}, {12, 16, 255},
        {16, 9, 160},  {9, 16, 160},  {15, 8, 255}, {17, 24, 255}, {8, 15, 255},
        {16, 8, 255},  {11, 11, 0},   {21, 21, 0},  {15, 10, 255}, {10, 10, 0},
        {16, 24, 255}, {16, 23, 160}, {0, 0, 0},    {32, 32, 0},   {22, 16, 160},
    };
    for (auto c : cases)
        EXPECT_EQ(ruko_getpixel(ruko_mouse_bmp, c.x, c.y), c.v) << c.x << "," << c.y;

    Bmp target(ruko_create_bitmap(64, 64, 8));
    ruko_hide_mouse();
    ruko_draw_mouse_cursor(target.get());
    for (int i = 0; i < 64 * 64; i++) ASSERT_EQ(target->data[i], 0);
    ruko_show_mouse();
    // Both globals point at the same bitmap, as checked above, so both are cleared; otherwise one
    // would be left pointing at freed memory.
    ruko_current_mouse_bmp = nullptr;
    ruko_destroy_bitmap(ruko_mouse_bmp);
    ruko_mouse_bmp = nullptr;
    ruko_screen->depth = saved_depth;
}

} // namespace
