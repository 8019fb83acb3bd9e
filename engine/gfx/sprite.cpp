// Opaque blits, transparent, mirrored, shadow, palette and colour sprites, scaled copies.
#include "engine/gfx/sprite.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/gfx/bitmap.h"
#include "engine/gfx/video.h"

// Copies pictures between bitmaps: opaque, transparent, mirrored, through a table, in one colour,
// or scaled. The unscaled public calls check depths and rows, then have ruko_clip rewrite the
// source position, target position and size in place, and pass the result to row loops that make
// no bounds tests. Eight-bit rows treat source value 0 as clear and are mostly handled in blocks
// of 32 or 8 pixels with a per-pixel tail. Plain blits and sprites aimed at the screen go to
// ruko_blit_to_video instead, and scaling does its own clipping.
int ruko_clip(ruko_bitmap *src, ruko_bitmap *target, int *sx, int *sy, int *dx, int *dy, int *w,
              int *h)
{
    // Starting beyond the right or bottom limit leaves nothing to draw. Stopping here also keeps
    // the sums below from working on such positions.
    if (*sx >= src->w || *sy >= src->h || *dx >= target->clip_x2 || *dy >= target->clip_y2) {
        *h = 0;
        return 0;
    }
    // A negative source start is cut off and the target moves along by the same amount: sx = -3,
    // dx = 20, w = 10 become 0, 23 and 7.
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
    // Moving the source start right by d while shrinking w by d leaves the source's right end
    // where it was, so the limit against src->w still holds.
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
    // The trimming above can take a size to zero or below; that is reported here, and callers must
    // then not use the values.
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
    // The screen is handled before the row check below, so it needs no rows of its own. The last
    // argument is 0 for opaque here and 1 for the transparent copy in ruko_draw_sprite.
    if (target == ruko_screen) {
        ruko_blit_to_video(src, target, sx, sy, dx, dy, w, h, 0);
        return;
    }
    if (!target->line) return;
    int bpp = src->depth / 8;
    // memcpy requires that the two ranges of a row do not overlap, which matters when source and
    // target are the same bitmap.
    for (int y = 0; y < h; y++)
        memcpy(target->line[dy + y] + dx * bpp, src->line[sy + y] + sx * bpp, (size_t)(w * bpp));
}

// ---- 8-bit rows without a branch per pixel ----------------------------------------------
// Every routine below writes each target pixel of the row, the old value where the source is
// clear: a select, not a test, so sprites with ragged edges cost the same as solid ones.

// 0xFF in each byte of v that is not zero, 0x00 in each that is.
static inline uint64_t set_bytes(uint64_t v)
{
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    // Adding 0x7F to the low seven bits carries into bit 7 unless they are all zero, and | v
    // catches a byte of exactly 0x80. The sum is at most 0xFE, so nothing spills into the next
    // byte. 0x00 gives 0x7F, bit 7 clear; 0x01 gives 0x80, bit 7 set.
    const uint64_t high = (((v & low7) + low7) | v) & ~low7;
    // Each marked byte becomes 1 and then 0xFF; products of at most 0xFF stay within their byte.
    return (high >> 7) * 0xFF;
}

static inline uint8_t select8(uint8_t s, uint8_t when_set, uint8_t when_clear)
{
    // Negating 1 gives all bits set and negating 0 gives none, so m is 0xFF or 0x00.
    const uint8_t m = (uint8_t) - (s != 0);
    return (uint8_t)((when_set & m) | (when_clear & ~m));
}

#if defined(__x86_64__) || defined(__i386__)
// Tested at run time because only the functions marked with the avx2 target use those
// instructions; they must not be called when this is false.
static const bool cpu_has_avx2 = __builtin_cpu_supports("avx2");

// Thirty-two pixels a step: the source where it is set, the target elsewhere.
__attribute__((target("avx2"))) static int sprite_row_avx2(const uint8_t *s, uint8_t *d, int w)
{
    int x = 0;
    const __m256i zero = _mm256_setzero_si256();
    // Only whole blocks are done and the number of pixels finished is returned. For w = 70 that is
    // 64, and the caller draws the other 6.
    for (; x + 32 <= w; x += 32) {
        // The unaligned forms are needed because a sprite can start at any column.
        const __m256i v = _mm256_loadu_si256((const __m256i *)(s + x));
        const __m256i t = _mm256_loadu_si256((const __m256i *)(d + x));
        // The comparison marks the clear source bytes, and the blend takes the target where
        // marked.
        _mm256_storeu_si256((__m256i *)(d + x),
                            _mm256_blendv_epi8(v, t, _mm256_cmpeq_epi8(v, zero)));
    }
    return x;
}

