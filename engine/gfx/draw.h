// Drawing primitives and clipping.
#pragma once
#include <cstdint>

struct ruko_bitmap;

// The one saved clip rectangle: x1, x2, y1, y2.
extern int ruko_clipdat[4];

// Flood-fill seed stack, packed x << 16 | y; exists only during one fill, one per thread.
extern thread_local uint32_t *seed;
extern thread_local int seeds;
extern thread_local int seeds_allocated;

// Outcode of a point against the clip rectangle: 1 left, 2 above, 4 right, 8 below.
int code_point(ruko_bitmap *bmp, int x, int y);

// x2 and y2 are exclusive; the result is clamped to the bitmap.
void ruko_set_clip(ruko_bitmap *bmp, int x1, int y1, int x2, int y2);
void ruko_reset_clip(ruko_bitmap *bmp);
void ruko_save_clip(ruko_bitmap *bmp);
void ruko_restore_clip(ruko_bitmap *bmp);

// Ranges are inclusive at both ends and may come in either order. Every primitive
// writes only inside the clip rectangle and ignores ruko_screen and null bitmaps.
void ruko_hline(ruko_bitmap *bmp, int x1, int x2, int y, int colour);
void ruko_vline(ruko_bitmap *bmp, int x, int y1, int y2, int colour);
void ruko_line(ruko_bitmap *bmp, int x1, int y1, int x2, int y2, int colour);
void ruko_line_noclip(ruko_bitmap *bmp, int x1, int y1, int x2, int y2, int colour);
void ruko_rect(ruko_bitmap *bmp, int x1, int y1, int x2, int y2, int colour);
void ruko_rectfill(ruko_bitmap *bmp, int x1, int y1, int x2, int y2, int colour);
// Bevelled box: filled, top and right edges in colour b, bottom and left edges in colour a.
void ruko_rect_lit(ruko_bitmap *bmp, int x1, int y1, int x2, int y2, int a, int fill, int b);
// Fills the 4-connected area of the start pixel's value inside the clip rectangle; 8-bit only.
void ruko_floodfill(ruko_bitmap *bmp, int x, int y, int colour);

// The points of the stepped line from (x1, y1) to (x2, y2) in plotting order, before any
// clip test; stores at most max of them and returns how many there are.
int ruko_line_points(int x1, int y1, int x2, int y2, int *xs, int *ys, int max);
