// Opaque blits, transparent, mirrored, shadow, palette and colour sprites, scaled copies.
#include "engine/gfx/sprite.h"

#include <cstring>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/video.h"

int ruko_clip(ruko_bitmap *src, ruko_bitmap *target, int *sx, int *sy, int *dx, int *dy, int *w,
              int *h)
{
    if (*sx >= src->w || *sy >= src->h || *dx >= target->clip_x2 || *dy >= target->clip_y2) {
        *h = 0;
        return 0;
    }
    if (*sx < 0) {
        *w += *sx;
        *dx -= *sx;
        *sx = 0;
    }
    if (*sy < 0) {
        *h += *sy;
        *dy -= *sy;
        *sy = 0;
    }
    if (*sx + *w > src->w) *w = src->w - *sx;
    if (*sy + *h > src->h) *h = src->h - *sy;
    if (*dx < target->clip_x1) {
        int d = target->clip_x1 - *dx;
        *w -= d;
        *sx += d;
        *dx = target->clip_x1;
    }
    if (*dy < target->clip_y1) {
        int d = target->clip_y1 - *dy;
        *h -= d;
        *sy += d;
        *dy = target->clip_y1;
    }
    if (*dx + *w > target->clip_x2) *w = target->clip_x2 - *dx;
    if (*dy + *h > target->clip_y2) *h = target->clip_y2 - *dy;
    return *w >= 1 && *h >= 1;
}

static inline bool has_pixels(const ruko_bitmap *bmp)
{
    return bmp && bmp != ruko_screen && bmp->line;
}

void ruko_blit(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy, int w, int h)
{
    if (!has_pixels(src) || !target || src->depth != target->depth) return;
    if (src->depth != 8 && src->depth != 32) return;
    if (!ruko_clip(src, target, &sx, &sy, &dx, &dy, &w, &h)) return;
    if (target == ruko_screen) {
        ruko_blit_to_video(src, target, sx, sy, dx, dy, w, h, 0);
        return;
    }
    if (!target->line) return;
    int bpp = src->depth / 8;
    for (int y = 0; y < h; y++)
        memcpy(target->line[dy + y] + dx * bpp, src->line[sy + y] + sx * bpp, (size_t)(w * bpp));
}

void ruko_draw_sprite8(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy, int w,
                       int h)
{
    for (int y = 0; y < h; y++) {
        const uint8_t *s = src->line[sy + y] + sx;
        uint8_t *d = target->line[dy + y] + dx;
        int x = 0;
        // Eight pixels per step: whole groups that are all clear or all solid are common.
        for (; x + 8 <= w; x += 8) {
            uint64_t v;
            memcpy(&v, s + x, 8);
            if (v == 0) continue;
            uint64_t t =
                (v | (v >> 1) | (v >> 2) | (v >> 3) | (v >> 4) | (v >> 5) | (v >> 6) | (v >> 7)) &
                0x0101010101010101ull;
            if (t == 0x0101010101010101ull) {
                memcpy(d + x, s + x, 8);
                continue;
            }
            for (int i = 0; i < 8; i++)
                if (s[x + i]) d[x + i] = s[x + i];
        }
        for (; x < w; x++)
            if (s[x]) d[x] = s[x];
    }
}

void ruko_draw_sprite8_h(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                         int w, int h)
{
    int start = src->w - sx - w;
    for (int y = 0; y < h; y++) {
        const uint8_t *s = src->line[sy + y] + start;
        uint8_t *d = target->line[dy + y] + dx + w - 1;
        for (int i = 0; i < w; i++)
            if (s[i]) d[-i] = s[i];
    }
}

static inline uint32_t blend_pixel(uint32_t t, uint32_t s)
{
    return ruko_blend32(t, s, (int)(s >> 24)) | (t & 0xFF000000u);
}

void ruko_draw_sprite32(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                        int w, int h)
{
    for (int y = 0; y < h; y++) {
        const uint32_t *s = (const uint32_t *)src->line[sy + y] + sx;
        uint32_t *d = (uint32_t *)target->line[dy + y] + dx;
        for (int x = 0; x < w; x++) d[x] = blend_pixel(d[x], s[x]);
    }
}

// Mirrored 32-bit drawing blends like the plain one, columns taken right to left.
static void draw_sprite32_h(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                            int w, int h)
{
    int start = src->w - sx - w;
    for (int y = 0; y < h; y++) {
        const uint32_t *s = (const uint32_t *)src->line[sy + y] + start;
        uint32_t *d = (uint32_t *)target->line[dy + y] + dx + w - 1;
        for (int i = 0; i < w; i++) d[-i] = blend_pixel(d[-i], s[i]);
    }
}

void ruko_draw_sprite(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy, int w,
                      int h)
{
    if (!has_pixels(src) || !target || src->depth != target->depth) return;
    if (src->depth != 8 && src->depth != 32) return;
    if (!ruko_clip(src, target, &sx, &sy, &dx, &dy, &w, &h)) return;
    if (target == ruko_screen) {
        ruko_blit_to_video(src, target, sx, sy, dx, dy, w, h, 1);
        return;
    }
    if (!target->line) return;
    if (src->depth == 8) ruko_draw_sprite8(src, target, sx, sy, dx, dy, w, h);
    else ruko_draw_sprite32(src, target, sx, sy, dx, dy, w, h);
}

