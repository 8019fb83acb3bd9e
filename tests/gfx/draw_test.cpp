// Clipping, lines, rectangles, bevelled boxes and the flood fill.
#include <gtest/gtest.h>

#include <queue>
#include <random>
#include <string>
#include <vector>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/draw.h"

namespace {

// Checks clipping, lines, boxes and the flood fill by drawing on small bitmaps and comparing the
// pixels. Small results are turned into text by rows, so a mismatch prints as a picture. Larger
// cases compare clipped drawing with unclipped stepping, or the engine's fill with reference_fill.
// The random tests use fixed seeds, so a failing round comes back on the next run.
struct BitmapDeleter {
    void operator()(ruko_bitmap *b) const { ruko_destroy_bitmap(b); }
};
using Bmp = std::unique_ptr<ruko_bitmap, BitmapDeleter>;

// Rows of the bitmap as text, one character per pixel ('.' for 0).
std::string rows(ruko_bitmap *b)
{
    // Reads one byte per pixel, so b must be an 8-bit bitmap. Colour 1 becomes 'A', 2 'B' and 6
    // 'F', and each row ends in a newline, which the substr lengths and expected strings below
    // count on.
    std::string s;
    for (int y = 0; y < b->h; y++) {
        for (int x = 0; x < b->w; x++) {
            int v = b->line[y][x];
            s += v ? (char)('A' + v - 1) : '.';
        }
        s += '\n';
    }
    return s;
}

TEST(Clip, SetClipClampsToTheBitmap)
{
    Bmp b(ruko_create_bitmap(10, 10, 8));
    ruko_set_clip(b.get(), -5, -5, 20, 20);
    EXPECT_EQ(b->clip_x1, 0);
    EXPECT_EQ(b->clip_y1, 0);
    EXPECT_EQ(b->clip_x2, 10);
    EXPECT_EQ(b->clip_y2, 10);
    // Wholly outside: an empty rectangle that still lies within the bitmap.
    ruko_set_clip(b.get(), 15, 3, 25, 2);
    // The exact position of an empty clip is left open. What must hold is that the edges stay in
    // order and within the bitmap, and that the fill below then draws nothing.
    EXPECT_LE(b->clip_x1, b->clip_x2);
    EXPECT_LE(b->clip_x2, 10);
    EXPECT_LE(b->clip_y1, b->clip_y2);
    ruko_rectfill(b.get(), 0, 0, 9, 9, 1);
    EXPECT_EQ(rows(b.get()).find('A'), std::string::npos);
}

TEST(Clip, RestoreClampsARectangleSavedFromALargerBitmap)
{
    // The saved rectangle is not tied to the bitmap it came from: it is taken from big and applied
    // to small, where 5..90 has to become 5..10 because the rows are only 10 pixels long.
    Bmp big(ruko_create_bitmap(100, 100, 8)), small(ruko_create_bitmap(10, 10, 8));
    ruko_set_clip(big.get(), 5, 5, 90, 90);
    ruko_save_clip(big.get());
    ruko_restore_clip(small.get());
    EXPECT_EQ(small->clip_x1, 5);
    EXPECT_EQ(small->clip_x2, 10);
    EXPECT_EQ(small->clip_y2, 10);
    ruko_rectfill(small.get(), 0, 0, 99, 99, 1); // must stay inside the rows
    // With the reset in between, the 90 has to come from the saved rectangle, so clamping for the
    // small bitmap must not alter what was saved.
    ruko_reset_clip(big.get());
    ruko_restore_clip(big.get());
    EXPECT_EQ(big->clip_x2, 90);
}

TEST(Rect, FillWithEitherCornerOrder)
{
    Bmp a(ruko_create_bitmap(12, 12, 8)), b(ruko_create_bitmap(12, 12, 8));
    ruko_rectfill(a.get(), 10, 10, 5, 5, 3);
    ruko_rectfill(b.get(), 5, 5, 10, 10, 3);
    EXPECT_EQ(rows(a.get()), rows(b.get()));
    int n = 0;
    for (int i = 0; i < 144; i++) n += a->data[i] == 3;
    // Rectangle corners are inclusive, unlike the far clip edges: 5 to 10 is six pixels, and 6 * 6
    // = 36.
    EXPECT_EQ(n, 36);
}

TEST(Rect, LitBoxCorners)
{
    Bmp b(ruko_create_bitmap(4, 4, 8));
    // The first colour goes to the left and bottom edges, the second to the face and the third to
    // the top and right edges. The top-left and bottom-right corners, where the two edge colours
    // meet, take the face colour.
    ruko_rect_lit(b.get(), 0, 0, 3, 3, 1, 6, 2); // A=1 'A', F=6 'F', B=2 'B'
    EXPECT_EQ(rows(b.get()), "FBBB\n"
                             "AFFB\n"
                             "AFFB\n"
                             "AAAF\n");
}

TEST(Rect, LitBoxIsClipped)
{
    Bmp b(ruko_create_bitmap(6, 6, 8));
    ruko_set_clip(b.get(), 1, 1, 5, 5);
    // All four edges of the box lie outside the clip, so only the face colour may show. An edge
    // pulled in to the clip border would appear as 'A' or 'B'.
    ruko_rect_lit(b.get(), -2, -2, 7, 7, 1, 6, 2);
    EXPECT_EQ(rows(b.get()), "......\n"
                             ".FFFF.\n"
                             ".FFFF.\n"
                             ".FFFF.\n"
                             ".FFFF.\n"
                             "......\n");
}

TEST(Rect, OutlineAndFillAgainstANarrowClip)
{
    Bmp b(ruko_create_bitmap(10, 10, 8));
    ruko_set_clip(b.get(), 2, 2, 8, 8);
    // The outline runs along 0 and 9 while the clip covers 2 to 7, so it vanishes entirely and is
    // not redrawn along the clip border.
    ruko_rect(b.get(), 0, 0, 9, 9, 1);
    EXPECT_EQ(rows(b.get()).find('A'), std::string::npos);
    ruko_rectfill(b.get(), 0, 0, 9, 9, 1);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
            EXPECT_EQ(b->line[y][x], (x >= 2 && x <= 7 && y >= 2 && y <= 7) ? 1 : 0);
}

// One row per edge: a line crossing it is cut there, whichever way its ends are given.
TEST(Lines, HorizontalAndVerticalAreClippedAtEveryEdge)
{
    // Here a and b are the two ends, and at is the fixed row or column. The clip covers 2 to 4, so
    // the reversed line from 9 to 3 on row 3 leaves columns 3 and 4, while lines at 1 or 5 leave
    // nothing.
    struct Case {
        bool horizontal;
        int a, b, at;
        const char *expect;
    } cases[] = {
        {true, -3, 3, 2, "......\n......\n..AA..\n......\n......\n......\n"},
        {true, 9, 3, 3, "......\n......\n......\n...AA.\n......\n......\n"},
        {true, 0, 5, 1, "......\n......\n......\n......\n......\n......\n"},
        {true, 0, 5, 5, "......\n......\n......\n......\n......\n......\n"},
        {false, -9, 9, 2, "......\n......\n..A...\n..A...\n..A...\n......\n"},
        {false, 4, 0, 3, "......\n......\n...A..\n...A..\n...A..\n......\n"},
        {false, 0, 9, 5, "......\n......\n......\n......\n......\n......\n"},
        {false, 0, 9, 1, "......\n......\n......\n......\n......\n......\n"},
    };
    for (auto c : cases) {
        Bmp b(ruko_create_bitmap(6, 6, 8));
        ruko_set_clip(b.get(), 2, 2, 5, 5);
        if (c.horizontal) {
            ruko_hline(b.get(), c.a, c.b, c.at, 1);
        } else {
            // The argument order differs between the two calls: ruko_vline takes its fixed column
            // before the ends, ruko_hline its fixed row after them.
            ruko_vline(b.get(), c.at, c.a, c.b, 1);
        }
        EXPECT_EQ(rows(b.get()), c.expect) << c.a << " " << c.b << " at " << c.at;
    }
}

TEST(Lines, SteppedLinePointOrder)
{
    int xs[8], ys[8];
    // Five points come back for four pixels because (2, 1) is listed twice, where the line changes
    // row. The count is therefore not a number of distinct pixels.
    ASSERT_EQ(ruko_line_points(0, 0, 3, 1, xs, ys, 8), 5);
    int ex[] = {0, 1, 2, 2, 3}, ey[] = {0, 0, 1, 1, 1};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(xs[i], ex[i]) << i;
        EXPECT_EQ(ys[i], ey[i]) << i;
    }
    // Reversed, the points run the other way.
    ASSERT_EQ(ruko_line_points(3, 1, 0, 0, xs, ys, 8), 5);
    EXPECT_EQ(xs[0], 3);
    EXPECT_EQ(ys[0], 1);
    EXPECT_EQ(xs[4], 0);
    EXPECT_EQ(ys[4], 0);
}

