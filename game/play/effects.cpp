// Game ticks of level play, and the sparkles, confetti, crumbs and balloons they move.
#include <algorithm>
#include <cstdlib>

#include "engine/ruko.h"
#include "game/play/colours.h"
#include "game/play/effects.h"
#include "game/play/level.h"
#include "game/play/startup.h"
#include "game/rules/eater.h"
#include "game/rules/level_state.h"
#include "game/rules/moves.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"

// Drives level play at 85 ticks a second: move_all turns elapsed time into whole ticks, and each
// tick spawns celebration effects, moves the pooled records, steps the rules and advances the
// counters. The makers take a record from a pool, clear it and fill it; the movers later delete it
// softly by age or by place. Positions are in pixels, except those of crumbs, which are in cells.
// The blast lives in globals beside the pools, and its clock also runs in move_all.
cpod *sparkle = nullptr, *crumb = nullptr, *balloon = nullptr, *flag = nullptr;
int32_t frame_pile = 0;
// The pointer at the previous balloon step; the difference from the present one is the push given
// to a balloon that is struck.
static int last_mx = -1, last_my = -1;

enum { SPARKLE = 1, CONFETTI = 2, MAGIC = 3 };

// Takes a record; a full pool hands back slot 0 to overwrite.
template <typename T> static T *take(cpod *pool)
{
    if (!pool) return nullptr;
    int slot = cpod_get_free_item(pool);
    // Slot 0 may hold a live effect, so callers clear the whole record before they fill it.
    if (slot < 0) slot = 0;
    return static_cast<T *>(pool->items[slot]);
}

// Restarts the timer on each call, so a stretch of time is counted once. The remainder is stored
// when run is set.
static int tick_count(bool run)
{
    int ms = ruko_get_elapsed_time();
    ruko_reset_timer();
    // Scaled in 64 bits and limited first: in 32 bits ms * 65536 * 85 overflows past about
    // 385 ms. A frame of a second or more runs the 15 ticks it would have anyway.
    ms = std::clamp(ms, 0, 1000);
    // From an empty pile, 20 ms give 111411, which is 1 tick and 45875 left over; the next 20 ms
    // make 157286, which is 2 ticks and 26214 left over.
    int64_t t = static_cast<int64_t>(ms) * 65536 * 85 / 1000 + frame_pile;
    int ticks = static_cast<int>(std::min<int64_t>(t / 65536, 15));
    // Keeps the fraction alone. Whole ticks above the limit of 15 are dropped, so a long stall
    // slows the game instead of making it race to catch up.
    if (run) frame_pile = static_cast<int32_t>(t & 0xFFFF);
    return ticks;
}

// Uses up the time as well: the timer restarts here, so a move_all right after it finds almost
// nothing due.
int get_num_frames()
{
    return tick_count(true);
}

void make_confetti(int x, int y)
{
    auto *s = take<sparkle_rec>(sparkle);
    if (!s) return;
    *s = {};
    s->kind = CONFETTI;
    s->x = x * 65536;
    s->y = y * 65536;
    s->ax = ruko_random(1600) - 800;
    s->ay = ruko_random(1000) - 500;
    s->lifetime = 100;
    s->colour = 0;
    s->flutter = 0; // rain drifts down without the launch flutter
}

// Throws pieces up from below the screen at five places; the four off the centre are aimed
// inwards.
void make_confetti_explosion(int n)
{
    for (int i = 0; i < 1200; i++) {
        auto *s = take<sparkle_rec>(sparkle);
        if (!s) return;
        *s = {};
        s->kind = CONFETTI;
        s->colour = n % 3;
        s->x = 320 * 65536;
        s->y = 640 * 65536;
        s->ax = ruko_random(1600) - 800;
        s->ay = ruko_random(1000) - 500;
        s->dx = 0;
        s->lifetime = 100;
        s->flutter = 1;
        // The picture follows from the age, so random starting ages keep the pieces from turning
        // in step.
        s->age = ruko_random(200);
        // Between 12 and 13.5 pixels a tick upwards.
        s->dy = -(12 * 65536 + ruko_random(98304));
        switch (ruko_random(5)) {
        case 0:
            s->x = 160 * 65536;
            s->dx = 32768;
            break;
        case 1:
            s->x = 320 * 65536;
            s->dx = 0;
            break;
        case 2:
            s->x = 480 * 65536;
            s->dx = -32768;
            break;
        case 3:
            s->x = -20 * 65536;
            s->dx = 98304;
            break;
        default:
            s->x = 660 * 65536;
            s->dx = -98304;
            break;
        }
    }
}

