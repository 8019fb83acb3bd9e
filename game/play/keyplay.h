// Keyboard play in a room: a cursor on the movable pieces, picking up, pushing and letting go
// with keys through the board's own handler (so a move by keys records what a drag records).
#pragma once
#include <cstdint>

struct ruko_bitmap;

// 1 while the keyboard cursor is shown; the cell it stands on.
extern int32_t key_cursor_shown, key_cursor_x, key_cursor_y;

// Hides the cursor and forgets any piece it held (a room starts or ends).
void key_cursor_reset();
// Tab (step 1) and Shift+Tab (step -1): shows the cursor, or moves it to the next or previous
// movable piece in reading order.
void key_cursor_step(int step);
// Space or Return with the cursor shown: picks up the piece under it, or lets go.
void key_cursor_toggle_hold();
// An arrow with the cursor shown: pushes the held piece one cell (ice slides that way and is let
// go), or with nothing held moves the cursor to the nearest piece that way.
void key_cursor_arrow(int dx, int dy);
// Escape: lets go and hides the cursor; false when no cursor was shown.
bool key_cursor_escape();
// 1 while a piece is held by the keyboard.
int key_cursor_holding();
// Keeps the cursor on a piece after the room changed under it (eaten, set into wall, undone).
void key_cursor_update();
// The cursor's frame around its piece, in the held outline's pictures.
void draw_key_cursor(ruko_bitmap *target);
