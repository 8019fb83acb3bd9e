// Fuzzes the player file reader and replays the first few stored solutions it accepts (the
// replay is the same code for every room, and replaying all of them made the target slow).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/rules/eater.h"
#include "game/rules/moves.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "game/rules/roomtext.h"

static const char *const room_rows[15] = {
    "w.W....t.T.T...", "..W..f.F.......", ".......F..@@...", "d.D.......@....", "..D..s.SS......",
    ".......S...*...", "...0..i....*...", "..000.i........", "...0.....TTT...", ".........TtT...",
    "....@@@@.......", "....@..@.......", "...........ii..", "..W.w......i...", "..............."};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        rules_init();
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 15; x++) layer_put(puzzle, 0, x, y, ascii_to_code(room_rows[y][x]));
        validate_block_groups();
        rec_start();
        ready = true;
    }
    for (auto &s : player_solution) {
        free(s);
        s = nullptr;
    }
    read_player_text(reinterpret_cast<const char *>(data), static_cast<int>(size));
    int replayed = 0;
    for (auto *s : player_solution) {
        if (!s) continue;
        // Every line read is kept (a garbage line too, so it is never lost): none is empty.
        if (strlen(s) < 1) __builtin_trap();
        if (replayed++ >= 3) continue;
        copy_puzzle(puzzle, initial_state);
        rec_load_from_string(s);
        for (int i = 0; i < 40 && rec.len < static_cast<int>(strlen(rec.buf)); i++) rec_redo();
        rec_undo();
        clear_eaters();
    }
    (void)get_total_score();
    return 0;
}
