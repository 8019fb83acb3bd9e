// Clip rectangles, lines, rectangles, bevelled boxes and the run-based flood fill.
#include "engine/gfx/draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/gfx/bitmap.h"

// Draws lines, boxes and area fills straight into a bitmap's pixel rows and maintains the clip
// rectangle that bounds them. Setting, resetting and restoring a clip all end in store_clip, and
// the drawing code relies on the range it leaves when it indexes rows. Outlines and axis-aligned
// lines become horizontal and vertical runs, while sloping lines are cut to the clip with
// code_point and then stepped in 16.16 fixed point. The flood fill works from a per-thread stack
// of seeds. The saved clip is a single slot shared by all bitmaps and threads, so a second save
// replaces the first.
int ruko_clipdat[4];

// The flood fill's seed stack, one per thread so that fills on two threads keep apart.
thread_local uint32_t *seed = nullptr;
// Number of seeds on the stack, and so the index of the next free entry.
thread_local int seeds = 0;
thread_local int seeds_allocated = 0;

// The bitmap has rows in memory in one of the two depths plot can write; the screen object is
// refused even if its depth fits.
static inline bool drawable(const ruko_bitmap *bmp)
{
    return bmp && bmp != ruko_screen && bmp->line && (bmp->depth == 8 || bmp->depth == 32);
}

// Makes no bounds test: callers have already checked the depth and placed x and y inside the clip.
static inline void plot(ruko_bitmap *bmp, int x, int y, int colour)
{
    if (bmp->depth == 8) bmp->line[y][x] = (uint8_t)colour;
    else ((uint32_t *)bmp->line[y])[x] = (uint32_t)colour;
}

int code_point(ruko_bitmap *bmp, int x, int y)
{
    int code = 0;
    if (x < bmp->clip_x1) code |= 1;
    if (y < bmp->clip_y1) code |= 2;
    // The right and bottom limits are exclusive, hence >=. With a clip of 0..320 by 0..200, the
    // point (-1, 200) gives 1 | 8 = 9, and 0 means inside.
    if (x >= bmp->clip_x2) code |= 4;
    if (y >= bmp->clip_y2) code |= 8;
    return code;
}

// Clamping both edges keeps 0 <= x1 <= x2 <= w even for rectangles that lie wholly
// outside the bitmap, so no later clip test can reach past its rows.
static void store_clip(ruko_bitmap *bmp, int x1, int x2, int y1, int y2)
{
    bmp->clip_x1 = std::clamp(x1, 0, bmp->w);
    bmp->clip_x2 = std::clamp(x2, bmp->clip_x1, bmp->w);
    bmp->clip_y1 = std::clamp(y1, 0, bmp->h);
    bmp->clip_y2 = std::clamp(y2, bmp->clip_y1, bmp->h);
}

void ruko_set_clip(ruko_bitmap *bmp, int x1, int y1, int x2, int y2)
{
    // store_clip takes both x values before both y values, the order of ruko_clipdat, not the
    // order of this function's own parameters.
    if (bmp) store_clip(bmp, x1, x2, y1, y2);
}

void ruko_reset_clip(ruko_bitmap *bmp)
{
    if (bmp) store_clip(bmp, 0, bmp->w, 0, bmp->h);
}

void ruko_save_clip(ruko_bitmap *bmp)
{
    if (!bmp) return;
    ruko_clipdat[0] = bmp->clip_x1;
    ruko_clipdat[1] = bmp->clip_x2;
    ruko_clipdat[2] = bmp->clip_y1;
    ruko_clipdat[3] = bmp->clip_y2;
}

void ruko_restore_clip(ruko_bitmap *bmp)
{
    // The saved rectangle may come from a larger bitmap: clamp it to this one.
    if (bmp) store_clip(bmp, ruko_clipdat[0], ruko_clipdat[1], ruko_clipdat[2], ruko_clipdat[3]);
}

void ruko_hline(ruko_bitmap *bmp, int x1, int x2, int y, int colour)
{
    if (!drawable(bmp) || y < bmp->clip_y1 || y >= bmp->clip_y2) return;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max(x1, bmp->clip_x1);
    // The clip edge is exclusive and the run inclusive, hence the - 1. A run wholly outside ends
    // with x2 < x1.
    x2 = std::min(x2, bmp->clip_x2 - 1);
    if (bmp->depth == 8) {
        // Without this test an empty run would give memset a negative length, which becomes
        // enormous as size_t. The 32-bit loop below needs no such guard.
        if (x2 >= x1) memset(bmp->line[y] + x1, (uint8_t)colour, (size_t)(x2 - x1 + 1));
        return;
    }
    uint32_t *row = (uint32_t *)bmp->line[y];
    for (int x = x1; x <= x2; x++) row[x] = (uint32_t)colour;
}