TEST(Lines, LineInsideTheClipIsTheSteppedLine)
{
    Bmp a(ruko_create_bitmap(8, 8, 8));
    ruko_line(a.get(), 0, 0, 3, 1, 1);
    // A text row is 8 characters and a newline, so 18 characters cover the first two rows. The
    // repeated point merely draws the same pixel again.
    EXPECT_EQ(rows(a.get()).substr(0, 18), "AA......\n..AA....\n");
}

TEST(Lines, LineWhollyOutsideDrawsNothing)
{
    Bmp b(ruko_create_bitmap(10, 10, 8));
    ruko_set_clip(b.get(), 3, 3, 7, 7);
    // In each call both ends lie beyond the same clip edge, although the line spans the clip in
    // the other direction; the third, for example, runs from x = 0 to 9 but stays on rows 1 and 2.
    ruko_line(b.get(), 0, 0, 2, 9, 1); // both left
    ruko_line(b.get(), 8, 0, 9, 9, 1); // both right
    ruko_line(b.get(), 0, 1, 9, 2, 1); // both above
    EXPECT_EQ(rows(b.get()).find('A'), std::string::npos);
}

// Random lines with ends anywhere: the clipped line only writes inside the clip rectangle,
// and a line whose ends are both inside matches the unclipped stepping.
TEST(Lines, ClippedLinesNeverLeaveTheClipRectangle)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-40, 80);
    for (int i = 0; i < 20000; i++) {
        Bmp b(ruko_create_bitmap(40, 40, 8));
        ruko_set_clip(b.get(), 5, 8, 31, 29);
        int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        ruko_line(b.get(), x1, y1, x2, y2, 1);
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++)
                if (b->line[y][x]) {
                    // ASSERT leaves the test at the first stray pixel, and the message gives the
                    // two ends needed to draw that line again.
                    ASSERT_TRUE(x >= 5 && x < 31 && y >= 8 && y < 29)
                        << x1 << "," << y1 << " " << x2 << "," << y2;
                }
        // A code of 0 means the point is inside the clip. With both ends inside, the whole line
        // lies on the 40 by 40 bitmap, so drawing it without clipping stays within the rows.
        if (!code_point(b.get(), x1, y1) && !code_point(b.get(), x2, y2)) {
            Bmp c(ruko_create_bitmap(40, 40, 8));
            ruko_line_noclip(c.get(), x1, y1, x2, y2, 1);
            ASSERT_EQ(rows(b.get()), rows(c.get()));
        }
    }
}