void make_magic_sparkle(int x, int y, int a, int b)
{
    auto *s = take<sparkle_rec>(sparkle);
    if (!s) return;
    *s = {};
    s->kind = MAGIC;
    s->x = x * 65536;
    s->y = y * 65536;
    // The drift of 6144 outweighs the jitter of about 2048 either way. Over a life of 50 to 100
    // ticks it carries a sparkle some 5 to 9 pixels.
    s->dx = ruko_random(4096) - 2048 + 6144 * a;
    s->dy = ruko_random(4096) - 2048 + 6144 * b;
    s->lifetime = 50 + ruko_random(50);
}

static bool marked(int x, int y)
{
    // Cells off the board count as unmarked, so the board's edge also bounds a marked area.
    return x >= 0 && y >= 0 && x < 15 && y < 15 && ruko_getpixel(move_bmp, x, y) != 0;
}

// Each marked cell tries one of its four sides at random and gives off a sparkle only if the
// neighbour there is unmarked. The sparkles therefore trace the outline of the marked area and
// leave its inside empty.
void make_magic_sparkles()
{
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            if (!marked(x, y)) continue;
            bool vertical = ruko_random(2) == 1;
            int d = ruko_random(2) * 2 - 1;
            int hx = vertical ? 0 : d, vy = vertical ? d : 0;
            if (marked(x + hx, y + vy)) continue;
            // Starts on the shared edge at a random point along it: for x = 3 the edge lies at 128
            // when d is 1 and at 96 when d is -1.
            if (!vertical)
                make_magic_sparkle(32 * x + 16 + 16 * d, 32 * y + ruko_random(32), hx, 0);
            else make_magic_sparkle(32 * x + ruko_random(32), 32 * y + 16 + 16 * d, 0, vy);
        }
}

int32_t blast_t = -1, blast_x = 0, blast_y = 0;
// The cells the blast blew up, for its middle.
static int blast_x0, blast_y0, blast_x1, blast_y1;

// Debris: chunks thrown out of the cell away from the blast's middle, rising first, then falling.
static void make_debris(int cx, int cy)
{
    for (int i = 0; i < 6; i++) {
        if (!sparkle) return;
        int slot = cpod_get_free_item(sparkle);
        // Debris gives way when the pool is full, unlike confetti, which overwrites slot 0.
        if (slot < 0) return;
        auto *s = static_cast<sparkle_rec *>(sparkle->items[slot]);
        *s = {};
        s->kind = SPARKLE_DEBRIS;
        s->x = (cx * 32 + 4 + ruko_random(24)) * 65536;
        s->y = (cy * 32 + 4 + ruko_random(24)) * 65536;
        int ox = (s->x >> 16) - blast_x, oy = (s->y >> 16) - blast_y;
        // The sum of both distances splits the speed between the axes; at least 1 avoids a
        // division by zero for a chunk right on the middle.
        int len = std::max(1, std::abs(ox) + std::abs(oy));
        int speed = 65536 + ruko_random(3 * 65536);
        s->dx = static_cast<int32_t>(int64_t(speed) * ox / len) + ruko_random(40000) - 20000;
        s->dy = static_cast<int32_t>(int64_t(speed) * oy / len) - 65536 - ruko_random(65536);
        s->lifetime = 40 + ruko_random(40);
        s->colour = ruko_random(8);
    }
}

