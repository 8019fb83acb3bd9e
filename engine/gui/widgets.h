// Standard widgets built from GUI elements: the scroll box and the one-line text field.
#pragma once
#include "engine/gui/gui.h"

struct cpod;

// Adds the box, its up and down buttons and its bar; returns the box's index.
int ruko_gui_add_scroll_box(ruko_bitmap *bmp, int x, int y, int w, int h,
                            ruko_gui_handler content_handler, int content_height, int colour1,
                            int colour2, int colour3);
// Makes a text field the only one being edited (reusing a finished one) and empties the buffer.
int ruko_gui_add_text_field(ruko_bitmap *bmp, int x, int y, int w, int h, char *buffer, cpod *font,
                            int maximum);

void vhand_scrollbox(guie *e, int x, int y, int buttons, int message);
void vhand_scrollbar(guie *e, int x, int y, int buttons, int message);
void vhand_scrollbutton(guie *e, int x, int y, int buttons, int message);
void vhand_textfield(guie *e, int x, int y, int buttons, int message);
void vhand_dummy(guie *e, int x, int y, int buttons, int message);
