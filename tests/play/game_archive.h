// The game's data and drawing state in the test process: the built archive, the colour tables,
// the work bitmaps, and small rooms laid out cell by cell.
#pragma once
#include <cstring>
#include <string>

#include "engine/ruko.h"
#include "game/play/board.h"
#include "game/play/colours.h"
#include "game/play/startup.h"
#include "game/rules/level_state.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"

namespace play_test {

// Loads <build>/bin/brix.dat into gfx_pod and builds what drawing needs, once per program.
// Returns false when the archive cannot be read.
inline bool load_game_archive()
{
    static int state = 0; // 0 not tried, 1 loaded, 2 failed
    if (state == 0) {
        pod_init();
        std::string path = std::string(QM_BINARY_DIR) + "/bin/brix.dat";
        state = ruko_load_pod_set(path.c_str(), gfx_pod) == 0 ? 1 : 2;
        if (state == 1) {
            draw_init();
            gfx_init();
            gfx_calculate_dark_col(game_palette(3));
        }
    }
    return state == 1;
}

// Empties the room in play: floor everywhere, no links, groups or marks; floor and wall style 0.
inline void clear_room()
{
    for (int layer = 0; layer < 4; layer++)
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 15; x++) layer_put(puzzle, layer, x, y, 0);
    puzzle->floor = 0;
    puzzle->wall = 0;
    move_type = 0;
    if (move_bmp) ruko_clear_bitmap(move_bmp);
    game_ticks = 0;
}

inline void put(int x, int y, int code, int group = 0, int link2 = 0, int mark = 0)
{
    layer_put(puzzle, 0, x, y, code);
    layer_put(puzzle, 1, x, y, group);
    layer_put(puzzle, 2, x, y, link2);
    layer_put(puzzle, 3, x, y, mark);
}

// An 8-bit bitmap that frees itself.
struct Bitmap {
    ruko_bitmap *bmp;
    Bitmap(int w, int h) : bmp(ruko_create_bitmap(w, h, 8)) {}
    ~Bitmap() { ruko_destroy_bitmap(bmp); }
    Bitmap(const Bitmap &) = delete;
    Bitmap &operator=(const Bitmap &) = delete;
    int at(int x, int y) const { return ruko_getpixel(bmp, x, y); }
};

// The room drawn into a fresh 480 x 480 picture.
struct Drawn : Bitmap {
    Drawn() : Bitmap(480, 480) { draw_puzzle_state(bmp); }
};

// Pixels of the w x h area at (x, y) that differ between two pictures.
inline int differing(const Bitmap &a, const Bitmap &b, int x, int y, int w, int h)
{
    int n = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) n += a.at(i, j) != b.at(i, j);
    return n;
}

} // namespace play_test
