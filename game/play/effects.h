// Game ticks of level play, and the sparkles, confetti, crumbs and balloons they move.
// make_crumbs_explosion, which the rules call, is declared in game/rules/standins.h.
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

// Runs the game ticks due since the last frame.
void move_all();
// The ticks due since the last frame, without running them.
int get_num_frames();
void make_confetti(int x, int y);
void make_confetti_explosion(int n);
void make_magic_sparkle(int x, int y, int a, int b);
void make_magic_sparkles();
void make_balloon(int x, int y);
void move_balloons();
void move_ribbon(balloon_rec *b);
void move_sparkles_and_crumbs();
// Layer 0 draws the balloons' shadows, layer 1 the balloons and their strings.
void draw_balloons(ruko_bitmap *target, int layer);
