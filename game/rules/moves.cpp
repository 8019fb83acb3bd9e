// Groups and moves: the board handler, pushes, snakes, ice slides, magic blocks,
// the start of eating, turkish explosions and the repairs after them.
#include "game/rules/moves.h"

#include <cstdio>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/draw.h"
#include "engine/gui/gui.h"
#include "game/rules/eater.h"
#include "game/rules/hooks.h"
#include "game/rules/level_state.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"

// Turns presses, drags and releases on the board into steps of pieces on the 15 by 15 grid, and
// carries out what follows: eating, explosions and their repairs. A press sets move_type and,
// except for a snake, marks the piece's cells in move_bmp; drag then calls move_piece until the
// piece has caught up with the pointer or is blocked. Ice only gets a direction in slide_ice,
// which rules_tick works off one cell every fourth tick. group_bmp is scratch for the searches
// made during a step, so nothing may be kept there between calls.
thread_local int32_t move_type;
thread_local int32_t slide_ice;
// Pixel centre of the cell the held piece was taken by. It moves 32 pixels with each step, so drag
// can tell how far the pointer is ahead of the piece.
thread_local int32_t start_mx, start_my;
thread_local int32_t snake_x, snake_y;
thread_local int32_t snake_head_x, snake_head_y, snake_tail_x, snake_tail_y;
thread_local int32_t move_was_made;
thread_local int32_t animal_was_eaten;
thread_local int32_t rules_headless;

static int code_at(int x, int y)
{
    return getp(x, y);
}
// The work maps are read and written cell by cell in every step of a move: straight through
// their line table (their clip rectangles always cover them), with the same bounds rule.
static inline int cell_of(ruko_bitmap *b, int x, int y)
{
    return b && x >= 0 && y >= 0 && x < b->w && y < b->h ? b->line[y][x] : 0;
}
static inline void set_cell(ruko_bitmap *b, int x, int y, int v)
{
    // The value is cut to one byte, so group numbers kept in a map must stay below 256.
    if (b && x >= 0 && y >= 0 && x < b->w && y < b->h) b->line[y][x] = static_cast<uint8_t>(v);
}

static bool marked(ruko_bitmap *bmp, int x, int y)
{
    return cell_of(bmp, x, y) != 0;
}

static void clear_map(ruko_bitmap *bmp)
{
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++) set_cell(bmp, x, y, 0);
}

// Follows one kind of snake link from (x, y), marking each cell reached; returns the
// last snake cell reached. Stops at a cell already marked so that bad links read
// from a hand-written room cannot loop.
static void walk_snake(ruko_bitmap *bmp, int x, int y, int layer, int32_t *end_x, int32_t *end_y)
{
    *end_x = x;
    *end_y = y;
    // A walk can't be longer than the number of cells, which bounds the loop whatever the links
    // say.
    for (int steps = 0; steps < PUZZLE_SIZE * PUZZLE_SIZE; steps++) {
        if (code_at(x, y) != CODE_SNAKE) return;
        int d = link_dir(layer_get(puzzle, layer, x, y));
        if (!d) return;
        x += dir_dx[d];
        y += dir_dy[d];
        if (!in_grid(x, y) || marked(bmp, x, y)) return;
        set_cell(bmp, x, y, 1);
        // A link may lead to a cell that holds no snake. That cell is marked, but the end stays at
        // the last real segment, and the next round returns.
        if (code_at(x, y) == CODE_SNAKE) {
            *end_x = x;
            *end_y = y;
        }
    }
}

