// Bitmaps, palette blocks, pixel access and the colour helpers.
#include "engine/gfx/bitmap.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/main.h"
#include "engine/gfx/video.h"

// Keeps the shared screen, back page and palette pointers, and provides bitmap storage, pixel
// access and colour conversion. The screen is a static record without pixels or a line table, so
// destroying it is refused and clearing it is redirected to the back page, which is then blitted
// and flipped. Pixel access goes through the line table and the clip rectangle, both set up by
// ruko_create_bitmap.
static ruko_bitmap screen_record = {0, 0, 8, nullptr, nullptr, 0, 0, 0, 0, 0};
ruko_bitmap *ruko_screen = &screen_record;
ruko_bitmap *ruko_back_page = nullptr;

uint8_t *ruko_palette = nullptr;
uint8_t *ruko_black_palette = nullptr;
uint8_t *ruko_tga_palette = nullptr;

ruko_bitmap *ruko_create_bitmap(int w, int h, int depth)
{
    // Whole bytes a pixel, at most four; the pixel block's size must fit in memory's reach.
    if (w < 0 || h < 0 || depth < 8 || depth > 32 || depth % 8) return nullptr;
    size_t bpp = (size_t)depth / 8;
    size_t row = (size_t)w * bpp;
    // The product is taken in 64 bits and capped at 2^40 bytes; 640 x 480 at 32 bits needs
    // 1228800.
    if ((uint64_t)row * (uint64_t)h > (uint64_t)1 << 40) return nullptr;
    // The line table sits directly after the record in the same block.
    ruko_bitmap *bmp = (ruko_bitmap *)malloc(sizeof(ruko_bitmap) + (size_t)h * sizeof(uint8_t *));
    if (!bmp) return nullptr;
    // The extra byte keeps the request above zero for an empty bitmap, so a null result means the
    // allocation failed.
    bmp->data = (uint8_t *)calloc(row * (size_t)h + 1, 1);
    if (!bmp->data) {
        free(bmp);
        return nullptr;
    }
    // Being part of the record's block, the table needs no free of its own, and the record cannot
    // be moved without rebuilding this pointer.
    bmp->line = (uint8_t **)(bmp + 1);
    for (int y = 0; y < h; y++) bmp->line[y] = bmp->data + (size_t)y * row;
    bmp->w = w;
    bmp->h = h;
    bmp->depth = depth;
    bmp->flags = 0;
    bmp->clip_x1 = 0;
    bmp->clip_x2 = w;
    bmp->clip_y1 = 0;
    bmp->clip_y2 = h;
    ruko_items_created++;
    return bmp;
}

int ruko_destroy_bitmap(ruko_bitmap *bmp)
{
    // The screen record is static, not from malloc, and was never counted in ruko_items_created.
    if (!bmp || bmp == ruko_screen) return 0;
    free(bmp->data);
    free(bmp);
    ruko_items_created--;
    return 0;
}

void ruko_clear_bitmap(ruko_bitmap *bmp)
{
    if (!bmp) return;
    if (bmp == ruko_screen) {
        if (!ruko_inited || !ruko_back_page) return;
        ruko_clear_bitmap(ruko_back_page);
        // Shown twice so that both buffers of a double-buffered display go black.
        ruko_blit_back_page();
        ruko_flip_screen();
        ruko_blit_back_page();
        ruko_flip_screen();
        return;
    }
    size_t row = (size_t)bmp->w * (size_t)(bmp->depth / 8);
    for (int y = 0; y < bmp->h; y++) memset(bmp->line[y], 0, row);
}

static inline bool inside_clip(const ruko_bitmap *bmp, int x, int y)
{
    // Pixel access has no other bounds test, so the clip rectangle must stay within the bitmap.
    return x >= bmp->clip_x1 && x < bmp->clip_x2 && y >= bmp->clip_y1 && y < bmp->clip_y2;
}

int ruko_getpixel(ruko_bitmap *bmp, int x, int y)
{
    if (!bmp || !bmp->line || !inside_clip(bmp, x, y)) return 0;
    if (bmp->depth == 8) return bmp->line[y][x];
    if (bmp->depth == 32) return (int)((uint32_t *)bmp->line[y])[x];
    return 0;
}

void ruko_putpixel(ruko_bitmap *bmp, int x, int y, int value)
{
    if (!bmp || !bmp->line || !inside_clip(bmp, x, y)) return;
    if (bmp->depth == 8) bmp->line[y][x] = (uint8_t)value;
    else if (bmp->depth == 32) ((uint32_t *)bmp->line[y])[x] = (uint32_t)value;
}

void ruko_put_pixel(ruko_bitmap *bmp, int x, int y, int value)
{
    if (bmp) ruko_putpixel(bmp, x, y, value);
}

uint8_t *ruko_create_palette()
{
    ruko_items_created++;
    return (uint8_t *)calloc(RUKO_PALETTE_BYTES, 1);
}

void ruko_destroy_palette(uint8_t *pal)
{
    if (!pal) return;
    free(pal);
    ruko_items_created--;
}

uint8_t *ruko_get_tga_palette()
{
    return ruko_tga_palette;
}

uint32_t ruko_blend32(uint32_t a, uint32_t b, int alpha)
{
    if (alpha <= 0) return a & 0xFFFFFF;
    if (alpha >= 255) return b & 0xFFFFFF;
    // The two weights add up to 255, so no channel can exceed 255 and spill into its neighbour.
    // Mixing 100 towards 200 at alpha 51 gives (200 * 51 + 100 * 204) / 255 = 120.
    uint32_t ia = 255 - (uint32_t)alpha;
    uint32_t al = (uint32_t)alpha;
    uint32_t r = (((b >> 16) & 255) * al + ((a >> 16) & 255) * ia) / 255;
    uint32_t g = (((b >> 8) & 255) * al + ((a >> 8) & 255) * ia) / 255;
    uint32_t bl = ((b & 255) * al + (a & 255) * ia) / 255;
    return (r << 16) | (g << 8) | bl;
}

int ruko_find_colour(int r, int g, int b, const uint8_t *pal)
{
    int best = 0;
    // -1 marks that no entry has been measured yet, so entry 0 is taken first.
    long best_d = -1;
    for (int i = 0; i < 256; i++) {
        long dr = pal[i * 3] - r, dg = pal[i * 3 + 1] - g, db = pal[i * 3 + 2] - b;
        long d = dr * dr + dg * dg + db * db;
        if (d == 0) return i;
        // The strict comparison keeps the lower index when two distances are equal.
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

void ruko_convert_bitmap(ruko_bitmap *src, ruko_bitmap *dst, const uint8_t *pal)
{
    if (!src || !dst || !pal || !src->line || !dst->line) return;
    // The loops below use the source's size for both bitmaps, so the sizes must match.
    if (src->w != dst->w || src->h != dst->h || src->depth != 8 || dst->depth != 32) return;
    // The colours are packed once per call, leaving one lookup per pixel. Entry 5 with red 255,
    // green 128, blue 0 becomes 0xFFFF8000; the same colour at index 0 becomes 0x00FF8000.
    uint32_t table[256];
    for (int c = 0; c < 256; c++)
        table[c] = ((uint32_t)pal[c * 3] << 16) | ((uint32_t)pal[c * 3 + 1] << 8) | pal[c * 3 + 2] |
                   (c ? 0xFF000000u : 0u);
    for (int y = 0; y < src->h; y++) {
        const uint8_t *s = src->line[y];
        uint32_t *d = (uint32_t *)dst->line[y];
        for (int x = 0; x < src->w; x++) d[x] = table[s[x]];
    }
}
