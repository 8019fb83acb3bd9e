// FreeType rasteriser for the archive's fonts: crisp one-bit glyphs in a palette colour.
#include "tools/podbuild/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

bool read_font_list(const std::string &path, std::vector<font_source> &out, std::string &err)
{
    std::ifstream in(path);
    if (!in) {
        err = path + ": cannot be opened";
        return false;
    }
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        ++n;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] == '/') continue;
        std::istringstream ls(text);
        font_source f;
        std::string flag;
        f.line = n;
        if (!(ls >> f.pod >> f.file >> f.pixels >> f.colour)) {
            err = path + ":" + std::to_string(n) + ": expected \"pod file pixels colour [mono]\"";
            return false;
        }
        if (ls >> flag) {
            if (flag != "mono") {
                err = path + ":" + std::to_string(n) + ": unknown flag \"" + flag + "\"";
                return false;
            }
            f.mono = true;
        }
        if (f.pod < 0 || f.pod > 255 || f.pixels < 4 || f.pixels > 64 || f.colour < 1 ||
            f.colour > 255) {
            err = path + ":" + std::to_string(n) + ": pod, pixel size or colour out of range";
            return false;
        }
        out.push_back(f);
    }
    if (out.empty()) {
        err = path + ": lists no font";
        return false;
    }
    return true;
}

namespace {

struct ink {
    int left = 0, top = 0, w = 0, h = 0, advance = 0;
    std::vector<uint8_t> bits; // w * h, 1 where inked
    bool present = false;
};

bool printable(int c)
{
    return (c >= 32 && c < 127) || c >= 160;
}

ink load_ink(FT_Face face, int code)
{
    ink g;
    FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    if (index == 0) return g;
    // The hinter's mono target snaps stems to whole pixels; anti-aliasing would be lost on
    // one-colour drawing anyway.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
        return g;
    FT_GlyphSlot s = face->glyph;
    g.present = true;
    g.left = s->bitmap_left;
    g.top = s->bitmap_top;
    g.w = static_cast<int>(s->bitmap.width);
    g.h = static_cast<int>(s->bitmap.rows);
    g.advance = static_cast<int>((s->advance.x + 32) >> 6);
    g.bits.assign(static_cast<size_t>(g.w) * g.h, 0);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            const unsigned char *row = s->bitmap.buffer + y * s->bitmap.pitch;
            g.bits[static_cast<size_t>(y) * g.w + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
    return g;
}

// Capitals drawn by hand for the fixed-width font, where the hinter's glyph is wider than the
// cell and comes out malformed once cut to it (DejaVu Sans Mono's W at 10 pixels).
struct hand_glyph {
    int code;
    const char *rows[7]; // 5 columns each, '#' inked, from the cap height down to the baseline
};
const hand_glyph kHandGlyphs[] = {
    {'W', {"#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", "##.##", "#...#"}},
};

// Replaces a glyph by its hand-drawn form, standing on the baseline at the height of 'H'.
void use_hand_glyph(ink &g, const hand_glyph &h, const ink &cap)
{
    g.left = 1;
    g.top = cap.top;
    g.w = 5;
    g.h = 7;
    g.bits.assign(35, 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) g.bits[static_cast<size_t>(y) * 5 + x] = h.rows[y][x] == '#';
}

} // namespace

bool render_font(const font_source &src, const std::string &font_dir,
                 std::vector<glyph_cell> &cells, std::string &err)
{
    std::string path = font_dir + "/" + src.file;
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        err = "FreeType could not start";
        return false;
    }
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        err = path + ": not a font FreeType can read";
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(src.pixels));

    std::vector<ink> glyphs(256);
    for (int c = 0; c < 256; ++c)
        if (printable(c)) glyphs[c] = load_ink(face, c);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    std::string missing;
    for (int c = 0; c < 256; ++c)
        if (printable(c) && c != 173 && !glyphs[c].present) missing += " " + std::to_string(c);
    if (!missing.empty()) {
        err = path + ": no glyph for code(s)" + missing;
        return false;
    }

    // One baseline for the whole font: the cell spans the highest ink to the lowest.
    int ascent = 0, descent = 0, widest = 1;
    for (int c = 0; c < 256; ++c) {
        const ink &g = glyphs[c];
        if (!g.present || g.h == 0) continue;
        ascent = std::max(ascent, g.top);
        descent = std::max(descent, g.h - g.top);
    }
    for (int c = 0; c < 256; ++c)
        if (glyphs[c].present) widest = std::max(widest, glyphs[c].advance - 1);
    if (src.mono && glyphs['H'].present && glyphs['H'].h == 7 && widest == 5)
        for (const hand_glyph &h : kHandGlyphs)
            if (glyphs[h.code].w > widest) use_hand_glyph(glyphs[h.code], h, glyphs['H']);
    int height = ascent + descent;

    int space_w = std::max(1, glyphs[' '].advance - 1);
    cells.assign(256, glyph_cell{});
    for (int c = 0; c < 256; ++c) {
        glyph_cell &cell = cells[c];
        const ink *g = &glyphs[c];
        if (c == 127) g = &glyphs['_'];
        bool blank = !g->present || g->h == 0;
        // The cell starts one pixel right of the pen, because the spacing pixel of the glyph
        // before already sits there.
        int x0 = blank ? 0 : std::max(0, g->left - 1);
        int w = blank ? space_w : std::max(g->advance - 1, x0 + g->w);
        if (src.mono) {
            w = widest;
            if (!blank) x0 = std::clamp(x0, 0, std::max(0, w - g->w));
        }
        cell.w = std::max(1, w);
        cell.h = height;
        cell.px.assign(static_cast<size_t>(cell.w) * cell.h, 0);
        if (blank) continue;
        int y0 = ascent - g->top;
        for (int y = 0; y < g->h; ++y)
            for (int x = 0; x < g->w; ++x) {
                int cx = x0 + x, cy = y0 + y;
                if (cx < 0 || cx >= cell.w || cy < 0 || cy >= cell.h) continue;
                if (g->bits[static_cast<size_t>(y) * g->w + x])
                    cell.px[static_cast<size_t>(cy) * cell.w + cx] =
                        static_cast<uint8_t>(src.colour);
            }
    }
    return true;
}
