// Palettes (pod 0), sparkles and confetti (pod 5), balloons and the banner (pod 9).
#include <algorithm>
#include <cmath>

#include "art.h"

namespace picgen {

namespace {
constexpr float kPi = 3.14159265f;

Sdf star_shape(float cx, float cy, float r_out, float r_in, int points, float rot = 0)
{
    std::vector<float> v;
    for (int i = 0; i < points * 2; ++i) {
        float a = rot - kPi / 2 + i * kPi / points;
        float r = (i % 2) ? r_in : r_out;
        v.push_back(cx + r * std::cos(a));
        v.push_back(cy + r * std::sin(a));
    }
    return polygon(v);
}

// A glowing four-point sparkle of the given size and brightness (0..1).
Pic sparkle(int size, float reach, float bright, Rgb outer, Rgb inner)
{
    Canvas cv(size, size);
    float c = size / 2.f;
    Sdf s = unite(star_shape(c, c, reach, reach * 0.22f, 4), circle(c, c, reach * 0.28f));
    cv.fill(s, [&](float x, float y) {
        float d = std::hypot(x - c, y - c) / std::max(reach, 1.f);
        return mix(inner, outer, std::clamp(d * 1.6f - 0.2f + (1 - bright), 0.f, 1.f));
    });
    return to_board(cv);
}

Pic confetti_frame(int frame, Rgb front, Rgb back)
{
    Canvas cv(8, 8);
    float spin = frame * kPi / 4;        // tumbling about its long axis
    float turn = frame * kPi / 8 + 0.3f; // and turning in the picture
    float wdt = 1.0f + 2.4f * std::fabs(std::cos(spin));
    Rgb c = std::cos(spin) >= 0 ? front : back;
    float ca = std::cos(turn), sa = std::sin(turn);
    Sdf piece = [=](float x, float y) {
        float px = x - 4, py = y - 4;
        float u = px * ca + py * sa, v = -px * sa + py * ca;
        return std::max(std::fabs(u) - 3.0f, std::fabs(v) - wdt / 2);
    };
    cv.fill(piece, c);
    return to_board(cv);
}

// A balloon leaning by t (-4..4); painted in the indices the colour chart replaces. The picture is
// centred on the balloon, whose string leaves the knot 27 pixels below and 2t to the left.
Pic balloon(int t)
{
    const int W = 44, H = 62;
    float cx = W / 2.f, cy = H / 2.f;
    float kx = cx - 2.f * t, ky = cy + 27;
    float ang = t * 0.1f;
    float ca = std::cos(ang), sa = std::sin(ang);
    float bx = kx + sa * 15, by = ky - ca * 15;
    auto local = [=](float x, float y, float &u, float &v) {
        float px = x - bx, py = y - by;
        u = px * ca + py * sa;
        v = -px * sa + py * ca;
    };
    Sdf body = [=](float x, float y) {
        float u, v;
        local(x, y, u, v);
        // Egg shape: narrower toward the knot.
        float rx = 12.5f - std::max(0.f, v) * 0.25f;
        return (std::hypot(u / rx, v / 15.f) - 1) * std::min(rx, 15.f);
    };
    Canvas cv(W, H);
    cv.fill(body, [&](float x, float y) {
        float u, v;
        local(x, y, u, v);
        float l = bevel_light(body, x, y, 9, 0.6f);
        float k = std::clamp((l - 0.6f) / 0.8f, 0.f, 1.f);
        Rgb c = k < 0.3f ? col(59) : k < 0.6f ? col(60) : k < 0.85f ? col(61) : col(63);
        if (std::hypot(u - 5, v + 8) < 2.6f) c = col(15);
        return c;
    });
    cv.fill(polygon({kx - 2.5f, ky + 1.0f, kx + 2.5f, ky + 1.0f, kx + sa * 3, ky - 3}), col(59));
    return quantize(cv, current_palette(), {59, 60, 61, 63, 15});
}

Pic string_dots(int colour)
{
    // Row r serves strings whose step is (r - 32) / 32 pixels sideways per pixel down.
    Pic p(4, 66);
    const int light[5] = {47, 70, 70, 47, 70};
    int c = light[colour];
    for (int r = 0; r < 66; ++r) {
        float s = (r - 32) / 32.f;
        int x = std::clamp(int(std::lround(1.5f + s * 0.5f)), 0, 3);
        p.set(x, r, c);
    }
    return p;
}

} // namespace

void make_palettes(Art &art)
{
    PodPics &p0 = art.pod(0, "palettes");
    p0.palettes[1] = art.ps->lower;
    p0.palettes[2] = art.ps->game_upper;
    p0.palettes[3] = art.ps->game;
    p0.palettes[5] = art.ps->editor_upper;
    p0.palettes[6] = art.ps->editor;
    p0.palettes[7] = art.ps->dimmed;
    p0.palettes[8] = art.ps->moonlit;
}

void make_effects(Art &art)
{
    PodPics &p5 = art.pod(5, "sparkles");
    p5.items[2] = sparkle(9, 4.5f, 1, col(47), col(15));
    // Confetti: two-sided paper that flashes its colours as it tumbles.
    const int sets[3][8] = {{69, 79, 64, 127, 68, 45, 66, 60},
                            {79, 47, 106, 15, 79, 47, 106, 15},
                            {64, 65, 66, 15, 64, 65, 66, 15}};
    const int backs[3][8] = {{47, 69, 65, 79, 15, 68, 64, 61},
                             {106, 15, 79, 47, 106, 15, 79, 47},
                             {15, 66, 65, 64, 15, 66, 65, 64}};
    for (int n = 0; n < 3; ++n)
        for (int f = 0; f < 8; ++f)
            p5.items[8 * (n + 1) + f] = confetti_frame(f, col(sets[n][f]), col(backs[n][f]));
    // Magic sparkles: born bright and small, bloom, then fade to a violet speck.
    for (int f = 0; f < 16; ++f) {
        float t = f / 15.f;
        float reach = 1.5f + 4.5f * std::sin(std::min(1.f, t * 1.6f) * kPi * 0.5f) * (1 - t * 0.6f);
        float bright = 1 - t;
        p5.items[32 + f] =
            sparkle(13, reach, bright, t < 0.5f ? col(61) : col(60), t < 0.6f ? col(15) : col(63));
    }
    // The flash of a blast, eight frames of 128 x 128: a white-hot core that swells into a ball of
    // yellow and orange fire with jagged tongues, then breaks up into embers and a ring of smoke.
    // Its edge is a scatter of pixels rather than a solid rim, so it reads as light.
    for (int f = 0; f < 8; ++f) {
        float t = f / 7.f;
        const float c = 64;
        float r = 20 + 38 * std::sqrt(t);
        Canvas cv(128, 128);
        cv.fill([&](float x, float y) { return std::hypot(x - c, y - c) - r - 4; },
                [&](float x, float y) {
                    float a = std::atan2(y - c, x - c);
                    float d = std::hypot(x - c, y - c) / r;
                    // Tongues of fire: the radius wobbles with the angle.
                    d -= 0.12f * std::sin(a * 7 + f) + 0.08f * std::sin(a * 13 - 2 * f);
                    float heat = (1 - d) * (1.3f - t);
                    if (heat > 0.75f) return col(15);
                    if (heat > 0.5f) return col(79);
                    if (heat > 0.28f) return col(45);
                    if (heat > 0.1f) return col(69);
                    return t > 0.5f ? ramp("grey", 3) : col(122);
                });
        Pic pic = to_board(cv);
        // Thin the outer band into a scatter: fewer pixels the further out and the later.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                float d = std::hypot(x + 0.5f - c, y + 0.5f - c) / (r + 4);
                float keep = std::clamp((1.05f - d) * 4.f, 0.f, 1.f) * (1.1f - 0.7f * t);
                if (hash01(x, y, 300 + f) > keep) pic.set(x, y, 0);
            }
        p5.items[56 + f] = pic;
    }
    // Final sparkle: a growing burst of eight rays.
    for (int f = 0; f < 8; ++f) {
        float t = (f + 1) / 8.f;
        int size = 64;
        Canvas cv(size, size);
        float c = size / 2.f, r = 6 + 24 * t;
        Sdf s = unite(star_shape(c, c, r, r * 0.18f, 4),
                      star_shape(c, c, r * 0.6f, r * 0.12f, 4, kPi / 4));
        s = unite(s, circle(c, c, 2 + 3 * t));
        cv.fill(s, [&](float x, float y) {
            float d = std::hypot(x - c, y - c) / r;
            return d < 0.25f ? col(15) : d < 0.5f ? col(47) : d < 0.75f ? col(106) : col(45);
        });
        p5.items[48 + f] = to_board(cv);
    }

