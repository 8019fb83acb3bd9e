// Fuzzes the room text reader, then checks the written text reads back the same and
// that live play of the loaded room and its replay from the recording agree.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/rules/eater.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "game/rules/roomtext.h"
#include "engine/gui/gui.h"

// Loads the input as a room, writes it out as text and reads that back for comparison. The room is
// then played with presses derived from the same bytes, undone to the start and redone to the end.
// This function flattens four layers of 225 cells into a 900-character string, so whole positions
// can be compared at those points.
static std::string state_of(struct puzzle *p)
{
    std::string s;
    for (int l = 0; l < 4; l++)
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 15; x++) s += static_cast<char>(layer_get(p, l, x, y));
    return s;
}

static void check(bool ok)
{
    if (!ok) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string path = "/tmp/fuzz_room_load_" + std::to_string(getpid()) + ".txt";
    static struct puzzle *loaded, *again;
    if (!loaded) {
        rules_init();
        loaded = create_puzzle(15, 15);
        again = create_puzzle(15, 15);
    }
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    if (load_room(loaded, path.c_str()) != 0) return 0;

    char *text = room_to_text(loaded);
    check(load_room_from_text(again, text, static_cast<int>(strlen(text))) == 0);
    free(text);
    check(strcmp(loaded->title, again->title) == 0 && strcmp(loaded->author, again->author) == 0);
    check(loaded->difficulty == again->difficulty && loaded->wall == again->wall &&
          loaded->floor == again->floor);
    check(loaded->validated == again->validated);
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            int c = layer_get(loaded, 0, x, y);
            check(c == layer_get(again, 0, x, y));
            // Layer 1 is compared for grouped cells only; elsewhere it may differ without failing
            // the check.
            if (is_grouped(c)) check(layer_get(loaded, 1, x, y) == layer_get(again, 1, x, y));
        }

    // Play: press pieces and drag them toward points chosen from the input bytes.
    copy_puzzle(puzzle, loaded);
    // The move, the eaters and the recording are globals that outlive a call, so they are reset
    // before the start position is taken.
    cancel_move();
    clear_eaters();
    rec_start();
    std::string start = state_of(puzzle);
    // An FNV-1a hash of the input seeds the presses, so the same bytes give the same play.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; i++) h = (h ^ data[i]) * 16777619u;
    for (int press = 0; press < 24; press++) {
        h = h * 1103515245u + 12345u;
        int cell = static_cast<int>((h >> 4) % 225);
        int cx = cell % 15, cy = cell / 15;
        int c = layer_get(puzzle, 0, cx, cy);
        if (c == CODE_EMPTY || c == CODE_WALL) continue;
        // Cells are 32 pixels wide, and the target lies up to 80 pixels from the pressed cell's
        // centre on each axis. For cx 0 that is -64 to 96, so drags can leave the board.
        int px = cx * 32 + 16 + static_cast<int>((h >> 8) % 161) - 80;
        int py = cy * 32 + 16 + static_cast<int>((h >> 16) % 161) - 80;
        vhand_board(nullptr, cx * 32 + 16, cy * 32 + 16, 1, GUI_PRESS);
        vhand_board(nullptr, px, py, 1, GUI_HELD);
        vhand_board(nullptr, 0, 0, 0, GUI_RELEASE);
        rules_settle(2000);
        clear_eaters();
    }
    std::string live = state_of(puzzle);
    check(rec_text_is_valid(rec.buf, static_cast<int>(strlen(rec.buf))));
    while (rec.len > 0) rec_undo();
    check(state_of(puzzle) == start);
    // Undo has to keep the text in rec.buf, since its full length marks where redo stops.
    while (rec.len < static_cast<int>(strlen(rec.buf))) {
        int before = rec.len;
        rec_redo();
        check(rec.len > before);
    }
    check(state_of(puzzle) == live);
    return 0;
}
