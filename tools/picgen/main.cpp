// picgen: draws every picture of the data archive and writes pods 0 to 11, 15 to 17 and 20 as pod
// files.
//   picgen <palette source> <data folder> <pod folder> [preview folder]
//   picgen --icons <palette source> <folder>   the desktop icons, icon-SIZE.png
//   picgen --tga-png <picture.tga> <out.png>    a screenshot of the game as PNG
#include <cstdio>
#include <exception>
#include <string>

#include "art.h"
#include "engine/files/image.h"
#include "engine/gfx/bitmap.h"
#include "png.h"
#include "pods_out.h"
#include "preview.h"

using namespace picgen;

// The hicolor sizes a desktop looks for.
static const int icon_sizes[] = {16, 24, 32, 48, 64, 128, 256};

static int write_icons(const char *palette_source, const std::string &folder)
{
    PaletteSet ps = load_palette_source(palette_source);
    set_current_palette(&ps.game);
    set_palette_roles(&ps);
    for (int size : icon_sizes) {
        std::string path = folder + "/icon-" + std::to_string(size) + ".png";
        if (!write_png(path, make_icon(size), ps.game, 1, true)) {
            std::fprintf(stderr, "picgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// A TGA snap of the back page (8-bit with its colour map) as a PNG picture.
static int tga_to_png(const char *in, const char *out)
{
    uint8_t colours[768] = {};
    uint8_t *old = ruko_tga_palette;
    ruko_tga_palette = colours;
    ruko_bitmap *bmp = ruko_load_tga(in, 0);
    ruko_tga_palette = old;
    if (!bmp || bmp->depth != 8) {
        std::fprintf(stderr, "picgen: %s is not an 8-bit TGA picture\n", in);
        ruko_destroy_bitmap(bmp);
        return 1;
    }
    Pic pic(bmp->w, bmp->h);
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) pic.set(x, y, bmp->line[y][x]);
    ruko_destroy_bitmap(bmp);
    Palette pal;
    for (int i = 0; i < 768; ++i) pal.rgb[i] = colours[i];
    if (!write_png(out, pic, pal)) {
        std::fprintf(stderr, "picgen: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--icons") {
        try {
            return write_icons(argv[2], argv[3]);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "picgen: %s\n", e.what());
            return 1;
        }
    }
    if (argc == 4 && std::string(argv[1]) == "--tga-png") return tga_to_png(argv[2], argv[3]);
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: picgen <palette.txt> <data folder> <pod folder> [preview folder]\n");
        return 2;
    }
    try {
        PaletteSet ps = load_palette_source(argv[1]);
        Art art;
        art.ps = &ps;
        art.data_dir = argv[2];
        art.shades = build_shades(ps);
        set_current_palette(&ps.game);
        set_palette_roles(&ps);
        make_palettes(art);
        make_board(art);
        make_effects(art);
        make_title(art);
        make_pages(art);
        make_intro(art);
        make_editor(art);
        write_pod_files(art, argv[3]);
        if (argc > 4) write_previews(art, argv[4]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "picgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
