// Bitmaps, palettes and colour helpers.
#pragma once
#include <atomic>
#include <cstdint>

// A raster of w x h pixels of 8 bits (palette indices) or 32 bits (0xAARRGGBB).
// The record and its line table are one heap block; the pixels are a second block.
struct ruko_bitmap {
    int32_t w;
    int32_t h;
    int32_t depth;   // 8 or 32; accessors and drawing ignore anything else
    uint8_t *data;   // w * h * depth / 8 bytes, rows top to bottom, no padding
    uint8_t **line;  // line[y] is the address of row y; always reach pixels through it
    int32_t flags;   // carried through pod files, read by nothing else
    int32_t clip_x1; // clip rectangle: left and top inclusive, right and bottom exclusive
    int32_t clip_x2;
    int32_t clip_y1;
    int32_t clip_y2;
};

// A palette is a plain heap block of 256 red, green, blue byte triples.
enum { RUKO_PALETTE_BYTES = 768 };

// Live engine objects; every create raises it and every destroy lowers it.
extern std::atomic<int> ruko_items_created;

// Stands for the display: w, h and depth of the logical screen, no pixels.
// Drawing into it does nothing; blits to it go to the display.
extern ruko_bitmap *ruko_screen;
// The 8-bit frame every screen draws into; made by ruko_set_screen.
extern ruko_bitmap *ruko_back_page;

extern uint8_t *ruko_palette;       // the current palette
extern uint8_t *ruko_black_palette; // all black
extern uint8_t *ruko_tga_palette;   // colours of the last 8-bit image read

// All pixels 0, clip rectangle the whole bitmap. depth is 8 or 32.
ruko_bitmap *ruko_create_bitmap(int w, int h, int depth);
// Accepts null; always returns 0.
int ruko_destroy_bitmap(ruko_bitmap *bmp);
// Zeroes every row, ignoring the clip rectangle. On ruko_screen: clears the back page
// and shows it twice so both display buffers go black (only once the engine is started).
void ruko_clear_bitmap(ruko_bitmap *bmp);

// 0 for null, a point outside the clip rectangle or another depth.
int ruko_getpixel(ruko_bitmap *bmp, int x, int y);
// Writes inside the clip rectangle only; 8-bit bitmaps keep the value's low byte.
void ruko_putpixel(ruko_bitmap *bmp, int x, int y, int value);
void ruko_put_pixel(ruko_bitmap *bmp, int x, int y, int value); // accepts null

uint8_t *ruko_create_palette(); // all black
void ruko_destroy_palette(uint8_t *pal);
uint8_t *ruko_get_tga_palette();
// Copies into ruko_palette (pal may be ruko_palette) and hands it to the display surface.
void ruko_set_palette(const uint8_t *pal);
// Sets the current palette to the mix of the two at t out of 256 (t clamped to 0..256).
void ruko_fade_palette_moment(const uint8_t *from, const uint8_t *to, int t);
// Blocking fades: each step sets the palette, shows the back page and rests ms.
void ruko_fade_palette(const uint8_t *from, const uint8_t *to, int ms);
void ruko_fade_palette_down(const uint8_t *pal, int ms);
void ruko_fade_palette_up(const uint8_t *pal, int ms);

// Mix of two 0xRRGGBB colours; alpha 0 gives a, 255 gives b; the top byte is always 0.
uint32_t ruko_blend32(uint32_t a, uint32_t b, int alpha);
// Nearest palette entry by squared distance; ties go to the lowest index.
int ruko_find_colour(int r, int g, int b, const uint8_t *pal);
// 8-bit to 0xAARRGGBB, index 0 transparent (alpha 0), every other index alpha 0xFF.
// Does nothing unless the sizes match and the depths are 8 and 32.
void ruko_convert_bitmap(ruko_bitmap *src, ruko_bitmap *dst, const uint8_t *pal);
// Display colour words for the current palette, each channel divided by divisor.
void calculate_emucol(uint32_t *table, int divisor);
