// Eaters: the invisible workers that eat a chocolate piece cell by cell.
#pragma once
#include <cstdint>

struct ruko_bitmap;
struct cpod;

#define EATER_POOL_SIZE 112

struct eater {
    int32_t node[225][3]; // x, y, and the clock value at which that cell is eaten
    int32_t count;
    int32_t clock;
    int32_t duration;
    int32_t next;
    int32_t code;
    int32_t ref_x, ref_y;
};

extern thread_local cpod *eater; // pea pod of EATER_POOL_SIZE records, one per thread
extern thread_local int32_t last_eater_x, last_eater_y;

// Plans an eater for the piece marked non-zero in bmp, starting at (x, y).
// bmp is used as scratch. A full pool makes nothing.
void make_eater(ruko_bitmap *bmp, int x, int y, int code);
// Advances one eater by one tick: eats the cells due, with sounds, crumbs and bite marks.
void move_eater(struct eater *e);
// One tick of every eater in the pool, last to first, as the animation loop does it.
void move_all_eaters();
// Empties the pool (level start, undo, redo, restart).
void clear_eaters();
// Number of eaters in the pool that still have cells to eat.
int eaters_busy();
void bite_choc(int x, int y, int side);
// Animation frame 0..7 of an idle animal: glances at adjacent food and blinks.
int animal_reaction(int code, int x, int y);