    PodPics &p9 = art.pod(9, "balloons");
    // Colour chart: rows replace balloon indices 59, 60, 61, 63 and 15.
    const int chart[8][5] = {{122, 69, 52, 40, 15},  {126, 64, 65, 27, 15}, {125, 79, 47, 44, 15},
                             {43, 127, 39, 114, 15}, {59, 60, 61, 63, 15},  {124, 68, 40, 63, 15},
                             {89, 45, 9, 47, 15},    {123, 66, 71, 109, 15}};
    Pic ch(5, 8);
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 5; ++x) ch.set(x, r, chart[r][x]);
    p9.items[2] = ch;
    for (int t = -4; t <= 4; ++t) p9.items[12 + t] = balloon(t);
    for (int c = 0; c < 5; ++c) p9.items[18 + c] = string_dots(c);
    // Title balloon: small, knot at (4, 8) where the code hangs its string.
    {
        Canvas cv(9, 9);
        Sdf b = ellipse(4.5f, 3.8f, 4.2f, 4.0f);
        cv.fill(b, [&](float x, float y) {
            float l = bevel_light(b, x, y, 3, 0.6f);
            Rgb c = l < 0.85f ? col(59) : l < 1.05f ? col(60) : col(61);
            if (std::hypot(x - 6, y - 2) < 1.1f) c = col(15);
            return c;
        });
        cv.fill(box(3.6f, 7.6f, 5.4f, 9), col(59));
        p9.items[31] = quantize(cv, current_palette(), {59, 60, 61, 63, 15});
    }
    // The banner after a solution: a ribbon crowned by three stars (they take the cycling
    // colour), with a dark field on the ribbon where the game writes how the room was solved:
    // a line in the main font at y 30 and one in the small font at y 48.
    {
        const int W = 280, H = 80;
        Canvas cv(W, H);
        Sdf ribbon = polygon({22, 22, 258, 22, 270, 46, 258, 70, 22, 70, 10, 46});
        Sdf tails = unite(polygon({0, 30, 30, 30, 30, 78, 0, 78, 10, 54}),
                          polygon({280, 30, 250, 30, 250, 78, 280, 78, 270, 54}));
        Sdf field = box(44, 27, 236, 65, 5);
        cv.fill(tails, [&](float x, float y) {
            return scale(col(122), bevel_light(tails, x, y, 4, 0.4f));
        });
        cv.fill(ribbon, [&](float x, float y) {
            Rgb c = scale(col(69), bevel_light(ribbon, x, y, 6, 0.35f));
            if (-ribbon(x, y) > 3 && -ribbon(x, y) < 4.5f) c = col(106);
            float df = field(x, y);
            if (df < 1.2f) c = col(106);
            if (df < 0) c = scale(col(122), 0.75f + 0.25f * bevel_light(field, x, y, 3, -0.4f));
            return c;
        });
        const float sx[3] = {112, 140, 168}, sr[3] = {11, 15, 11}, sy[3] = {14, 12, 14};
        for (int i = 0; i < 3; ++i) {
            Sdf st = star_shape(sx[i], sy[i], sr[i], sr[i] * 0.45f, 5);
            cv.fill(grow(st, 2.0f), col(45));
            cv.fill(st, [&](float x, float y) {
                return scale(col(79), bevel_light(st, x, y, 4, 0.5f));
            });
        }
        cv.outline(col(31), 1);
        p9.items[23] = to_board(cv);
        Canvas layer(W, H);
        for (int i = 0; i < 3; ++i)
            layer.fill(grow(star_shape(sx[i], sy[i], sr[i], sr[i] * 0.45f, 5), -2.5f), col(15));
        p9.items[28] = to_board(layer);
    }
}

} // namespace picgen