// Chocolate and grouped blocks are found by flooding: candidates get 2, the flood turns those
// joined to (x, y) into 1, and the remaining 2s are wiped. Of two separate pieces of one kind,
// only the one at (x, y) stays marked. Any other piece is its single cell, or a snake followed
// along its links.
void find_group(ruko_bitmap *bmp, int x, int y)
{
    if (!bmp || !puzzle) return;
    int c = code_at(x, y);
    if (is_chocolate(c) || is_grouped(c)) {
        int g = layer_get(puzzle, 1, x, y);
        // Chocolate being eaten is already gone in replay, which eats a piece at once: a piece
        // of the same kind pushed against it stays a piece of its own.
        bool eaten = layer_get(puzzle, 3, x, y) != 0;
        for (int j = 0; j < PUZZLE_SIZE; j++)
            for (int i = 0; i < PUZZLE_SIZE; i++) {
                // Blocks must also share the group number in layer 1, so two blocks of one kind
                // lying side by side stay apart. Chocolate is matched by its eating mark instead.
                bool same = code_at(i, j) == c &&
                            (is_chocolate(c) ? (layer_get(puzzle, 3, i, j) != 0) == eaten
                                             : layer_get(puzzle, 1, i, j) == g);
                set_cell(bmp, i, j, same ? 2 : 0);
            }
        ruko_floodfill(bmp, x, y, 1);
        for (int j = 0; j < PUZZLE_SIZE; j++)
            for (int i = 0; i < PUZZLE_SIZE; i++)
                if (cell_of(bmp, i, j) != 1) set_cell(bmp, i, j, 0);
        return;
    }
    clear_map(bmp);
    if (!in_grid(x, y)) return;
    set_cell(bmp, x, y, 1);
    if (c == CODE_SNAKE) {
        // Layer 1 links lead to the head and layer 2 links to the tail. A snake of one segment has
        // no links, so both ends are (x, y).
        walk_snake(bmp, x, y, 1, &snake_head_x, &snake_head_y);
        walk_snake(bmp, x, y, 2, &snake_tail_x, &snake_tail_y);
    }
}

static void pick_up(int x, int y)
{
    // Pixels become cells of 32, held within the grid. For pixel (70, 500), 70 / 32 is 2 and 500 /
    // 32 is 15, cut to 14; the drag then starts from the centre (80, 464).
    int cx = x / 32, cy = y / 32;
    cx = cx < 0 ? 0 : cx > 14 ? 14 : cx;
    cy = cy < 0 ? 0 : cy > 14 ? 14 : cy;
    slide_ice = 0;
    move_type = 0;
    int c = code_at(cx, cy);
    // A piece being eaten cannot be taken; a snake that has just eaten can.
    if (layer_get(puzzle, 3, cx, cy) != 0 && c != CODE_SNAKE) return;
    clear_map(move_bmp);
    start_mx = cx * 32 + 16;
    start_my = cy * 32 + 16;
    if (c == CODE_EMPTY || c == CODE_WALL) return;
    move_type = c;
    if (c == CODE_SNAKE) {
        // A link in layer 1 means another segment lies nearer the head. Only the head can be
        // taken.
        if (layer_get(puzzle, 1, cx, cy) != 0) {
            move_type = 0;
            return;
        }
        // move_bmp stays empty for a snake, because move_piece hands the step to move_snake, which
        // finds the body itself.
        snake_x = cx;
        snake_y = cy;
        rec_add_code('S');
        rec_add_code(int_to_hex(cx));
        rec_add_code(int_to_hex(cy));
    } else {
        find_group(move_bmp, cx, cy);
        // Start and destination are the same cell at first; move_piece updates the destination as
        // the piece travels.
        rec_add_code('M');
        rec_add_code(int_to_hex(cx));
        rec_add_code(int_to_hex(cy));
        rec_add_code(int_to_hex(cx));
        rec_add_code(int_to_hex(cy));
    }
    move_was_made = 1;
    if (is_animal(c) || c == CODE_SNAKE) play_sound(16);
    else if (c == CODE_MAGIC) play_sound(25);
    else if (c == CODE_ICE) play_sound(24);
    else play_sound(9);
}

// One check of the drag pass toward the pointer; true when the piece moved.
static bool drag_step(bool beyond, int slide_dir, int dx, int dy)
{
    if (!beyond || move_type == 0) return false;
    if (move_type == CODE_ICE) {
        // Only the first direction found counts, and the false result ends the drag loop, since
        // ice is moved by the ticks and not by the pointer.
        if (slide_ice == 0) slide_ice = slide_dir;
        return false;
    }
    if (!move_piece(dx, dy)) return false;
    start_mx += 32 * dx;
    start_my += 32 * dy;
    return true;
}

