// Signed-distance shapes, coverage painting and reduction to the palette.
#include "raster.h"

#include <algorithm>
#include <cmath>

#include "palette.h"

namespace picgen {

// Shapes here are closures that return a signed distance in pixels, negative inside, so the
// combining functions simply wrap one closure in another. A canvas samples them at pixel centres,
// turns distance into coverage and blends colour and alpha in float. Painting over and outlining
// read the alpha left by earlier fills, so the fills must come first. Reduction to palette indices
// is the last step and drops pixels under half coverage unless the picture is opaque.
Rgb mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// Clamps because light factors may exceed 1: 0.8 * 1.45 = 1.16 is held at 1.
Rgb scale(Rgb a, float k)
{
    return {std::clamp(a.r * k, 0.f, 1.f), std::clamp(a.g * k, 0.f, 1.f),
            std::clamp(a.b * k, 0.f, 1.f)};
}

Sdf circle(float cx, float cy, float r)
{
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
Sdf ellipse(float cx, float cy, float rx, float ry)
{
    return [=](float x, float y) {
        float nx = (x - cx) / rx, ny = (y - cy) / ry;
        float k = std::hypot(nx, ny);
        // At the centre the formula below would give 0, which reads as the edge, so the depth is
        // set to the smaller radius.
        if (k < 1e-6f) return -std::min(rx, ry);
        // First-order distance: the implicit value over its gradient length.
        float gx = nx / rx, gy = ny / ry;
        // With radii 10 and 5, a point 20 right of the centre has k = 2 and gradient 0.2, giving 1
        // * 2 / 0.2 = 10, the true distance.
        return (k - 1) * k / std::max(1e-6f, std::hypot(gx, gy));
    };
}
Sdf box(float x0, float y0, float x1, float y1, float rad)
{
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
    return [=](float x, float y) {
        // The box is shrunk by the radius here and grown back by the final subtraction, which
        // rounds the corners. For a 10 x 10 box with radius 2, the corner point has qx = qy = 2
        // and distance 2.83 - 2 = 0.83, so it lies outside.
        float qx = std::fabs(x - cx) - hx + rad, qy = std::fabs(y - cy) - hy + rad;
        float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
        return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.f) - rad;
    };
}
Sdf capsule(float ax, float ay, float bx, float by, float r)
{
    return [=](float x, float y) {
        float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
        float len2 = dx * dx + dy * dy;
        // t is the nearest point along the segment; equal end points give 0 and the capsule
        // becomes a circle.
        float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.f, 1.f) : 0.f;
        return std::hypot(px - dx * t, py - dy * t) - r;
    };
}
Sdf polygon(std::vector<float> v)
{
    return [v](float x, float y) {
        size_t n = v.size() / 2;
        float d = 1e30f;
        bool inside = false;
        // j trails i and starts at the last point, so the outline closes itself. An empty list
        // skips the loop and leaves a huge distance, which paints nothing.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float xi = v[i * 2], yi = v[i * 2 + 1], xj = v[j * 2], yj = v[j * 2 + 1];
            float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
            float len2 = ex * ex + ey * ey;
            float t = len2 > 0 ? std::clamp((wx * ex + wy * ey) / len2, 0.f, 1.f) : 0.f;
            d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
            // Even-odd test: each edge crossed to the right of the point flips the state. The
            // first condition also rules out level edges, which would divide by zero.
            if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi))
                inside = !inside;
        }
        return inside ? -d : d;
    };
}
Sdf unite(Sdf a, Sdf b)
{
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
Sdf subtract(Sdf a, Sdf b)
{
    // Negating b swaps its inside and outside, so only the part of a outside b stays negative.
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Sdf intersect(Sdf a, Sdf b)
{
    return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}
Sdf grow(Sdf a, float by)
{
    return [=](float x, float y) { return a(x, y) - by; };
}
Sdf moved(Sdf a, float dx, float dy)
{
    return [=](float x, float y) { return a(x - dx, y - dy); };
}

void Canvas::fill(const Sdf &s, const std::function<Rgb(float, float)> &paint, float opacity)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // An edge through the pixel centre gives half coverage; the ramp is one pixel wide, so
            // a distance of 0.25 gives 0.25.
            float cov = std::clamp(0.5f - s(px, py), 0.f, 1.f) * opacity;
            if (cov <= 0) continue;
            size_t i = size_t(y) * w + x;
            Rgb col = paint(px, py);
            // Colours are not premultiplied by alpha, so the new paint weighs cov / na. Half
            // coverage over alpha 0.5 gives na = 0.75 and a weight of two thirds.
            float na = cov + a[i] * (1 - cov);
            c[i] = na > 0 ? mix(c[i], col, cov / na) : col;
            if (a[i] <= 0) c[i] = col;
            a[i] = na;
        }
}
void Canvas::fill(const Sdf &s, Rgb col, float opacity)
{
    fill(
        s, [col](float, float) { return col; }, opacity);
}
void Canvas::paint_over(const Sdf &s, const std::function<Rgb(float, float)> &paint, float opacity)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * w + x;
            if (a[i] <= 0) continue;
            float px = x + 0.5f, py = y + 0.5f;
            float cov = std::clamp(0.5f - s(px, py), 0.f, 1.f) * opacity;
            if (cov <= 0) continue;
            c[i] = mix(c[i], paint(px, py), cov);
        }
}
void Canvas::outline(Rgb col, float width)
{
    // The rim goes into copies while the loop reads the old alpha; written in place, fresh rim
    // pixels would count as body and the rim would spread.
    std::vector<float> na = a;
    std::vector<Rgb> nc = c;
    int r = int(std::ceil(width));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * w + x;
            if (a[i] >= 0.5f) continue;
            float best = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                    float d = std::hypot(float(dx), float(dy));
                    // The slack keeps rounding from dropping pixels exactly at the width. Width 1
                    // takes the four direct neighbours and leaves out the diagonals at 1.41.
                    if (d > width + 0.01f) continue;
                    best = std::max(best, a[size_t(yy) * w + xx]);
                }
            if (best >= 0.5f) {
                // A faint edge pixel keeps its own colour in proportion to its alpha, the rim
                // fills the rest, and the pixel becomes fully covered.
                nc[i] = a[i] > 0 ? mix(col, c[i], a[i]) : col;
                na[i] = 1;
            }
        }
    a = na;
    c = nc;
}

