// The opening logo sequence (pods 15 to 17): our studio mark, its reveal frames and the quill.
#include <cmath>

#include "art.h"

namespace picgen {

namespace {
const char *kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

// A white feather pen pointing down to the left, its tip at the picture's lower left.
void draw_quill(Canvas &cv, float ox, float oy, float s)
{
    auto P = [&](float x, float y) { return std::vector<float>{ox + x * s, oy + y * s}; };
    std::vector<float> v;
    for (auto p :
         {P(30, 1), P(33, 4), P(28, 16), P(20, 28), P(10, 38), P(7, 36), P(12, 24), P(20, 12)})
        v.insert(v.end(), p.begin(), p.end());
    Sdf vane = polygon(v);
    cv.fill(vane, [&](float x, float y) {
        Rgb c = scale(col(15), bevel_light(vane, x, y, 3 * s, 0.3f));
        // Barbs: fine diagonal lines across the vane.
        if (std::fmod((x - ox) + (y - oy) * 0.6f, 4.f * s) < 0.9f) c = scale(c, 0.88f);
        return c;
    });
    cv.fill(capsule(ox + 31 * s, oy + 3 * s, ox + 6 * s, oy + 40 * s, 0.7f * s), ramp("grey", 2));
    cv.fill(capsule(ox + 6 * s, oy + 40 * s, ox + 2 * s, oy + 46 * s, 1.2f * s), col(31));
}

Pic quill_picture()
{
    Canvas cv(36, 48);
    draw_quill(cv, 0, 0, 1);
    cv.outline(col(31), 1);
    return to_board(cv);
}

Pic studio_mark()
{
    Pic name = make_logo_picture(kSerif, "Ruko Works", 34, col(15), col(104), col(31));
    const int E = 64;
    Canvas em(E, E);
    Sdf disc = circle(E / 2.f, E / 2.f, E / 2.f - 2);
    em.fill(disc, [&](float x, float y) {
        float d = -disc(x, y);
        if (d < 3) return scale(col(106), bevel_light(disc, x, y, 3, 0.5f));
        return mix(col(60), col(59), std::clamp((y - 8) / 48.f, 0.f, 1.f));
    });
    draw_quill(em, 16, 8, 1.0f);
    em.fill(ellipse(20, 54, 9, 3), col(31)); // the ink pool under the tip
    em.outline(col(31), 1);
    Pic e = to_board(em);
    Pic mark(E + 12 + name.w, std::max(E, name.h) + 4);
    stamp(mark, e, 0, (mark.h - E) / 2);
    stamp(mark, name, E + 12, (mark.h - name.h) / 2);
    return mark;
}
} // namespace

void make_intro(Art &art)
{
    // Pod 15 item 0: the mark, a medallion with a quill beside the studio's name, on transparency.
    Pic mark = studio_mark();
    art.pod(15, "studio mark").items[0] = mark;
    // Pod 16 items 0-7: the mark written out from left to right, the last frame whole.
    PodPics &p16 = art.pod(16, "studio mark reveal");
    for (int f = 0; f < 8; ++f) {
        Pic p(mark.w, mark.h);
        int edge = (f + 1) * mark.w / 8;
        for (int y = 0; y < mark.h; ++y)
            for (int x = 0; x < edge && x < mark.w; ++x) p.set(x, y, mark.at(x, y));
        p16.items[f] = p;
    }
    // Pod 17 item 0: the quill alone, which the sequence moves along the writing.
    art.pod(17, "studio quill").items[0] = quill_picture();
}

} // namespace picgen