static void drag(int x, int y)
{
    if (move_type == 0) return;
    bool moved;
    // Every pass tries all four directions, so a piece can follow the pointer round a corner. With
    // start_mx at 80 and the pointer at 150, 134 is beyond 80 and then beyond 112, but not beyond
    // 144: two steps right. A step that consumes the piece sets move_type to 0 and ends the loop.
    do {
        moved = drag_step(x - 16 > start_mx, 1, 1, 0);
        moved |= drag_step(x + 16 < start_mx, 2, -1, 0);
        moved |= drag_step(y - 16 > start_my, 3, 0, 1);
        moved |= drag_step(y + 16 < start_my, 4, 0, -1);
    } while (moved && move_type != 0);
    // The slide waits until the pointer has left every ice cell.
    if (slide_ice >= 1 && slide_ice <= 4 && x >= 0 && y >= 0 &&
        code_at(x / 32, y / 32) == CODE_ICE) {
        // The slide is called off and the start moves to the pointer's cell, so the direction is
        // judged afresh from there. From start_mx 48 with the pointer at 100, it goes to 80 and
        // then 112, the centre of the cell holding pixel 100.
        slide_ice = 0;
        while (x - 16 > start_mx) start_mx += 32;
        while (x + 16 < start_mx) start_mx -= 32;
        while (y - 16 > start_my) start_my += 32;
        while (y + 16 < start_my) start_my -= 32;
    }
}

static void release()
{
    if (move_type == 0) return;
    if (move_type == CODE_MAGIC) {
        stop_sound(25);
        play_sound(26);
        // A magic block turns into wall wherever it is let go; its marks in move_bmp tell which
        // cells.
        for (int y = 0; y < PUZZLE_SIZE; y++)
            for (int x = 0; x < PUZZLE_SIZE; x++)
                if (marked(move_bmp, x, y)) layer_put(puzzle, 0, x, y, CODE_WALL);
    }
    // A slide under way is still the same move, so step_ice_slide makes this check when the ice
    // stops. The slide can outlast the release because move_piece shifts whatever move_bmp marks.
    if (!(slide_ice != 0 && move_type == CODE_ICE)) rec_check_last_move(move_type);
    move_type = 0;
}

void vhand_board(guie *, int x, int y, int buttons, int message)
{
    if (!puzzle || !move_bmp) return;
    // Presses and drags are ignored during a slide, since a new pick-up would wipe the marks the
    // slide is moving.
    bool sliding = slide_ice >= 1 && slide_ice <= 4;
    if (message == GUI_PRESS) {
        if (sliding) return;
        if (buttons == 2) {
            menu_option = 14;
            const char *text = interface_string(9);
            snprintf(message_string, sizeof message_string, "%s", text ? text : " ");
            show_message_count = 100;
        } else if (buttons == 1) {
            pick_up(x, y);
        }
    } else if (message == GUI_HELD) {
        if (!sliding) drag(x, y);
    } else if (message == GUI_RELEASE) {
        release();
    }
}

int move_piece(int dx, int dy)
{
    if (!puzzle || !move_bmp) return 0;
    if (move_type == CODE_SNAKE) return move_snake(dx, dy, 0);
    if (!((dx == 0) != (dy == 0)) || dx < -1 || dx > 1 || dy < -1 || dy > 1) return 0;

    // Targets are visited from the leading edge backwards, leaving out the line whose source would
    // lie off the grid. For dx = 1, x runs from 14 down to 1 and sx from 13 down to 0.
    int x0 = dx > 0 ? 14 : 0, xs = dx > 0 ? -1 : 1, nx = dx ? 14 : 15;
    int y0 = dy > 0 ? 14 : 0, ys = dy > 0 ? -1 : 1, ny = dy ? 14 : 15;
    bool blocked = false, eats = false;
    int ex = 0, ey = 0;
    for (int b = 0, y = y0; b < ny; b++, y += ys)
        for (int a = 0, x = x0; a < nx; a++, x += xs) {
            int sx = x - dx, sy = y - dy;
            int target = code_at(x, y);
            if (marked(move_bmp, sx, sy) && is_animal(move_type) && target == food_of(move_type) &&
                layer_get(puzzle, 3, x, y) != 0) {
                // Chocolate already being eaten: replay eats a piece at once, so a second
                // animal let in here would be replayed onto an empty cell.
                blocked = true;
            } else if (marked(move_bmp, sx, sy) && is_animal(move_type) &&
                       target == food_of(move_type)) {
                // The animal leaves the board during this checking pass; the block for eats below
                // then finishes the step, and no cells are shifted.
                layer_put(puzzle, 0, sx, sy, CODE_EMPTY);
                eats = true;
                ex = x;
                ey = y;
            } else if (marked(move_bmp, sx, sy) && target != CODE_EMPTY &&
                       !marked(move_bmp, x, y)) {
                blocked = true;
            }
            // A marked cell already on the edge it is heading for has no target in this loop, so
            // it must block the step here.
            if (marked(move_bmp, x, y) && ((dx && x == x0) || (dy && y == y0))) blocked = true;
        }

    if (eats) {
        if (!rules_headless) player_stat_step(&current_player_stats()->moves_made);
        if (move_type == CODE_ANIMAL_T) do_turkish_explode(ex, ey, rules_headless);
        else do_eat_chocolate(ex, ey);
        rec_set_destination(ex, ey);
        clear_map(move_bmp);
        move_type = 0;
        return 1;
    }
    if (blocked) return 0;

    // The same order keeps a cell from being overwritten before it is copied: a piece on columns 3
    // and 4 going right moves 4 to 5 first, then 3 to 4.
    for (int b = 0, y = y0; b < ny; b++, y += ys)
        for (int a = 0, x = x0; a < nx; a++, x += xs) {
            int sx = x - dx, sy = y - dy;
            if (!marked(move_bmp, sx, sy)) continue;
            // Layer 3 is left out: eating marks stay with their cells and don't travel with a
            // pushed piece.
            for (int l = 0; l < 3; l++) {
                layer_put(puzzle, l, x, y, layer_get(puzzle, l, sx, sy));
                layer_put(puzzle, l, sx, sy, 0);
            }
            set_cell(move_bmp, x, y, cell_of(move_bmp, sx, sy));
            set_cell(move_bmp, sx, sy, 0);
        }
    rec_shift_destination(dx, dy);
    return 1;
}

