// Board pictures: animals, chocolate, blocks, walls, floors, snakes, shadows, crumbs, outline,
// pointer.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "game/rules/puzzle.h"

namespace picgen {

namespace {

// Mask of a picture's non-zero pixels placed into a bigger picture.
Pic shadow_mask(const Pic &src, int w, int h, int dx, int dy)
{
    // The caller sizes the mask so that the shifted picture fits. make_board moves a 32 x 32
    // picture down by 3 into 35 x 35, which fills rows 3 to 34 and leaves the top three rows
    // empty.
    Pic m(w, h);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            if (src.at(x, y)) m.set(x + dx, y + dy, 1);
    return m;
}

// ---- chocolate ----
struct ChocColours {
    // main covers the slab, light is mixed into the raised mark, and dark and deep serve the rims
    // and the bitten edge.
    Rgb light, main, dark, deep;
};
// Kinds other than 0, 1 and 2 fall through to mint, so a caller with a kind that is not chocolate
// has to test for that first, as draw_badge does with kind < 4.
ChocColours choc_colours(int k)
{
    switch (k) {
    case 0: return {ramp("sand", 0), col(38), ramp("sand", 1), ramp("sand", 3)};
    case 1: return {ramp("orange", 1), col(6), ramp("orange", 3), ramp("orange", 4)};
    case 2: return {ramp("brown", 2), ramp("brown", 4), ramp("brown", 6), ramp("brown", 8)};
    default: return {ramp("mint", 0), col(53), ramp("mint", 2), ramp("mint", 3)};
    }
}

// Marks 10 to 13 bite the corners clockwise from the top left, and 14 to 17 bite the sides
// clockwise from the top. Each bite is a big circle with two smaller ones beside it, which gives a
// scalloped edge. For other marks the distance is huge everywhere, so nothing is cut and the
// bitten-edge colour in chocolate never applies; make_board passes 0 for the whole piece.
Sdf bite_shape(int mark)
{
    switch (mark) {
    case 10: return unite(circle(0, 0, 10), unite(circle(9, 1, 4.5f), circle(1, 9, 4.5f)));
    case 11: return unite(circle(32, 0, 10), unite(circle(23, 1, 4.5f), circle(31, 9, 4.5f)));
    case 12: return unite(circle(32, 32, 10), unite(circle(23, 31, 4.5f), circle(31, 23, 4.5f)));
    case 13: return unite(circle(0, 32, 10), unite(circle(9, 31, 4.5f), circle(1, 23, 4.5f)));
    case 14: return unite(circle(16, -1, 8), unite(circle(9, 0, 5), circle(23, 0, 5)));
    case 15: return unite(circle(33, 16, 8), unite(circle(32, 9, 5), circle(32, 23, 5)));
    case 16: return unite(circle(16, 33, 8), unite(circle(9, 32, 5), circle(23, 32, 5)));
    case 17: return unite(circle(-1, 16, 8), unite(circle(0, 9, 5), circle(0, 23, 5)));
    default: return [](float, float) { return 1e9f; };
    }
}

// Only the silhouette depends on the bite. Bevel and outer edge are measured on the uncut slab, so
// a bitten piece keeps the same shading as a whole one and the bite gets its own edge colour.
Pic chocolate(int kind, int mark)
{
    ChocColours cc = choc_colours(kind);
    Sdf slab = box(0, 0, 32, 32, 3);
    Sdf bite = bite_shape(mark);
    Sdf shape = subtract(slab, bite);
    Sdf mark_s = kind_mark(kind, 16, 16, 6.5f);
    Canvas cv(32, 32);
    // Later tests overwrite earlier ones: slab, raised mark, mark rim, outer edge, bitten edge.
    // The bite comes last so that its crumbly edge also replaces the outer line where the two
    // meet.
    cv.fill(shape, [&](float x, float y) {
        Rgb c = scale(cc.main, bevel_light(slab, x, y, 4.5f, 0.45f));
        // The raised kind mark in the middle of the segment.
        float dm = mark_s(x, y);
        if (dm < 0.5f)
            c = scale(mix(cc.main, cc.light, 0.55f), bevel_light(mark_s, x, y, 1.6f, 0.45f));
        // The rim falls on the shaded lower left; a round mark gets it all round, or it reads as a
        // C.
        if (std::fabs(dm + 0.3f) < 0.6f && (kind == 0 || x - 16 < y - 16))
            c = kind == 0 ? cc.dark : cc.deep;
        // Distances are negative inside a shape, so the negated value is the depth; this picks the
        // outermost pixel of the slab.
        if (-slab(x, y) < 1.f) c = cc.deep;
        float db = bite(x, y);
        // Within 2.2 pixels of the bite each pixel gets its own random mix, at most 60 percent of
        // the way from deep to dark, for a grainy broken face. The seed includes the kind, so the
        // grain differs between kinds.
        if (db < 2.2f) c = mix(cc.deep, cc.dark, hash01(int(x), int(y), 7 + kind) * 0.6f);
        return c;
    });
    return to_board(cv);
}

// ---- animals ----
struct Eyes {
    // Centres of both eyes and their common radius, in canvas pixels. animal passes them already
    // moved with the head.
    float lx, ly, rx, ry, r;
};

// Frame 1 is the blink, and 4 to 7 look left, right, up and down; these are the same numbers that
// move the head in animal. Other frames look straight ahead.
void draw_eyes(Canvas &cv, const Eyes &e, int frame, Rgb white, Rgb pupil)
{
    float ox = 0, oy = 0;
    if (frame == 4) ox = -1.2f;
    if (frame == 5) ox = 1.2f;
    if (frame == 6) oy = -1.2f;
    if (frame == 7) oy = 1.2f;
    for (int side = 0; side < 2; ++side) {
        float ex = side ? e.rx : e.lx, ey = side ? e.ry : e.ly;
        if (frame == 1) {
            // A closed eye is a flat line as wide as the open eye, and nothing else of that eye is
            // drawn.
            cv.fill(capsule(ex - e.r, ey + 0.3f, ex + e.r, ey + 0.3f, 0.6f), pupil);
            continue;
        }
        // White, pupil and glint are stacked in this order. The glint is offset from the pupil and
        // not from the eye, so it travels along when the gaze moves.
        cv.fill(circle(ex, ey, e.r), white);
        cv.fill(circle(ex + ox, ey + oy, e.r * 0.62f), pupil);
        cv.fill(circle(ex + ox + 0.5f, ey + oy - 0.6f, 0.45f), white);
    }
}

// The chest badge that names the animal's food by its mark.
void draw_badge(Canvas &cv, int kind, float cx, float cy)
{
    // The badge wears the food's colour; its mark is drawn light on dark food and dark on light.
    Rgb face = kind < 4 ? choc_colours(kind).main : ramp("pink", 1);
    // Kind 4 is no chocolate, and choc_colours would give it mint, so face and rim switch to pink
    // together.
    Rgb rim = kind < 4 ? choc_colours(kind).deep : ramp("pink", 5);
    Rgb mark = (kind == 1 || kind == 2) ? col(15) : rim;
    // The outer disc of radius 5.6 shows around the face of 4.7 as a ring 0.9 pixels wide, which
    // separates the badge from fur of a similar colour.
    cv.fill(circle(cx, cy, 5.6f), col(31));
    cv.fill(circle(cx, cy, 4.7f), face);
    cv.fill(kind_mark(kind, cx, cy, 3.3f), mark);
}

// Each animal is painted from back to front: body, ears, head, face, eyes. The badge and the
// outline are shared and follow after the switch. A new animal must keep that order, because later
// fills cover earlier ones.
Pic animal(int a, int frame)
{
    // a: 0 rabbit (w), 1 fox (f), 2 bear (d), 3 frog (s), 4 pig (t)
    Canvas cv(32, 32);
    // Centre of the head. Ears, face and eyes are all placed relative to it, so one pixel of shift
    // here moves them as a unit, while the body stays fixed at x = 16 and the badge with it.
    float hx = 16, hy = 14;
    if (frame == 4) hx -= 1;
    if (frame == 5) hx += 1;
    if (frame == 6) hy -= 1;
    if (frame == 7) hy += 1;
    Rgb white = col(15), pupil = col(31);
    // Builds a paint function that shades a base colour by the bevel of a shape. The inner lambda
    // captures by value, so it holds its own copy of the shape and does not depend on the
    // arguments once this call has returned.
    auto shaded = [&](Rgb base, const Sdf &s, float bev) {
        return [=](float x, float y) { return scale(base, bevel_light(s, x, y, bev, 0.25f)); };
    };
    switch (a) {
    case 0: { // rabbit
        Rgb fur = col(41), inner = ramp("pink", 1), light = ramp("grey", 0);
        Sdf body = ellipse(16, 25.5f, 8.5f, 6);
        cv.fill(body, shaded(fur, body, 4));
        // The ears start inside the head's area and are filled before it, so the head hides their
        // lower ends.
        Sdf el = capsule(hx - 4, hy - 5, hx - 6.5f, hy - 13, 2.8f),
            er = capsule(hx + 4, hy - 5, hx + 6.5f, hy - 13, 2.8f);
        cv.fill(el, shaded(fur, el, 2));
        cv.fill(er, shaded(fur, er, 2));
        cv.fill(capsule(hx - 4.3f, hy - 6, hx - 6.2f, hy - 12, 1.2f), inner);
        cv.fill(capsule(hx + 4.3f, hy - 6, hx + 6.2f, hy - 12, 1.2f), inner);
        Sdf head = ellipse(hx, hy, 9, 8);
        cv.fill(head, shaded(fur, head, 4));
        cv.fill(ellipse(hx - 3, hy + 4, 3.2f, 2.3f), light);
        cv.fill(ellipse(hx + 3, hy + 4, 3.2f, 2.3f), light);
        cv.fill(ellipse(hx, hy + 2.6f, 1.5f, 1.1f), ramp("pink", 2));
        draw_eyes(cv, {hx - 3.6f, hy - 0.5f, hx + 3.6f, hy - 0.5f, 2.1f}, frame, white, pupil);
        break;
    }
    case 1: { // fox
        Rgb fur = col(9), cream = col(15), tip = ramp("brown", 7);
        Sdf body = ellipse(16, 25.5f, 8, 6);
        cv.fill(body, shaded(fur, body, 4));
        cv.fill(ellipse(16, 27, 4, 4), cream);
        Sdf el = polygon({hx - 9, hy - 13, hx - 2, hy - 5, hx - 9, hy - 2});
        Sdf er = polygon({hx + 9, hy - 13, hx + 9, hy - 2, hx + 2, hy - 5});
        cv.fill(el, shaded(fur, el, 2));
        cv.fill(er, shaded(fur, er, 2));
        // Intersecting the ear with a circle around its point colours just the tip and cannot
        // spill over the ear's edge.
        cv.fill(intersect(el, circle(hx - 9, hy - 13, 4)), tip);
        cv.fill(intersect(er, circle(hx + 9, hy - 13, 4)), tip);
        Sdf head =
            polygon({hx - 10, hy - 5, hx + 10, hy - 5, hx + 9, hy + 2, hx, hy + 9, hx - 9, hy + 2});
        // A slightly smaller polygon grown by 1.2 has rounded corners, which the plain head
        // polygon lacks. The fill uses this rounded shape, while the bevel is still taken from the
        // sharp one.
        Sdf headr = grow(polygon({hx - 8.5f, hy - 4, hx + 8.5f, hy - 4, hx + 7.5f, hy + 1.5f, hx,
                                  hy + 7.5f, hx - 7.5f, hy + 1.5f}),
                         1.2f);
        cv.fill(headr, shaded(fur, head, 4));
        cv.fill(polygon({hx - 8, hy + 1, hx - 1, hy + 3, hx, hy + 8.5f}), cream);
        cv.fill(polygon({hx + 8, hy + 1, hx + 1, hy + 3, hx, hy + 8.5f}), cream);
        cv.fill(circle(hx, hy + 7, 1.5f), pupil);
        draw_eyes(cv, {hx - 3.8f, hy - 0.5f, hx + 3.8f, hy - 0.5f, 2.0f}, frame, white, pupil);
        break;
    }
    case 2: { // bear
        Rgb fur = col(23), muzzle = ramp("sand", 1), inner = ramp("brown", 4);
        Sdf body = ellipse(16, 25.5f, 9, 6.2f);
        cv.fill(body, shaded(fur, body, 4));
        // The ears are flat fur without a bevel. The head is drawn over their inner halves
        // afterwards.
        cv.fill(circle(hx - 7.5f, hy - 7, 3.8f), fur);
        cv.fill(circle(hx + 7.5f, hy - 7, 3.8f), fur);
        cv.fill(circle(hx - 7.5f, hy - 7, 1.9f), inner);
        cv.fill(circle(hx + 7.5f, hy - 7, 1.9f), inner);
        Sdf head = ellipse(hx, hy, 9.5f, 8.5f);
        cv.fill(head, shaded(fur, head, 4));
        cv.fill(ellipse(hx, hy + 4, 4.6f, 3.4f), muzzle);
        cv.fill(ellipse(hx, hy + 2.6f, 2, 1.3f), pupil);
        draw_eyes(cv, {hx - 4, hy - 1.5f, hx + 4, hy - 1.5f, 1.9f}, frame, white, pupil);
        break;
    }
    case 3: { // frog
        Rgb skin = col(55), belly = ramp("green", 0), dark = ramp("green", 4);
        Sdf body = ellipse(16, 25.5f, 9.5f, 6);
        cv.fill(body, shaded(skin, body, 4));
        cv.fill(ellipse(16, 26.5f, 5.5f, 4), belly);
        Sdf head = ellipse(hx, hy + 1.5f, 11, 7.5f);
        // The eye bumps share their centres with the eyes below: radius 4.4 around an eye of 2.6
        // leaves 1.8 pixels of skin as a lid. Move both together.
        Sdf bl = circle(hx - 6, hy - 4, 4.4f), br = circle(hx + 6, hy - 4, 4.4f);
        cv.fill(bl, shaded(skin, bl, 3));
        cv.fill(br, shaded(skin, br, 3));
        cv.fill(head, shaded(skin, head, 4));
        cv.fill(capsule(hx - 5, hy + 4.5f, hx + 5, hy + 4.5f, 0.55f), dark);
        cv.fill(circle(hx - 5.5f, hy + 3.5f, 0.5f), dark);
        draw_eyes(cv, {hx - 6, hy - 4, hx + 6, hy - 4, 2.6f}, frame, white, pupil);
        break;
    }
    default: { // pig
        Rgb skin = col(40), snout = ramp("pink", 1), dark = ramp("pink", 3);
        Sdf body = ellipse(16, 25.5f, 9, 6.2f);
        cv.fill(body, shaded(skin, body, 4));
        Sdf el = polygon({hx - 10, hy - 9, hx - 3, hy - 7, hx - 8, hy - 1});
        Sdf er = polygon({hx + 10, hy - 9, hx + 8, hy - 1, hx + 3, hy - 7});
        // Growing by 0.8 rounds the ear tips; the bevel still follows the ungrown triangle.
        cv.fill(grow(el, 0.8f), shaded(skin, el, 2));
        cv.fill(grow(er, 0.8f), shaded(skin, er, 2));
        Sdf head = ellipse(hx, hy, 9.5f, 8.5f);
        cv.fill(head, shaded(skin, head, 4));
        Sdf sn = ellipse(hx, hy + 3.5f, 4.4f, 3);
        cv.fill(sn, shaded(snout, sn, 1.5f));
        cv.fill(ellipse(hx - 1.6f, hy + 3.5f, 0.8f, 1.1f), dark);
        cv.fill(ellipse(hx + 1.6f, hy + 3.5f, 0.8f, 1.1f), dark);
        draw_eyes(cv, {hx - 4.2f, hy - 2.5f, hx + 4.2f, hy - 2.5f, 1.8f}, frame, white, pupil);
        break;
    }
    }
    // The animal number doubles as the number of its food, so the order of the cases above must
    // match the kinds of choc_colours and kind_mark.
    draw_badge(cv, a, 16, 26.0f);
    // The outline comes after the last fill so that it follows the finished silhouette. The rabbit
    // gets a grey one in place of col(31).
    cv.outline(a == 0 ? ramp("grey", 5) : col(31), 1.0f);
    return to_board(cv);
}

// ---- join tile sets ----
// Solid area of a tile as seen from one cell: which neighbours the tile assumes are joined.
Sdf tile_solid(int t)
{
    // Tile 0 is joined all round, 1 above and below, 2 left and right, 3 on four sides but not
    // across the corners, and the default stands alone. A joined side is pushed 100 pixels out, so
    // no edge or bevel shows there. In tile 3 the point (0.5, 16) lies 16 deep in the horizontal
    // band, but (0.5, 0.5) is just 0.5 deep in both, so only the inner corners get an edge.
    switch (t) {
    case 0: return [](float, float) { return -100.f; };
    case 1: return box(0, -100, 32, 132);
    case 2: return box(-100, 0, 132, 32);
    case 3: return unite(box(-100, 0, 132, 32), box(0, -100, 32, 132));
    default: return box(0, 0, 32, 32);
    }
}

using Surface = std::function<Rgb(float x, float y, float depth)>;

// surf receives the depth below the tile's edge and can keep its pattern away from the rim. With
// sprite set the picture is cut to the shape; without it the whole cell is painted and the shape
// just steers depth and bevel.
Pic join_tile(int t, const Surface &surf, float bevel, bool sprite)
{
    Sdf solid = tile_solid(t);
    Sdf shape = solid;
    // A lone sprite tile gets corners rounded by 4 pixels, with the area outside them left
    // unpainted.
    if (sprite && t == 4) shape = box(0, 0, 32, 32, 4);
    if (sprite && t == 1) shape = box(0, -100, 32, 132);
    Canvas cv(32, 32);
    cv.fill(sprite ? shape : Sdf([](float, float) { return -100.f; }), [&](float x, float y) {
        float depth = -shape(x, y);
        // The material comes first, then the bevel lights it, then the outermost pixel is halved.
        // That last step gives each open side a dark line whatever the material is.
        Rgb c = surf(x, y, depth);
        c = scale(c, bevel_light(shape, x, y, bevel, 0.55f));
        if (depth < 1.f) c = scale(c, 0.5f);
        return c;
    });
    return to_board(cv);
}

// Walls are what surrounds the room: dark and calm, so the floor reads as the stage. Each style
// keeps its own material but only in its darkest steps, with joints one step darker still; the
// bevel of join_tile lights the edge against the floor.
Surface wall_surface(int style)
{
    // Each style derives its pattern from the position inside one 32-pixel cell. Joints need a
    // depth above 5, the bevel width make_board passes for walls, so they stop where the bevel
    // begins. In a tile joined all round the depth is 100 and they run right to the cell's border.
    switch (style) {
    case 0: // grey ashlar
        return [](float x, float y, float depth) {
            int row = int(y) / 16;
            // Odd rows shift by half a stone. At y = 20 the row is 1, so the upright joint falls
            // at x = 16, where x + 16 wraps to 0; in row 0 it falls at x = 0.
            float xo = std::fmod(x + (row % 2) * 16, 32.f);
            Rgb c = ramp("grey", 6);
            if ((std::fmod(y, 16.f) < 1.2f || xo < 1.2f) && depth > 5) c = ramp("grey", 7);
            return c;
        };
    case 1: // red brick
        return [](float x, float y, float depth) {
            int row = int(y) / 8;
            // Bricks are 16 x 8, and odd rows move by half a brick.
            float xo = std::fmod(x + (row % 2) * 8, 16.f);
            Rgb c = ramp("red", 6);
            if ((std::fmod(y, 8.f) < 1.2f || xo < 1.2f) && depth > 5) c = ramp("red", 7);
            return c;
        };
    case 2: // dark basalt blocks
        return [](float x, float y, float depth) {
            int row = int(y) / 16;
            float xo = std::fmod(x + (row % 2) * 8, 16.f);
            Rgb c = ramp("blue", 6);
            if ((std::fmod(y, 16.f) < 1.0f || xo < 1.0f) && depth > 5) c = ramp("blue", 7);
            return c;
        };
    case 3: // mossy stone
        return [](float x, float y, float depth) {
            // Moss grows where the smooth noise passes 0.62. The joints are tested after it, so
            // they stay visible through the patches.
            float n = noise(x / 5, y / 5, 21);
            int row = int(y) / 11;
            float xo = std::fmod(x + (row % 2) * 9 + 3, 16.f);
            Rgb c = ramp("grey", 7);
            if (n > 0.62f) c = ramp("green", 7);
            if ((std::fmod(y, 11.f) < 1.2f || xo < 1.2f) && depth > 5) c = ramp("green", 8);
            return c;
        };
    default: // sandstone
        return [](float x, float y, float depth) {
            int row = int(y) / 16;
            // The odd row moves by 11 of 32 pixels, which puts its joint at x = 21, off the middle
            // of the stone above.
            float xo = std::fmod(x + (row % 2) * 11, 32.f);
            Rgb c = ramp("sand", 6);
            if ((std::fmod(y, 16.f) < 1.2f || xo < 1.2f) && depth > 5) c = ramp("sand", 7);
            return c;
        };
    }
}

Surface block_surface(int kind)
{
    // Kinds 0 and 1 are tested in turn and any other kind gets the ice surface. The depth limits
    // belong with the bevel widths in make_board: 4.0 for kinds 0 and 1, 3.5 for kind 2.
    if (kind == 0)
        return [](float x, float y, float depth) {
            Rgb c = scale(col(64), 0.95f + 0.08f * noise(x / 6, y / 6, 41));
            // A dark groove just inside the bevel, a light line next to it, then a slightly tinted
            // panel. They follow the depth, so the frame runs on through joined blocks, and a tile
            // joined all round is plain panel.
            if (depth > 4.5f && depth < 6.0f) c = ramp("blue", 4);
            if (depth >= 6.0f && depth < 7.0f) c = ramp("blue", 1);
            if (depth >= 7.0f) c = mix(c, ramp("blue", 1), 0.25f);
            return c;
        };
    if (kind == 1)
        return [](float x, float y, float depth) {
            Rgb c = scale(col(60), 0.9f + 0.15f * noise(x / 5, y / 5, 43));
            if (depth > 4.5f && depth < 5.8f) c = col(61);
            float s = hash01(int(x), int(y), 45);
            // The second limit lies within the first, so the rarer speck must be tested last or
            // the commoner colour would overwrite it. Both keep 2 pixels away from the edge.
            if (s > 0.965f && depth > 2) c = col(63);
            if (s > 0.992f && depth > 2) c = col(15);
            return c;
        };
    return [](float x, float y, float depth) {
        Rgb c = mix(ramp("ice", 1), ramp("ice", 2), noise(x / 7, y / 7, 47));
        // x + y is constant along a diagonal, so this gives slanting streaks 1.5 pixels wide, 12
        // apart in x + y.
        float streak = std::fmod(x + y + 64, 12.f);
        if (streak < 1.5f && depth > 3) c = ramp("ice", 0);
        // The light rim is painted before the dark one; in the reverse order it would cover the
        // outer 1.8 pixels as well.
        if (depth < 3.5f) c = ramp("ice", 0);
        if (depth < 1.8f) c = ramp("ice", 3);
        return c;
    };
}

// ---- snakes ----
const float kDir[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// Directions index kDir: 0 left, 1 right, 2 up, 3 down. conn_b matters only for a body; make_board
// passes the same direction twice for heads and tails.
Pic snake_piece(int conn_a, int conn_b, int kind, bool eating)
{
    // kind 0 body (conn_a, conn_b), 1 head (faces away from conn_a), 2 tail (joins conn_a)
    Rgb skin = col(127), dark = ramp("green", 4), belly = ramp("green", 1);
    // Half the width of the body. Every piece meets the cell border at or close to this width, so
    // changing it affects straight parts, bends, heads and tails together.
    const float R = 9.0f;
    // Starts as an empty shape with a huge distance everywhere; the branch for the kind replaces
    // it.
    Sdf body = [](float, float) { return 1e9f; };
    float pcx = 16, pcy = 16; // where the back pattern sits
    // Runs from the cell's centre to 18 pixels out, 2 beyond the border. The round end of the
    // capsule therefore lies outside, and the body crosses the border at full width.
    auto to_edge = [&](int d, float r) {
        return capsule(16, 16, 16 + kDir[d][0] * 18, 16 + kDir[d][1] * 18, r);
    };
    if (kind == 0) {
        // Directions 0 and 1 are horizontal, 2 and 3 vertical. Two different directions on the
        // same axis must be opposite, so the piece is straight.
        bool straight = (conn_a < 2) == (conn_b < 2);
        if (straight) {
            body = unite(to_edge(conn_a, R), to_edge(conn_b, R));
        } else {
            // A bend is a quarter ring around the cell corner between the two joined sides.
            int h = conn_a < 2 ? conn_a : conn_b, v = conn_a < 2 ? conn_b : conn_a;
            // For left and up the ring centres on (0, 0). Its midline of radius 16 meets the
            // borders at (16, 0) and (0, 16), and the ring covers 7 to 25 along each border, just
            // as a straight piece does with 16 plus or minus 9.
            float cx = h == 0 ? 0 : 32, cy = v == 2 ? 0 : 32;
            body = [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - 16) - R; };
            // The clip lies 2 pixels outside the cell. A clip on the border itself would count as
            // an edge of the body and draw the dark rim line across the joint.
            body = intersect(body, box(-2, -2, 34, 34));
            // Moves the pattern's centre from the middle of the cell onto the ring's midline. With
            // the corner at (0, 0) the middle is 22.6 away, k is 0.707 and the blotch lands at
            // about (11.3, 11.3).
            float k = 16 / std::hypot(16 - cx, 16 - cy);
            pcx = cx + (16 - cx) * k;
            pcy = cy + (16 - cy) * k;
        }
    }
    if (kind == 1) {
        // The head looks away from the segment it joins, so the joint's direction is negated.
        float fx = -kDir[conn_a][0], fy = -kDir[conn_a][1];
        // A neck to the joint plus an ellipse pushed 3 pixels forward. The longer radius of 10.5
        // lies along the direction of travel, hence the swap on fx.
        body = unite(to_edge(conn_a, R),
                     ellipse(16 + fx * 3, 16 + fy * 3, fx ? 10.5f : 9.5f, fx ? 9.5f : 10.5f));
    }
    if (kind == 2) {
        float dx = kDir[conn_a][0], dy = kDir[conn_a][1];
        // Tapers from the joint to a point.
        Sdf t = [=](float x, float y) {
            float px = x - 16, py = y - 16;
            float along = px * dx + py * dy, side = -px * dy + py * dx;
            // The position along the tail, from -11 at the tip to 18 beyond the joint, becomes 0
            // to 1 and the radius grows from 1.5 to 9. At the cell border, 16, it is about 8.5,
            // close to the body's width.
            float tt = std::clamp((along + 11) / 29.f, 0.f, 1.f);
            float r = 1.5f + (R - 1.5f) * tt;
            // Past the tip the distance also counts lengthwise, which rounds the end off.
            float dlen = std::max(-11 - along, 0.f);
            return std::hypot(side, dlen) - r + (along > 18 ? along - 18 : 0);
        };
        body = t;
    }
    // A swallowed bite shows as a bulge: radius 11 against the body's 9. The tail gets a smaller
    // one of 9.5.
    if (eating && kind != 2) body = unite(body, circle(16, 16, 11));
    if (eating && kind == 2) body = unite(body, circle(16, 16, 9.5f));
    Canvas cv(32, 32);
    cv.fill(body, [&](float x, float y) {
        Rgb c = scale(skin, bevel_light(body, x, y, 6, 0.45f));
        // Diamond blotches along the back, placed by cell position so joints match.
        float u = std::fabs(x - pcx) + std::fabs(y - pcy);
        // u is the sum of the horizontal and vertical distances, so equal values form a diamond:
        // dark out to 5.5 with a light core of 2.5. The head has no blotch.
        if (kind != 1 && u < 5.5f) c = scale(dark, bevel_light(body, x, y, 6, 0.3f));
        if (kind != 1 && u < 2.5f) c = belly;
        // Dividing the pixel position by 3 gives 3 x 3 blocks that share one random value, so
        // flecks are patches and not single dots. The depth test keeps them off the rim.
        if ((kind == 0 || kind == 2) && hash01(int(x) / 3, int(y) / 3, 51) > 0.82f &&
            -body(x, y) > 2.5f)
            c = mix(c, belly, 0.5f);
        // Tested last so that blotches and flecks never break the dark rim.
        if (-body(x, y) < 1.f) c = ramp("green", 6);
        return c;
    });
    if (kind == 1) {
        float fx = -kDir[conn_a][0], fy = -kDir[conn_a][1];
        // The facing direction turned by a quarter. With forward and sideways as vectors the same
        // numbers draw the head in all four directions.
        float sx = -fy, sy = fx; // sideways
        float ex = 16 + fx * 5, ey = 16 + fy * 5;
        // The head draws over the blotch with a lighter snout.
        cv.fill(ellipse(16 + fx * 6, 16 + fy * 6, 5, 5), scale(skin, 1.12f));
        // Both eyes come from one set of numbers mirrored by s; the pupils sit 0.4 pixels forward
        // of their centres.
        for (int s = -1; s <= 1; s += 2) {
            cv.fill(circle(ex + sx * 4.6f * s, ey + sy * 4.6f * s, 2.3f), col(79));
            cv.fill(circle(ex + sx * 4.6f * s + fx * 0.4f, ey + sy * 4.6f * s + fy * 0.4f, 1.2f),
                    col(31));
        }
        if (!eating) {
            // The head ends 19.5 - 6 + 16 = 29.5 pixels along when it faces right, so a tongue
            // starting at 29 grows out of it without a gap. It forks after 2.5 pixels.
            float tx = 16 + fx * 13, ty = 16 + fy * 13;
            cv.fill(capsule(tx, ty, tx + fx * 2.5f, ty + fy * 2.5f, 0.6f), col(69));
            cv.fill(capsule(tx + fx * 2.5f, ty + fy * 2.5f, tx + fx * 4 + sx * 1.4f,
                            ty + fy * 4 + sy * 1.4f, 0.5f),
                    col(69));
            cv.fill(capsule(tx + fx * 2.5f, ty + fy * 2.5f, tx + fx * 4 - sx * 1.4f,
                            ty + fy * 4 - sy * 1.4f, 0.5f),
                    col(69));
        } else {
            // While eating, a bar across the snout stands for the open mouth and takes the
            // tongue's place.
            float mx = 16 + fx * 10, my = 16 + fy * 10;
            cv.fill(capsule(mx - sx * 3.5f, my - sy * 3.5f, mx + sx * 3.5f, my + sy * 3.5f, 1.0f),
                    ramp("pink", 3));
        }
    }
    cv.outline(ramp("green", 7), 1.0f);
    return to_board(cv);
}

// ---- floors ----
struct FloorStyle {
    Rgb (*paint)(float x, float y);
};

// Floors are the stage: every style keeps its overall tone in the middle band between the
// darkest piece (dark chocolate) and the cluster of blocks, orange chocolate and bears, so every
// piece stands out from every floor. Where a material has no colour of that tone, its tiles or
// boards are laid in two neighbouring steps of its ramp.
Rgb two_tone(Rgb a, Rgb b, float share_b, int x, int y, int seed)
{
    // x and y are the numbers of a tile or board, not pixels, so the whole piece takes one colour.
    // A share_b of 0.2 gives b to roughly one piece in five.
    return hash01(x, y, seed) < share_b ? b : a;
}

// Coordinates run from 0 to 64 across two cells each way. In most styles the joint is drawn on a
// tile's top and left edge only, because the next tile supplies the other two; drawing all four
// would double its width. Joints are tested late so that they cover the grain and specks.
Rgb floor_paint(int f, float x, float y)
{
    switch (f) {
    case 0: { // flagstones
        int cx = int(x) / 32, cy = int(y) / 32;
        float lx = std::fmod(x, 32.f), ly = std::fmod(y, 32.f);
        // Warm and cool stones laid as a checker (the texture repeats every two cells).
        Rgb c = (cx + cy) % 2 ? ramp("grey", 4) : ramp("sand", 4);
        if (hash01(int(x), int(y), 62) > 0.94f) c = ramp("sand", 5);
        if (lx < 1 || ly < 1) c = ramp("sand", 5);
        return c;
    }
    case 1: { // oak planks, long boards with their grain
        int row = int(y) / 8;
        // Each row of boards shifts by a random multiple of 8. A hash of 0.4 gives 3 * 8 = 24, and
        // the end joint falls at x = 40, where x + 24 reaches 64.
        float off = std::floor(hash01(row, 0, 63) * 8) * 8;
        float lx = std::fmod(x + off, 64.f);
        int board = int((x + off) / 64) + row * 7;
        // The noise changes slowly along the board and quickly across it, which stretches it into
        // grain. The board number moves the sample so that neighbouring boards differ.
        float grain = noise(lx / 10 + board * 3.1f, y * 0.9f, 64);
        Rgb c = two_tone(ramp("brown", 3), ramp("brown", 2), 0.2f, board, row, 65);
        if (std::fabs(std::sin((lx + grain * 30) * 0.35f)) < 0.1f) c = ramp("brown", 4);
        if (std::fmod(y, 8.f) < 1) c = ramp("brown", 4);
        if (lx < 1) c = ramp("brown", 4);
        return c;
    }
    case 2: { // sand tiles
        float lx = std::fmod(x, 16.f), ly = std::fmod(y, 16.f);
        Rgb c = two_tone(ramp("gold", 4), ramp("sand", 4), 0.5f, int(x) / 16, int(y) / 16, 66);
        if (lx < 1 || ly < 1) c = ramp("sand", 5);
        return c;
    }
    case 3: { // blue slate
        int row = int(y) / 10;
        // The added 64 is a multiple of the 16-pixel stone and leaves the joints where they are.
        // The colour below uses the same shifted x, so it changes exactly at a joint.
        float lx = std::fmod(x + (row % 2) * 8 + 64, 16.f);
        Rgb c = two_tone(ramp("blue", 3), ramp("ice", 4), 0.5f, int(x + (row % 2) * 8 + 64) / 16,
                         row, 67);
        if (std::fmod(y, 10.f) < 1 || lx < 1) c = ramp("blue", 5);
        return c;
    }
    case 4: { // moss and grass
        // Broad noise makes the patches and finer noise, weighted less, frays their borders.
        float n = noise(x / 6, y / 6, 68) * 0.6f + noise(x / 2, y / 2, 69) * 0.4f;
        Rgb c = n > 0.56f ? ramp("green", 3) : ramp("green", 4);
        if (hash01(int(x), int(y), 70) > 0.95f) c = ramp("green", 5);
        return c;
    }
    case 5: { // terracotta
        float lx = std::fmod(x, 32.f), ly = std::fmod(y, 32.f);
        int cx = int(x) / 32, cy = int(y) / 32;
        Rgb c = two_tone(ramp("red", 3), ramp("red", 2), 0.55f, cx, cy, 71);
        if (lx < 1.5f || ly < 1.5f) c = ramp("red", 4);
        return c;
    }
    case 6: { // marble checker: warm and cool grey squares with faint veins
        int cx = int(x) / 16, cy = int(y) / 16;
        Rgb c = ((cx + cy) % 2) ? ramp("sand", 4) : ramp("ice", 4);
        // The noise crosses 0.5 along winding lines, so a thin band around that value draws
        // connected veins.
        float vein = std::fabs(noise(x / 6, y / 6, 73) - 0.5f);
        if (vein < 0.02f) c = ramp("grey", 3);
        if (std::fmod(x, 16.f) < 0.8f || std::fmod(y, 16.f) < 0.8f) c = ramp("grey", 5);
        return c;
    }
    case 7: { // plum carpet
        // Measured from the middle of each 16-pixel square, so the diamond ring and the dot in its
        // centre share one origin.
        float lx = std::fmod(x, 16.f) - 8, ly = std::fmod(y, 16.f) - 8;
        Rgb c = ramp("purple", 3);
        float dmd = std::fabs(lx) + std::fabs(ly);
        if (dmd > 5 && dmd < 6.2f) c = ramp("purple", 2);
        if (dmd < 1.5f) c = ramp("gold", 3);
        return c;
    }
    case 8: { // teal mosaic
        int cx = int(x) / 8, cy = int(y) / 8;
        float lx = std::fmod(x, 8.f), ly = std::fmod(y, 8.f);
        Rgb c = two_tone(ramp("teal", 4), ramp("teal", 3), 0.6f, cx, cy, 75);
        if (lx < 1 || ly < 1) c = ramp("teal", 5);
        return c;
    }
    case 9: { // herringbone parquet
        // The pattern lies on diagonals. x - y can be negative, where fmod would return negative
        // values; 640 is a multiple of 16, so adding it lifts the value above zero without moving
        // the pattern.
        float u = x + y, v = x - y;
        int band = int(std::floor(u / 16));
        float w = std::fmod(v + (band % 2) * 8 + 640, 16.f);
        float along = std::fmod(u + 640, 16.f);
        bool dir = (band + int(std::floor((v + 640) / 16))) % 2;
        Rgb c = dir ? ramp("brown", 3) : ramp("orange", 3);
        if (along < 1.2f || w < 1.2f) c = ramp("brown", 4);
        return c;
    }
    case 10: { // cobbles
        // Each stone grows around one random point per 11-pixel square, and a pixel belongs to the
        // nearest point. The squares around the pixel's own are searched too, since the nearest
        // point may lie in one of them.
        float best = 1e9f, second = 1e9f;
        int bx = 0, by = 0;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                int gx = int(std::floor(x / 11)) + i, gy = int(std::floor(y / 11)) + j;
                // Wraps the square's number into 0 to 5 before hashing, so that -1 counts as 5.
                // The extra 6 is needed because % keeps the sign in C++.
                int wx = ((gx % 6) + 6) % 6, wy = ((gy % 6) + 6) % 6;
                float px = gx * 11 + 2 + hash01(wx, wy, 77) * 7,
                      py = gy * 11 + 2 + hash01(wx, wy, 78) * 7;
                float d = std::hypot(x - px, y - py);
                if (d < best) {
                    // The old best becomes the second best before it is replaced; the joint below
                    // needs both distances.
                    second = best;
                    best = d;
                    bx = wx;
                    by = wy;
                } else if (d < second) second = d;
            }
        Rgb c = two_tone(ramp("grey", 3), ramp("sand", 4), 0.75f, bx, by, 79);
        // Where the two nearest points are almost equally far, the pixel lies between two stones
        // and becomes a joint.
        if (second - best < 1.6f) c = ramp("grey", 6);
        return c;
    }
    default: { // rose granite bricks
        int row = int(y) / 8;
        // Bricks are 24 long and odd rows shift by half; 48 is two whole bricks and changes
        // nothing in the pattern.
        float lx = std::fmod(x + (row % 2) * 12 + 48, 24.f);
        Rgb c = ramp("pink", 3);
        if (hash01(int(x), int(y), 81) > 0.9f) c = ramp("pink", 2);
        if (std::fmod(y, 8.f) < 1 || lx < 1) c = ramp("pink", 5);
        return c;
    }
    }
}

Pic floor_texture(int f)
{
    // Patterns repeat every 64 pixels, so the texture holds 2 x 2 cells.
    Canvas cv(64, 64);
    // A constant depth of 100 covers every pixel, so the colour comes from floor_paint alone.
    cv.fill([](float, float) { return -100.f; },
            [f](float x, float y) { return floor_paint(f, x, y); });
    return to_board(cv);
}

// The soft edge where floor meets wall: dithered dark pixels, densest at the wall.
Pic floor_edges(const Pic &texture)
{
    // Darkest colour of the floor's own texture, so the edge reads as its shadow.
    const Palette &pal = current_palette();
    int freq[256] = {};
    for (uint8_t v : texture.px) freq[v]++;
    // Finds the most frequent colour of the texture. Index 0 is left out, and on a tie the lower
    // index stays.
    int main_c = 1;
    for (int i = 1; i < 256; ++i)
        if (freq[i] > freq[main_c]) main_c = i;
    Rgb m = pal.rgb8(main_c);
    // The band at the wall is that colour at 60 percent brightness, the next at 78, each matched
    // to an entry of the palette.
    int d1 = nearest(pal, scale(m, 0.6f), lower_colours());
    int d2 = nearest(pal, scale(m, 0.78f), lower_colours());
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Pic p(64, 64);
    (void)bayer;
    // Each 16 x 16 piece: the walls it borders, as distance functions inside the piece.
    struct Piece {
        // Place of the piece in the 64 x 64 sheet, then the sides on which a wall stands.
        int sx, sy;
        bool left, right, top, bottom;
        int corner; // -1 none, else 0 tl, 1 tr, 2 bl, 3 br
    };
    // Each group of four serves one corner of a cell in the order side, top or bottom, both,
    // corner only. The sixteen positions fill the sheet without overlap; the order in the sheet is
    // a fixed layout and not the order of this table.
    const Piece pieces[16] = {
        {48, 16, true, false, false, false, -1}, {16, 48, false, false, true, false, -1},
        {16, 16, true, false, true, false, -1},  {48, 48, false, false, false, false, 0},
        {0, 16, false, true, false, false, -1},  {32, 48, false, false, true, false, -1},
        {32, 16, false, true, true, false, -1},  {0, 48, false, false, false, false, 1},
        {48, 32, true, false, false, false, -1}, {16, 0, false, false, false, true, -1},
        {16, 32, true, false, false, true, -1},  {48, 0, false, false, false, false, 2},
        {0, 32, false, true, false, false, -1},  {32, 0, false, false, false, true, -1},
        {32, 32, false, true, false, true, -1},  {0, 0, false, false, false, false, 3},
    };
    for (const Piece &pc : pieces)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Measured from pixel centres. 99 means no wall near; the nearest of several walls
                // wins.
                float fx = x + 0.5f, fy = y + 0.5f, d = 99;
                if (pc.left) d = std::min(d, fx);
                if (pc.right) d = std::min(d, 16 - fx);
                if (pc.top) d = std::min(d, fy);
                if (pc.bottom) d = std::min(d, 16 - fy);
                if (pc.corner >= 0) {
                    float cx = (pc.corner == 1 || pc.corner == 3) ? 16 : 0,
                          cy = (pc.corner >= 2) ? 16 : 0;
                    // The larger of the two distances gives a square corner, which lines up with
                    // the straight bands of the neighbours. Pixel (1, 2) at the top left has 1.5
                    // and 2.5, so d is 2.5 and it falls in the second band.
                    d = std::max(std::fabs(fx - cx), std::fabs(fy - cy));
                }
                // A close, dark band at the wall that thins out into a dither.
                int v = 0;
                // Two rows of d1, two of d2, then two rows in which every other pixel is d2. sx
                // and sy are multiples of 16, so the checker runs on unbroken from piece to piece.
                if (d < 2) v = d1;
                else if (d < 4) v = d2;
                else if (d < 6 && ((x + y + pc.sx + pc.sy) & 1)) v = d2;
                if (v) p.set(pc.sx + x, pc.sy + y, v);
            }
    return p;
}

