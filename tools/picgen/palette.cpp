// Reading the palette source and building the derived palettes and shade tables.
#include "palette.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace picgen {

namespace {
// Parses the text palette source into the lower, game and editor halves, then derives the full
// palettes and the shade tables from them. load_palette_source checks each line as it reads,
// checks at the end that no index is missing, and only then mirrors the lower half and computes
// the dimmed and moonlit variants. build_shades needs that finished set, because find_colour scans
// all 256 entries of the palette it gets. nearest is a separate search that uses a caller's index
// list and a different distance.
[[noreturn]] void fail(const std::string &path, int line, const std::string &what)
{
    throw std::runtime_error(path + ":" + std::to_string(line) + ": " + what);
}
} // namespace

PaletteSet load_palette_source(const std::string &path)
{
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot open the palette source");
    PaletteSet ps;
    std::array<bool, 256> seen_l{}, seen_g{}, seen_e{};
    std::string text;
    int line_no = 0;
    while (std::getline(in, text)) {
        ++line_no;
        // A CRLF source leaves '\r' at the end of the line; kept, it would end up in the role, or
        // make a blank line look like data.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] == '#') continue;
        std::istringstream ls(text);
        std::string half;
        int idx = -1, r = -1, g = -1, b = -1;
        if (!(ls >> half >> idx >> r >> g >> b))
            fail(path, line_no, "expected: half index red green blue role");
        // The role is the whole rest of the line, so it may contain spaces; only the leading
        // blanks are cut.
        std::string role;
        std::getline(ls, role);
        size_t rs = role.find_first_not_of(" \t");
        role = rs == std::string::npos ? "" : role.substr(rs);
        if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
            fail(path, line_no, "channel outside 0..255");
        if (role.empty()) fail(path, line_no, "every colour needs its role");
        if (half == "L") {
            if (idx < 0 || idx > 127) fail(path, line_no, "lower-half index outside 0..127");
            if (seen_l[idx]) fail(path, line_no, "index listed twice");
            seen_l[idx] = true;
            ps.lower.set(idx, r, g, b);
            ps.role_lower[idx] = role;
        } else if (half == "G" || half == "F") {
            if (half == "G" && (idx < 128 || idx > 251))
                fail(path, line_no, "game upper index outside 128..251");
            if (half == "F" && (idx < 252 || idx > 255))
                fail(path, line_no, "fixed index outside 252..255");
            // G and F lines share seen_g and game_upper: their ranges, 128..251 and 252..255, do
            // not overlap and together fill the upper half.
            if (seen_g[idx]) fail(path, line_no, "index listed twice");
            seen_g[idx] = true;
            ps.game_upper.set(idx, r, g, b);
            ps.role_game[idx] = role;
        } else if (half == "E") {
            if (idx < 128 || idx > 255) fail(path, line_no, "editor index outside 128..255");
            if (seen_e[idx]) fail(path, line_no, "index listed twice");
            seen_e[idx] = true;
            ps.editor_upper.set(idx, r, g, b);
            ps.role_editor[idx] = role;
        } else {
            fail(path, line_no, "unknown half '" + half + "' (L, G, F or E)");
        }
    }
    for (int i = 0; i < 256; ++i) {
        if (i < 128 && !seen_l[i])
            fail(path, line_no, "lower colour " + std::to_string(i) + " is missing");
        if (i >= 128 && !seen_g[i])
            fail(path, line_no, "game colour " + std::to_string(i) + " is missing");
        if (i >= 128 && !seen_e[i])
            fail(path, line_no, "editor colour " + std::to_string(i) + " is missing");
    }
    // The nearest-colour searches scan all 256 entries, so every stored palette carries the shared
    // lower half, and palette 1's upper entries repeat lower colours (ties go to the lower index).
    for (int i = 0; i < 128; ++i) {
        // Lower colour 5, for example, goes to entry 133 of lower and to entry 5 of both upper
        // palettes.
        for (int c = 0; c < 3; ++c) {
            uint8_t v = ps.lower.rgb[i * 3 + c];
            ps.lower.rgb[(i + 128) * 3 + c] = v;
            ps.game_upper.rgb[i * 3 + c] = v;
            ps.editor_upper.rgb[i * 3 + c] = v;
        }
    }
    ps.game = ps.game_upper;
    ps.editor = ps.editor_upper;
    ps.dimmed = ps.game;
    ps.moonlit = ps.game;
    // Entries 252..255 keep their game colours in both variants. Colour (200, 100, 50) dims to
    // (100, 50, 30); for moonlit, s is 175 and the result is (33, 33, 60).
    for (int i = 128; i < 252; ++i) {
        int r = ps.game.rgb[i * 3], g = ps.game.rgb[i * 3 + 1], b = ps.game.rgb[i * 3 + 2];
        ps.dimmed.set(i, r / 2, g / 2, 3 * b / 5);
        int s = (r + g + b) / 2;
        ps.moonlit.set(i, 20 * s / 256 + 20, 20 * s / 256 + 20, 30 * s / 256 + 40);
    }
    return ps;
}