int move_snake(int dx, int dy, int silent)
{
    int d = dx < 0 ? DIR_LEFT : dx > 0 ? DIR_RIGHT : dy < 0 ? DIR_UP : dy > 0 ? DIR_DOWN : DIR_NONE;
    if (!d || !puzzle || !group_bmp) return 0;
    if (code_at(snake_x, snake_y) != CODE_SNAKE) return 0;
    find_group(group_bmp, snake_x, snake_y);
    int hx = snake_head_x, hy = snake_head_y, tx = snake_tail_x, ty = snake_tail_y;
    int nx = hx + dir_dx[d], ny = hy + dir_dy[d];
    if (!in_grid(nx, ny)) return 0;
    int target = code_at(nx, ny);
    bool eating = is_animal(target);
    // The head may enter the tail's cell because the tail leaves it in this same step. That is why
    // the tail is cleared before the new head is written.
    if (!(target == CODE_EMPTY || (nx == tx && ny == ty) || eating)) return 0;
    if (!silent) rec_add_code(snake_code[d]);

    bool single = hx == tx && hy == ty;
    if (!single) {
        // The segment next to the tail becomes the new tail, so its link back is cut. The tail's
        // own link must be read before its cell is cleared.
        int e = link_dir(layer_get(puzzle, 1, tx, ty));
        layer_put(puzzle, 2, tx + dir_dx[e], ty + dir_dy[e], 0);
    }
    for (int l = 0; l < 3; l++) layer_put(puzzle, l, tx, ty, 0);
    // The eating mark travels with the snake's body; once the tail has gone the cell
    // is plain floor again and must not keep a piece pushed there from being taken.
    layer_put(puzzle, 3, tx, ty, 0);

    layer_put(puzzle, 3, nx, ny, eating ? 1 : 0);
    if (eating) animal_was_eaten = 1;
    layer_put(puzzle, 0, nx, ny, CODE_SNAKE);
    layer_put(puzzle, 1, nx, ny, 0);
    // A one-segment snake keeps no links: it is its own head and tail.
    layer_put(puzzle, 2, nx, ny, single ? 0 : other_dir[d]);
    // The old head now points forward to the new one. For a step right, it gets the link right in
    // layer 1 while the new head gets the way back in layer 2.
    if (!single) layer_put(puzzle, 1, hx, hy, d);
    snake_x = nx;
    snake_y = ny;
    return 1;
}

