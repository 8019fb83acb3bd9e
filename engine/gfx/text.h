// Fonts and text drawing.
#pragma once
#include <cstdint>

struct ruko_bitmap;
struct cpod;

// Flags of ruko_draw_text_ex and ruko_draw_text_phat.
enum {
    RUKO_TEXT_COLOUR = 1,   // every glyph pixel in the given colour
    RUKO_TEXT_CENTRE = 2,   // x is the middle of the text
    RUKO_TEXT_RIGHT = 4,    // x is the right end of the text
    RUKO_TEXT_TRUNCATE = 8, // show the text's end behind ".." when it does not fit
    RUKO_TEXT_THICK = 64,   // ruko_draw_text_phat only: thick outline
};

// The built-in 5x5 capitals: 96 glyphs of 5 rows for codes 32 to 127, bit 4 the leftmost
// column. Code 127 is an underline (the line editor's cursor).
extern const uint8_t ruko_font1_dat[480];

// A font is a pod of glyph bitmaps: 256 per set (codes 0..255) when its item count is a
// multiple of 256, else 96 per set (codes 32..127); sets of other depths follow the first.
extern cpod *ruko_font1; // plain 5x5: 8-bit glyphs, then the same at 32 bits
extern cpod *ruko_font2; // bold 6x5, same layout
extern int ruko_font_spacing;

void ruko_text_init();
void ruko_text_exit();
void ruko_set_text_spacing(int n); // negative values give 0
int ruko_get_text_spacing();
// Sum of glyph widths plus spacing, less one spacing; -spacing for an empty text.
int ruko_get_text_width(const char *text, cpod *font);
void ruko_draw_text_ex(ruko_bitmap *bmp, const char *text, cpod *font, int x, int y, int flags,
                       uint32_t colour);
void ruko_draw_text(ruko_bitmap *bmp, const char *text, cpod *font, int x, int y);
void ruko_draw_text_c(ruko_bitmap *bmp, const char *text, cpod *font, int x, int y);
// Outlined text: the outline passes in outline_colour, then the text in text_colour.
void ruko_draw_text_phat(ruko_bitmap *bmp, const char *text, cpod *font, int x, int y, int flags,
                         uint32_t outline_colour, uint32_t text_colour);
// Blocking line editor drawn straight to the display; the buffer holds at least max + 1
// bytes and keeps at most max - 1 characters. 1 when Return ends it, 0 on bad arguments.
int ruko_get_keyboard_string(char *buffer, int x, int y, cpod *font, int max);
int ruko_get_keyboard_string_ex(char *buffer, int x, int y, cpod *font, int max, int box_w);
// 1 for letters, digits and '_'.
int is_key_char(int c);
