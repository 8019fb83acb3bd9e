// fontgen: renders the font list into one pod file per font (256 glyph bitmaps, codes 0 to 255).
// Usage: fontgen <font list> <font folder> <output folder>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/container.h"
#include "engine/files/pod.h"
#include "engine/gfx/bitmap.h"
#include "tools/podbuild/glyphs.h"

// Reads the font list, then takes each font through rendering, copying its 256 cells into 8-bit
// bitmaps, and saving them as one pod. Cells are added in code order, so an item's position is its
// character code. The first failure ends the run with 1, leaving pods already written in place,
// while a wrong argument count returns 2.
int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: fontgen <font list> <font folder> <output folder>\n");
        return 2;
    }
    std::vector<font_source> fonts;
    std::string err;
    if (!read_font_list(argv[1], fonts, err)) {
        std::fprintf(stderr, "fontgen: %s\n", err.c_str());
        return 1;
    }
    for (const font_source &f : fonts) {
        std::vector<glyph_cell> cells;
        if (!render_font(f, argv[2], cells, err)) {
            std::fprintf(stderr, "fontgen: %s:%d: %s\n", argv[1], f.line, err.c_str());
            return 1;
        }
        cpod *pod = ruko_create_pod(256);
        std::snprintf(pod->name, sizeof pod->name, "font%d", f.pod);
        for (const glyph_cell &c : cells) {
            ruko_bitmap *b = ruko_create_bitmap(c.w, c.h, 8);
            // Copies row by row through the bitmap's line pointers, since the cell's pixels are
            // packed without padding.
            for (int y = 0; y < c.h; ++y)
                std::memcpy(b->line[y], &c.px[static_cast<size_t>(y) * c.w],
                            static_cast<size_t>(c.w));
            cpod_add_item(pod, CPOD_BITMAP, b);
        }
        char path[4096];
        std::snprintf(path, sizeof path, "%s/pod%03d.pod", argv[3], f.pod);
        // The result is kept so that the pod is destroyed on success and failure alike before the
        // check.
        int r = ruko_save_pod(path, pod);
        ruko_destroy_pod(pod);
        if (r != 0) {
            std::fprintf(stderr, "fontgen: cannot write %s\n", path);
            return 1;
        }
    }
    return 0;
}
