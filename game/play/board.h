// Draws the room: the floor with soft wall edges, joined walls and blocks, shadows, pieces.
#pragma once
#include <cstdint>

struct ruko_bitmap;

// The floor, and the floor with the walls, of the room last drawn (480 x 480).
extern ruko_bitmap *floor_bmp, *background_bmp;
extern const int32_t wall_bmp_offset[8];

void draw_init();
void draw_exit();
// Draws the room in play into the top-left 480 x 480 of the target.
void draw_puzzle_state(ruko_bitmap *target);
void draw_wall(ruko_bitmap *target, int pod, int item_base, int x, int y);
void draw_wall_piece(ruko_bitmap *target, int pod, int item_base, int x, int y, int px, int py,
                     int dx, int dy);