void ruko_vline(ruko_bitmap *bmp, int x, int y1, int y2, int colour)
{
    if (!drawable(bmp) || x < bmp->clip_x1 || x >= bmp->clip_x2) return;
    if (y1 > y2) std::swap(y1, y2);
    y1 = std::max(y1, bmp->clip_y1);
    y2 = std::min(y2, bmp->clip_y2 - 1);
    for (int y = y1; y <= y2; y++) plot(bmp, x, y, colour);
}

int ruko_line_points(int x1, int y1, int x2, int y2, int *xs, int *ys, int max)
{
    // Widened to 64 bits before subtracting, since the difference of two ints can overflow an int.
    int64_t n = std::max(std::abs((int64_t)x2 - x1), std::abs((int64_t)y2 - y1));
    // The larger distance n is crossed in n + 1 steps, giving n + 2 points including both ends.
    // From (0, 0) to (3, 1) the steps are 49152 and 16384, and the points are (0,0), (1,0), (2,1),
    // (2,1), (3,1), so a point can repeat.
    int64_t step_x = (((int64_t)x2 - x1) * 65536) / (n + 1);
    int64_t step_y = (((int64_t)y2 - y1) * 65536) / (n + 1);
    // The added 32768 is half a pixel, so that the shift by 16 rounds to the nearest pixel rather
    // than down.
    int64_t fx = (int64_t)x1 * 65536 + 32768;
    int64_t fy = (int64_t)y1 * 65536 + 32768;
    int64_t count = n + 2;
    for (int64_t i = 0; i < count && i < max; i++) {
        xs[i] = (int)(fx >> 16);
        ys[i] = (int)(fy >> 16);
        fx += step_x;
        fy += step_y;
    }
    // The full count is returned even when max cut the storing short, so a caller must not read
    // more than max entries.
    return (int)std::min<int64_t>(count, INT32_MAX);
}

void ruko_line_noclip(ruko_bitmap *bmp, int x1, int y1, int x2, int y2, int colour)
{
    if (!drawable(bmp)) return;
    // Same stepping as ruko_line_points; change both together or the reported points no longer
    // match the drawn ones.
    int64_t n = std::max(std::abs((int64_t)x2 - x1), std::abs((int64_t)y2 - y1));
    int64_t step_x = (((int64_t)x2 - x1) * 65536) / (n + 1);
    int64_t step_y = (((int64_t)y2 - y1) * 65536) / (n + 1);
    int64_t fx = (int64_t)x1 * 65536 + 32768;
    int64_t fy = (int64_t)y1 * 65536 + 32768;
    for (int64_t i = 0; i < n + 2; i++) {
        int x = (int)(fx >> 16), y = (int)(fy >> 16);
        // Each point is tested on its own, so ends outside the clip are allowed but cost a step
        // per hidden point.
        if (x >= bmp->clip_x1 && x < bmp->clip_x2 && y >= bmp->clip_y1 && y < bmp->clip_y2)
            plot(bmp, x, y, colour);
        fx += step_x;
        fy += step_y;
    }
}

// Moves (x1, y1) a fraction t / 65536 of the way towards (x2, y2).
static void interpolate(int64_t t, int &x1, int &y1, int x2, int y2)
{
    // The shift rounds down, so a point can land one short of the edge aimed at. Going from x = -3
    // to 4 with the edge at 0, t is 28086 and the result is -1, which is why ruko_line corrects
    // the coordinate after each call.
    int64_t nx = ((65536 - t) * x1 + t * x2) >> 16;
    int64_t ny = ((65536 - t) * y1 + t * y2) >> 16;
    x1 = (int)nx;
    y1 = (int)ny;
}

