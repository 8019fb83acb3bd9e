// Sprites, blits and the mouse cursor.
#pragma once
#include <cstdint>

struct ruko_bitmap;

// The default cross-hair, owned by the engine (destroyed by ruko_gfx_exit).
extern ruko_bitmap *ruko_mouse_bmp;
// The cursor that is drawn: the default or the application's own (which it keeps owning).
extern ruko_bitmap *ruko_current_mouse_bmp;
extern int ruko_mouse_focus_x, ruko_mouse_focus_y; // hot spot inside the cursor
extern int mouse_visible;

// Every routine copies the source rectangle (sx, sy, w, h) to (dx, dy) in the target,
// clipped to the source's size and the target's clip rectangle.

// Clips a copy rectangle in place; returns 1 when something is left to copy (w, h >= 1).
int ruko_clip(ruko_bitmap *src, ruko_bitmap *target, int *sx, int *sy, int *dx, int *dy, int *w,
              int *h);
// Opaque copy between bitmaps of one depth; to ruko_screen it goes to the display.
void ruko_blit(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy, int w, int h);
// Transparent copy: index 0 is skipped on 8 bits, 32-bit pixels blend by their alpha.
void ruko_draw_sprite(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy, int w,
                      int h);
// The same, mirrored left to right.
void ruko_draw_sprite_h(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                        int w, int h);
// Under each non-zero source pixel the target pixel t becomes table[t].
void ruko_draw_sprite_shadow(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                             int w, int h, const uint8_t *table);
// Each non-zero source pixel s is drawn as table[s].
void ruko_draw_sprite_pal(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                          int w, int h, const uint8_t *table);
// Each non-zero source pixel is drawn in one colour; flags bit 1 mirrors left to right.
void ruko_draw_sprite_col(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                          int w, int h, uint32_t colour, int flags);

// Inner loops over an already clipped rectangle.
void ruko_draw_sprite8(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy, int w,
                       int h);
void ruko_draw_sprite8_h(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                         int w, int h);
void ruko_draw_sprite32(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                        int w, int h);

// Scales the whole source to dw x dh at (dx, dy); flags bit 1 makes it transparent.
void ruko_stretch_blit(ruko_bitmap *src, ruko_bitmap *target, int dx, int dy, int dw, int dh,
                       int flags);
void ruko_draw_texture(...);

void ruko_set_mouse_bmp(ruko_bitmap *bmp);
void ruko_set_mouse_focus(int x, int y);
void ruko_show_mouse();
void ruko_hide_mouse();
// Draws the current cursor at the mouse position; the last drawing step of a frame.
void ruko_draw_mouse_cursor(ruko_bitmap *target);
// Builds the default cross-hair at the screen's depth and makes it current.
void ruko_create_mouse_bmp();
