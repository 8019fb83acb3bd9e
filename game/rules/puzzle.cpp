// The room record: creation, copying, clearing and built-in room conversion.
#include "game/rules/puzzle.h"

#include <cstdlib>
#include <cstring>

#include "engine/files/container.h"
#include "engine/gfx/bitmap.h"
#include "game/rules/eater.h"
#include "game/rules/recording.h"

// Holds the room record and the work maps around it, and gives the rest of the rules their access
// to cells. Cell reads and writes go straight to a layer's line table after a bounds check, so the
// width and height in the record must match its bitmaps. The direction tables share one index, the
// DIR_ codes, with entry 0 meaning no step. rules_init fills in whatever this thread lacks and
// notes what it made, and rules_exit takes down just those things.
const int32_t dir_dx[5] = {0, -1, 1, 0, 0};
const int32_t dir_dy[5] = {0, 0, 0, -1, 1};
// Left and right swap, as do up and down: other_dir[DIR_UP] is 4, DIR_DOWN.
const int32_t other_dir[5] = {0, 2, 1, 4, 3};

// 0 straight across, 1 straight up and down; corners by the two sides they join:
// 2 left and up, 3 right and up, 4 right and down, 5 left and down.
const int32_t body_segment[16] = {
    0, 0, 2, 5, // toward the head: left
    0, 0, 3, 4, // right
    2, 3, 1, 1, // up
    5, 4, 1, 1, // down
};

thread_local struct puzzle *puzzle;
struct puzzle *internal_puzzle[120];
thread_local struct puzzle *initial_state;
thread_local struct puzzle *old_puzzle, *undo_puzzle, *backup_puzzle, *temp_puzzle;
thread_local ruko_bitmap *move_bmp;
thread_local ruko_bitmap *group_bmp;
thread_local ruko_bitmap *snake_bmp;
thread_local ruko_bitmap *temp_bmp;

bool in_grid(int x, int y)
{
    return x >= 0 && y >= 0 && x < PUZZLE_SIZE && y < PUZZLE_SIZE;
}

int link_dir(int value)
{
    // A stray layer value such as 7 becomes 0 here, so the result can index the five-entry
    // direction tables without running past them.
    return value >= 1 && value <= 4 ? value : 0;
}

// Layers are always 8-bit and exactly width x height, so the line table is used directly.
int layer_get(const struct puzzle *p, int layer, int x, int y)
{
    if (!p || x < 0 || y < 0 || x >= p->width || y >= p->height) return 0;
    return p->layer[layer]->line[y][x];
}

void layer_put(struct puzzle *p, int layer, int x, int y, int value)
{
    if (!p || x < 0 || y < 0 || x >= p->width || y >= p->height) return;
    p->layer[layer]->line[y][x] = static_cast<uint8_t>(value);
}

struct puzzle *create_puzzle(int w, int h)
{
    // calloc leaves validation, filename and validated at zero; puzzle_clear does not touch these.
    auto *p = static_cast<struct puzzle *>(calloc(1, sizeof(struct puzzle)));
    p->width = w;
    p->height = h;
    for (auto &l : p->layer) l = ruko_create_bitmap(w, h, 8);
    puzzle_clear(p);
    return p;
}

void destroy_puzzle(struct puzzle *p)
{
    if (!p) return;
    for (auto *l : p->layer) ruko_destroy_bitmap(l);
    free(p);
}

void copy_puzzle(struct puzzle *dst, const struct puzzle *src)
{
    if (!dst || !src || dst == src) return;
    dst->width = src->width;
    dst->height = src->height;
    // Only the source's area is written: a larger dst keeps its old cells beyond it, although its
    // width and height now say otherwise.
    for (int l = 0; l < 4; l++)
        for (int y = 0; y < src->height; y++)
            for (int x = 0; x < src->width; x++)
                ruko_putpixel(dst->layer[l], x, y, ruko_getpixel(src->layer[l], x, y));
    dst->wall = src->wall;
    dst->floor = src->floor;
    memcpy(dst->title, src->title, sizeof dst->title);
    memcpy(dst->author, src->author, sizeof dst->author);
    dst->difficulty = src->difficulty;
    dst->validation = src->validation;
    memcpy(dst->filename, src->filename, sizeof dst->filename);
    dst->validated = src->validated;
}

void puzzle_clear(struct puzzle *p)
{
    if (!p) return;
    strcpy(p->title, "Untitled");
    strcpy(p->author, "Anon.");
    p->wall = 0;
    p->floor = 0;
    p->difficulty = 2;
}

int getp(int x, int y)
{
    // Outside reads as 255, not 0 as in layer_get, so a caller can tell the edge of the room from
    // an empty cell.
    if (!puzzle || x < 0 || y < 0 || x >= puzzle->width || y >= puzzle->height) return CODE_OUTSIDE;
    return puzzle->layer[0]->line[y][x];
}

void convert_bmp_to_puzzle(ruko_bitmap *bmp, struct puzzle *p)
{
    if (!bmp || !p) return;
    // The source is four 15 x 15 quarters: top left is layer 0, bottom right layer 1, bottom left
    // layer 2. Cell (2,3) takes its layer 1 value from (17,18) and its layer 2 value from (2,18).
    // Layer 3 is left as it was.
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            layer_put(p, 0, x, y, ruko_getpixel(bmp, x, y));
            layer_put(p, 1, x, y, ruko_getpixel(bmp, x + 15, y + 15));
            layer_put(p, 2, x, y, ruko_getpixel(bmp, x, y + 15));
        }
    p->wall = ruko_getpixel(bmp, 15, 0);
    p->floor = ruko_getpixel(bmp, 16, 0);
}

// One flag for each thing rules_init made itself, so that rules_exit leaves alone what already
// existed.
static thread_local bool made_puzzle, made_move_bmp, made_group_bmp, made_snake_bmp,
    made_eater_pool, made_rec;

void rules_init()
{
    if (!puzzle) {
        puzzle = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
        made_puzzle = true;
    }
    if (!move_bmp) {
        move_bmp = ruko_create_bitmap(PUZZLE_SIZE, PUZZLE_SIZE, 8);
        made_move_bmp = true;
    }
    if (!group_bmp) {
        group_bmp = ruko_create_bitmap(PUZZLE_SIZE, PUZZLE_SIZE, 8);
        made_group_bmp = true;
    }
    if (!snake_bmp) {
        snake_bmp = ruko_create_bitmap(PUZZLE_SIZE, PUZZLE_SIZE, 8);
        made_snake_bmp = true;
    }
    if (!eater) {
        eater = ruko_create_pea_pod(EATER_POOL_SIZE, sizeof(struct eater));
        made_eater_pool = true;
    }
    // A null initial_state stands for "no recording yet". This step needs the room made above,
    // because rec_init copies it as the start position.
    if (!initial_state) {
        rec_init();
        made_rec = true;
    }
}

void rules_exit()
{
    if (made_rec) rec_exit();
    if (made_eater_pool) {
        ruko_destroy_pod(eater);
        eater = nullptr;
    }
    if (made_snake_bmp) {
        ruko_destroy_bitmap(snake_bmp);
        snake_bmp = nullptr;
    }
    if (made_group_bmp) {
        ruko_destroy_bitmap(group_bmp);
        group_bmp = nullptr;
    }
    if (made_move_bmp) {
        ruko_destroy_bitmap(move_bmp);
        move_bmp = nullptr;
    }
    if (made_puzzle) {
        destroy_puzzle(puzzle);
        puzzle = nullptr;
    }
    made_puzzle = made_move_bmp = made_group_bmp = made_snake_bmp = made_eater_pool = made_rec =
        false;
}
