// The derived palettes, the darkening and mixing tables, the preview shrinkers, and the
// archive's palettes and bitmaps by number.
#pragma once
#include <cstdint>

struct ruko_bitmap;

// Each colour darkened to 3/4, 5/6 and 1/2 in the palette last set with gfx_set_palette.
extern uint8_t dark_col[256], dark_col2[256], dark_col3[256];
// The colour nearest to the mean of two colours of the lower half: a x 256 + b.
extern uint8_t mid_col[65536];
// Eight balloon colourings of 256 entries each.
extern uint8_t balloon_col[8 * 256];

void gfx_init();
void gfx_exit();
void gfx_set_palette(uint8_t *pal);
void gfx_calculate_dark_col(uint8_t *pal);
// A palette of pod 0; a missing one reads as black.
uint8_t *game_palette(int item);
// The bitmap item of a pod in the archive, or null.
ruko_bitmap *pod_bitmap(int pod, int item);
// Shrinks a bitmap in place to a quarter or to three quarters of its size.
void shrink_bmp(ruko_bitmap *bmp);
void shrink_bmp75(ruko_bitmap *bmp);
