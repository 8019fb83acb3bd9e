// Fuzzes the TGA reader with arbitrary files: it must refuse or return a bitmap of a sane
// size, never read or write out of bounds.
#include <cstdint>
#include <cstdlib>

#include "engine/files/file.h"
#include "engine/files/image.h"
#include "engine/gfx/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static uint8_t *palette = ruko_tga_palette = ruko_create_palette();
    (void)palette;
    ruko_file *f = ruko_fopen_memory(data, (int32_t)size);
    ruko_bitmap *b = ruko_read_tga(f);
    ruko_fclose(f);
    if (b) {
        if (b->w < 1 || b->h < 1 || b->w > 8192 || b->h > 8192 || (b->depth != 8 && b->depth != 32))
            abort();
        // Touch the first and last row so a short allocation would show.
        volatile uint8_t sum = b->line[0][0] + b->line[b->h - 1][b->w * (b->depth / 8) - 1];
        (void)sum;
        ruko_destroy_bitmap(b);
    }
    return 0;
}
