// The derived palettes, the darkening and mixing tables, and the preview shrinkers.
#include <cstring>

#include "engine/ruko.h"
#include "game/play/colours.h"
#include "game/play/startup.h"

// Prepares the tables that let 8-bit drawing darken, mix or recolour pixels by lookup, and shrinks
// pictures with them. gfx_init needs the archive's pods loaded; it derives palettes 3, 6, 7 and 8
// in place from the loaded ones and fills balloon_col and mid_col. The shrinkers read mid_col
// through mix, so they must run after it. The dark tables are worked out again by gfx_set_palette
// at each palette change.
uint8_t dark_col[256], dark_col2[256], dark_col3[256];
uint8_t mid_col[65536];
uint8_t balloon_col[8 * 256];

// Shared by every missing palette, so it must stay black; gfx_init compares against it before
// writing to a derived palette.
static uint8_t fallback_palette[768];

uint8_t *game_palette(int item)
{
    auto *pal = static_cast<uint8_t *>(cpod_get_item(gfx_pod[POD_PALETTES], item, CPOD_PALETTE));
    // A missing palette reads as black rather than crashing every drawing call.
    return pal ? pal : fallback_palette;
}

ruko_bitmap *pod_bitmap(int pod, int item)
{
    // gfx_pod has 256 entries, so the number is checked before it is used as an index.
    if (pod < 0 || pod > 255) return nullptr;
    return static_cast<ruko_bitmap *>(cpod_get_item(gfx_pod[pod], item, CPOD_BITMAP));
}

void gfx_calculate_dark_col(uint8_t *pal)
{
    uint8_t *lower = game_palette(1);
    // Palette 6 takes its upper half from palette 5, the others handled here from palette 2. The
    // argument is only compared by address and its colours are not read, so gfx_init may call this
    // before palette 3 is filled.
    uint8_t *upper = pal == game_palette(6) ? game_palette(5) : game_palette(2);
    for (int i = 0; i < 256; i++) {
        uint8_t *src = i < 128 ? lower : upper;
        int r = src[i * 3], g = src[i * 3 + 1], b = src[i * 3 + 2];
        // Three strengths: a channel of 200 is matched at 150 for dark_col, 166 for dark_col2 and
        // 100 for dark_col3.
        dark_col[i] = static_cast<uint8_t>(ruko_find_colour(3 * r / 4, 3 * g / 4, 3 * b / 4, src));
        dark_col2[i] = static_cast<uint8_t>(ruko_find_colour(5 * r / 6, 5 * g / 6, 5 * b / 6, src));
        dark_col3[i] = static_cast<uint8_t>(ruko_find_colour(r / 2, g / 2, b / 2, src));
    }
    // The last four entries do not darken in dark_col; gfx_init also leaves these four of palette
    // 3 as loaded.
    for (int i = 252; i < 256; i++) dark_col[i] = static_cast<uint8_t>(i);
}

void gfx_set_palette(uint8_t *pal)
{
    ruko_set_palette(pal);
    gfx_calculate_dark_col(pal);
}

void gfx_init()
{
    uint8_t *p1 = game_palette(1), *p2 = game_palette(2), *p3 = game_palette(3);
    uint8_t *p5 = game_palette(5), *p6 = game_palette(6), *p7 = game_palette(7),
            *p8 = game_palette(8);

    gfx_calculate_dark_col(p3);

    // Eight balloon colourings: the identity except five entries from the colour chart.
    ruko_bitmap *chart = pod_bitmap(POD_BALLOONS, 2);
    static const int remapped[5] = {59, 60, 61, 63, 15};
    for (int k = 0; k < 8; k++) {
        uint8_t *map = balloon_col + 256 * k;
        for (int i = 0; i < 256; i++) map[i] = static_cast<uint8_t>(i);
        // Row k of the chart holds the five replacement colours of colouring k. Without a chart
        // all eight maps stay the identity.
        if (chart)
            for (int j = 0; j < 5; j++)
                map[remapped[j]] = static_cast<uint8_t>(ruko_getpixel(chart, j, k));
    }

    // Palette 3 must be complete before 7 and 8, which start as copies of it.
    if (p3 != fallback_palette) {
        std::memcpy(p3, p1, 128 * 3);
        std::memcpy(p3 + 128 * 3, p2 + 128 * 3, 124 * 3);
    }
    if (p6 != fallback_palette) {
        std::memcpy(p6, p1, 128 * 3);
        std::memcpy(p6 + 128 * 3, p5 + 128 * 3, 128 * 3);
    }
    if (p7 != fallback_palette) {
        std::memcpy(p7, p3, 768);
        for (int i = 128; i < 252; i++) {
            uint8_t *c = p7 + i * 3;
            // Dims the upper half with blue kept stronger: (200, 100, 200) becomes (100, 50, 120).
            // The lower half and the last four entries stay as in palette 3.
            c[0] = static_cast<uint8_t>(c[0] / 2);
            c[1] = static_cast<uint8_t>(c[1] / 2);
            c[2] = static_cast<uint8_t>(3 * c[2] / 5);
        }
    }
    if (p8 != fallback_palette) {
        std::memcpy(p8, p3, 768);
        for (int i = 128; i < 252; i++) {
            uint8_t *c = p8 + i * 3;
            // The sum is taken before the channels are overwritten. (200, 100, 100) gives s = 200
            // and the bluish grey (35, 35, 63).
            int s = (c[0] + c[1] + c[2]) / 2;
            c[0] = c[1] = static_cast<uint8_t>(20 * s / 256 + 20);
            c[2] = static_cast<uint8_t>(30 * s / 256 + 40);
        }
    }

    // Previews mix only the shared lower half; every other pair stays 0.
    std::memset(mid_col, 0, sizeof mid_col);
    // Palette 1's lower half is copied into the derived palettes too, so a mixture found here
    // holds under them as well.
    for (int a = 0; a < 128; a++)
        for (int b = 0; b < 128; b++) {
            int r = (p1[a * 3] + p1[b * 3]) / 2;
            int g = (p1[a * 3 + 1] + p1[b * 3 + 1]) / 2;
            int bl = (p1[a * 3 + 2] + p1[b * 3 + 2]) / 2;
            mid_col[a * 256 + b] = static_cast<uint8_t>(ruko_find_colour(r, g, bl, p1));
        }
}