int find_colour(int r, int g, int b, const Palette &p)
{
    // 1 << 30 exceeds the largest distance between two byte colours, 3 * 255 * 255 = 195075, so
    // entry 0 always replaces it.
    int best = 0, best_d = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        int dr = p.rgb[i * 3] - r, dg = p.rgb[i * 3 + 1] - g, db = p.rgb[i * 3 + 2] - b;
        int d = dr * dr + dg * dg + db * db;
        if (d == 0) return i;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

ShadeTables build_shades(const PaletteSet &ps)
{
    ShadeTables t;
    for (int i = 0; i < 256; ++i) {
        // Each index is matched within its own palette. As the upper half of lower repeats its
        // first 128 entries, shades of lower colours stay below 128.
        const Palette &src = i < 128 ? ps.lower : ps.game_upper;
        int r = src.rgb[i * 3], g = src.rgb[i * 3 + 1], b = src.rgb[i * 3 + 2];
        t.dark[i] = uint8_t(find_colour(3 * r / 4, 3 * g / 4, 3 * b / 4, src));
        t.dark2[i] = uint8_t(find_colour(5 * r / 6, 5 * g / 6, 5 * b / 6, src));
        t.dark3[i] = uint8_t(find_colour(r / 2, g / 2, b / 2, src));
    }
    // Only dark maps the fixed colours to themselves; dark2 and dark3 keep the search result.
    for (int i = 252; i < 256; ++i) t.dark[i] = uint8_t(i);
    // Indexed as a * 256 + b; pairs with either index at 128 or above stay 0.
    t.mid.assign(65536, 0);
    for (int a = 0; a < 128; ++a)
        for (int b = 0; b < 128; ++b) {
            const auto &p = ps.lower.rgb;
            t.mid[a * 256 + b] =
                uint8_t(find_colour((p[a * 3] + p[b * 3]) / 2, (p[a * 3 + 1] + p[b * 3 + 1]) / 2,
                                    (p[a * 3 + 2] + p[b * 3 + 2]) / 2, ps.lower));
        }
    return t;
}

std::vector<int> range(int lo, int hi)
{
    std::vector<int> v;
    for (int i = lo; i <= hi; ++i) v.push_back(i);
    return v;
}
std::vector<int> lower_colours()
{
    // Index 0 is left out; sprite() in preview.cpp skips it as see-through.
    return range(1, 127);
}
std::vector<int> scenery_colours()
{
    return range(128, 251);
}

int nearest(const Palette &p, Rgb c, const std::vector<int> &allowed)
{
    // An empty list gives index 0.
    int best = allowed.empty() ? 0 : allowed[0];
    float best_d = 1e30f;
    float r = c.r * 255, g = c.g * 255, b = c.b * 255;
    for (int i : allowed) {
        float dr = p.rgb[i * 3] - r, dg = p.rgb[i * 3 + 1] - g, db = p.rgb[i * 3 + 2] - b;
        float rm = (p.rgb[i * 3] + r) * 0.5f;
        // "Redmean" weighting: closer to what the eye sees than plain RGB distance.
        float d = (2 + rm / 256) * dr * dr + 4 * dg * dg + (2 + (255 - rm) / 256) * db * db;
        // Ties go to the entry that comes first in allowed, which need not be the lowest index.
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

} // namespace picgen