// The piece is only marked as being eaten here; its cells keep their codes until the eater reaches
// them in later ticks. Marking comes before make_eater, which uses group_bmp as scratch.
void do_eat_chocolate(int x, int y)
{
    int c = code_at(x, y);
    find_group(group_bmp, x, y);
    for (int j = 0; j < PUZZLE_SIZE; j++)
        for (int i = 0; i < PUZZLE_SIZE; i++)
            if (marked(group_bmp, i, j)) layer_put(puzzle, 3, i, j, 1);
    make_eater(group_bmp, x, y, c);
    clear_map(move_bmp);
}

void do_turkish_explode(int x, int y, int silent)
{
    if (!puzzle) return;
    // The cell is emptied before its neighbours are looked at, so a chain can't come back to it.
    // With explosives at (5, 5) and (6, 5), the second finds the first already gone and the
    // recursion ends.
    layer_put(puzzle, 0, x, y, CODE_EMPTY);
    if (!silent) play_sound(27);
    for (int j = y - 1; j <= y + 1; j++)
        for (int i = x - 1; i <= x + 1; i++) {
            if (!in_grid(i, j)) continue;
            if (code_at(i, j) == CODE_TURKISH) do_turkish_explode(i, j, silent);
            // Everything in the 3 by 3 square goes, walls and eating marks included.
            for (int l = 0; l < 4; l++) layer_put(puzzle, l, i, j, 0);
            if (!silent) make_crumbs_explosion(i, j, 7, 10);
        }
    validate_block_groups();
    validate_snakes();
}

void validate_block_groups()
{
    if (!puzzle || !move_bmp || !group_bmp) return;
    clear_map(move_bmp);
    // Numbers start at 1 because 0 means unmarked, and 225 cells can't give more than 225 groups,
    // which fits a map byte.
    int g = 1;
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++) {
            if (code_at(x, y) < CODE_BLOCK || marked(move_bmp, x, y)) continue;
            find_group(group_bmp, x, y);
            for (int j = 0; j < PUZZLE_SIZE; j++)
                for (int i = 0; i < PUZZLE_SIZE; i++)
                    if (marked(group_bmp, i, j)) set_cell(move_bmp, i, j, g);
            g++;
        }
    // New numbers are written only after the whole scan, because find_group still compares the old
    // ones. If a block loses its middle, both ends share the old number but are flooded apart, and
    // get different numbers here.
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++)
            if (marked(move_bmp, x, y)) layer_put(puzzle, 1, x, y, cell_of(move_bmp, x, y));
}

void validate_snakes()
{
    if (!puzzle || !move_bmp || !group_bmp) return;
    clear_map(move_bmp);
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++) {
            if (code_at(x, y) != CODE_SNAKE || marked(move_bmp, x, y)) continue;
            find_group(group_bmp, x, y);
            // A blast can leave links to emptied cells. Cutting them at both ends makes each
            // remaining stretch a snake of its own, with a head that can be taken.
            layer_put(puzzle, 1, snake_head_x, snake_head_y, 0);
            layer_put(puzzle, 2, snake_tail_x, snake_tail_y, 0);
            for (int j = 0; j < PUZZLE_SIZE; j++)
                for (int i = 0; i < PUZZLE_SIZE; i++)
                    if (marked(group_bmp, i, j)) set_cell(move_bmp, i, j, 255);
        }
}

void step_ice_slide()
{
    static const int sdx[5] = {0, 1, -1, 0, 0}, sdy[5] = {0, 0, 0, 1, -1};
    if (slide_ice < 1 || slide_ice > 4) return;
    if (move_piece(sdx[slide_ice], sdy[slide_ice])) return;
    rec_check_last_move(move_type);
    // 5 stops further slide steps until the next pick-up sets 0 again.
    slide_ice = 5;
    play_sound(28);
    move_type = 0;
}

void cancel_move()
{
    if (move_type == CODE_MAGIC) stop_sound(25);
    move_type = 0;
    slide_ice = 0;
    // Without this, marks of the old piece would remain over a room that has been replaced.
    if (move_bmp) clear_map(move_bmp);
}

void rules_tick()
{
    if (game_ticks % 4 == 0 && slide_ice >= 1 && slide_ice <= 4) step_ice_slide();
    move_all_eaters();
    game_ticks++;
}

int rules_settle(int limit)
{
    int n = 0;
    // A result equal to limit may mean that work is still left; the limit keeps the loop finite.
    while (n < limit && ((slide_ice >= 1 && slide_ice <= 4) || eaters_busy())) {
        rules_tick();
        n++;
    }
    return n;
}
