// The drawn mouse cursor: the default cross-hair, the hot spot and drawing it each frame.
#include "engine/core/input.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/sprite.h"

// Holds the mouse cursor's picture, hot spot and visibility, and draws it at the current mouse
// position when asked. The built-in cross-hair is made for the screen's depth and becomes the
// current cursor at once; a picture set by a caller is kept as a bare pointer, so it must outlive
// its use here.
ruko_bitmap *ruko_mouse_bmp = nullptr;
ruko_bitmap *ruko_current_mouse_bmp = nullptr;
int ruko_mouse_focus_x = 16, ruko_mouse_focus_y = 16;
int mouse_visible = 1;

void ruko_set_mouse_bmp(ruko_bitmap *bmp)
{
    ruko_current_mouse_bmp = bmp;
}

void ruko_set_mouse_focus(int x, int y)
{
    ruko_mouse_focus_x = x;
    ruko_mouse_focus_y = y;
}

void ruko_show_mouse()
{
    mouse_visible = 1;
}

void ruko_hide_mouse()
{
    mouse_visible = 0;
}

void ruko_draw_mouse_cursor(ruko_bitmap *target)
{
    if (!mouse_visible || !ruko_current_mouse_bmp) return;
    int x = 0, y = 0;
    ruko_get_mouse(&x, &y, nullptr);
    ruko_bitmap *c = ruko_current_mouse_bmp;
    // The hot spot lands on the mouse position: at (100, 50) with the default 16, 16, the middle
    // of the 33-pixel picture, drawing starts at (84, 34).
    ruko_draw_sprite(c, target, 0, 0, x - ruko_mouse_focus_x, y - ruko_mouse_focus_y, c->w, c->h);
}

void ruko_create_mouse_bmp()
{
    if (!ruko_screen || (ruko_screen->depth != 8 && ruko_screen->depth != 32)) return;
    ruko_destroy_bitmap(ruko_mouse_bmp);
    ruko_bitmap *b = ruko_create_bitmap(33, 33, ruko_screen->depth);
    // At 32 bits the top byte is the blend weight, so it must be 0xFF to be opaque.
    const int white = b->depth == 8 ? 255 : (int)0xFFFFFFFFu;
    const int grey = b->depth == 8 ? 160 : (int)0xFFA0A0A0u;
    ruko_rectfill(b, 15, 8, 17, 24, white);
    ruko_rectfill(b, 8, 15, 24, 17, white);
    ruko_rectfill(b, 16, 9, 16, 23, grey);
    ruko_rectfill(b, 9, 16, 23, 16, grey);
    // The order counts: this clears the middle of the thick arms, thin lines are redrawn across
    // it, and the last fill opens a 5 by 5 hole.
    ruko_rectfill(b, 11, 11, 21, 21, 0);
    ruko_rectfill(b, 16, 11, 16, 21, white);
    ruko_rectfill(b, 11, 16, 21, 16, white);
    ruko_rectfill(b, 14, 14, 18, 18, 0);
    ruko_mouse_bmp = b;
    ruko_current_mouse_bmp = b;
}