// A clipped line stays on the line it was given: every pixel it draws lies within two
// pixels of the unclipped stepped line (moving an end onto the edge rounds it down).
TEST(Lines, ClippedLinesStayOnTheirLine)
{
    std::mt19937 rng(19);
    std::uniform_int_distribution<int> coord(-40, 80);
    for (int i = 0; i < 20000; i++) {
        Bmp b(ruko_create_bitmap(40, 40, 8)), whole(ruko_create_bitmap(200, 200, 8));
        ruko_set_clip(b.get(), 5, 8, 31, 29);
        int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        ruko_line(b.get(), x1, y1, x2, y2, 1);
        // The shift of 80 moves coordinates from -40..80 to 40..160, so the unclipped line fits in
        // the 200 by 200 bitmap.
        ruko_line_noclip(whole.get(), x1 + 80, y1 + 80, x2 + 80, y2 + 80, 1);
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++) {
                if (!b->line[y][x]) continue;
                bool near = false;
                // Looks through the 5 by 5 square around the matching pixel, stopping at the first
                // hit. Drawn pixels have x from 5 to 30, so after the shift the search stays
                // within columns 83 to 112.
                for (int dy = -2; dy <= 2 && !near; dy++)
                    for (int dx = -2; dx <= 2 && !near; dx++)
                        near = whole->line[y + 80 + dy][x + 80 + dx] != 0;
                ASSERT_TRUE(near) << x1 << "," << y1 << " " << x2 << "," << y2 << " drew " << x
                                  << "," << y;
            }
    }
}

