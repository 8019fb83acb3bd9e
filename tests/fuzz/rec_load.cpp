// Fuzzes the recording file reader and replays whatever it accepts, forward and back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/rules/eater.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "game/rules/roomtext.h"

// Each input is written to a temporary file named after the process id, loaded as a recording and,
// if accepted, replayed to its end and undone again. The room below is built once, on the first
// call, and later inputs start from initial_state, so moves played for one input do not carry into
// the next.
static const char *const room_rows[15] = {
    "###############", "#w..WW..0.....#", "#...WW..00..i.#", "#.@@@...*...i.#", "#.......*.....#",
    "#.f..FF.....@.#", "#....F...tTT..#", "#..0.....T....#", "#..00..d.DD...#", "#.........D.s.#",
    "#..SS.........#", "#..S....ii....#", "#...........T.#", "#.@.......0...#", "###############"};

static void check(bool ok)
{
    if (!ok) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string path = "/tmp/fuzz_rec_load_" + std::to_string(getpid()) + ".txt";
    static bool ready;
    if (!ready) {
        rules_init();
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 15; x++) layer_put(puzzle, 0, x, y, ascii_to_code(room_rows[y][x]));
        validate_block_groups();
        // Links the three @ cells at x 2, 3 and 4 of row 3. Each link is stored twice: left in
        // layer 1 of the right-hand cell, right in layer 2 of its neighbour.
        layer_put(puzzle, 1, 3, 3, DIR_LEFT);
        layer_put(puzzle, 2, 2, 3, DIR_RIGHT);
        layer_put(puzzle, 1, 4, 3, DIR_LEFT);
        layer_put(puzzle, 2, 3, 3, DIR_RIGHT);
        rec_start();
        ready = true;
    }
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    rec_load_from_string("");
    copy_puzzle(puzzle, initial_state);
    int r = rec_load(path.c_str());
    check(r >= 0 && r <= 2);
    if (r != 0) {
        // A refused file must leave no moves behind.
        check(rec.buf[0] == 0);
        return 0;
    }
    check(rec_text_is_valid(rec.buf, static_cast<int>(strlen(rec.buf))));
    int length = static_cast<int>(strlen(rec.buf));
    while (rec.len < length) {
        int before = rec.len;
        rec_redo();
        // Without progress on every redo this loop would never end.
        check(rec.len > before);
        clear_eaters();
    }
    while (rec.len > 0) rec_undo();
    return 0;
}
