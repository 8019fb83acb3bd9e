// The blocking one-line text editor drawn straight onto the display.
#include <cstring>

#include "engine/core/input.h"
#include "engine/files/container.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/text.h"
#include "engine/gfx/video.h"

int ruko_get_keyboard_string(char *buffer, int x, int y, cpod *font, int max)
{
    if (!ruko_screen || ruko_screen->w <= 0 || !ruko_back_page) return 0;
    return ruko_get_keyboard_string_ex(buffer, x, y, font, max, ruko_screen->w);
}

// Width of one glyph of the font's first set, 0 when it has none for that code.
static int glyph_width(cpod *font, int code)
{
    int index = font->count % 256 == 0 ? code : code - 32;
    ruko_bitmap *g = (ruko_bitmap *)cpod_get_item(font, index, CPOD_BITMAP);
    return g ? g->w : 0;
}

int ruko_get_keyboard_string_ex(char *buffer, int x, int y, cpod *font, int max, int box_w)
{
    if (!buffer || max < 1 || !font || box_w < 1) return 0;
    ruko_bitmap *sample = (ruko_bitmap *)cpod_get_item(font, 45, CPOD_BITMAP);
    const int line_h = (sample ? sample->h : 0) + 2;
    const int depth = ruko_screen->depth == 32 ? 32 : 8;
    ruko_bitmap *work = ruko_create_bitmap(box_w, line_h, depth);
    const int cursor_w = glyph_width(font, 127);

    if (ruko_back_page) {
        // Both display buffers must hold the current picture before drawing over it.
        ruko_blit_back_page();
        ruko_flip_screen();
        ruko_blit_back_page();
        ruko_flip_screen();
    }
    // The whole buffer, not just its first byte: the cursor drawn at p is followed by
    // whatever lies after it, and that must be a terminator.
    memset(buffer, 0, (size_t)max + 1);
    int p = 0;
    for (;;) {
        if (ruko_back_page && ruko_back_page->depth == depth)
            ruko_blit(ruko_back_page, work, x, y, 0, 0, box_w, line_h);
        else ruko_clear_bitmap(work);
        buffer[p] = 127;
        ruko_draw_text(work, buffer, font, 0, 0);
        buffer[p] = 0;
        ruko_blit(work, ruko_screen, 0, 0, x, y, box_w, line_h);
        ruko_flip_screen();

        int key = ruko_readkey();
        if (key == 13) break;
        if (key == 8) {
            if (p >= 1) {
                buffer[p] = 0;
                p--;
                buffer[p] = 0;
            }
        } else if (key <= 0) {
            // Cursor keys only tick the buffer: nothing to insert.
        } else {
            buffer[p] = (char)key;
            buffer[p + 1] = 0;
            if (p < max - 1) p++;
            if (ruko_get_text_width(buffer, font) >= box_w - cursor_w && p >= 1) {
                p--;
                buffer[p] = 0;
            }
        }
    }
    ruko_destroy_bitmap(work);
    return 1;
}