// ---- outline of the held group, pointer ----
Pic outline_edge(int side)
{
    // Side 0 is left, 1 right, 2 top and the default bottom. The strip is three pixels deep, with
    // k counting inwards from the border; the colours are palette indices written directly.
    Pic p(32, 32);
    const int bright = 47, dark = 103;
    for (int i = 0; i < 32; ++i)
        for (int k = 0; k < 3; ++k) {
            int v = (k == 1) ? bright : dark;
            // The middle line changes colour every 3 pixels, framed by dark on both sides so it
            // shows on any background.
            if (k == 1 && ((i / 3) % 2)) v = 15;
            int x = 0, y = 0;
            switch (side) {
            case 0:
                x = k;
                y = i;
                break;
            case 1:
                x = 31 - k;
                y = i;
                break;
            case 2:
                x = i;
                y = k;
                break;
            default:
                x = i;
                y = 31 - k;
                break;
            }
            p.set(x, y, v);
        }
    return p;
}

Pic pointer()
{
    Canvas cv(16, 22);
    Sdf arrow = polygon({1, 1, 1, 16.5f, 4.6f, 13.2f, 7.6f, 19.8f, 10, 18.6f, 7.2f, 12.4f, 12, 12});
    cv.fill(arrow, [&](float x, float y) {
        return scale(col(15), bevel_light(arrow, x, y, 2.5f, 0.25f));
    });
    cv.outline(col(31), 1.0f);
    // Converted before the corrections below, because those set palette indices on the finished
    // picture.
    Pic p = to_board(cv);
    // The hot spot at (1, 1) is the tip itself.
    p.set(1, 1, 15);
    p.set(0, 0, 0);
    return p;
}