TEST(Lines, OutcodeBits)
{
    Bmp b(ruko_create_bitmap(10, 10, 8));
    ruko_set_clip(b.get(), 2, 2, 8, 8);
    // Bits 1 and 2 mark left and above, 4 right and 8 below. The far edges are exclusive, so (8,
    // 8) is already outside on both axes, while (7, 8) is only below.
    EXPECT_EQ(code_point(b.get(), 2, 2), 0);
    EXPECT_EQ(code_point(b.get(), 1, 1), 1 | 2);
    EXPECT_EQ(code_point(b.get(), 8, 8), 4 | 8);
    EXPECT_EQ(code_point(b.get(), 7, 8), 8);
}

TEST(Primitives, ScreenAndOddDepthsAreIgnored)
{
    ruko_hline(ruko_screen, 0, 10, 0, 1);
    ruko_rectfill(ruko_screen, 0, 0, 10, 10, 1);
    ruko_line(nullptr, 0, 0, 5, 5, 1);
    ruko_rect(nullptr, 0, 0, 5, 5, 1);
    ruko_hline(nullptr, 0, 5, 0, 1);
    ruko_vline(nullptr, 0, 0, 5, 1);
    // A 16-bit bitmap can be created, but the drawing calls leave it alone, so all 4 * 4 * 2 = 32
    // bytes stay 0.
    Bmp b(ruko_create_bitmap(4, 4, 16));
    ruko_rectfill(b.get(), 0, 0, 3, 3, 1);
    for (int i = 0; i < 32; i++) EXPECT_EQ(b->data[i], 0);
}

TEST(Primitives, ThirtyTwoBitTargetsGetTheWholeWord)
{
    Bmp b(ruko_create_bitmap(4, 4, 32));
    ruko_rectfill(b.get(), 1, 1, 2, 2, (int)0xFFABCDEFu);
    ruko_hline(b.get(), 0, 3, 0, 0x01020304);
    EXPECT_EQ((uint32_t)ruko_getpixel(b.get(), 2, 2), 0xFFABCDEFu);
    EXPECT_EQ((uint32_t)ruko_getpixel(b.get(), 3, 0), 0x01020304u);
    EXPECT_EQ(ruko_getpixel(b.get(), 3, 3), 0);
}

// A plain breadth-first fill to compare with.
void reference_fill(ruko_bitmap *b, int x, int y, uint8_t colour)
{
    uint8_t old = b->line[y][x];
    // Without this return, freshly painted pixels would still equal old and be queued again
    // without end. The start pixel is read before any clip check, so callers must pass a point
    // within the bitmap.
    if (old == colour) return;
    std::queue<std::pair<int, int>> q;
    q.push({x, y});
    // Pixels are painted when queued, not when taken out, so none enters the queue twice.
    b->line[y][x] = colour;
    while (!q.empty()) {
        auto [px, py] = q.front();
        q.pop();
        // Only the four side neighbours count, so an area touching at a corner alone is not
        // filled.
        const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto &o : d) {
            int nx = px + o[0], ny = py + o[1];
            if (nx < b->clip_x1 || nx >= b->clip_x2 || ny < b->clip_y1 || ny >= b->clip_y2)
                continue;
            if (b->line[ny][nx] == old) {
                b->line[ny][nx] = colour;
                q.push({nx, ny});
            }
        }
    }
}

