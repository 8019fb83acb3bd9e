// The palette-to-display colour tables and the three 8-to-32-bit conversion loops.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/core/log.h"
#include "engine/core/main.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/video.h"

uint32_t emucol[256], emucol_mini[256], emucol_large[256];

namespace {
// What a colour table was last built from: the palette, the divisor and the display format.
// Rebuilding costs 256 SDL_MapRGBA calls, so a table is rebuilt only when one of them changed
// (a palette fade changes the palette every frame; a still picture never).
struct table_source {
    const uint32_t *table = nullptr;
    uint8_t palette[768];
    int divisor, opengl;
    const SDL_PixelFormat *format;
    uint32_t masks[4];
    uint8_t shifts[4];
};
table_source table_sources[3];

bool same_source(const table_source &t, const uint32_t *table, int divisor,
                 const SDL_PixelFormat *format)
{
    if (t.table != table || t.divisor != divisor || t.opengl != use_opengl || t.format != format)
        return false;
    if (format && (t.masks[0] != format->Rmask || t.masks[1] != format->Gmask ||
                   t.masks[2] != format->Bmask || t.masks[3] != format->Amask ||
                   t.shifts[0] != format->Rshift || t.shifts[1] != format->Gshift ||
                   t.shifts[2] != format->Bshift || t.shifts[3] != format->Ashift))
        return false;
    return memcmp(t.palette, ruko_palette, 768) == 0;
}
} // namespace

void calculate_emucol(uint32_t *table, int divisor)
{
    if (divisor < 1) divisor = 1;
    const SDL_PixelFormat *format = sdl_screen ? sdl_screen->format : nullptr;
    // Only the engine's own tables are remembered: a caller's array may hold anything.
    table_source *slot = table == emucol         ? &table_sources[0]
                         : table == emucol_mini  ? &table_sources[1]
                         : table == emucol_large ? &table_sources[2]
                                                 : nullptr;
    if (slot && same_source(*slot, table, divisor, format)) return;
    for (int i = 0; i < 256; i++) {
        const uint8_t r = (uint8_t)(ruko_palette[i * 3] / divisor);
        const uint8_t g = (uint8_t)(ruko_palette[i * 3 + 1] / divisor);
        const uint8_t b = (uint8_t)(ruko_palette[i * 3 + 2] / divisor);
        if (use_opengl) {
            // The texture upload reads the bytes red, green, blue, alpha from memory.
            const uint8_t bytes[4] = {r, g, b, 255};
            memcpy(&table[i], bytes, 4);
        } else if (format) {
            table[i] = SDL_MapRGBA(const_cast<SDL_PixelFormat *>(format), r, g, b, 255);
        } else {
            table[i] = 0xFF000000u + ((uint32_t)r << 16) + ((uint32_t)g << 8) + b;
        }
    }
    if (!slot) return;
    slot->table = table;
    memcpy(slot->palette, ruko_palette, 768);
    slot->divisor = divisor;
    slot->opengl = use_opengl;
    slot->format = format;
    if (format) {
        const uint32_t masks[4] = {format->Rmask, format->Gmask, format->Bmask, format->Amask};
        const uint8_t shifts[4] = {format->Rshift, format->Gshift, format->Bshift, format->Ashift};
        memcpy(slot->masks, masks, sizeof masks);
        memcpy(slot->shifts, shifts, sizeof shifts);
    }
}

#if defined(__x86_64__) || defined(__i386__)
static const bool cpu_has_avx2 = __builtin_cpu_supports("avx2");

// Eight table words, looked up one by one and stored as one 32-byte write: the lookups are
// the cost, and a row of single-word stores would be bound by the stores.
__attribute__((target("avx2"))) static int row_1to1_avx2(const uint8_t *s, uint32_t *d, int w,
                                                         const uint32_t *table)
{
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        uint64_t v;
        memcpy(&v, s + x, 8);
        __m128i lo = _mm_cvtsi32_si128((int)table[v & 255]);
        lo = _mm_insert_epi32(lo, (int)table[(v >> 8) & 255], 1);
        lo = _mm_insert_epi32(lo, (int)table[(v >> 16) & 255], 2);
        lo = _mm_insert_epi32(lo, (int)table[(v >> 24) & 255], 3);
        __m128i hi = _mm_cvtsi32_si128((int)table[(v >> 32) & 255]);
        hi = _mm_insert_epi32(hi, (int)table[(v >> 40) & 255], 1);
        hi = _mm_insert_epi32(hi, (int)table[(v >> 48) & 255], 2);
        hi = _mm_insert_epi32(hi, (int)table[v >> 56], 3);
        _mm256_storeu_si256((__m256i *)(d + x), _mm256_set_m128i(hi, lo));
    }
    return x;
}
#else
static const bool cpu_has_avx2 = false;
static int row_1to1_avx2(const uint8_t *, uint32_t *, int, const uint32_t *)
{
    return 0;
}
#endif

