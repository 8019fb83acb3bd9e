// Eaters: planning the eating order, eating on ticks, bite marks and idle animal glances.
#include "game/rules/eater.h"

#include "engine/files/container.h"
#include "engine/gfx/bitmap.h"
#include "game/rules/hooks.h"
#include "game/rules/level_state.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"

// Plans the removal of one connected piece of cells as a timed list, then plays that list back
// tick by tick. make_eater fills the list from a bitmap, and move_all_eaters must run once a tick
// so that move_eater clears the cells that are due and has bite_choc mark the chocolate around
// them. Finished eaters stay in the pod, no longer busy, until clear_eaters. The pod is per
// thread, and while it is null these calls do nothing. animal_reaction stands apart and only picks
// a frame.
thread_local cpod *eater;
// The latest cell that came due, stored even when move_eater then skips it.
thread_local int32_t last_eater_x = -20, last_eater_y = -20;

// Overwrites the caller's bitmap: 1 is a cell still to reach, 2 one already listed. A start
// outside the grid or on an empty pixel gives an eater with no cells, which never counts as busy.
void make_eater(ruko_bitmap *bmp, int x, int y, int code)
{
    if (!eater || !bmp) return;
    int slot = cpod_get_free_item(eater);
    if (slot < 0) return;
    auto *e = static_cast<struct eater *>(cpod_get_item(eater, slot, 0));
    if (!e) return;

    for (int j = 0; j < PUZZLE_SIZE; j++)
        for (int i = 0; i < PUZZLE_SIZE; i++)
            if (ruko_getpixel(bmp, i, j)) ruko_putpixel(bmp, i, j, 1);
    e->code = code;
    e->count = 0;
    e->clock = 0;
    e->next = 0;
    e->ref_x = e->ref_y = 0;

    // Marking the cell 2 at once keeps it from being listed twice when several neighbours reach
    // it.
    auto append = [&](int ax, int ay) {
        ruko_putpixel(bmp, ax, ay, 2);
        e->node[e->count][0] = ax;
        e->node[e->count][1] = ay;
        e->node[e->count][2] = 0;
        e->count++;
    };
    if (in_grid(x, y) && ruko_getpixel(bmp, x, y) == 1) append(x, y);

    static const int nx[4] = {-1, 1, 0, 0}, ny[4] = {0, 0, -1, 1};
    int sum_x = 0, sum_y = 0;
    // The node list is also the flood fill's queue, so count grows during the loop. Entries up to
    // i are final; the later ones are the open front, from which the next cell is chosen.
    for (int i = 0; i < e->count; i++) {
        int cx = e->node[i][0], cy = e->node[i][1];
        for (int k = 0; k < 4; k++) {
            int ax = cx + nx[k], ay = cy + ny[k];
            if (in_grid(ax, ay) && ruko_getpixel(bmp, ax, ay) == 1) append(ax, ay);
        }
        sum_x += cx;
        sum_y += cy;
        if (i + 1 >= e->count) continue;
        // Steer toward the middle of what has been eaten so far, pulled toward the
        // latest cell, so the eating spreads in a rounded front instead of a scan.
        e->ref_x = ((7 + sum_x) / (i + 1) + cx) / 2;
        e->ref_y = ((7 + sum_y) / (i + 1) + cy) / 2;
        int first_x = e->node[i + 1][0], first_y = e->node[i + 1][1];
        int best = i + 1, best_d = 0;
        for (int k = i + 1; k < e->count; k++) {
            int dx = e->node[k][0] - e->ref_x, dy = e->node[k][1] - e->ref_y;
            int d = dx * dx + dy * dy;
            // The first waiting cell always takes this penalty itself, so a cell off its row and
            // column wins at distance 8 against 4 + 5 = 9.
            if (e->node[k][0] == first_x || e->node[k][1] == first_y) d += 5;
            if (k == i + 1 || d < best_d) {
                best = k;
                best_d = d;
            }
        }
        if (best != i + 1)
            for (int f = 0; f < 3; f++) {
                int t = e->node[i + 1][f];
                e->node[i + 1][f] = e->node[best][f];
                e->node[best][f] = t;
            }
    }
    // Three cells give duration 36 and times 0, 12 and 24. Times rise by at least 2 per cell, so
    // no two cells share a tick.
    e->duration = 2 * e->count + 30;
    for (int k = 0; k < e->count; k++) e->node[k][2] = k * e->duration / e->count;
}

