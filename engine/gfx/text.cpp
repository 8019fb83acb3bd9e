// Text drawn glyph by glyph: the engine fonts, measuring, alignment, outlines, truncation.
#include "engine/gfx/text.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/files/container.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/sprite.h"

// Draws and measures text by walking a string byte by byte, fetching one bitmap per character from
// a pod and stepping x by its width plus a shared spacing. The plain, centred and outlined calls
// all end in ruko_draw_text_ex, which picks the glyph set matching the target's depth.
// ruko_text_init must run before the built-in fonts are used; until then, and after
// ruko_text_exit, their pointers are null and drawing with them does nothing.
cpod *ruko_font1 = nullptr;
cpod *ruko_font2 = nullptr;
int ruko_font_spacing = 1;

namespace {

struct font_layout {
    int per_set; // glyphs in one set
    int first;   // character code of glyph 0
    int sets;
};

// A count of 192 gives two sets of 96. A count divisible by both sizes, such as 768, is read as
// three sets of 256. An empty pod still reports one set.
font_layout layout_of(cpod *font)
{
    font_layout l;
    if (font->count % 256 == 0) {
        l.per_set = 256;
        l.first = 0;
    } else {
        l.per_set = 96;
        l.first = 32;
    }
    l.sets = font->count / l.per_set;
    if (l.sets < 1) l.sets = 1;
    return l;
}

// For 'A' (65) in set 1 of a 96-glyph font the item is 1 * 96 + 65 - 32 = 129. Codes outside the
// set give null, and callers then skip the character without moving x.
ruko_bitmap *glyph_of(cpod *font, const font_layout &l, int set, int c)
{
    if (c < l.first || c >= l.first + l.per_set) return nullptr;
    return (ruko_bitmap *)cpod_get_item(font, set * l.per_set + c - l.first, CPOD_BITMAP);
}

} // namespace

void ruko_text_init()
{
    ruko_text_exit();
    ruko_font1 = ruko_create_pod(192);
    ruko_font2 = ruko_create_pod(192);
    for (int depth : {8, 32}) {
        // The 32-bit inks have a full alpha byte because ruko_draw_sprite blends by alpha.
        const int plain_ink = depth == 8 ? 255 : (int)0xFFC0C0C0u;
        const int bold_ink = depth == 8 ? 255 : (int)0xFFFFFFFFu;
        for (int g = 0; g < 96; g++) {
            ruko_bitmap *plain = ruko_create_bitmap(5, 5, depth);
            ruko_bitmap *bold = ruko_create_bitmap(6, 5, depth);
            // 16 >> x tests bit 4 at x = 0 and bit 0 at x = 4, so a row byte of 17 sets the two
            // outer columns.
            for (int y = 0; y < 5; y++)
                for (int x = 0; x < 5; x++)
                    if (ruko_font1_dat[g * 5 + y] & (16 >> x)) {
                        ruko_putpixel(plain, x, y, plain_ink);
                        ruko_putpixel(bold, x, y, bold_ink);
                        ruko_putpixel(bold, x + 1, y, bold_ink);
                    }
            cpod_add_item(ruko_font1, CPOD_BITMAP, plain);
            cpod_add_item(ruko_font2, CPOD_BITMAP, bold);
        }
    }
}

void ruko_text_exit()
{
    ruko_destroy_pod(ruko_font1);
    ruko_destroy_pod(ruko_font2);
    ruko_font1 = ruko_font2 = nullptr;
}

void ruko_set_text_spacing(int n)
{
    ruko_font_spacing = n < 0 ? 0 : n;
}

int ruko_get_text_spacing()
{
    return ruko_font_spacing;
}

int ruko_get_text_width(const char *text, cpod *font)
{
    if (!text || !font) return -ruko_font_spacing;
    font_layout l = layout_of(font);
    int width = 0;
    // Read as unsigned, codes above 127 stay positive and can index a 256-glyph set.
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        // Widths come from set 0, so the other sets need equal widths for measuring to agree with
        // drawing.
        ruko_bitmap *g = glyph_of(font, l, 0, *p);
        if (g) width += g->w + ruko_font_spacing;
    }
    return width - ruko_font_spacing;
}

