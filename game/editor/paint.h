// Painting the room: the board's handler, strokes that make new pieces, snakes drawn by dragging,
// and the pictures of the board and of the piece palette.
#pragma once

struct guie;
struct ruko_bitmap;

// The board in the editor: 360 x 360 at (44, 28), cells of 24 pixels.
#define MAPED_BOARD_X 44
#define MAPED_BOARD_Y 28
#define MAPED_CELL 24

// The smallest number 0..255 that no cell's layer1 holds (0 when all are taken).
int find_free_group();
// Links the snake cell just painted at (x, y) to the tail of the snake being drawn.
void put_snake(int x, int y);
// The board's handler: press starts a stroke, held paints, release repairs groups and snakes.
void vhand_room_editor(guie *e, int x, int y, int buttons, int message);
// One stroke's painting of cell (x, y) with the brush, as a held message does it.
void paint_cell(int x, int y);
// The stroke's start (press) and end (release), for the tests and the keys.
void begin_stroke();
void end_stroke();

// The room drawn as in play and shrunk to 75 percent, kept for frames that cannot draw it.
extern ruko_bitmap *board_picture;
void draw_board_picture();
void blit_board_picture(ruko_bitmap *page, bool grid);
// The palette's pieces drawn as the game draws them, for the room's wall and floor styles.
extern ruko_bitmap *palette_picture;
void draw_palette_picture();
// Palette button i's piece from that picture, at (dx, dy) in the page.
void blit_palette_piece(ruko_bitmap *page, int i, int dx, int dy);
void paint_create();
void paint_destroy();
