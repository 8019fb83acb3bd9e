// The game's palettes, read from the designed palette source, and the colour tables the game
// derives.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "raster.h"

namespace picgen {

struct Palette {
    std::array<uint8_t, 768> rgb{};
    Rgb at(int i) const { return rgb8(i); }
    Rgb rgb8(int i) const
    {
        return {rgb[i * 3] / 255.f, rgb[i * 3 + 1] / 255.f, rgb[i * 3 + 2] / 255.f};
    }
    void set(int i, int r, int g, int b)
    {
        rgb[i * 3] = uint8_t(r);
        rgb[i * 3 + 1] = uint8_t(g);
        rgb[i * 3 + 2] = uint8_t(b);
    }
};

// The stored palettes of pod 0, by item number (1, 2, 3, 5, 6, 7, 8).
struct PaletteSet {
    Palette lower;        // item 1
    Palette game_upper;   // item 2
    Palette game;         // item 3
    Palette editor_upper; // item 5
    Palette editor;       // item 6
    Palette dimmed;       // item 7
    Palette moonlit;      // item 8
    std::array<std::string, 256> role_lower, role_game, role_editor;
};

// Reads the palette source; on a damaged line throws std::runtime_error naming file and line.
PaletteSet load_palette_source(const std::string &path);

// The game's nearest-colour search: squared distance over all 256 entries, lowest index on ties.
int find_colour(int r, int g, int b, const Palette &p);

// Shade tables as the game builds them for the game palette.
struct ShadeTables {
    std::array<uint8_t, 256> dark{}, dark2{}, dark3{};
    std::vector<uint8_t> mid; // 65536
};
ShadeTables build_shades(const PaletteSet &ps);

// Index ranges pictures may use.
std::vector<int> range(int lo, int hi); // inclusive
std::vector<int> lower_colours();       // 1..127
std::vector<int> scenery_colours();     // 128..251

// Nearest allowed index to a colour, by a perceptual weighting.
int nearest(const Palette &p, Rgb c, const std::vector<int> &allowed);

} // namespace picgen
