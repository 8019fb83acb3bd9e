// Composes a frame of level play, and the buttons' handler of every screen.
#pragma once
#include <cstdint>

struct guie;
struct ruko_bitmap;

extern const int32_t rainbow_col[8];

void draw_frame();
void draw_sparkles(ruko_bitmap *target);
// Draws and operates a button; its command is data[3] of the element.
void vhand_button(guie *e, int x, int y, int buttons, int message);
