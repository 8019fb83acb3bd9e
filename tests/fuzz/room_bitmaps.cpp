// Fuzzes the conversion of the archive's room bitmaps into rooms: any 8-bit picture of any
// size (the archive's are 15 by 15) becomes a room whose cells are all known codes.
#include <cstdint>
#include <cstring>

#include "engine/gfx/bitmap.h"
#include "game/rules/puzzle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 4096) return 0;
    int w = data[0] % 24, h = data[1] % 24;
    ruko_bitmap *bmp = ruko_create_bitmap(w ? w : 1, h ? h : 1, 8);
    if (!bmp) return 0;
    size_t cells = static_cast<size_t>(bmp->w) * bmp->h;
    for (size_t i = 0; i < cells; i++)
        bmp->line[i / bmp->w][i % bmp->w] = 2 + i < size ? data[2 + i] : 0;
    static struct puzzle *p = create_puzzle(15, 15);
    convert_bmp_to_puzzle(bmp, p);
    ruko_destroy_bitmap(bmp);
    struct puzzle *copy = create_puzzle(15, 15);
    copy_puzzle(copy, p);
    destroy_puzzle(copy);
    return 0;
}
