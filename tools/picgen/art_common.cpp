// Helpers shared by the picture makers: palette access, reduction, text outlines and kind marks.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "art.h"

namespace picgen {

namespace {
// Holds the state and helpers the picture makers share. Two pointers are set from outside and not
// owned here: this one, read by the colour lookup and both quantizing helpers, and a palette set
// that ramp searches by role text. Both must be set before their readers run and must stay alive
// afterwards, as neither is checked for null. Text takes a path of its own: FreeType glyphs become
// a distance field, which is then wrapped as an Sdf that a canvas can fill like any other shape.
const Palette *g_pal = nullptr;
}

void set_current_palette(const Palette *p)
{
    g_pal = p;
}
const Palette &current_palette()
{
    return *g_pal;
}
Rgb col(int index)
{
    return g_pal->rgb8(index);
}

Pic to_board(const Canvas &cv)
{
    return quantize(cv, *g_pal, lower_colours());
}
Pic to_scenery(const Canvas &cv, float dither)
{
    return quantize(cv, *g_pal, scenery_colours(), dither, true);
}

void stamp(Pic &dst, const Pic &src, int dx, int dy, bool transparent)
{
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            uint8_t v = src.px[size_t(y) * src.w + x];
            // Index 0 counts as see-through here, so an opaque stamp also writes zeros over what
            // lies beneath.
            if (transparent && v == 0) continue;
            dst.set(dx + x, dy + y, v);
        }
}

BoardPieces &board_pieces()
{
    static BoardPieces p;
    return p;
}

float TextField::at(float x, float y) const
{
    // An empty field reports a huge distance, so no point counts as inside; it also keeps the
    // clamps below from getting an upper bound of -1.
    if (w == 0) return 1e9f;
    // Samples sit at pixel centres, so x = 2.5 reads column 2 exactly and x = 3 blends columns 2
    // and 3 equally.
    float fx = std::clamp(x - 0.5f, 0.f, float(w - 1)),
          fy = std::clamp(y - 0.5f, 0.f, float(h - 1));
    int x0 = int(fx), y0 = int(fy);
    int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    float tx = fx - x0, ty = fy - y0;
    auto D = [&](int xx, int yy) { return d[size_t(yy) * w + xx]; };
    float v = (D(x0, y0) * (1 - tx) + D(x1, y0) * tx) * (1 - ty) +
              (D(x0, y1) * (1 - tx) + D(x1, y1) * tx) * ty;
    // Outside the field the distance keeps growing.
    float ox = std::max({0.f, -x, x - w}), oy = std::max({0.f, -y, y - h});
    return v + std::hypot(ox, oy);
}