// Two words as one 8-byte store.
static inline void put_pair(uint32_t *d, uint32_t a, uint32_t b)
{
    const uint64_t v = (uint64_t)a | ((uint64_t)b << 32);
    memcpy(d, &v, 8);
}

void blit_from_8_to_32(ruko_bitmap *src, uint8_t *dst, int sx, int sy, int, int, int w, int h,
                       int pitch, const uint32_t *table)
{
    for (int y = 0; y < h; y++) {
        const uint8_t *__restrict s = src->line[sy + y] + sx;
        uint32_t *__restrict d = (uint32_t *)(dst + (size_t)y * (size_t)pitch);
        int x = cpu_has_avx2 ? row_1to1_avx2(s, d, w, table) : 0;
        // Eight indices per load; the table lookups and stores are the whole cost.
        for (; x + 8 <= w; x += 8) {
            uint64_t v;
            memcpy(&v, s + x, 8);
            put_pair(d + x, table[v & 255], table[(v >> 8) & 255]);
            put_pair(d + x + 2, table[(v >> 16) & 255], table[(v >> 24) & 255]);
            put_pair(d + x + 4, table[(v >> 32) & 255], table[(v >> 40) & 255]);
            put_pair(d + x + 6, table[(v >> 48) & 255], table[v >> 56]);
        }
        for (; x < w; x++) d[x] = table[s[x]];
    }
}

// Each display pixel is the sum of four quarter colours: the average of a 2x2 block.
// Only whole groups of 8 source pixels are drawn; the rest of the row stays cleared.
void blit_from_8_to_32_mini(ruko_bitmap *src, uint8_t *dst, int sx, int sy, int, int, int w, int h,
                            int pitch, const uint32_t *q)
{
    const int groups = w / 8;
    for (int y = 0; y + 1 < h; y += 2) {
        const uint8_t *s0 = src->line[sy + y] + sx;
        const uint8_t *s1 = src->line[sy + y + 1] + sx;
        uint32_t *d = (uint32_t *)(dst + (size_t)(y / 2) * (size_t)pitch);
        for (int g = 0; g < groups; g++) {
            const uint8_t *a = s0 + g * 8, *b = s1 + g * 8;
            uint32_t *o = d + g * 4;
            o[0] = q[a[0]] + q[a[1]] + q[b[0]] + q[b[1]];
            o[1] = q[a[2]] + q[a[3]] + q[b[2]] + q[b[3]];
            o[2] = q[a[4]] + q[a[5]] + q[b[4]] + q[b[5]];
            o[3] = q[a[6]] + q[a[7]] + q[b[6]] + q[b[7]];
        }
        for (int x = groups * 4; x < w / 2; x++) d[x] = 0;
    }
}

// Each 2x2 source block becomes a 3x3 display block: corners whole, edges and centre mixed.
void blit_from_8_to_32_triplehalf(ruko_bitmap *src, uint8_t *dst, int sx, int sy, int, int, int w,
                                  int h, int pitch, const uint32_t *q)
{
    for (int y = 0; y + 1 < h; y += 2) {
        const uint8_t *s0 = src->line[sy + y] + sx;
        const uint8_t *s1 = src->line[sy + y + 1] + sx;
        uint8_t *row = dst + (size_t)(y / 2) * 3 * (size_t)pitch;
        uint32_t *d0 = (uint32_t *)row;
        uint32_t *d1 = (uint32_t *)(row + pitch);
        uint32_t *d2 = (uint32_t *)(row + 2 * (size_t)pitch);
        for (int x = 0; x + 1 < w; x += 2) {
            const uint32_t a = q[s0[x]], b = q[s0[x + 1]], c = q[s1[x]], d = q[s1[x + 1]];
            const int o = (x / 2) * 3;
            d0[o] = 4 * a;
            d0[o + 1] = 2 * (a + b);
            d0[o + 2] = 4 * b;
            d1[o] = 2 * (a + c);
            d1[o + 1] = a + b + c + d;
            d1[o + 2] = 2 * (b + d);
            d2[o] = 4 * c;
            d2[o + 1] = 2 * (c + d);
            d2[o + 2] = 4 * d;
        }
    }
}

// A 32-bit source copied to a display whose channels sit elsewhere.
int ruko_is_force_32_fast()
{
    ruko_bitmap *src = ruko_create_bitmap(640, 480, 8);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) src->line[y][x] = (uint8_t)(x % 256);
    uint32_t *block = (uint32_t *)malloc(640 * 480 * sizeof(uint32_t));
    const int start = ruko_get_time();
    for (int i = 0; i < 20; i++) {
        calculate_emucol(emucol, 1);
        blit_from_8_to_32(src, (uint8_t *)block, 0, 0, 0, 0, 640, 480, 640 * 4, emucol);
    }
    const int elapsed = ruko_get_time() - start;
    ruko_debugf("force_32 speed test: %d\n", elapsed);
    free(block);
    ruko_destroy_bitmap(src);
    return elapsed < 110 ? 1 : 0;
}