// The same with one colour for every set pixel.
__attribute__((target("avx2"))) static int colour_row_avx2(const uint8_t *s, uint8_t *d, int w,
                                                           uint8_t colour)
{
    int x = 0;
    const __m256i zero = _mm256_setzero_si256(), c = _mm256_set1_epi8((char)colour);
    for (; x + 32 <= w; x += 32) {
        const __m256i v = _mm256_loadu_si256((const __m256i *)(s + x));
        const __m256i t = _mm256_loadu_si256((const __m256i *)(d + x));
        _mm256_storeu_si256((__m256i *)(d + x),
                            _mm256_blendv_epi8(c, t, _mm256_cmpeq_epi8(v, zero)));
    }
    return x;
}
#else
// Stand in on other processors so that the row functions compile unchanged; with the flag false
// the calls are not made.
static const bool cpu_has_avx2 = false;
static int sprite_row_avx2(const uint8_t *, uint8_t *, int)
{
    return 0;
}
static int colour_row_avx2(const uint8_t *, uint8_t *, int, uint8_t)
{
    return 0;
}
#endif

static void sprite_row(const uint8_t *s, uint8_t *d, int w)
{
    int x = cpu_has_avx2 ? sprite_row_avx2(s, d, w) : 0;
    // Continues from where the wide loop stopped. The memcpy calls read and write eight bytes at
    // any alignment.
    for (; x + 8 <= w; x += 8) {
        uint64_t v, t;
        memcpy(&v, s + x, 8);
        memcpy(&t, d + x, 8);
        const uint64_t m = set_bytes(v);
        t = (v & m) | (t & ~m);
        memcpy(d + x, &t, 8);
    }
    for (; x < w; x++) d[x] = select8(s[x], s[x], d[x]);
}

// Each pixel's replacement through a table, chosen where the source is set; `of_target` looks
// the target's own value up (shadows), else the source's (palette sprites).
template <bool of_target>
static void table_row(const uint8_t *s, uint8_t *d, int w, const uint8_t *table)
{
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        uint64_t v, t;
        memcpy(&v, s + x, 8);
        if (v == 0) continue; // eight clear pixels: nothing to look up
        memcpy(&t, d + x, 8);
        const uint64_t key = of_target ? t : v;
        uint64_t looked = 0;
        // Byte i is taken out, looked up and put back at the same place, so the byte order of the
        // machine does not matter. Clear pixels are looked up too and then masked away, so the
        // table needs all 256 entries.
        for (int i = 0; i < 8; i++) looked |= (uint64_t)table[(key >> (8 * i)) & 255] << (8 * i);
        const uint64_t m = set_bytes(v);
        t = (looked & m) | (t & ~m);
        memcpy(d + x, &t, 8);
    }
    for (; x < w; x++) d[x] = select8(s[x], table[of_target ? d[x] : s[x]], d[x]);
}

static void colour_row(const uint8_t *s, uint8_t *d, int w, uint8_t colour)
{
    int x = cpu_has_avx2 ? colour_row_avx2(s, d, w, colour) : 0;
    // The multiplication repeats the colour in all eight bytes: 0x2A becomes 0x2A2A2A2A2A2A2A2A.
    const uint64_t c = 0x0101010101010101ull * colour;
    for (; x + 8 <= w; x += 8) {
        uint64_t v, t;
        memcpy(&v, s + x, 8);
        memcpy(&t, d + x, 8);
        const uint64_t m = set_bytes(v);
        t = (c & m) | (t & ~m);
        memcpy(d + x, &t, 8);
    }
    for (; x < w; x++) d[x] = select8(s[x], colour, d[x]);
}

void ruko_draw_sprite8(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy, int w,
                       int h)
{
    // Expects a rectangle that has already been through ruko_clip; the rows are indexed without
    // further tests.
    for (int y = 0; y < h; y++) sprite_row(src->line[sy + y] + sx, target->line[dy + y] + dx, w);
}

