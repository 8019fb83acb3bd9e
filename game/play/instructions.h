// The illustrated instruction pages, shown over the title screen and over level play.
#pragma once

struct ruko_bitmap;

void instructions_enter();
void draw_instructions();
void draw_instructions(ruko_bitmap *target);
void draw_instructions_frame(ruko_bitmap *target);
// The picture number of a code's third character: '0'-'9' 0-9, 'a'-'z' 10-35, else 0.
int picture_code_number(int c);
