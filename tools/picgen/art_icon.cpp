// The desktop icon: the bear and a bitten slab of its chocolate on a floor tile, drawn at each
// size from the same shapes so that small icons stay sharp.
#include <algorithm>
#include <cmath>

#include "art.h"

namespace picgen {

namespace {

// A shape designed on the 32-unit board cell, measured in pixels of a picture k times larger.
Sdf at_scale(const Sdf &s, float k)
{
    return [s, k](float x, float y) { return s(x / k, y / k) * k; };
}

} // namespace

Pic make_icon(int size)
{
    const float k = size / 32.f;
    Canvas cv(size, size);
    auto S = [k](const Sdf &s) { return at_scale(s, k); };
    auto lit = [](Rgb base, const Sdf &s, float bevel, float strength) {
        return [=](float x, float y) { return scale(base, bevel_light(s, x, y, bevel, strength)); };
    };

    // The floor tile: pale sandstone with a bevel, as the rooms' floors.
    Sdf tile = S(box(1.5f, 1.5f, 30.5f, 30.5f, 5.5f));
    Rgb stone = ramp("sand", 1);
    cv.fill(tile, [&](float x, float y) {
        float n = noise(x / (3.f * k), y / (3.f * k), 11) * 0.08f;
        return scale(stone, bevel_light(tile, x, y, 2.5f * k, 0.35f) * (0.96f + n));
    });

    // The bear's dark chocolate, bitten at its top-left corner, with its diamond mark.
    Rgb choc = ramp("brown", 4), choc_light = ramp("brown", 2), choc_deep = ramp("brown", 8);
    Sdf slab_u = box(13.5f, 14.5f, 28.5f, 28.5f, 2.f);
    Sdf bite_u = unite(circle(13.5f, 14.5f, 6.f),
                       unite(circle(19.f, 14.5f, 2.8f), circle(13.5f, 20.f, 2.8f)));
    Sdf slab = S(slab_u), bite = S(bite_u);
    Sdf piece = subtract(slab, bite);
    Sdf mark = S(kind_mark(2, 22.f, 22.f, 3.6f));
    // Its shadow falls to the lower left, as every piece's does.
    cv.fill(moved(piece, -1.2f * k, 1.2f * k), ramp("sand", 5), 0.8f);
    cv.fill(piece, [&](float x, float y) {
        Rgb c = scale(choc, bevel_light(slab, x, y, 2.6f * k, 0.45f));
        if (mark(x, y) < 0.5f)
            c = scale(mix(choc, choc_light, 0.55f), bevel_light(mark, x, y, k, 0.45f));
        if (bite(x, y) < 1.2f * k) c = choc_deep;
        return c;
    });

    // The bear, looking at its lunch.
    Rgb fur = col(23), inner = ramp("brown", 4), muzzle = ramp("sand", 1), dark = col(31);
    const float hx = 11.f, hy = 12.f;
    Sdf ear_l = S(circle(hx - 6.5f, hy - 6.f, 3.4f)), ear_r = S(circle(hx + 6.5f, hy - 6.f, 3.4f));
    cv.fill(ear_l, lit(fur, ear_l, 1.5f * k, 0.25f));
    cv.fill(ear_r, lit(fur, ear_r, 1.5f * k, 0.25f));
    cv.fill(S(circle(hx - 6.5f, hy - 6.f, 1.7f)), inner);
    cv.fill(S(circle(hx + 6.5f, hy - 6.f, 1.7f)), inner);
    Sdf head = S(ellipse(hx, hy, 8.5f, 7.6f));
    cv.fill(head, lit(fur, head, 3.f * k, 0.25f));
    cv.fill(S(ellipse(hx, hy + 3.6f, 4.2f, 3.1f)), muzzle);
    cv.fill(S(ellipse(hx, hy + 2.3f, 1.8f, 1.2f)), dark);
    for (float ex : {hx - 3.6f, hx + 3.6f}) {
        cv.fill(S(circle(ex, hy - 1.4f, 1.8f)), col(15));
        cv.fill(S(circle(ex + 0.5f, hy - 1.f, 1.1f)), dark);
    }
    cv.outline(dark, std::max(1.f, k * 0.6f));
    return to_board(cv);
}

} // namespace picgen