void start_blast(int cx, int cy)
{
    // Cells of one blast (a chain goes off in the same tick) widen it; a later blast starts anew.
    if (blast_t < 0 || blast_t > 2) {
        blast_x0 = blast_x1 = cx;
        blast_y0 = blast_y1 = cy;
    }
    blast_x0 = std::min(blast_x0, cx);
    blast_x1 = std::max(blast_x1, cx);
    blast_y0 = std::min(blast_y0, cy);
    blast_y1 = std::max(blast_y1, cy);
    // Each joining cell restarts the clock, so the flash and shake begin again and the next cell
    // has another two ticks to join.
    blast_t = 0;
    // Cells 5 to 7 give (5 + 7 + 1) * 16 = 208, the centre of cell 6. The middle must be set
    // before make_debris, which throws chunks away from it.
    blast_x = (blast_x0 + blast_x1 + 1) * 16;
    blast_y = (blast_y0 + blast_y1 + 1) * 16;
    make_debris(cx, cy);
}

void end_blast()
{
    blast_t = -1;
}

void blast_shake(int *dx, int *dy)
{
    *dx = *dy = 0;
    // The environment is read once, at the first call.
    static const int off = [] {
        const char *e = std::getenv("QM_SCREEN_SHAKE");
        return e && std::atoi(e) == 0;
    }();
    if (!screen_shake || off || blast_t < 0 || blast_t >= 24) return;
    // A jolt that dies away: four pixels at first, one at the end, changing every other tick.
    static const int8_t path[12][2] = {{3, -2}, {-3, 2}, {2, 3}, {-2, -3}, {3, 1}, {-1, -2},
                                       {2, -1}, {-2, 1}, {1, 2}, {-1, -1}, {1, 0}, {0, 1}};
    // Twelve offsets held for two ticks each fill the 24 ticks let through above.
    const int8_t *p = path[blast_t / 2];
    // The scale is 4, 3 and 2 for eight ticks each: (3, -2) at tick 0 becomes (4, -2), and (3, 1)
    // at tick 8 stays (3, 1).
    int scale = 4 - blast_t / 8;
    *dx = p[0] * scale / 3;
    *dy = p[1] * scale / 3;
}

void make_crumbs(int cx, int cy, int count, int sprite)
{
    // The crumbs of an explosion come with its flash, debris and shake.
    if (sprite == 10) start_blast(cx, cy);
    for (int i = 0; i < count; i++) {
        if (!crumb) return;
        int slot = cpod_get_free_item(crumb);
        // A full pool ends the loop, so crumbs already lying are kept.
        if (slot < 0) return;
        auto *c = static_cast<crumb_rec *>(crumb->items[slot]);
        *c = {};
        // Whole units are cells here, and the random fraction places the crumb anywhere within its
        // cell.
        c->x = cx * 65536 + ruko_random(65535);
        c->y = cy * 65536 + ruko_random(65535);
        c->dx = ruko_random(2000) - 1000;
        c->dy = ruko_random(2000) - 1000;
        // Starts the crumb ten steps along its way. The damping in move_sparkles_and_crumbs lets
        // it travel only about eight steps more before it lies still.
        c->x += 10 * c->dx;
        c->y += 10 * c->dy;
        c->sprite = sprite;
        c->lifetime = 200 + ruko_random(200);
        c->frame = ruko_random(8);
    }
}

// Takes x and y already in 16.16, unlike make_confetti, which takes whole pixels.
void make_balloon(int x, int y)
{
    if (!balloon) return;
    int slot = cpod_get_free_item(balloon);
    if (slot < 0) slot = 0;
    auto *b = static_cast<balloon_rec *>(balloon->items[slot]);
    *b = {};
    b->slot = slot;
    b->x = x;
    b->y = y;
    b->dx = (ruko_random(8000) - 4000) * 20;
    b->colour = ruko_random(4);
    if (ruko_random(10000) == 0 || animal_was_eaten) b->colour = 4;
    // All ribbon points start in one spot below the balloon; move_ribbon draws them out over the
    // next ticks.
    for (auto &p : b->ribbon) {
        p[0] = x;
        p[1] = y + 28 * 65536;
    }
}