void gfx_exit() {}

static inline int mix(int a, int b)
{
    return mid_col[(a & 255) * 256 + (b & 255)];
}

// Halves the picture twice, so 480 x 480 ends as 120 x 120 in the upper left corner. The bitmap
// keeps its size, and the rest holds leftovers. Working in place is possible because row y reads
// rows 2y and 2y + 1, which have not been overwritten yet.
void shrink_bmp(ruko_bitmap *bmp)
{
    if (!bmp || bmp->depth != 8) return;
    int w = bmp->w, h = bmp->h;
    for (int pass = 0; pass < 2; pass++) {
        for (int y = 0; y < h / 2; y++) {
            uint8_t *dst = bmp->line[y];
            const uint8_t *r0 = bmp->line[2 * y];
            const uint8_t *r1 = bmp->line[2 * y + 1];
            for (int x = 0; x < w / 2; x++)
                dst[x] = static_cast<uint8_t>(
                    mix(mix(r0[2 * x], r0[2 * x + 1]), mix(r1[2 * x], r1[2 * x + 1])));
        }
        w /= 2;
        h /= 2;
    }
}

void shrink_bmp75(ruko_bitmap *bmp)
{
    // The last step reads row 4 * 119 + 3 = 479, hence the minimum height.
    if (!bmp || bmp->depth != 8 || bmp->h < 480) return;
    int w = bmp->w;
    // Destination rows never overtake their sources (row r reads rows at or below 4r/3),
    // so the picture shrinks in place row by row.
    for (int r = 0; r < 360; r++) {
        // Four source rows become three: the first two are kept and the last two mixed. Row 5 has
        // k = 1 and j = 2, so it blends rows 6 and 7.
        int k = r / 3, j = r % 3;
        uint8_t *dst = bmp->line[r];
        if (j < 2) {
            const uint8_t *src = bmp->line[4 * k + j];
            int o = 0;
            // Columns follow the same pattern, so 480 become 360; up to three columns left over at
            // the right are dropped.
            for (int x = 0; x + 4 <= w; x += 4) {
                int s0 = src[x], s1 = src[x + 1], s2 = src[x + 2], s3 = src[x + 3];
                dst[o++] = static_cast<uint8_t>(s0);
                dst[o++] = static_cast<uint8_t>(s1);
                dst[o++] = static_cast<uint8_t>(mix(s2, s3));
            }
        } else {
            const uint8_t *a = bmp->line[4 * k + 2];
            const uint8_t *b = bmp->line[4 * k + 3];
            int o = 0;
            for (int x = 0; x + 4 <= w; x += 4) {
                int a0 = a[x], a1 = a[x + 1], a2 = a[x + 2], a3 = a[x + 3];
                int b0 = b[x], b1 = b[x + 1], b2 = b[x + 2], b3 = b[x + 3];
                dst[o++] = static_cast<uint8_t>(mix(a0, b0));
                dst[o++] = static_cast<uint8_t>(mix(a1, b1));
                // The corner pixel stands for a 2 x 2 block, mixed across first and then down.
                dst[o++] = static_cast<uint8_t>(mix(mix(a2, a3), mix(b2, b3)));
            }
        }
    }
}