// Sides 0 to 3 are diagonal bites, 4 to 7 straight ones. A straight bite replaces a diagonal one,
// so 12 becomes 16 on side 6, but 16 then stays. Unmarked chocolate is left alone.
void bite_choc(int x, int y, int side)
{
    if (!in_grid(x, y)) return;
    int code = layer_get(puzzle, 0, x, y);
    // Only chocolate shows bites; a snake head's eating mark shares the value 1.
    if (!is_chocolate(code)) return;
    int m = layer_get(puzzle, 3, x, y);
    if (m == 1 || (m >= 10 && m <= 13 && side >= 4 && side <= 7))
        layer_put(puzzle, 3, x, y, 10 + side);
}

void move_eater(struct eater *e)
{
    if (!e) return;
    // Tests for equality, so the clock must pass through every value; jumping over a due time
    // would stall the eater for good.
    while (e->next < e->count && e->node[e->next][2] == e->clock) {
        int x = e->node[e->next][0], y = e->node[e->next][1];
        last_eater_x = x;
        last_eater_y = y;
        if (e->next == e->count - 1) {
            stop_sound(20);
            play_sound(21);
        } else {
            play_sound(20);
        }
        e->next++;
        // A cell blown up meanwhile may hold something else by now, even unmarked chocolate
        // pushed there; replay has eaten the whole piece at once, so only a cell still
        // marked as this piece is eaten here.
        if (layer_get(puzzle, 0, x, y) != e->code || layer_get(puzzle, 3, x, y) == 0) continue;
        player_stat_step(&current_player_stats()->eaten);
        layer_put(puzzle, 0, x, y, 0);
        layer_put(puzzle, 3, x, y, 0);
        make_crumbs_explosion(x, y, 3, e->code);
        bite_choc(x - 1, y - 1, 2);
        bite_choc(x, y - 1, 6);
        bite_choc(x + 1, y - 1, 3);
        bite_choc(x - 1, y, 5);
        bite_choc(x + 1, y, 7);
        bite_choc(x - 1, y + 1, 1);
        bite_choc(x, y + 1, 4);
        bite_choc(x + 1, y + 1, 0);
    }
    e->clock++;
}

void move_all_eaters()
{
    if (!eater) return;
    for (int i = eater->count - 1; i >= 0; i--)
        move_eater(static_cast<struct eater *>(cpod_get_item(eater, i, 0)));
}

void clear_eaters()
{
    if (eater) cpod_clear(eater);
}

int eaters_busy()
{
    int n = 0;
    if (!eater) return 0;
    for (int i = 0; i < eater->count; i++) {
        auto *e = static_cast<struct eater *>(cpod_get_item(eater, i, 0));
        if (e && e->next < e->count) n++;
    }
    return n;
}

int animal_reaction(int code, int x, int y)
{
    // The second modulo keeps t in 0..63 for negative sums. It advances every 20 ticks, shifted by
    // position so neighbours differ: x 2, y 1 at tick 0 gives 123 % 64 = 59, so q is 14 and food
    // at x + 1 gives frame 5.
    int t = ((33 * x + game_ticks / 20 + 57 * y) % 64 + 64) % 64;
    int q = t / 4;
    int food = food_of(code);
    int frame = 0;
    if (getp(x - 1, y) == food && (q == 5 || q == 15)) frame = 4;
    if (getp(x + 1, y) == food && (q == 2 || q == 14)) frame = 5;
    if (getp(x, y - 1) == food && (q == 7 || q == 12)) frame = 6;
    if (getp(x, y + 1) == food && (q == 9 || q == 11)) return 7;
    if (frame) return frame;
    // Reached only without a glance, so at t 37 food below still wins, as q is 9.
    return (t == 1 || t == 37 || t == 51) ? 1 : 0;
}
