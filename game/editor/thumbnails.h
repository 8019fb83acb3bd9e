// Room thumbnails: one 15 x 15 picture per listed room, all in one tall bitmap.
#pragma once
#include <cstdint>

struct ruko_bitmap;
struct puzzle;

#define THUMB_SLOTS 1024

// 15 wide and 15 * THUMB_SLOTS high; slot k is rows 15k to 15k + 14. Made while the editor runs.
extern ruko_bitmap *thumbs_bmp;

void thumbnails_create();
void thumbnails_destroy();
// The editor palette's colour of a cell code in a thumbnail; empty cells take empty_colour.
int thumbnail_colour(int code, int empty_colour);
// Draws room p's cell codes into slot k (nothing when k is not a slot).
void generate_thumbnail(const struct puzzle *p, int k, int empty_colour);