void ruko_draw_text_ex(ruko_bitmap *bmp, const char *text, cpod *font, int x, int y, int flags,
                       uint32_t colour)
{
    if (!bmp || !text || !font) return;
    const int width = ruko_get_text_width(text, font);
    bool truncated = false;
    // With clip_x2 = 100, x = 10 and a width of 119, x becomes -19: the text ends at the clip edge
    // and its start is cut off.
    if ((flags & RUKO_TEXT_TRUNCATE) && width > bmp->clip_x2 - x) {
        x = bmp->clip_x2 - width;
        // Leave room for the ".." drawn at the left edge afterwards.
        bmp->clip_x1 += 15;
        truncated = true;
    }
    if (flags & RUKO_TEXT_CENTRE) x -= width / 2;
    if (flags & RUKO_TEXT_RIGHT) x -= width;

    font_layout l = layout_of(font);
    int set = 0;
    bool colour_mode = flags & RUKO_TEXT_COLOUR;
    if (!colour_mode) {
        set = -1;
        for (int k = 0; k < l.sets; k++) {
            ruko_bitmap *first = (ruko_bitmap *)cpod_get_item(font, k * l.per_set, CPOD_BITMAP);
            if (first && first->depth == bmp->depth) {
                set = k;
                break;
            }
        }
        // No set has the target's depth: the last one serves as a mask and is drawn in the colour
        // argument, even without RUKO_TEXT_COLOUR.
        if (set < 0) {
            set = l.sets - 1;
            colour_mode = true;
        }
    }

    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        ruko_bitmap *g = glyph_of(font, l, set, *p);
        if (g) {
            if (colour_mode) ruko_draw_sprite_col(g, bmp, 0, 0, x, y, g->w, g->h, colour, 0);
            else ruko_draw_sprite(g, bmp, 0, 0, x, y, g->w, g->h);
            x += g->w + ruko_font_spacing;
        }
        // Code 127 is drawn and then ends the text.
        if (*p == 127) break;
    }

    if (truncated) {
        // Undo the shift first, or the dots would be clipped away. They are drawn with flags 0, so
        // the recursion stops there.
        bmp->clip_x1 -= 15;
        ruko_draw_text_ex(bmp, "..", ruko_font1, bmp->clip_x1, y, 0, 0);
    }
}

void ruko_draw_text(ruko_bitmap *bmp, const char *text, cpod *font, int x, int y)
{
    ruko_draw_text_ex(bmp, text, font, x, y, 0, 0);
}

void ruko_draw_text_c(ruko_bitmap *bmp, const char *text, cpod *font, int x, int y)
{
    ruko_draw_text_ex(bmp, text, font, x, y, RUKO_TEXT_CENTRE, 0);
}

void ruko_draw_text_phat(ruko_bitmap *bmp, const char *text, cpod *font, int x, int y, int flags,
                         uint32_t outline_colour, uint32_t text_colour)
{
    // Each pass needs a single colour, and the text pass comes last so that it covers the outline.
    flags |= RUKO_TEXT_COLOUR;
    if (flags & RUKO_TEXT_THICK) {
        for (int dy = -1; dy <= 2; dy++)
            for (int dx = -1; dx <= 1; dx++)
                ruko_draw_text_ex(bmp, text, font, x + dx, y + dy, flags, outline_colour);
    } else {
        // The pass one row further down gives the outline a drop shadow.
        const int offsets[5][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {0, 2}};
        for (auto &o : offsets)
            ruko_draw_text_ex(bmp, text, font, x + o[0], y + o[1], flags, outline_colour);
    }
    ruko_draw_text_ex(bmp, text, font, x, y, flags, text_colour);
}

int is_key_char(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