// Walks a pool from its last position to its first; the visit may delete the record it visits.
template <typename T, typename F> static void each_backwards(cpod *pool, F visit)
{
    if (!pool) return;
    for (int pos = pool->count - 1; pos >= 0; pos--) {
        int slot = pool->order[pos];
        visit(static_cast<T *>(pool->items[slot]), slot);
    }
}

// Treats the ribbon as a chain: point 0 is tied under the balloon, and each later point sinks,
// waves and is pulled back to within six pixels of the one above. It must run from the top down,
// because each point is measured against its neighbour's new place.
void move_ribbon(balloon_rec *b)
{
    int tilt = std::clamp(2 * b->sway, -8 * 65536, 8 * 65536);
    b->ribbon[0][0] = b->x - tilt;
    b->ribbon[0][1] = b->y + 27 * 65536;
    for (int i = 1; i < 16; i++) {
        int32_t *p = b->ribbon[i];
        const int32_t *q = b->ribbon[i - 1];
        // The sinking lessens along the chain, from 0x11000 (just over a pixel) at point 1 to
        // 0x3000 at point 15.
        p[1] += 0x2000 + 0xF000 - 0x1000 * (i - 1);
        // Each point waves four ticks behind the one above and more widely; the slot shifts the
        // phase so that balloons do not wave together.
        p[0] += (fcos((game_ticks - 4 * i) * 512 + b->slot * 13107) >> 6) * (i + 10);
        int ddx = p[0] - q[0], ddy = p[1] - q[1];
        int ax = std::abs(ddx), ay = std::abs(ddy);
        // Estimates the length without a square root and never too short: 3 across and 6 down
        // count as 7.5, so the scale is 0.8 and the point ends at 2.4 and 4.8.
        int len = std::max(ax, ay) + std::min(ax, ay) / 2;
        if (len > 6 * 65536) {
            int scale = fdiv(6 * 65536, len);
            p[0] = q[0] + fmul(ddx, scale);
            p[1] = q[1] + fmul(ddy, scale);
        }
    }
}

void move_balloons()
{
    if (finished_level_count > 50 && game_ticks % 16 == 0) {
        int x = ruko_random(120);
        if (ruko_random(2) == 1) x = 640 - x;
        make_balloon(x * 65536, 540 * 65536);
    }
    int mx = 0, my = 0;
    ruko_get_mouse(&mx, &my, nullptr);
    each_backwards<balloon_rec>(balloon, [&](balloon_rec *b, int slot) {
        b->x += b->dx;
        b->y += b->dy;
        b->sway += b->sway_speed;
        b->dx = b->dx * 63 / 64;
        // Lift against damping settles at 64 * 1536, or 1.5 pixels a tick upwards.
        b->dy = b->dy * 63 / 64 - 1536;
        // A damped spring: the sway pulls itself back while sideways speed pushes it out.
        b->sway_speed = b->sway_speed * 31 / 32 - b->sway / 80 + b->dx / 40;
        b->sway = std::clamp(b->sway, -6 * 65536, 6 * 65536);
        // A balloon just touched sits out the next tick, so a resting pointer cannot push it on
        // every tick.
        if (b->touched == 0) {
            int ex = (b->x >> 16) - mx, ey = (b->y >> 16) - my;
            int d2 = ex * ex + ey * ey;
            if (d2 < 576) {
                // Within 16 pixels the balloon takes on the pointer's movement; in the ring out to
                // 24 it is pushed away from the pointer.
                if (d2 < 256) {
                    b->dx += (mx - last_mx) * 8000;
                    b->dy += (my - last_my) * 8000;
                } else {
                    b->dx += 6000 * ex;
                    b->dy += 6000 * ey;
                }
                b->touched = 1;
                b->sway_speed *= 10;
            }
        } else {
            b->touched = 0;
        }
        move_ribbon(b);
        // The ribbon reaches at most about 27 + 15 * 6 = 117 pixels below the balloon, so it has
        // left the screen too.
        if (b->y < -150 * 65536) cpod_delete_item_soft(balloon, slot);
    });
    // Updated after the walk, so that all balloons in a tick see the same pointer movement.
    last_mx = mx;
    last_my = my;
}

