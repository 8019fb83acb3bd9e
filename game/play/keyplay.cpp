// Keyboard play in a room. The keys drive the board element's handler with the pointer
// positions a drag would have, one cell at a time, so the recording is the same.
#include "game/play/keyplay.h"

#include <cstdlib>

#include "engine/ruko.h"
#include "game/play/colours.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"

int32_t key_cursor_shown = 0, key_cursor_x = 0, key_cursor_y = 0;
static int32_t key_holding = 0;

namespace {

// A 15 x 15 work map of our own, so finding a piece never disturbs the rules' maps.
struct scratch_map {
    uint8_t pixels[PUZZLE_SIZE * PUZZLE_SIZE] = {};
    uint8_t *lines[PUZZLE_SIZE] = {};
    ruko_bitmap bmp{};
    scratch_map()
    {
        for (int y = 0; y < PUZZLE_SIZE; y++) lines[y] = pixels + y * PUZZLE_SIZE;
        bmp.w = bmp.h = PUZZLE_SIZE;
        bmp.depth = 8;
        bmp.data = pixels;
        bmp.line = lines;
        bmp.clip_x1 = bmp.clip_y1 = 0;
        bmp.clip_x2 = bmp.clip_y2 = PUZZLE_SIZE;
    }
};
scratch_map &scratch()
{
    static scratch_map m;
    return m;
}

int code(int x, int y)
{
    return getp(x, y);
}

// Whether the board's handler would pick something up in this cell.
bool pickable(int x, int y)
{
    if (x < 0 || y < 0 || x >= PUZZLE_SIZE || y >= PUZZLE_SIZE || !puzzle) return false;
    int c = code(x, y);
    if (c == CODE_EMPTY || c == CODE_WALL || c == CODE_OUTSIDE) return false;
    if (c == CODE_SNAKE) return layer_get(puzzle, 1, x, y) == 0; // only by its head
    return layer_get(puzzle, 3, x, y) == 0;                      // not while being eaten
}

// Marks the piece of cell (x, y) in the scratch map.
ruko_bitmap *piece_map(int x, int y)
{
    ruko_bitmap *m = &scratch().bmp;
    if (code(x, y) == CODE_SNAKE) {
        // The snake's body, walked from the head through the tail links.
        int32_t hx = snake_head_x, hy = snake_head_y, tx = snake_tail_x, ty = snake_tail_y;
        find_group(m, x, y);
        snake_head_x = hx, snake_head_y = hy, snake_tail_x = tx, snake_tail_y = ty;
    } else {
        find_group(m, x, y);
    }
    return m;
}

// The piece's first cell in reading order: one cursor stop per piece.
bool is_anchor(int x, int y)
{
    if (!pickable(x, y)) return false;
    if (code(x, y) == CODE_SNAKE) return true;
    ruko_bitmap *m = piece_map(x, y);
    for (int j = 0; j < PUZZLE_SIZE; j++)
        for (int i = 0; i < PUZZLE_SIZE; i++)
            if (m->line[j][i]) return i == x && j == y;
    return false;
}

int count_anchors(int *xs, int *ys)
{
    int n = 0;
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++)
            if (is_anchor(x, y)) {
                xs[n] = x;
                ys[n] = y;
                n++;
            }
    return n;
}

bool holding()
{
    return key_holding && move_type != 0;
}

} // namespace

void key_cursor_reset()
{
    key_cursor_shown = 0;
    key_holding = 0;
}

int key_cursor_holding()
{
    return holding() ? 1 : 0;
}

void key_cursor_step(int step)
{
    if (holding()) return;
    int xs[PUZZLE_SIZE * PUZZLE_SIZE], ys[PUZZLE_SIZE * PUZZLE_SIZE];
    int n = count_anchors(xs, ys);
    if (n == 0) {
        key_cursor_shown = 0;
        return;
    }
    int here = key_cursor_y * PUZZLE_SIZE + key_cursor_x;
    int pick;
    if (!key_cursor_shown) {
        pick = step > 0 ? 0 : n - 1;
    } else if (step > 0) {
        pick = 0;
        for (int i = 0; i < n; i++)
            if (ys[i] * PUZZLE_SIZE + xs[i] > here) {
                pick = i;
                break;
            }
    } else {
        pick = n - 1;
        for (int i = n - 1; i >= 0; i--)
            if (ys[i] * PUZZLE_SIZE + xs[i] < here) {
                pick = i;
                break;
            }
    }
    // Standing inside a piece (not on its first cell), Tab goes on from that piece.
    if (key_cursor_shown && pickable(key_cursor_x, key_cursor_y) &&
        !is_anchor(key_cursor_x, key_cursor_y)) {
        ruko_bitmap *m = piece_map(key_cursor_x, key_cursor_y);
        int own = -1;
        for (int i = 0; i < n; i++)
            if (m->line[ys[i]][xs[i]]) own = i;
        if (own >= 0) pick = (own + (step > 0 ? 1 : n - 1)) % n;
    }
    key_cursor_shown = 1;
    key_cursor_x = xs[pick];
    key_cursor_y = ys[pick];
}

