// Palette mixes and the blocking fades between screens.
#include <algorithm>

#include "engine/core/main.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/video.h"

void ruko_fade_palette_moment(const uint8_t *from, const uint8_t *to, int t)
{
    if (!from || !to || !ruko_palette) return;
    t = std::clamp(t, 0, 256);
    uint8_t mix[RUKO_PALETTE_BYTES];
    for (int i = 0; i < RUKO_PALETTE_BYTES; i++)
        mix[i] = (uint8_t)(((256 - t) * from[i]) / 256 + (t * to[i]) / 256);
    ruko_set_palette(mix);
}

// One shown step: palette set, current back page presented, then a responsive wait.
static void show_step(const uint8_t *pal, int ms)
{
    ruko_set_palette(pal);
    ruko_blit_back_page();
    ruko_flip_screen();
    ruko_rest(ms);
}

void ruko_fade_palette(const uint8_t *from, const uint8_t *to, int ms)
{
    if (!from || !to || !ruko_palette) return;
    uint8_t step[RUKO_PALETTE_BYTES];
    for (int i = 0; i <= 8; i++) {
        // Read afresh each step: either palette may be ruko_palette itself.
        for (int k = 0; k < RUKO_PALETTE_BYTES; k++)
            step[k] = (uint8_t)((i * to[k]) / 8 + ((8 - i) * from[k]) / 8);
        show_step(step, ms);
    }
}

void ruko_fade_palette_down(const uint8_t *pal, int ms)
{
    if (!pal || !ruko_palette) return;
    uint8_t step[RUKO_PALETTE_BYTES];
    for (int i = 7; i >= 0; i--) {
        // Given ruko_palette itself, each step scales the previous one: 7/8, 7/8 * 6/8, ...
        for (int k = 0; k < RUKO_PALETTE_BYTES; k++) step[k] = (uint8_t)((i * pal[k]) / 8);
        show_step(step, ms);
    }
}

void ruko_fade_palette_up(const uint8_t *pal, int ms)
{
    if (!pal || !ruko_palette) return;
    uint8_t step[RUKO_PALETTE_BYTES];
    for (int i = 1; i <= 8; i++) {
        for (int k = 0; k < RUKO_PALETTE_BYTES; k++) step[k] = (uint8_t)((i * pal[k]) / 8);
        show_step(step, ms);
    }
}