void move_sparkles_and_crumbs()
{
    each_backwards<sparkle_rec>(sparkle, [](sparkle_rec *s, int slot) {
        s->age++;
        s->x += s->dx;
        s->y += s->dy;
        switch (s->kind) {
        case SPARKLE:
            s->dx = s->dx * 127 / 128;
            s->dy = s->dy * 127 / 128;
            if (s->age > s->lifetime) cpod_delete_item_soft(sparkle, slot);
            break;
        case CONFETTI:
            if (s->flutter == 0) {
                s->dx = s->dx * 240 / 256;
                s->dy = s->dy * 240 / 256;
            } else {
                s->dx = s->dx * 254 / 256;
                s->dy = s->dy * 254 / 256;
                if (ruko_random(40) == 0) {
                    s->flutter = 0;
                    if (ruko_random(5) == 0) s->ax *= 3;
                }
                // A piece that starts to fall loses its launch flight at once and takes the
                // heavier damping.
                if (s->dy > 0) s->flutter = 0;
            }
            s->dx += s->ax;
            // Without flutter the speed settles near 16 * (4096 + ay), about one pixel a tick
            // downwards.
            s->dy += s->ay + 4096;
            // Confetti ends by place, not by age. The test for falling spares the explosion's
            // pieces, which start at 640, below this limit.
            if (s->dy > 0 && s->y > 500 * 65536) cpod_delete_item_soft(sparkle, slot);
            break;
        case MAGIC:
            if (s->age > s->lifetime) cpod_delete_item_soft(sparkle, slot);
            break;
        case SPARKLE_DEBRIS:
            s->dx = s->dx * 62 / 64;
            s->dy = s->dy * 62 / 64 + 6000;
            if (s->age > s->lifetime) cpod_delete_item_soft(sparkle, slot);
            break;
        }
    });
    each_backwards<crumb_rec>(crumb, [](crumb_rec *c, int slot) {
        c->age++;
        c->x += c->dx;
        c->y += c->dy;
        c->dx = c->dx * 14 / 16;
        c->dy = c->dy * 14 / 16;
        if (c->age > c->lifetime) cpod_delete_item_soft(crumb, slot);
    });
}

// Runs the due ticks in a fixed order, then places one GUI element once for the whole frame.
void move_all()
{
    int ticks = tick_count(true);
    for (int t = 0; t < ticks; t++) {
        if (finished_level_count > 150 && game_ticks % 2 == 0)
            make_confetti(ruko_random(680) - 20, -20);
        // The count rises by one a tick, so this equality holds for a single tick and the burst
        // comes once.
        if (finished_level_count == 100) make_confetti_explosion(0);
        if (move_type == CODE_MAGIC) make_magic_sparkles();
        move_sparkles_and_crumbs();
        move_balloons();
        if (game_ticks % 4 == 0 && slide_ice >= 1 && slide_ice <= 4) step_ice_slide();
        move_all_eaters();
        check_finished_level();
        // Once positive, the count runs on by itself and serves as the clock of the celebration,
        // here and in the drawing.
        if (finished_level_count > 0) finished_level_count++;
        game_ticks++;
        if (game_ticks % 85 == 0) player_stat_step(&current_player_stats()->seconds);
        if (show_message_count > 0) show_message_count--;
        if (blast_t >= 0 && ++blast_t > 60) blast_t = -1;
    }
    if (!showing_info) {
        guie *cont = ruko_get_gui_element(1);
        // Slides the element up from 900 to 420: count 119 gives 424, and from 120 on it rests.
        if (cont) cont->y = 4 * finished_level_count <= 479 ? 900 - 4 * finished_level_count : 420;
    }
}

