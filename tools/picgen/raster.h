// Anti-aliased drawing in full colour with signed-distance shapes, reduced to palette indices.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace picgen {

struct Rgb {
    float r = 0, g = 0, b = 0;
};
inline Rgb rgb(int r, int g, int b)
{
    return {r / 255.f, g / 255.f, b / 255.f};
}
Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb a, float k);

// A picture in palette indices; index 0 is transparent in sprites.
struct Pic {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Pic() = default;
    Pic(int w_, int h_, uint8_t fill = 0) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
    uint8_t at(int x, int y) const
    {
        return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : px[size_t(y) * w + x];
    }
    void set(int x, int y, int v)
    {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = uint8_t(v);
    }
};

// Signed distance in pixels: negative inside.
using Sdf = std::function<float(float x, float y)>;

Sdf circle(float cx, float cy, float r);
Sdf ellipse(float cx, float cy, float rx, float ry);
Sdf box(float x0, float y0, float x1, float y1, float radius = 0); // corners inclusive-ish, rounded
Sdf capsule(float ax, float ay, float bx, float by, float r);
Sdf polygon(std::vector<float> xy); // x0 y0 x1 y1 ...
Sdf unite(Sdf a, Sdf b);
Sdf subtract(Sdf a, Sdf b);
Sdf intersect(Sdf a, Sdf b);
Sdf grow(Sdf a, float by);
Sdf moved(Sdf a, float dx, float dy);

// Full-colour working canvas with coverage (alpha).
struct Canvas {
    int w, h;
    std::vector<Rgb> c;
    std::vector<float> a;
    Canvas(int w_, int h_) : w(w_), h(h_), c(size_t(w_) * h_), a(size_t(w_) * h_, 0.f) {}
    // Paints a shape; paint gives the colour at a point (pixel centre coordinates).
    void fill(const Sdf &s, const std::function<Rgb(float, float)> &paint, float opacity = 1.f);
    void fill(const Sdf &s, Rgb col, float opacity = 1.f);
    // Paints only where the canvas is already covered (keeps alpha).
    void paint_over(const Sdf &s, const std::function<Rgb(float, float)> &paint,
                    float opacity = 1.f);
    void paint_over(const Sdf &s, Rgb col, float opacity = 1.f)
    {
        paint_over(
            s, [col](float, float) { return col; }, opacity);
    }
    // A dark rim just outside everything drawn so far.
    void outline(Rgb col, float width = 1.f);
};

// Bevel light on a shape: the surface rises over `bevel` pixels from its edge; light comes from the
// upper right. Returns a brightness factor around 1.
float bevel_light(const Sdf &s, float x, float y, float bevel, float strength = 0.45f);

// Cheap deterministic value noise in 0..1.
float noise(float x, float y, int seed);
float hash01(int x, int y, int seed);

struct Palette;
// Reduces a canvas to indices of the allowed set; coverage below half is index 0.
// dither > 0 adds ordered dithering of that many palette steps (for smooth skies).
Pic quantize(const Canvas &cv, const Palette &pal, const std::vector<int> &allowed,
             float dither = 0.f, bool opaque = false);

} // namespace picgen