void key_cursor_toggle_hold()
{
    if (!key_cursor_shown) return;
    if (holding()) {
        vhand_board(nullptr, start_mx, start_my, 0, GUI_RELEASE);
        key_holding = 0;
        key_cursor_x = start_mx / 32;
        key_cursor_y = start_my / 32;
        return;
    }
    if (!pickable(key_cursor_x, key_cursor_y)) return;
    vhand_board(nullptr, key_cursor_x * 32 + 16, key_cursor_y * 32 + 16, 1, GUI_PRESS);
    key_holding = move_type != 0;
}

void key_cursor_arrow(int dx, int dy)
{
    if (!key_cursor_shown) return;
    if (!holding()) {
        // To the nearest piece that way: distance along the arrow, sideways counting double.
        int xs[PUZZLE_SIZE * PUZZLE_SIZE], ys[PUZZLE_SIZE * PUZZLE_SIZE];
        int n = count_anchors(xs, ys), best = -1, best_d = 0;
        for (int i = 0; i < n; i++) {
            int ax = xs[i] - key_cursor_x, ay = ys[i] - key_cursor_y;
            int along = ax * dx + ay * dy, side = std::abs(ax * dy) + std::abs(ay * dx);
            if (along <= 0) continue;
            int d = along + 2 * side;
            if (best < 0 || d < best_d) {
                best = i;
                best_d = d;
            }
        }
        if (best >= 0) {
            key_cursor_x = xs[best];
            key_cursor_y = ys[best];
        }
        return;
    }
    if (move_type == CODE_ICE) {
        // Ice takes the arrow's direction: the pointer far beyond the board that way starts the
        // slide (no ice cell under it), and the ice is let go as a flick would.
        vhand_board(nullptr, start_mx + 2000 * dx, start_my + 2000 * dy, 1, GUI_HELD);
        vhand_board(nullptr, start_mx, start_my, 0, GUI_RELEASE);
        key_holding = 0;
        return;
    }
    vhand_board(nullptr, start_mx + 32 * dx, start_my + 32 * dy, 1, GUI_HELD);
    key_cursor_x = start_mx / 32;
    key_cursor_y = start_my / 32;
    if (move_type == 0) key_holding = 0; // eaten or exploded on the way
}

bool key_cursor_escape()
{
    if (!key_cursor_shown) return false;
    if (holding()) vhand_board(nullptr, start_mx, start_my, 0, GUI_RELEASE);
    key_cursor_reset();
    return true;
}

void key_cursor_update()
{
    if (!key_cursor_shown) return;
    if (key_holding && move_type == 0) {
        key_holding = 0;
        key_cursor_x = start_mx / 32;
        key_cursor_y = start_my / 32;
    }
    if (holding()) return;
    if (!pickable(key_cursor_x, key_cursor_y)) {
        // The piece went (eaten, set into wall, undone away): on to the next one.
        key_cursor_step(1);
    }
}

void draw_key_cursor(ruko_bitmap *target)
{
    if (!key_cursor_shown || !target || !puzzle) return;
    // A held piece shows the board's own outline; a held magic block or snake has none, so it
    // gets ours.
    if (holding() && move_type != CODE_MAGIC && move_type != CODE_SNAKE) return;
    int x = holding() ? start_mx / 32 : key_cursor_x, y = holding() ? start_my / 32 : key_cursor_y;
    if (code(x, y) == CODE_EMPTY || code(x, y) == CODE_WALL || code(x, y) == CODE_OUTSIDE) return;
    ruko_bitmap *m = holding() && move_type == CODE_MAGIC ? move_bmp : piece_map(x, y);
    if (!m) return;
    auto marked = [m](int cx, int cy) {
        return cx >= 0 && cy >= 0 && cx < PUZZLE_SIZE && cy < PUZZLE_SIZE && m->line[cy][cx];
    };
    static const int nx[4] = {-1, 1, 0, 0}, ny[4] = {0, 0, -1, 1};
    for (int cy = 0; cy < PUZZLE_SIZE; cy++)
        for (int cx = 0; cx < PUZZLE_SIZE; cx++) {
            if (!marked(cx, cy)) continue;
            for (int s = 0; s < 4; s++) {
                if (marked(cx + nx[s], cy + ny[s])) continue;
                if (ruko_bitmap *edge = pod_bitmap(1, 16 + s))
                    ruko_draw_sprite(edge, target, 0, 0, cx * 32, cy * 32, 32, 32);
            }
        }
}