void ruko_line(ruko_bitmap *bmp, int x1, int y1, int x2, int y2, int colour)
{
    if (!drawable(bmp)) return;
    if (x1 == x2) {
        ruko_vline(bmp, x1, y1, y2, colour);
        return;
    }
    if (y1 == y2) {
        ruko_hline(bmp, x1, x2, y1, colour);
        return;
    }
    // Each pass moves the first end onto the clip edge and then swaps the ends, so the next pass
    // treats the other one. An end already inside passes through unchanged.
    for (;;) {
        int c1 = code_point(bmp, x1, y1), c2 = code_point(bmp, x2, y2);
        if (c1 == 0 && c2 == 0) {
            ruko_line_noclip(bmp, x1, y1, x2, y2, colour);
            return;
        }
        // Both ends lie beyond the same side, so nothing of the line can be visible.
        if (c1 & c2) return;
        if (c1 & 1) {
            // The divisor is not zero: lines with equal x values have left through ruko_vline,
            // either before the loop or at the end of the previous pass.
            int64_t t = (((int64_t)bmp->clip_x1 - x1) * 65536) / ((int64_t)x2 - x1);
            interpolate(t, x1, y1, x2, y2);
            x1 = std::max(x1, bmp->clip_x1);
        } else if (c1 & 4) {
            // Aim at the last column inside (clip_x2 - 1), not one beyond the edge.
            int64_t t = (((int64_t)x1 - (bmp->clip_x2 - 1)) * 65536) / ((int64_t)x1 - x2);
            interpolate(t, x1, y1, x2, y2);
            if (x1 >= bmp->clip_x2) x1 = bmp->clip_x2 - 1;
        }
        // The horizontal step may already have brought the point inside vertically; clipping
        // again with the stale bits would push it along the line the wrong way.
        c1 = code_point(bmp, x1, y1);
        if (c1 & 2) {
            // The horizontal step can bring y1 level with y2. Both ends are then above the clip,
            // and going on would divide by zero.
            if (y1 == y2) return;
            int64_t t = (((int64_t)bmp->clip_y1 - y1) * 65536) / ((int64_t)y2 - y1);
            interpolate(t, x1, y1, x2, y2);
            y1 = std::max(y1, bmp->clip_y1);
        } else if (c1 & 8) {
            if (y1 == y2) return;
            int64_t t = (((int64_t)y1 - (bmp->clip_y2 - 1)) * 65536) / ((int64_t)y1 - y2);
            interpolate(t, x1, y1, x2, y2);
            if (y1 >= bmp->clip_y2) y1 = bmp->clip_y2 - 1;
        }
        // Clipping can collapse a steep or flat remainder onto one column or row. Drawing it as a
        // run here also keeps the next pass from dividing by zero.
        if (x1 == x2) {
            ruko_vline(bmp, x1, y1, y2, colour);
            return;
        }
        if (y1 == y2) {
            ruko_hline(bmp, x1, x2, y1, colour);
            return;
        }
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
}

void ruko_rect(ruko_bitmap *bmp, int x1, int y1, int x2, int y2, int colour)
{
    if (!drawable(bmp)) return;
    ruko_vline(bmp, x1, y1, y2, colour);
    ruko_vline(bmp, x2, y1, y2, colour);
    ruko_hline(bmp, x1, x2, y1, colour);
    ruko_hline(bmp, x1, x2, y2, colour);
}

void ruko_rectfill(ruko_bitmap *bmp, int x1, int y1, int x2, int y2, int colour)
{
    if (!drawable(bmp)) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Inclusive ends become exclusive ones here: x1 = 2 and x2 = 5 give right = 6, four pixels
    // wide.
    int top = std::max(y1, bmp->clip_y1), bottom = std::min(y2 + 1, bmp->clip_y2);
    int left = std::max(x1, bmp->clip_x1), right = std::min(x2 + 1, bmp->clip_x2);
    // An empty width must not reach memset as a negative size; an empty height simply skips the
    // loop.
    if (right <= left) return;
    for (int y = top; y < bottom; y++) {
        if (bmp->depth == 8) {
            memset(bmp->line[y] + left, (uint8_t)colour, (size_t)(right - left));
        } else {
            uint32_t *row = (uint32_t *)bmp->line[y];
            for (int x = left; x < right; x++) row[x] = (uint32_t)colour;
        }
    }
}

void ruko_rect_lit(ruko_bitmap *bmp, int x1, int y1, int x2, int y2, int a, int fill, int b)
{
    if (!drawable(bmp)) return;
    ruko_rectfill(bmp, x1, y1, x2, y2, fill);
    // Each edge leaves out one corner, so the top-left and bottom-right corners keep the fill
    // colour. The guard matters because ruko_hline swaps reversed ends: a box one pixel wide at x
    // = 5 would otherwise draw 5..6, outside itself.
    if (x1 + 1 <= x2) ruko_hline(bmp, x1 + 1, x2, y1, b);
    if (y1 <= y2 - 1) ruko_vline(bmp, x2, y1, y2 - 1, b);
    if (x1 <= x2 - 1) ruko_hline(bmp, x1, x2 - 1, y2, a);
    if (y1 + 1 <= y2) ruko_vline(bmp, x1, y1 + 1, y2, a);
}

static void push_seed(int x, int y)
{
    // Growth adds four and doubles, so a full stack of 64 goes to 136 entries. The live seeds are
    // copied before the old block is freed.
    if (seeds >= seeds_allocated) {
        int capacity = seeds_allocated;
        while (capacity <= seeds) capacity = (capacity + 4) * 2;
        uint32_t *grown = (uint32_t *)malloc((size_t)capacity * sizeof(uint32_t));
        if (seeds) memcpy(grown, seed, (size_t)seeds * sizeof(uint32_t));
        free(seed);
        seed = grown;
        seeds_allocated = capacity;
    }
    // Both coordinates must be below 65536 or they would run into each other; ruko_floodfill
    // checks that before its first push.
    seed[seeds++] = ((uint32_t)x << 16) | (uint32_t)y;
}

void ruko_floodfill(ruko_bitmap *bmp, int x, int y, int colour)
{
    if (!bmp || bmp == ruko_screen || !bmp->line || bmp->depth != 8) return;
    if (x < bmp->clip_x1 || x >= bmp->clip_x2 || y < bmp->clip_y1 || y >= bmp->clip_y2) return;
    // Seeds pack each coordinate into 16 bits.
    if (bmp->clip_x2 > 65536 || bmp->clip_y2 > 65536) return;
    uint8_t **line = bmp->line;
    const uint8_t old = line[y][x], fresh = (uint8_t)colour;
    // Filled pixels are recognised by no longer being old. With equal colours they would still
    // match and the fill would not end.
    if (old == fresh) return;
    const int cx1 = bmp->clip_x1, cx2 = bmp->clip_x2, cy1 = bmp->clip_y1, cy2 = bmp->clip_y2;

    seed = (uint32_t *)malloc(64 * sizeof(uint32_t));
    seeds_allocated = 64;
    seeds = 0;
    push_seed(x, y);
    while (seeds > 0) {
        uint32_t s = seed[--seeds];
        int px = (int)(s >> 16), py = (int)(s & 0xFFFF);
        uint8_t *row = line[py];
        // The same run can be seeded more than once, so a seed whose pixel has been filled since
        // it was pushed is dropped.
        if (row[px] != old) continue;
        // A neighbour row outside the clip is null, which keeps seeds from being pushed there.
        uint8_t *below = py < cy2 - 1 ? line[py + 1] : nullptr;
        uint8_t *above = py > cy1 ? line[py - 1] : nullptr;

        for (int xl = px - 1; xl >= cx1 && row[xl] == old; xl--) {
            row[xl] = fresh;
            // Only the far end of each open stretch in a neighbour row is seeded. For a run over
            // 2..9 seeded at 5, with the row below open at 2..4 and 7..9, this scan pushes x = 2
            // and the right-hand one x = 9. A stretch continuing past the run is seeded at the
            // run's last pixel.
            bool run_ends = xl == cx1 || row[xl - 1] != old;
            if (below && below[xl] == old && (run_ends || below[xl - 1] != old))
                push_seed(xl, py + 1);
            if (above && above[xl] == old && (run_ends || above[xl - 1] != old))
                push_seed(xl, py - 1);
        }
        if (px < cx2 && row[px] == old) {
            for (int xr = px; xr < cx2 && row[xr] == old; xr++) {
                row[xr] = fresh;
                bool run_ends = xr == cx2 - 1 || row[xr + 1] != old;
                if (below && below[xr] == old && (run_ends || below[xr + 1] != old))
                    push_seed(xr, py + 1);
                if (above && above[xr] == old && (run_ends || above[xr + 1] != old))
                    push_seed(xr, py - 1);
            }
        }
    }
    free(seed);
    seed = nullptr;
    seeds = 0;
    seeds_allocated = 0;
}
