// The room editor's pictures (pod 20): its background, the browser frame, the dialog box, the
// command buttons, the palette slots, the ".." arrow and the solver's turning indicator.
#include <algorithm>
#include <cmath>

#include "art.h"

namespace picgen {

namespace {

// Editor colours: the editor palette's own upper half, by its role ("editor slate", step).
Rgb ed(const Art &art, const char *what, int step)
{
    std::string key = std::string(what) + " " + std::to_string(step);
    for (int i = 128; i < 256; ++i)
        if (art.ps->role_editor[i].rfind(key, 0) == 0) return art.ps->editor.rgb8(i);
    return rgb(255, 0, 255);
}

// The designed ramps of the editor's upper half (128..185) and the field panel (192).
std::vector<int> editor_colours()
{
    std::vector<int> v = range(128, 185);
    v.push_back(192);
    return v;
}

Pic to_editor(const Art &art, const Canvas &cv)
{
    return quantize(cv, art.ps->editor, editor_colours(), 0.f, true);
}

// A flat plate that rises from the background: lit on the upper right, shaded lower left.
void raised(const Art &art, Canvas &cv, float x0, float y0, float x1, float y1, const char *mat,
            int base, float radius = 3)
{
    const Art *a = &art;
    Sdf s = box(x0, y0, x1, y1, radius);
    cv.fill(s, [a, s, mat, base](float x, float y) {
        float l = bevel_light(s, x, y, 3, 0.5f) * (0.97f + 0.06f * noise(x / 9, y / 9, 2001));
        return scale(ed(*a, mat, base), l);
    });
}

// A well sunk into the plate: shaded on the upper right, lit on the lower left.
void sunken(const Art &art, Canvas &cv, float x0, float y0, float x1, float y1, const char *mat,
            int base, float radius = 2)
{
    const Art *a = &art;
    Sdf s = box(x0, y0, x1, y1, radius);
    cv.fill(s, [a, s, mat, base](float x, float y) {
        float l = 2.f - bevel_light(s, x, y, 3, 0.4f);
        return scale(ed(*a, mat, base), l);
    });
}

void background_base(const Art &art, Canvas &cv)
{
    const Art *a = &art;
    cv.fill([](float, float) { return -1000.f; },
            [a](float x, float y) {
                float v = noise(x / 40, y / 40, 2003) * 0.6f + noise(x / 6, y / 6, 2004) * 0.4f;
                return ed(*a, "editor slate", std::clamp(int(10.5f + v * 2.2f), 0, 13));
            });
}

Pic background(const Art &art)
{
    Canvas cv(640, 480);
    background_base(art, cv);
    // The board's frame: a raised rim around a dark well the board is drawn into.
    raised(art, cv, 34, 18, 414, 398, "editor slate", 6, 5);
    sunken(art, cv, 41, 25, 407, 391, "editor slate", 12, 2);
    // Heading plaque, the command buttons, the piece palette.
    raised(art, cv, 444, 8, 596, 38, "editor warm grey", 7, 4);
    raised(art, cv, 452, 43, 638, 172, "editor slate", 7, 4);
    raised(art, cv, 432, 175, 608, 404, "editor slate", 7, 4);
    sunken(art, cv, 437, 177, 603, 383, "editor slate", 11, 2);
    // The room fields: title and author on the left, styles on the right.
    raised(art, cv, 22, 403, 422, 470, "editor slate", 7, 4);
    raised(art, cv, 424, 406, 618, 470, "editor slate", 7, 4);
    // Rivets in the corners of the board frame.
    for (int y : {21, 395})
        for (int x : {37, 411})
            cv.fill(circle(x + 0.5f, y + 0.5f, 1.8f), ed(art, "editor warm grey", 3));
    return to_editor(art, cv);
}

Pic browser_frame(const Art &art)
{
    const int W = 460, H = 330;
    Canvas cv(W, H);
    raised(art, cv, 0, 0, W - 1, H - 1, "editor slate", 6, 6);
    sunken(art, cv, 6, 6, W - 7, H - 7, "editor slate", 9, 4);
    // A strip for the two list headings and the plates under the lists.
    raised(art, cv, 16, 20, 440, 42, "editor warm grey", 8, 3);
    sunken(art, cv, 26, 46, 276, 244, "editor slate", 12, 2);
    sunken(art, cv, 286, 46, 436, 244, "editor slate", 12, 2);
    raised(art, cv, 16, 246, 444, 290, "editor slate", 8, 3);
    return to_editor(art, cv);
}

Pic dialog_box(const Art &art)
{
    Canvas cv(240, 100);
    raised(art, cv, 0, 0, 239, 99, "editor warm grey", 6, 5);
    sunken(art, cv, 5, 5, 234, 94, "editor slate", 9, 3);
    // A thin gold line under the text.
    cv.fill(box(20, 55, 219, 56), ed(art, "editor accent gold", 4));
    return to_editor(art, cv);
}

// The command button in three looks: plain, under the pointer, pressed.
Pic command_button(const Art &art, int look)
{
    const int W = 200, H = 15;
    Canvas cv(W, H);
    const Art *a = &art;
    const char *mat = look == 1 ? "editor accent blue" : "editor slate";
    int base = look == 1 ? 3 : look == 2 ? 6 : 4;
    Sdf s = box(0, 0, W - 1, H - 1, 3);
    cv.fill(s, [a, s, mat, base, look](float x, float y) {
        float l = bevel_light(s, x, y, 2.5f, look == 2 ? -0.3f : 0.5f);
        // A soft sheen over the upper half.
        if (y < 6) l *= 1.06f;
        return scale(ed(*a, mat, base), l);
    });
    return to_editor(art, cv);
}

// A palette slot, as wide as the widest palette button: left part and last 10 pixels are used.
Pic palette_slot(const Art &art)
{
    Canvas cv(120, 40);
    raised(art, cv, 0, 0, 119, 39, "editor slate", 5, 3);
    sunken(art, cv, 3, 3, 116, 36, "editor slate", 9, 2);
    return to_editor(art, cv);
}

// The up arrow of ".." rows: a gold arrow with a dark rim, in the shared colours.
Pic up_arrow()
{
    Canvas cv(10, 11);
    Sdf head = polygon(
        {5, 0.5f, 9.5f, 5.5f, 6.8f, 5.5f, 6.8f, 10.5f, 3.2f, 10.5f, 3.2f, 5.5f, 0.5f, 5.5f});
    cv.fill(grow(head, 0.6f), col(31));
    cv.fill(head,
            [head](float x, float y) { return scale(col(47), bevel_light(head, x, y, 2, 0.5f)); });
    return to_board(cv);
}

// Frame f of the turning indicator: eight dots on a ring, brightest at position f.
Pic indicator(int f)
{
    Canvas cv(24, 24);
    for (int k = 0; k < 8; ++k) {
        float ang = float(k) * 0.785398f - 1.570796f;
        float cx = 12 + std::cos(ang) * 8.5f, cy = 12 + std::sin(ang) * 8.5f;
        int age = (f - k + 8) % 8; // 0 the leading dot
        float r = 2.6f - age * 0.22f;
        Rgb c = age == 0 ? col(15) : mix(col(65), col(34), std::min(1.f, age / 6.f));
        cv.fill(circle(cx, cy, r + 0.7f), col(31));
        cv.fill(circle(cx, cy, r), c);
    }
    return to_board(cv);
}

} // namespace

void make_editor(Art &art)
{
    PodPics &p = art.pod(20, "editor");
    p.items[2] = background(art);
    p.items[3] = browser_frame(art);
    p.items[4] = up_arrow();
    for (int look = 0; look < 3; ++look) p.items[5 + look] = command_button(art, look);
    p.items[8] = palette_slot(art);
    p.items[9] = dialog_box(art);
    for (int f = 0; f < 8; ++f) p.items[16 + f] = indicator(f);
}

} // namespace picgen