float bevel_light(const Sdf &s, float x, float y, float bevel, float strength)
{
    // Height is 0 at the edge and outside, and reaches 1 at `bevel` pixels inside; beyond that the
    // surface is flat and the factor is 1.
    auto height = [&](float px, float py) { return std::clamp(-s(px, py) / bevel, 0.f, 1.f); };
    float e = 0.5f;
    float gx = (height(x + e, y) - height(x - e, y)) / (2 * e);
    float gy = (height(x, y + e) - height(x, y - e)) / (2 * e);
    // Light from the upper right: a surface rising toward the upper right faces it.
    float facing = (gx * -0.7071f + gy * 0.7071f) * bevel;
    // On a straight right-hand edge gx is -1 / bevel, so facing is 0.71 and strength 0.45 gives
    // about 1.32; the left edge gives 0.68.
    return 1.f + strength * std::clamp(facing, -1.f, 1.f);
}

float hash01(int x, int y, int seed)
{
    // Unsigned arithmetic wraps by definition, so negative coordinates and large products hash the
    // same on each run.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly; both 0 and 1 can occur.
    return (h & 0xffffff) / float(0xffffff);
}
float noise(float x, float y, int seed)
{
    // floor, not a plain cast, keeps cells even below zero: -0.25 falls in cell -1 with fraction
    // 0.75.
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = x - xi, fy = y - yi;
    // The smoothed fraction has zero slope at 0 and 1, which hides creases between cells.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = hash01(xi, yi, seed), b = hash01(xi + 1, yi, seed), c = hash01(xi, yi + 1, seed),
          d = hash01(xi + 1, yi + 1, seed);
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

Pic quantize(const Canvas &cv, const Palette &pal, const std::vector<int> &allowed, float dither,
             bool opaque)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Pic p(cv.w, cv.h);
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            size_t i = size_t(y) * cv.w + x;
            if (!opaque && cv.a[i] < 0.5f) continue;
            Rgb c = cv.c[i];
            if (dither > 0) {
                // Thresholds run from -0.47 to 0.47, so dither 0.1 scales brightness between about
                // 0.95 and 1.05. Black is unchanged by the scaling.
                float t = (bayer[y & 3][x & 3] + 0.5f) / 16.f - 0.5f;
                c = scale(c, 1.f + t * dither);
            }
            p.px[i] = uint8_t(nearest(pal, c, allowed));
        }
    return p;
}

} // namespace picgen