TextField text_field(const std::string &font_file, const std::string &text, int pixel_height,
                     int pad, float letter_spacing)
{
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType does not start");
    FT_Face face;
    if (FT_New_Face(lib, font_file.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        throw std::runtime_error(font_file + ": cannot open the font");
    }
    // Render at 4x and measure distances there, for smooth edges at 1x.
    const int ss = 4;
    FT_Set_Pixel_Sizes(face, 0, pixel_height * ss);
    // FreeType metrics are in 1/64 pixel, hence the shift; the descender is negative below the
    // baseline, hence the sign change.
    int asc = int(face->size->metrics.ascender >> 6),
        desc = int(-face->size->metrics.descender >> 6);
    int pen = 0;
    struct G {
        std::vector<uint8_t> bm;
        int w, h, left, top, x;
    };
    std::vector<G> glyphs;
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER)) continue;
        FT_GlyphSlot g = face->glyph;
        G gl{{}, int(g->bitmap.width), int(g->bitmap.rows), g->bitmap_left, g->bitmap_top, pen};
        // The face reuses one glyph slot, so the bitmap must be copied before the next load
        // overwrites it.
        for (int y = 0; y < gl.h; ++y)
            for (int x = 0; x < gl.w; ++x)
                gl.bm.push_back(g->bitmap.buffer[y * g->bitmap.pitch + x]);
        glyphs.push_back(gl);
        pen += int(g->advance.x >> 6) + int(letter_spacing * ss);
    }
    int W = pen + 2 * pad * ss, H = asc + desc + 2 * pad * ss;
    std::vector<uint8_t> cov(size_t(W) * H, 0);
    for (auto &gl : glyphs)
        for (int y = 0; y < gl.h; ++y)
            for (int x = 0; x < gl.w; ++x) {
                // The bitmap's top is counted upward from the baseline, while rows here run
                // downward.
                int X = pad * ss + gl.x + gl.left + x, Y = pad * ss + asc - gl.top + y;
                if (X < 0 || Y < 0 || X >= W || Y >= H) continue;
                uint8_t &c = cov[size_t(Y) * W + X];
                // Neighbouring glyph boxes can overlap; taking the maximum keeps one from erasing
                // the other.
                c = std::max(c, gl.bm[size_t(y) * gl.w + x]);
            }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    TextField f;
    f.w = (W + ss - 1) / ss;
    f.h = (H + ss - 1) / ss;
    f.d.assign(size_t(f.w) * f.h, 0);
    const int R = pad * ss;
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            int cx = x * ss + ss / 2, cy = y * ss + ss / 2;
            // Rounding the size up can put a sample past the bitmap: W = 41 gives 11 columns, and
            // the last samples at 42. Such samples count as outside.
            bool in = cx < W && cy < H && cov[size_t(cy) * W + cx] >= 128;
            // The search radius caps the distance, so with pad 3 no stored value exceeds 3 pixels
            // either way.
            float best = float(R);
            for (int dy = -R; dy <= R; ++dy)
                for (int dx = -R; dx <= R; ++dx) {
                    int X = cx + dx, Y = cy + dy;
                    bool other = (X >= 0 && Y >= 0 && X < W && Y < H)
                                     ? (cov[size_t(Y) * W + X] >= 128)
                                     : false;
                    if (other != in) best = std::min(best, std::hypot(float(dx), float(dy)));
                }
            f.d[size_t(y) * f.w + x] = (in ? -best : best) / ss;
        }
    return f;
}

Sdf text_sdf(const TextField &f, float ox, float oy, float scale)
{
    // Only the address is captured, so the field must outlive the returned Sdf.
    const TextField *fp = &f;
    return [fp, ox, oy, scale](float x, float y) {
        return fp->at((x - ox) / scale, (y - oy) / scale) * scale;
    };
}

Sdf kind_mark(int kind, float cx, float cy, float r)
{
    switch (kind) {
    case 0: return circle(cx, cy, r * 0.8f);
    case 1:
        return polygon(
            {cx, cy - r, cx + r * 0.95f, cy + r * 0.75f, cx - r * 0.95f, cy + r * 0.75f});
    case 2: return polygon({cx, cy - r, cx + r, cy, cx, cy + r, cx - r, cy});
    case 3:
        return unite(box(cx - r, cy - r * 0.36f, cx + r, cy + r * 0.36f),
                     box(cx - r * 0.36f, cy - r, cx + r * 0.36f, cy + r));
    default: {
        std::vector<float> v;
        // Ten corners 36 degrees apart, starting at the top and alternating long and short, make a
        // five-pointed star.
        for (int i = 0; i < 10; ++i) {
            float ang = -3.14159265f / 2 + i * 3.14159265f / 5;
            float rr = (i % 2) ? r * 0.45f : r;
            v.push_back(cx + rr * std::cos(ang));
            v.push_back(cy + rr * std::sin(ang));
        }
        return polygon(v);
    }
    }
}

} // namespace picgen

namespace picgen {
namespace {
const PaletteSet *g_roles = nullptr;
}
void set_palette_roles(const PaletteSet *ps)
{
    g_roles = ps;
}
Rgb ramp(const char *family, int step)
{
    std::string a = std::string(family) + " ramp " + std::to_string(step) + ":";
    std::string b = "[" + std::string(family) + " " + std::to_string(step) + "]";
    for (int i = 0; i < 128; ++i) {
        const std::string &r = g_roles->role_lower[i];
        // The closing ":" or "]" keeps step 1 from matching step 10; the lowest matching index
        // wins.
        if (r.rfind(a, 0) == 0 || r.find(b) != std::string::npos) return g_roles->lower.rgb8(i);
    }
    throw std::runtime_error(std::string("palette has no ") + family + " ramp step " +
                             std::to_string(step));
}
} // namespace picgen