// A balloon's ribbon: along each of its 15 segments, one 4x2 dot of the dot picture (the row
// for the segment's slope) per pixel of the longer axis. The dots are drawn straight into the
// target, clipped as ruko_draw_sprite clips them: a sprite call per dot cost more than its
// eight pixels.
static void draw_ribbon(ruko_bitmap *target, const ruko_bitmap *dot, const balloon_rec *b)
{
    // Writing straight into the rows needs 8-bit pictures with row pointers; any other target, and
    // the screen itself, goes through the sprite call.
    const bool direct =
        dot->depth == 8 && target->depth == 8 && dot->line && target->line && target != ruko_screen;
    const int x1 = target->clip_x1, x2 = target->clip_x2, y1 = target->clip_y1,
              y2 = target->clip_y2;
    const int cols = std::min(4, dot->w);
    for (int i = 0; i < 15; i++) {
        int ddx = b->ribbon[i + 1][0] - b->ribbon[i][0];
        int ddy = b->ribbon[i + 1][1] - b->ribbon[i][1];
        int len = std::max(std::abs(ddx), std::abs(ddy));
        // Points of a new balloon may coincide, and the divisions below need a length.
        if (len == 0) continue;
        int sx = fdiv(ddx, len), sy = fdiv(ddy, len);
        // Row 32 is an upright segment; a slope of one half, 32768, gives 16 + 32 = 48. A full
        // slope to the right would give 64, hence the clamp.
        int row = std::clamp((sx >> 11) + 32, 0, 63);
        int x = b->ribbon[i][0], y = b->ribbon[i][1];
        const int rows = std::min(2, dot->h - row);
        for (int n = 0; n <= len / 65536; n++, x += sx, y += sy) {
            if (!direct) {
                ruko_draw_sprite(const_cast<ruko_bitmap *>(dot), target, 0, row, (x >> 16) - 2,
                                 y >> 16, 4, 2);
                continue;
            }
            const int px = (x >> 16) - 2, py = y >> 16;
            for (int j = 0; j < rows; j++) {
                if (py + j < y1 || py + j >= y2) continue;
                const uint8_t *s = dot->line[row + j];
                uint8_t *d = target->line[py + j];
                for (int k = 0; k < cols; k++)
                    if (s[k] && px + k >= x1 && px + k < x2) d[px + k] = s[k];
            }
        }
    }
}

void draw_balloons(ruko_bitmap *target, int layer)
{
    if (!balloon) return;
    // Goes by slot, not by pool order, so a balloon keeps its place in front of or behind the
    // others.
    for (int slot = 0; slot < balloon->capacity; slot++) {
        if (balloon->types[slot] == 0) continue;
        auto *b = static_cast<balloon_rec *>(balloon->items[slot]);
        // Nine tilts, pictures 8 to 16, with 12 upright.
        int t = std::clamp(b->sway >> 16, -4, 4);
        ruko_bitmap *pic = pod_bitmap(POD_BALLOONS, 12 + t);
        if (!pic) continue;
        int px = (b->x >> 16) - pic->w / 2, py = (b->y >> 16) - pic->h / 2;
        if (layer == 0) {
            ruko_draw_sprite_shadow(pic, target, 0, 0, px - 10, py + 5, pic->w, pic->h, dark_col);
            continue;
        }
        ruko_draw_sprite_pal(pic, target, 0, 0, px, py, pic->w, pic->h,
                             balloon_col + 256 * b->colour);
        if (ruko_bitmap *dot = pod_bitmap(POD_BALLOONS, 18 + b->colour))
            draw_ribbon(target, dot, b);
    }
}
