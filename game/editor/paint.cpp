// Painting the room with the palette's brush, snakes by dragging, and the board's pictures.
#include "game/editor/paint.h"

#include <cstring>

#include "engine/ruko.h"
#include "game/editor/editor.h"
#include "game/play/board.h"
#include "game/play/colours.h"
#include "game/rules/level_state.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"

ruko_bitmap *board_picture;
ruko_bitmap *palette_picture;
static struct puzzle *palette_room;
static int palette_wall = -1, palette_floor = -1;

void paint_create()
{
    if (!board_picture) board_picture = ruko_create_bitmap(360, 360, 8);
    if (!palette_picture) palette_picture = ruko_create_bitmap(480, 480, 8);
    if (!palette_room) palette_room = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    palette_wall = palette_floor = -1;
}

void paint_destroy()
{
    ruko_destroy_bitmap(board_picture);
    ruko_destroy_bitmap(palette_picture);
    destroy_puzzle(palette_room);
    board_picture = palette_picture = nullptr;
    palette_room = nullptr;
}

int find_free_group()
{
    bool used[256] = {};
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++) used[layer_get(puzzle, 1, x, y) & 255] = true;
    for (int g = 0; g < 256; g++)
        if (!used[g]) return g;
    return 0;
}

void put_snake(int x, int y)
{
    layer_put(puzzle, 2, x, y, 0);
    // Up, down, left, right: the direction toward the neighbour, and back from it.
    static const int nx[4] = {0, 0, -1, 1}, ny[4] = {-1, 1, 0, 0};
    static const int toward[4] = {DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT};
    for (int k = 0; k < 4; k++) {
        int ax = x + nx[k], ay = y + ny[k];
        if (!in_grid(ax, ay)) continue;
        if (layer_get(puzzle, 0, ax, ay) != CODE_SNAKE || layer_get(puzzle, 2, ax, ay) != 0)
            continue;
        if (!snake_bmp || ruko_getpixel(snake_bmp, ax, ay) == 0) continue;
        layer_put(puzzle, 2, ax, ay, other_dir[toward[k]]);
        layer_put(puzzle, 1, x, y, toward[k]);
        return;
    }
    // No tail of this snake beside it: the cell is the head of a new snake.
    if (snake_bmp) ruko_clear_bitmap(snake_bmp);
}

void begin_stroke()
{
    selected_group = is_grouped(selected_piece) ? find_free_group() : 0;
    puzzle->validated = 0;
    unsaved_changes_exist = 1;
    copy_puzzle(undo_puzzle, puzzle);
}

void paint_cell(int x, int y)
{
    if (!in_grid(x, y)) return;
    if (layer_get(puzzle, 0, x, y) != selected_piece) {
        layer_put(puzzle, 1, x, y, 0);
        layer_put(puzzle, 2, x, y, 0);
        if (selected_piece == CODE_SNAKE) {
            put_snake(x, y);
            if (snake_bmp) ruko_putpixel(snake_bmp, x, y, 1);
        }
    }
    layer_put(puzzle, 0, x, y, selected_piece);
    if (is_grouped(selected_piece)) layer_put(puzzle, 1, x, y, selected_group);
}

void end_stroke()
{
    validate_block_groups();
    validate_snakes();
}

void vhand_room_editor(guie *e, int x, int y, int, int message)
{
    if (!puzzle || !e) return;
    switch (message) {
    case GUI_PRESS: begin_stroke(); break;
    case GUI_HELD: {
        // Truncating toward zero, as the cell arithmetic of the board always has.
        int cx = (x - MAPED_BOARD_X) / MAPED_CELL, cy = (y - MAPED_BOARD_Y) / MAPED_CELL;
        paint_cell(cx, cy);
        break;
    }
    case GUI_RELEASE: end_stroke(); break;
    case GUI_DRAW:
        draw_board_picture();
        blit_board_picture(e->bmp, show_grid != 0);
        break;
    default: break;
    }
}

void draw_board_picture()
{
    if (!temp_bmp || !board_picture || !puzzle) return;
    draw_puzzle_state(temp_bmp);
    shrink_bmp75(temp_bmp);
    ruko_blit(temp_bmp, board_picture, 0, 0, 0, 0, 360, 360);
}

void blit_board_picture(ruko_bitmap *page, bool grid)
{
    if (!page || !board_picture) return;
    ruko_blit(board_picture, page, 0, 0, MAPED_BOARD_X, MAPED_BOARD_Y, 360, 360);
    if (!grid) return;
    // Shaded lines: each pixel under a line is darkened, so the grid reads on any piece.
    for (int k = 1; k < 15; k++) {
        int lx = MAPED_BOARD_X + k * MAPED_CELL, ly = MAPED_BOARD_Y + k * MAPED_CELL;
        for (int i = 0; i < 360; i++) {
            int px = MAPED_BOARD_X + i, py = MAPED_BOARD_Y + i;
            ruko_putpixel(page, lx, py, dark_col[ruko_getpixel(page, lx, py) & 255]);
            // Crossings are shaded once, by the vertical line.
            if ((px - MAPED_BOARD_X) % MAPED_CELL != 0)
                ruko_putpixel(page, px, ly, dark_col[ruko_getpixel(page, px, ly) & 255]);
        }
    }
}

// Where palette button i's piece stands in the palette room: one cell of floor around each.
static void palette_cell(int i, int *x, int *y)
{
    *x = 1 + (i % 4) * 4;
    *y = 1 + (i / 4) * 3;
}

void draw_palette_picture()
{
    if (!palette_room || !palette_picture || !temp_bmp || !puzzle) return;
    if (palette_wall == puzzle->wall && palette_floor == puzzle->floor) return;
    palette_wall = puzzle->wall;
    palette_floor = puzzle->floor;
    for (int l = 0; l < 4; l++)
        for (int y = 0; y < PUZZLE_SIZE; y++)
            for (int x = 0; x < PUZZLE_SIZE; x++) layer_put(palette_room, l, x, y, 0);
    palette_room->wall = puzzle->wall;
    palette_room->floor = puzzle->floor;
    for (int i = 0; i < 16; i++) {
        int x, y;
        palette_cell(i, &x, &y);
        int code = maped_piece_i[i], w = maped_piece_w[i];
        for (int k = 0; k < w; k++) {
            layer_put(palette_room, 0, x + k, y, code);
            if (is_grouped(code)) layer_put(palette_room, 1, x + k, y, i + 1);
        }
        if (code == CODE_SNAKE) {
            // Head on the left, the body crawling after it to the right.
            for (int k = 0; k < w; k++) {
                layer_put(palette_room, 1, x + k, y, k == 0 ? DIR_NONE : DIR_LEFT);
                layer_put(palette_room, 2, x + k, y, k == w - 1 ? DIR_NONE : DIR_RIGHT);
            }
        }
    }
    // The game draws the global room; the palette room stands in for one drawing.
    struct puzzle *room = puzzle;
    int ticks = game_ticks;
    puzzle = palette_room;
    game_ticks = 0;
    draw_puzzle_state(palette_picture);
    puzzle = room;
    game_ticks = ticks;
}

// The palette picture of button i: its cells, 32 pixels each, at (dx, dy).
void blit_palette_piece(ruko_bitmap *page, int i, int dx, int dy)
{
    if (!palette_picture || i < 0 || i >= 16) return;
    int x, y;
    palette_cell(i, &x, &y);
    ruko_blit(palette_picture, page, x * 32, y * 32, dx, dy, 32 * maped_piece_w[i], 32);
}
