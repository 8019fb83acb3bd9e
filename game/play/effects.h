// Game ticks of level play, and the sparkles, confetti, crumbs and balloons they move.
// The crumbs the rules ask for (make_crumbs_explosion in game/rules/hooks.h) are made here.
#pragma once
#include <cstdint>

struct cpod;
struct ruko_bitmap;

// Positions and speeds are 16.16 fixed point.
struct sparkle_rec {
    int32_t x, y, dx, dy, ax, ay, kind, age, lifetime, flutter, colour;
};
struct crumb_rec {
    int32_t x, y, dx, dy, sprite, frame, age, lifetime;
};
struct balloon_rec {
    int32_t x, y, sway, dx, dy, sway_speed, colour, touched;
    int32_t ribbon[16][2];
    int32_t slot;
};

// Object pools of equal records (the eater pool belongs to the rules).
extern cpod *sparkle, *crumb, *balloon, *flag;
// The fraction of a tick carried to the next frame, 16.16.
extern int32_t frame_pile;

// Debris of a blast lives in the sparkle pool as this kind (sparkles are 1, confetti 2, magic
// sparkles 3); its colour field is the chunk it shows.
enum { SPARKLE_DEBRIS = 4 };
// The blast of a turkish block: ticks since it went off (-1 when none) and the middle of the
// cells it blew up, in pixels. Explosion crumbs start it; the level's pools end it.
extern int32_t blast_t, blast_x, blast_y;
void start_blast(int cx, int cy);
void end_blast();
// How far the board is shaken in this frame: a few pixels for a short while after a blast,
// nothing when the shake is switched off (the setting, or QM_SCREEN_SHAKE=0 for this run).
void blast_shake(int *dx, int *dy);

// Runs the game ticks due since the last frame.
void move_all();
// The ticks due since the last frame, without running them.
int get_num_frames();
void make_confetti(int x, int y);
void make_confetti_explosion(int n);
void make_magic_sparkle(int x, int y, int a, int b);
// count crumbs from the cell (cx, cy) with the given sprite; sprite 10, a blast, also starts
// its flash, debris and shake. Level play installs it as the rules' make_crumbs_explosion.
void make_crumbs(int cx, int cy, int count, int sprite);
void make_magic_sparkles();
void make_balloon(int x, int y);
void move_balloons();
void move_ribbon(balloon_rec *b);
void move_sparkles_and_crumbs();
// Layer 0 draws the balloons' shadows, layer 1 the balloons and their strings.
void draw_balloons(ruko_bitmap *target, int layer);
