// The room record, its cell and direction codes, and the global rooms and work maps.
#pragma once
#include <cstdint>

struct ruko_bitmap;

enum {
    CODE_EMPTY = 0,
    CODE_WALL = 1,
    CODE_ANIMAL_W = 2,
    CODE_ANIMAL_F = 3,
    CODE_ANIMAL_D = 4,
    CODE_ANIMAL_S = 5,
    CODE_ANIMAL_T = 6,
    CODE_SNAKE = 7,
    CODE_CHOC_W = 12,
    CODE_CHOC_F = 13,
    CODE_CHOC_D = 14,
    CODE_CHOC_S = 15,
    CODE_TURKISH = 16,
    CODE_BLOCK = 20,
    CODE_MAGIC = 21,
    CODE_ICE = 22,
    CODE_OUTSIDE = 255,
};

// Kinds of cell codes.
// The five animals: the four that eat chocolate and the turkish one.
inline bool is_animal(int c)
{
    return c >= CODE_ANIMAL_W && c <= CODE_ANIMAL_T;
}
// The four animals that eat chocolate (all but the turkish one).
inline bool is_chocolate_eater(int c)
{
    return c >= CODE_ANIMAL_W && c <= CODE_ANIMAL_S;
}
inline bool is_chocolate(int c)
{
    return c >= CODE_CHOC_W && c <= CODE_CHOC_S;
}
// Blocks, magic blocks and ice: pieces of any shape whose cells share a group number (layer1).
inline bool is_grouped(int c)
{
    return c >= CODE_BLOCK && c <= CODE_ICE;
}
// Cells whose layer1 and layer2 hold something: a snake's links, a grouped piece's number.
inline bool has_links(int c)
{
    return c == CODE_SNAKE || is_grouped(c);
}
// What an animal eats (its chocolate; the turkish block for the turkish animal), and back.
constexpr int FOOD_OFFSET = CODE_CHOC_W - CODE_ANIMAL_W;
static_assert(CODE_CHOC_S - CODE_ANIMAL_S == FOOD_OFFSET &&
              CODE_TURKISH - CODE_ANIMAL_T == FOOD_OFFSET);
inline int food_of(int animal)
{
    return animal + FOOD_OFFSET;
}
inline int eater_of(int food)
{
    return food - FOOD_OFFSET;
}

enum { DIR_NONE = 0, DIR_LEFT = 1, DIR_RIGHT = 2, DIR_UP = 3, DIR_DOWN = 4 };

#define PUZZLE_SIZE 15

struct puzzle {
    int32_t width;
    int32_t height;
    ruko_bitmap *layer[4];
    int32_t wall;
    int32_t floor;
    char title[256];
    char author[256];
    int32_t difficulty;
    uint32_t validation;
    char filename[512];
    int32_t validated;
};

extern const int32_t dir_dx[5];
extern const int32_t dir_dy[5];
extern const int32_t other_dir[5];
// Body picture (0..5) of a snake segment, indexed by
// (toward-head direction - 1) * 4 + (toward-tail direction - 1).
extern const int32_t body_segment[16];

// The room being played, the recording's rooms and the work maps belong to one thread each:
// a solver on another thread makes its own with rules_init and never sees the game's.
extern thread_local struct puzzle *puzzle;
extern struct puzzle *internal_puzzle[120];
extern thread_local struct puzzle *initial_state;
extern thread_local struct puzzle *old_puzzle, *undo_puzzle, *backup_puzzle, *temp_puzzle;
extern thread_local ruko_bitmap *move_bmp;
extern thread_local ruko_bitmap *group_bmp;
extern thread_local ruko_bitmap *snake_bmp;
extern thread_local ruko_bitmap *temp_bmp;

struct puzzle *create_puzzle(int w, int h);
void destroy_puzzle(struct puzzle *p);
// dst's layers must be at least as large as src's.
void copy_puzzle(struct puzzle *dst, const struct puzzle *src);
// Resets the descriptive fields only; layers, validation and filename stay.
void puzzle_clear(struct puzzle *p);
// layer0 code of the global room, 255 outside it.
int getp(int x, int y);
// Fills p from a built-in room's 30 x 30 source bitmap.
void convert_bmp_to_puzzle(ruko_bitmap *bmp, struct puzzle *p);

// Layer access; reads outside the grid give 0, writes there are dropped.
int layer_get(const struct puzzle *p, int layer, int x, int y);
void layer_put(struct puzzle *p, int layer, int x, int y, int value);
bool in_grid(int x, int y);
// A link value from layer1 or layer2 as a direction code; anything but 1..4 counts as none.
int link_dir(int value);

// Creates whatever the rules need and does not exist yet on this thread (the room, the work
// maps, the eater pool, the recording), so tests and the solver can run without the game.
void rules_init();
// Destroys what rules_init created.
void rules_exit();