// Draws eight crumbs side by side, each in its own 4 x 4 square. ncols must be at least 1, since
// the colours are taken in turn by f % ncols.
Pic crumbs(const Rgb *cols, int ncols, int seed)
{
    Pic p(32, 4);
    for (int f = 0; f < 8; ++f) {
        Canvas cv(4, 4);
        float r = 1.0f + hash01(f, 0, seed) * 0.9f;
        float cx = 1.5f + hash01(f, 1, seed) * 1.0f, cy = 1.5f + hash01(f, 2, seed) * 1.0f;
        Rgb c = cols[f % ncols];
        // Brightness rises towards the upper right: one pixel right of the centre and one up gives
        // 1.1 + 0.3 * 2 / 3 = 1.3.
        cv.fill(circle(cx, cy, r),
                [&](float x, float y) { return scale(c, 1.1f + 0.3f * (x - cx - (y - cy)) / 3); });
        Pic q = to_board(cv);
        stamp(p, q, f * 4, 0);
    }
    return p;
}

} // namespace

// Fills the numbered items of each pod and keeps many of the same pictures in board_pieces() as
// well. The item numbers are a fixed layout, so a picture must not be moved to another number here
// alone.
void make_board(Art &art)
{
    BoardPieces &bp = board_pieces();
    // Pod 2: animals, codes 2..6 at items 16c - 24.
    PodPics &p2 = art.pod(2, "animals");
    for (int a = 0; a < 5; ++a)
        for (int f = 0; f < 8; ++f) {
            // Frames 2 and 3 repeat the resting picture.
            int frame = (f == 2 || f == 3) ? 0 : f;
            bp.animal[a][f] = animal(a, frame);
            // Rabbit frames land on items 8 to 15 and fox frames on 24 to 31, so eight numbers
            // stay free between animals.
            p2.items[16 * (a + 2) - 24 + f] = bp.animal[a][f];
        }

    // Pod 4: chocolate, shadows, crumbs.
    PodPics &p4 = art.pod(4, "chocolate");
    // Mask of a whole cell with the same offset of 3 rows that the bitten masks get from
    // shadow_mask. The blocks use it again.
    Pic full_mask(35, 35);
    for (int y = 3; y < 35; ++y)
        for (int x = 0; x < 32; ++x) full_mask.set(x, y, 1);
    p4.items[3] = full_mask;
    for (int k = 0; k < 4; ++k) {
        bp.choc[k] = chocolate(k, 0);
        p4.items[4 + k] = bp.choc[k];
        // Items 16 to 23 for kind 0, up to 40 to 47 for kind 3; the masks follow at 48 to 55.
        for (int m = 10; m <= 17; ++m) p4.items[6 + 8 * k + m] = chocolate(k, m);
    }
    // The silhouette depends on the mark and not on the kind, so masks made from kind 0 fit all
    // four.
    for (int m = 10; m <= 17; ++m) p4.items[38 + m] = shadow_mask(chocolate(0, m), 35, 35, 0, 3);
    for (int k = 0; k < 4; ++k) {
        ChocColours cc = choc_colours(k);
        Rgb cs[3] = {cc.main, cc.dark, cc.light};
        p4.items[12 + k] = crumbs(cs, 3, 90 + k);
    }
    {
        Rgb cs[4] = {ramp("pink", 1), col(15), ramp("pink", 2), ramp("grey", 3)};
        p4.items[10] = crumbs(cs, 4, 99);
    }
    // Debris of a blast: eight 6 x 6 chunks of turkish delight, sugar and stone, lit from the
    // upper right, that the burst throws across the board.
    {
        const Rgb cs[4] = {ramp("pink", 1), col(15), ramp("grey", 3), ramp("pink", 3)};
        Pic strip(48, 6);
        for (int f = 0; f < 8; ++f) {
            Canvas cv(6, 6);
            float r = 1.8f + hash01(f, 3, 310) * 0.9f;
            std::vector<float> v;
            for (int k = 0; k < 5; ++k) {
                // Corners are a fifth of a turn apart, 1.2566 radians, and the random part adds at
                // most 1. They therefore keep their order around the centre and the outline cannot
                // cross itself.
                float a = k * 1.2566f + hash01(f, k, 311);
                float rr = r * (0.75f + 0.4f * hash01(f, k, 312));
                v.push_back(3 + rr * std::cos(a));
                v.push_back(3 + rr * std::sin(a));
            }
            Sdf chunk = polygon(v);
            Rgb c = cs[f % 4];
            cv.fill(chunk, [&](float x, float y) {
                return scale(c, bevel_light(chunk, x, y, 1.5f, 0.45f));
            });
            cv.outline(col(31), 0.8f);
            stamp(strip, to_board(cv), f * 6, 0);
        }
        p4.items[11] = strip;
    }

    // Pod 6: blocks.
    PodPics &p6 = art.pod(6, "blocks");
    p6.items[2] = full_mask;
    {
        Canvas cv(32, 32);
        Sdf cube = box(1, 1, 31, 31, 4);
        Sdf star = kind_mark(4, 16, 16, 8);
        cv.fill(cube, [&](float x, float y) {
            Rgb c = scale(ramp("pink", 1), bevel_light(cube, x, y, 5, 0.45f));
            float ds = star(x, y);
            if (ds < 0.5f) c = scale(col(40), bevel_light(star, x, y, 1.5f, 0.5f));
            if (std::fabs(ds) < 0.6f) c = ramp("pink", 4);
            // Sugar specks stay 1.5 pixels clear of the star, and the edge line after them covers
            // those on the rim.
            if (hash01(int(x), int(y), 83) > 0.9f && ds > 1.5f) c = col(15);
            if (-cube(x, y) < 1) c = ramp("pink", 4);
            return c;
        });
        bp.turkish = to_board(cv);
        p6.items[3] = bp.turkish;
    }
    for (int kind = 0; kind < 3; ++kind)
        for (int t = 0; t < 5; ++t) {
            // Kind 2 is the one cut to its shape, with rounded corners when it stands alone; the
            // other two fill their cell.
            bp.block_tiles[kind][t] =
                join_tile(t, block_surface(kind), kind == 2 ? 3.5f : 4.0f, kind == 2);
            p6.items[8 + 8 * kind + t] = bp.block_tiles[kind][t];
        }

    // Pod 7: snakes. Heads by the direction of the next segment, tails by the previous one,
    // bodies by the two sides they join, numbered as the rules' body table numbers them.
    PodPics &p7 = art.pod(7, "snakes");
    // Turns the rules' table around, from a pair of sides to the number of the body piece. The
    // table has to give 0 to 5 for each pair of different sides. Where both orders of a pair share
    // a number the later one stays, which makes no difference because snake_piece draws a body the
    // same either way.
    int body_pairs[6][2] = {};
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            if (a != b) {
                body_pairs[body_segment[a * 4 + b]][0] = a;
                body_pairs[body_segment[a * 4 + b]][1] = b;
            }
    for (int e = 0; e < 2; ++e) {
        for (int d = 0; d < 4; ++d) {
            // Normal pieces take items 8 to 21 and eating ones the same numbers plus 16, 24 to 37,
            // so the two sets do not overlap.
            p7.items[8 + d + 16 * e] = snake_piece(d, d, 1, e);
            p7.items[12 + d + 16 * e] = snake_piece(d, d, 2, e);
        }
        for (int b = 0; b < 6; ++b)
            p7.items[16 + b + 16 * e] = snake_piece(body_pairs[b][0], body_pairs[b][1], 0, e);
    }
    // Runs after both sets are complete, so board_pieces() holds the snakes under the same numbers
    // as the pod.
    for (auto &[i, pic] : p7.items) bp.snake[i] = pic;

    // Pod 8: walls.
    PodPics &p8 = art.pod(8, "walls");
    for (int w = 0; w < 5; ++w)
        for (int t = 0; t < 5; ++t) {
            // The bevel of 5.0 matches the depth limit in wall_surface; change them together.
            bp.wall_tiles[w][t] = join_tile(t, wall_surface(w), 5.0f, false);
            p8.items[8 * (w + 1) + t] = bp.wall_tiles[w][t];
        }

    // Pod 3: floors.
    PodPics &p3 = art.pod(3, "floors");
    // Floors 0 to 10 have their own case in floor_paint and 11 is its default. The edges are
    // derived from the finished texture, so that has to be painted first.
    for (int f = 0; f < 12; ++f) {
        Pic tex = floor_texture(f);
        p3.items[8 + 2 * f] = tex;
        p3.items[9 + 2 * f] = floor_edges(tex);
    }

    // Pod 1: pointer and the held group's outline edges (the side panel comes with the title
    // pictures).
    PodPics &p1 = art.pod(1, "interface");
    p1.items[2] = pointer();
    // Items 16 to 19 are left, right, top and bottom, as outline_edge numbers the sides.
    for (int s = 0; s < 4; ++s) p1.items[16 + s] = outline_edge(s);
}

} // namespace picgen
