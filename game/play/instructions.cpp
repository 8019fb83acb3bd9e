// The illustrated instruction pages, shown over the title screen and over level play.
#include <cstdio>
#include <cstring>

#include "engine/ruko.h"
#include "game/play/colours.h"
#include "game/play/frame.h"
#include "game/play/instructions.h"
#include "game/play/level.h"
#include "game/play/startup.h"

// Shows a set of text pages inside a tiled frame, with pictures placed by codes in the text.
// instructions_enter resets the page number and builds the buttons, so it has to run before the
// first draw. Each draw paints the frame, the current page's text and the side panel, and also
// repositions the buttons to suit the page. Pages count from 0 in instructions_page but from 1 in
// the text keys and the page counter.
static const int PAGES = 7;

void instructions_enter()
{
    showing_info = 1;
    instructions_page = 0;
    ruko_gui_clear();
    // Previous and next must be elements 0 and 1: the page moves them off screen at the ends.
    static const int32_t buttons[4][5] = {{178, 395, 20, 20, MENU_PREVIOUS_PAGE},
                                          {298, 395, 20, 20, MENU_NEXT_PAGE},
                                          {452, 190, 120, 20, MENU_COMMUNITY},
                                          {452, 390, 120, 20, MENU_INSTRUCTIONS_DONE}};
    for (const auto &b : buttons) {
        int e = ruko_add_guie(ruko_back_page, b[0], b[1], b[2], b[3], 0, vhand_button);
        if (guie *g = ruko_get_gui_element(e)) {
            g->data[2] = 0;
            g->data[3] = b[4];
        }
    }
}

// Anything else, capitals included, gives 0, so such a code selects picture 8 in draw_body_line.
int picture_code_number(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 0;
}

void draw_instructions_frame(ruko_bitmap *target)
{
    if (!target) return;
    ruko_rectfill(target, 40, 40, 599, 439, 115);
    ruko_rectfill(target, 440, 40, 599, 439, 28);
    ruko_rect(target, 440, 56, 583, 423, 26);
    ruko_bitmap *t = pod_bitmap(POD_INSTRUCTIONS, 7);
    if (!t) return;
    // The size of this one tile also serves for the four inner edge pictures.
    int w = t->w, h = t->h;
    for (int x = 40; x <= 584; x += 16) {
        // Shadows lie 16 left of and 16 below their tile: the bottom row at y 424 casts at 440,
        // the left column at x 40 casts at 24.
        ruko_draw_sprite_shadow(t, target, 0, 0, x - 16, 440, w, h, dark_col);
        ruko_blit(t, target, 0, 0, x, 40, w, h);
        ruko_blit(t, target, 0, 0, x, 424, w, h);
    }
    for (int y = 56; y <= 424; y += 16) {
        ruko_draw_sprite_shadow(t, target, 0, 0, 24, y, w, h, dark_col);
        ruko_blit(t, target, 0, 0, 40, y, w, h);
        ruko_blit(t, target, 0, 0, 584, y, w, h);
    }
    ruko_bitmap *top = pod_bitmap(POD_INSTRUCTIONS, 3), *bottom = pod_bitmap(POD_INSTRUCTIONS, 4);
    ruko_bitmap *left = pod_bitmap(POD_INSTRUCTIONS, 5), *right = pod_bitmap(POD_INSTRUCTIONS, 6);
    for (int x = 56; x <= 424; x += 16) {
        if (top) ruko_draw_sprite(top, target, 0, 0, x, 56, w, h);
        if (bottom) ruko_draw_sprite(bottom, target, 0, 0, x, 408, w, h);
    }
    for (int y = 56; y <= 408; y += 16) {
        if (left) ruko_draw_sprite(left, target, 0, 0, 56, y, w, h);
        if (right) ruko_draw_sprite(right, target, 0, 0, 424, y, w, h);
    }
}