void ruko_draw_sprite8_h(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                         int w, int h)
{
    // sx counts from the left of the mirrored picture, which is the right of the stored one. With
    // a width of 10, sx = 2 and w = 5, stored columns 3..7 are read, and column 7 ends up at dx.
    int start = src->w - sx - w;
    for (int y = 0; y < h; y++) {
        const uint8_t *s = src->line[sy + y] + start;
        uint8_t *d = target->line[dy + y] + dx + w - 1;
        for (int i = 0; i < w; i++) d[-i] = select8(s[i], s[i], d[-i]);
    }
}

static inline uint32_t blend_pixel(uint32_t t, uint32_t s)
{
    // The source's top byte is the blend weight, while the target's own top byte is put back into
    // the result.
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
    // Unlike the plain sprite, this needs a target with rows in memory, so drawing to the screen
    // does nothing.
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
    // The source serves only as a mask: where it is set, the target pixel is replaced by the table
    // entry for its own old value.
    for (int y = 0; y < h; y++)
        table_row<true>(src->line[sy + y] + sx, target->line[dy + y] + dx, w, table);
}

void ruko_draw_sprite_pal(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                          int w, int h, const uint8_t *table)
{
    if (!has_pixels(src) || !has_pixels(target) || !table || src->depth != 8 || target->depth != 8)
        return;
    if (!ruko_clip(src, target, &sx, &sy, &dx, &dy, &w, &h)) return;
    // Here the source value itself picks the table entry, and the old target value survives only
    // where the source is clear.
    for (int y = 0; y < h; y++)
        table_row<false>(src->line[sy + y] + sx, target->line[dy + y] + dx, w, table);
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
    // The depths may differ here, because the source only decides which pixels are set.
    if ((src->depth != 8 && src->depth != 32) || (target->depth != 8 && target->depth != 32))
        return;
    if (!ruko_clip(src, target, &sx, &sy, &dx, &dy, &w, &h)) return;
    const bool mirror = flags & 1;
    const int start = mirror ? src->w - sx - w : sx;
    for (int y = 0; y < h; y++) {
        // Left at column 0 on purpose: start counts pixels, and their size depends on the source
        // depth, which source_set takes into account.
        const uint8_t *s = src->line[sy + y];
        // The block routine covers only unmirrored 8-bit to 8-bit rows; the other cases go pixel
        // by pixel.
        if (target->depth == 8 && src->depth == 8 && !mirror) {
            colour_row(s + start, target->line[dy + y] + dx, w, (uint8_t)colour);
        } else if (target->depth == 8) {
            uint8_t *d = target->line[dy + y] + dx;
            for (int i = 0; i < w; i++)
                if (source_set(src, s, start + i)) d[mirror ? w - 1 - i : i] = (uint8_t)colour;
        } else {
            uint32_t *d = (uint32_t *)target->line[dy + y] + dx;
            // The colour is stored as given, top byte included, without blending.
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
    // An unscaled copy takes the ordinary path, which can also reach the screen; a scaled one
    // stops at the row check below.
    if (dw == src->w && dh == src->h) {
        if (transparent) ruko_draw_sprite(src, target, 0, 0, dx, dy, dw, dh);
        else ruko_blit(src, target, 0, 0, dx, dy, dw, dh);
        return;
    }
    if (!has_pixels(target)) return;
    // Source distance per target pixel in 16.16, held in 64 bits because a width of 32768 times
    // 65536 already exceeds an int.
    const int64_t step_x = ((int64_t)src->w * 65536) / dw;
    const int64_t step_y = ((int64_t)src->h * 65536) / dh;
    // Starting half a step in samples the middle of each target pixel's span. Two columns
    // stretched to four start at 16384 with a step of 32768 and read columns 0, 0, 1, 1.
    int64_t fx0 = step_x / 2, fy = step_y / 2;
    if (dy < target->clip_y1) {
        dh -= target->clip_y1 - dy;
        // Skipped rows still advance the source position, so the visible part shows the same
        // pixels as it would unclipped.
        fy += step_y * (target->clip_y1 - dy);
        dy = target->clip_y1;
    }
    if (dx < target->clip_x1) {
        dw -= target->clip_x1 - dx;
        fx0 += step_x * (target->clip_x1 - dx);
        dx = target->clip_x1;
    }
    // Can be zero or negative when the picture lies outside the clip, in which case the loops do
    // not run.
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
                // Transparency means blending by the top byte at 32 bits, whereas the 8-bit branch
                // skips pixels of value 0.
                d[x] = transparent ? blend_pixel(d[x], v) : v;
            }
        }
    }
}

void ruko_draw_texture(...) {}
