// Groups and moves: picking pieces up, pushing, snakes, ice, magic blocks, eating and explosions.
#pragma once
#include <cstdint>

struct ruko_bitmap;
struct guie;

// The move state belongs to one thread, like the room it moves pieces in.
extern thread_local int32_t move_type; // code of the held piece, 0 when nothing is held
extern thread_local int32_t slide_ice; // 0 none, 1 right, 2 left, 3 down, 4 up, 5 stopped
extern thread_local int32_t start_mx, start_my;
extern thread_local int32_t snake_x, snake_y;
extern thread_local int32_t snake_head_x, snake_head_y, snake_tail_x, snake_tail_y;
extern thread_local int32_t move_was_made;
extern thread_local int32_t animal_was_eaten;
// 1 on a thread that runs the rules without the game (a solver): a move makes no sound and
// no effect and counts nothing in the player's statistics.
extern thread_local int32_t rules_headless;

// Marks with 1 in bmp every cell of the piece standing at (x, y), 0 elsewhere.
// On a snake it also finds its head and tail.
void find_group(ruko_bitmap *bmp, int x, int y);
// The board element's handler: press picks up, held drags, release lets go.
void vhand_board(guie *e, int x, int y, int buttons, int message);
// One step of the held piece; 1 when it moved (or was consumed), 0 when blocked.
int move_piece(int dx, int dy);
// One step of the snake whose head is at (snake_x, snake_y); silent skips the recording.
int move_snake(int dx, int dy, int silent);
void do_eat_chocolate(int x, int y);
void do_turkish_explode(int x, int y, int silent);
void validate_block_groups();
void validate_snakes();
// The slide step the animation loop runs every fourth tick while slide_ice is 1..4.
void step_ice_slide();
// Drops whatever is held or sliding without recording anything; undo, redo and
// restart call it because the room under the held piece is replaced.
void cancel_move();
// One game tick of the rules as the animation loop runs it: the slide step on
// every fourth tick, then every eater. Advances game_ticks.
void rules_tick();
// Runs rules_tick until no slide and no eater is left working (at most limit ticks);
// returns the ticks run.
int rules_settle(int limit = 100000);
