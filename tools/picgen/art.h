// The archive's pictures: shared state and helpers of the picture makers.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "palette.h"
#include "raster.h"

namespace picgen {

struct PodPics {
    std::string name;
    std::map<int, Pic> items;
    std::map<int, Palette> palettes;
};

struct Art {
    const PaletteSet *ps = nullptr;
    ShadeTables shades;
    std::string data_dir; // the repository's data/ folder
    std::map<int, PodPics> pods;
    PodPics &pod(int n, const std::string &name)
    {
        PodPics &p = pods[n];
        if (p.name.empty()) p.name = name;
        return p;
    }
};

// Colour of a palette entry in the current game palette.
Rgb col(int index);
void set_current_palette(const Palette *p);
const Palette &current_palette();

// Board pictures: quantised to the shared lower half.
Pic to_board(const Canvas &cv);
Pic to_scenery(const Canvas &cv, float dither = 0.f);

// Copies a 32x32 tile etc. onto another picture as a sprite (index 0 skipped).
void stamp(Pic &dst, const Pic &src, int dx, int dy, bool transparent = true);

// A distance field made from text in a TrueType font; x, y is the pen start on the baseline.
struct TextField {
    int w = 0, h = 0;
    std::vector<float> d;
    float at(float x, float y) const;
};
TextField text_field(const std::string &font_file, const std::string &text, int pixel_height,
                     int pad, float letter_spacing = 0.f);
Sdf text_sdf(const TextField &f, float ox, float oy, float scale = 1.f);

// Which animal eats which chocolate: shared mark shapes that do not rely on colour.
Sdf kind_mark(int kind, float cx, float cy,
              float r); // 0 W circle, 1 F triangle, 2 D diamond, 3 S plus, 4 star

// The picture makers, one per group of pods.
void make_palettes(Art &art);
void make_board(Art &art);   // pods 1 (outline edges, pointer), 2, 3, 4, 6, 7, 8
void make_effects(Art &art); // pods 5, 9
void make_title(Art &art);   // pod 10, the side panel of pod 1
void make_pages(Art &art);   // pod 11, pod 2 item 6
void make_intro(Art &art);   // pods 15 to 17
void make_editor(Art &art);  // pod 20

// Board pieces made by make_board, kept for the pages and previews.
struct BoardPieces {
    Pic animal[5][8];
    Pic choc[4];
    Pic turkish;
    Pic block_tiles[3][5];
    Pic wall_tiles[5][5];
    Pic snake[38];
};
BoardPieces &board_pieces();

// The desktop icon, size by size pixels (index 0 transparent).
Pic make_icon(int size);

// Bevelled lettering in a TrueType font, trimmed to its ink.
Pic make_logo_picture(const std::string &font, const std::string &text, int px, Rgb face, Rgb face2,
                      Rgb rim);

} // namespace picgen

namespace picgen {
// A colour of a material ramp of the lower half by its role in the palette source ("grey", 3).
Rgb ramp(const char *family, int step);
void set_palette_roles(const PaletteSet *ps);
} // namespace picgen
