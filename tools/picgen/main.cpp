// picgen: draws every picture of the data archive and writes pods 0 to 11, 15 to 17 and 20 as pod
// files.
//   picgen <palette source> <data folder> <pod folder> [preview folder]
#include <cstdio>
#include <exception>
#include <string>

#include "art.h"
#include "pods_out.h"
#include "preview.h"

using namespace picgen;

int main(int argc, char **argv)
{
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