// One body line at y: its pictures first, then the text with the codes blanked out.
static void draw_body_line(ruko_bitmap *target, const char *text, int y)
{
    cpod *font = gfx_pod[POD_FONT_SMALL];
    char line[512];
    std::snprintf(line, sizeof line, "%s", text);
    int length = static_cast<int>(std::strlen(line));
    int letter = ruko_get_text_width("A", font);
    // The bound keeps k + 2 inside the text, so a code cut off at the end stays as plain text.
    for (int k = 0; k + 3 <= length; k++) {
        if (line[k] != '&' || (line[k + 1] != 'T' && line[k + 1] != 'C')) continue;
        ruko_bitmap *pic = pod_bitmap(
            POD_INSTRUCTIONS, 8 + picture_code_number(static_cast<unsigned char>(line[k + 2])));
        if (pic) {
            // Half the line's width leads back from the centre at 248 to the text's left edge.
            // With 8-pixel letters and a 160-pixel line, a code at k = 5 centres its picture on
            // 248 + 40 - 80 = 208. A code that opens the line is centred on 248 itself.
            int h = k == 0 ? 0 : ruko_get_text_width(line, font) / 2;
            int x = 248 - pic->w / 2 + k * letter - h;
            // T hangs the picture from just above the line, C centres it on y + 6: at y = 104 a
            // picture 20 high starts at 101 or 100.
            int py = line[k + 1] == 'T' ? y - 3 : y + 6 - pic->h / 2;
            ruko_draw_sprite_col(pic, target, 0, 0, x - 2, py + 2, pic->w, pic->h, 28, 0);
            ruko_draw_sprite(pic, target, 0, 0, x, py, pic->w, pic->h);
        }
        // Spaces replace the code, even when its picture is missing, so later characters keep
        // their index k.
        line[k] = line[k + 1] = line[k + 2] = ' ';
    }
    ruko_draw_text_ex(target, line, font, 248, y, 3, 32);
}

void draw_instructions(ruko_bitmap *target)
{
    if (!target) return;
    int p = instructions_page < 0 ? 0 : instructions_page >= PAGES ? PAGES - 1 : instructions_page;
    draw_instructions_frame(target);

    char key[32], text[256];
    std::snprintf(key, sizeof key, "INSTRUCTIONS_%d", p + 1);
    ruko_draw_text_ex(target, brix_text(key, 0), gfx_pod[POD_FONT], 248, 74, 3, 32);
    std::snprintf(text, sizeof text, brix_format("INSTRUCTIONS_EXTRA", 0, 2), p + 1, PAGES);
    ruko_draw_text_ex(target, text, gfx_pod[POD_FONT_SMALL], 248, 400, 3, 32);
    for (int n = 1; n <= 20; n++) draw_body_line(target, brix_text(key, n), 104 + 14 * (n - 1));

    // Both heights are set on every draw, so a button hidden on an end page comes back on the next
    // one. This must precede the broadcast that draws the buttons.
    if (guie *prev = ruko_get_gui_element(0)) prev->y = p == 0 ? 1000 : 395;
    if (guie *next = ruko_get_gui_element(1)) next->y = p == PAGES - 1 ? 1000 : 395;
    ruko_gui_broadcast(GUI_DRAW, 0);

    if (ruko_bitmap *side = pod_bitmap(POD_ANIMALS, 6))
        ruko_draw_sprite(side, target, 0, 0, 496, 350, side->w, side->h);
    // Entry 0 of this table is the page counter's format, so the panel text starts at 1; its last
    // line is at 72 + 98 = 170, above the button at 190.
    for (int n = 1; n <= 8; n++)
        ruko_draw_text_ex(target, brix_text("INSTRUCTIONS_EXTRA", n), gfx_pod[POD_FONT_SMALL], 512,
                          72 + 14 * (n - 1), 3, 20);
}

void draw_instructions()
{
    draw_instructions(ruko_back_page);
}