void ruko_draw_sprite_h(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                        int w, int h)
{
    if (!has_pixels(src) || !has_pixels(target) || src->depth != target->depth) return;
    if (src->depth != 8 && src->depth != 32) return;
    if (!ruko_clip(src, target, &sx, &sy, &dx, &dy, &w, &h)) return;
    if (src->depth == 8) ruko_draw_sprite8_h(src, target, sx, sy, dx, dy, w, h);
    else draw_sprite32_h(src, target, sx, sy, dx, dy, w, h);
}

void ruko_draw_sprite_shadow(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                             int w, int h, const uint8_t *table)
{
    if (!has_pixels(src) || !has_pixels(target) || !table || src->depth != 8 || target->depth != 8)
        return;
    if (!ruko_clip(src, target, &sx, &sy, &dx, &dy, &w, &h)) return;
    for (int y = 0; y < h; y++) {
        const uint8_t *s = src->line[sy + y] + sx;
        uint8_t *d = target->line[dy + y] + dx;
        for (int x = 0; x < w; x++)
            if (s[x]) d[x] = table[d[x]];
    }
}

void ruko_draw_sprite_pal(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                          int w, int h, const uint8_t *table)
{
    if (!has_pixels(src) || !has_pixels(target) || !table || src->depth != 8 || target->depth != 8)
        return;
    if (!ruko_clip(src, target, &sx, &sy, &dx, &dy, &w, &h)) return;
    for (int y = 0; y < h; y++) {
        const uint8_t *s = src->line[sy + y] + sx;
        uint8_t *d = target->line[dy + y] + dx;
        for (int x = 0; x < w; x++)
            if (s[x]) d[x] = table[s[x]];
    }
}

// Source pixel i of row y counts as set when non-zero; 32-bit sources (a font's 32-bit
// glyphs drawn in colour mode) are tested word by word.
static inline bool source_set(const ruko_bitmap *src, const uint8_t *row, int i)
{
    return src->depth == 32 ? ((const uint32_t *)row)[i] != 0 : row[i] != 0;
}

void ruko_draw_sprite_col(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                          int w, int h, uint32_t colour, int flags)
{
    if (!has_pixels(src) || !has_pixels(target)) return;
    if ((src->depth != 8 && src->depth != 32) || (target->depth != 8 && target->depth != 32))
        return;
    if (!ruko_clip(src, target, &sx, &sy, &dx, &dy, &w, &h)) return;
    const bool mirror = flags & 1;
    const int start = mirror ? src->w - sx - w : sx;
    for (int y = 0; y < h; y++) {
        const uint8_t *s = src->line[sy + y];
        if (target->depth == 8) {
            uint8_t *d = target->line[dy + y] + dx;
            for (int i = 0; i < w; i++)
                if (source_set(src, s, start + i)) d[mirror ? w - 1 - i : i] = (uint8_t)colour;
        } else {
            uint32_t *d = (uint32_t *)target->line[dy + y] + dx;
            for (int i = 0; i < w; i++)
                if (source_set(src, s, start + i)) d[mirror ? w - 1 - i : i] = colour;
        }
    }
}

void ruko_stretch_blit(ruko_bitmap *src, ruko_bitmap *target, int dx, int dy, int dw, int dh,
                       int flags)
{
    if (!has_pixels(src) || !target || dw <= 0 || dh <= 0 || src->depth != target->depth) return;
    if (src->depth != 8 && src->depth != 32) return;
    const bool transparent = flags & 1;
    if (dw == src->w && dh == src->h) {
        if (transparent) ruko_draw_sprite(src, target, 0, 0, dx, dy, dw, dh);
        else ruko_blit(src, target, 0, 0, dx, dy, dw, dh);
        return;
    }
    if (!has_pixels(target)) return;
    const int64_t step_x = ((int64_t)src->w * 65536) / dw;
    const int64_t step_y = ((int64_t)src->h * 65536) / dh;
    int64_t fx0 = step_x / 2, fy = step_y / 2;
    if (dy < target->clip_y1) {
        dh -= target->clip_y1 - dy;
        fy += step_y * (target->clip_y1 - dy);
        dy = target->clip_y1;
    }
    if (dx < target->clip_x1) {
        dw -= target->clip_x1 - dx;
        fx0 += step_x * (target->clip_x1 - dx);
        dx = target->clip_x1;
    }
    const int width = dw < target->clip_x2 - dx ? dw : target->clip_x2 - dx;
    const int height = dh < target->clip_y2 - dy ? dh : target->clip_y2 - dy;
    for (int y = 0; y < height; y++, fy += step_y) {
        const uint8_t *s = src->line[fy >> 16];
        int64_t fx = fx0;
        if (src->depth == 8) {
            uint8_t *d = target->line[dy + y] + dx;
            for (int x = 0; x < width; x++, fx += step_x) {
                uint8_t v = s[fx >> 16];
                if (!transparent || v) d[x] = v;
            }
        } else {
            const uint32_t *s32 = (const uint32_t *)s;
            uint32_t *d = (uint32_t *)target->line[dy + y] + dx;
            for (int x = 0; x < width; x++, fx += step_x) {
                uint32_t v = s32[fx >> 16];
                d[x] = transparent ? blend_pixel(d[x], v) : v;
            }
        }
    }
}

void ruko_draw_texture(...) {}