TEST(FloodFill, SingleColourScreenFillsExactlyTheClipRectangle)
{
    struct Case {
        int x1, y1, x2, y2, sx, sy;
    } cases[] = {
        {0, 0, 640, 480, 0, 0},       {0, 0, 640, 480, 639, 479},    {0, 0, 640, 480, 320, 17},
        {100, 50, 500, 400, 100, 50}, {100, 50, 500, 400, 499, 399}, {1, 1, 639, 479, 300, 300},
    };
    for (auto c : cases) {
        Bmp b(ruko_create_bitmap(640, 480, 8));
        memset(b->data, 4, 640 * 480);
        ruko_set_clip(b.get(), c.x1, c.y1, c.x2, c.y2);
        ruko_floodfill(b.get(), c.sx, c.sy, 9);
        long wrong = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) {
                bool in = x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2;
                // Wrong pixels are counted and checked once, so a broken fill gives one message
                // instead of up to 307200.
                wrong += b->line[y][x] != (in ? 9 : 4);
            }
        EXPECT_EQ(wrong, 0) << c.x1 << "," << c.y1 << " start " << c.sx << "," << c.sy;
        // seed is a global shared with the fill code and must be null again once a fill has
        // returned.
        EXPECT_EQ(seed, nullptr);
    }
}

TEST(FloodFill, MatchesAPlainFillOnNoise)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 40; round++) {
        int w = 1 + (int)(rng() % 120), h = 1 + (int)(rng() % 90);
        Bmp a(ruko_create_bitmap(w, h, 8)), b(ruko_create_bitmap(w, h, 8));
        // Mostly one colour with walls, so areas are large and twisted.
        for (int i = 0; i < w * h; i++) a->data[i] = b->data[i] = (rng() % 100) < 35 ? 2 : 1;
        // The near clip edges fall in the first third of the bitmap and the far ones in the last:
        // with w = 90, cx1 is 0 to 30 and cx2 is 60 to 90.
        int cx1 = (int)(rng() % (w / 3 + 1)), cy1 = (int)(rng() % (h / 3 + 1));
        int cx2 = w - (int)(rng() % (w / 3 + 1)), cy2 = h - (int)(rng() % (h / 3 + 1));
        ruko_set_clip(a.get(), cx1, cy1, cx2, cy2);
        ruko_set_clip(b.get(), cx1, cy1, cx2, cy2);
        if (a->clip_x1 >= a->clip_x2 || a->clip_y1 >= a->clip_y2) continue;
        // The remainder is taken by the clip's width and height, so both must be above zero here;
        // the check before it guarantees that.
        int sx = a->clip_x1 + (int)(rng() % (unsigned)(a->clip_x2 - a->clip_x1));
        int sy = a->clip_y1 + (int)(rng() % (unsigned)(a->clip_y2 - a->clip_y1));
        // Colour 3 appears nowhere in the noise, so the fill always has work to do. A start on a
        // wall fills the joined wall pixels instead.
        ruko_floodfill(a.get(), sx, sy, 3);
        reference_fill(b.get(), sx, sy, 3);
        ASSERT_EQ(rows(a.get()), rows(b.get())) << "round " << round;
    }
}

TEST(FloodFill, DoesNothingWhenItCannot)
{
    Bmp b(ruko_create_bitmap(8, 8, 8));
    memset(b->data, 5, 64);
    ruko_floodfill(b.get(), 3, 3, 5); // already that colour
    ruko_floodfill(b.get(), 8, 3, 6); // outside
    ruko_set_clip(b.get(), 2, 2, 6, 6);
    ruko_floodfill(b.get(), 1, 1, 6); // outside the clip
    for (int i = 0; i < 64; i++) EXPECT_EQ(b->data[i], 5);
    Bmp w(ruko_create_bitmap(8, 8, 32));
    ruko_floodfill(w.get(), 3, 3, 6);
    EXPECT_EQ(ruko_getpixel(w.get(), 3, 3), 0);
}

} // namespace
