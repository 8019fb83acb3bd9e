// The title picture and its pieces (pod 10), and the side panel of level play (pod 1 item 3).
#include <algorithm>
#include <cmath>

#include "art.h"

namespace picgen {

namespace {

// Upper-half colours by their role prefix in the palette source ("dusk sky", step).
Rgb upper(const Art &art, const char *what, int step)
{
    std::string key = std::string(what) + " " + std::to_string(step);
    for (int i = 128; i < 252; ++i)
        if (art.ps->role_game[i].rfind(key, 0) == 0) return art.ps->game.rgb8(i);
    return rgb(255, 0, 255);
}

const int kWindows[40][2] = {
    {75, 386},  {75, 358},  {99, 390},  {118, 390}, {140, 402}, {140, 374}, {160, 390}, {177, 390},
    {199, 390}, {216, 390}, {235, 402}, {235, 374}, {257, 390}, {276, 390}, {300, 386}, {300, 358},
    {108, 338}, {107, 310}, {107, 282}, {268, 338}, {268, 310}, {268, 282}, {155, 310}, {175, 326},
    {200, 326}, {220, 310}, {155, 282}, {175, 298}, {200, 298}, {220, 282}, {155, 254}, {175, 270},
    {200, 270}, {220, 254}, {155, 226}, {175, 243}, {200, 243}, {220, 226}, {188, 195}, {188, 167}};
const int kFlags[9][2] = {{188, 97}, {156, 167}, {221, 167}, {108, 225}, {269, 225},
                          {76, 289}, {140, 305}, {236, 305}, {300, 289}};

struct Tower {
    float x0, x1, top, bottom, roof; // roof: peak height above top (0 = battlements)
};

void paint_title(const Art &art, Canvas &cv)
{
    const Art *a = &art;
    // Sky: night blue overhead, warm toward the horizon on the right.
    cv.fill([](float, float) { return -1000.f; },
            [a](float x, float y) {
                float t = std::clamp((y - 10) / 330.f + 0.12f * (x / 640.f), 0.f, 1.f);
                t = std::pow(t, 1.3f);
                float f = t * 21;
                int k = std::clamp(int(f), 0, 20);
                return mix(upper(*a, "dusk sky", k), upper(*a, "dusk sky", k + 1), f - k);
            });
    // Far hills.
    auto far_h = [](float x) { return 318 + 14 * std::sin(x / 70 + 1) + 8 * std::sin(x / 23); };
    cv.fill([&](float x, float y) { return far_h(x) - y; },
            [a](float, float y) {
                return upper(*a, "far hills", std::clamp(int((y - 300) / 12), 0, 4));
            });
    // Near hills: the castle's hill on the left, meadows on the right.
    auto hill = [](float x) {
        float castle = 412 - 40 * std::exp(-std::pow((x - 190) / 170, 2));
        float right = 400 + 18 * std::sin(x / 60) + 10 * std::sin(x / 17 + 2);
        return std::min(castle, right);
    };
    cv.fill([&](float x, float y) { return hill(x) - y; },
            [a, hill](float x, float y) {
                float d = y - hill(x);
                float n = noise(x / 9, y / 5, 301);
                int k = std::clamp(int(1 + d / 18 + n * 1.5f + (x < 330 ? 0.5f : 0)), 0, 8);
                return upper(*a, "hill grass", k);
            });
    // Trees along the hills: round crowns made of leaf clusters, and a few poplars.
    for (int i = 0; i < 24; ++i) {
        float tx = 12 + i * 27 + hash01(i, 0, 303) * 14;
        if (tx > 40 && tx < 330) continue;
        float ty = hill(tx) + 6 + hash01(i, 1, 303) * 10;
        bool poplar = hash01(i, 3, 303) > 0.7f;
        float r = poplar ? 6 : 9 + hash01(i, 2, 303) * 6;
        cv.fill(box(tx - 1.5f, ty - r, tx + 1.5f, ty + 2), upper(art, "trees", 5));
        Sdf crown = poplar ? ellipse(tx, ty - 2.6f * r, r, 2.4f * r) : circle(tx, ty - r * 1.3f, r);
        for (int k = 0; k < 7 && !poplar; ++k) {
            float ang = k * 0.9f + i, rr = r * 0.55f;
            crown = unite(crown, circle(tx + std::cos(ang) * r * 0.7f,
                                        ty - r * 1.3f + std::sin(ang) * r * 0.6f, rr));
        }
        cv.fill(crown, [a, crown, i](float x, float y) {
            float l = bevel_light(crown, x, y, 7, 0.6f) +
                      0.25f * (noise(x / 2.5f, y / 2.5f, 304 + i) - 0.5f);
            return upper(*a, "trees", std::clamp(int(4.6f - l * 3.2f), 0, 5));
        });
    }
    // Path from the gate down the hill.
    Sdf path = [](float x, float y) {
        if (y < 412) return 100.f;
        float cx = 188 + 40 * std::sin((y - 412) / 22) + (y - 412) * 0.6f;
        return std::fabs(x - cx) - (4 + (y - 412) * 0.2f);
    };
    cv.fill(path, [a](float x, float y) {
        return upper(*a, "path and rock", std::clamp(int(1 + noise(x / 3, y / 3, 305) * 2), 0, 5));
    });

    // The castle.
    auto stone = [a](float x, float y, bool lit_side, float shade) {
        int row = int(y) / 6;
        float xo = std::fmod(x + (row % 2) * 5, 10.f);
        int k = std::clamp(int(2 + shade + noise(x / 4, y / 4, 307) * 1.2f), 0, 9);
        Rgb c = lit_side ? upper(*a, "castle stone, sunlit", std::min(k, 7))
                         : upper(*a, "castle stone, shaded", k);
        if (std::fmod(y, 6.f) < 1 || xo < 1) c = scale(c, 0.8f);
        return c;
    };
    auto wall_block = [&](float x0, float y0, float x1, float y1, bool merlons) {
        Sdf b = box(x0, y0, x1, y1);
        if (merlons) {
            for (float mx = x0; mx < x1 - 2; mx += 8)
                b = unite(b, box(mx, y0 - 5, std::min(mx + 5, x1), y0 + 1));
        }
        cv.fill(b, [&, x0, x1](float x, float y) {
            // The right faces catch the last of the sunset.
            float u = (x - x0) / (x1 - x0);
            bool lit = u > 0.72f;
            return stone(x, y, lit, lit ? 1.5f - (u - 0.72f) * 3 : 1.2f + (0.72f - u) * 2.5f);
        });
    };
    auto roof = [&](float x0, float x1, float base, float peak_y) {
        float cx = (x0 + x1) / 2;
        Sdf r = polygon({x0 - 3, base, x1 + 3, base, cx, peak_y});
        cv.fill(r, [&, cx](float x, float y) {
            int k = std::clamp(
                int(2 + (x < cx ? 2.5f : 0.5f) + (base - y) / 40 + noise(x / 2, y / 4, 309)), 0, 6);
            Rgb c = upper(art, "roof slate", k);
            if (int(y) % 5 == 0) c = scale(c, 0.85f);
            return c;
        });
    };
    // Outer towers, the hall, inner towers, the keep with turrets, and the top tower.
    wall_block(88, 364, 290, 420, true);
    wall_block(62, 300, 90, 422, false);
    roof(62, 90, 302, 294);
    wall_block(286, 300, 314, 422, false);
    roof(286, 314, 302, 294);
    wall_block(133, 314, 147, 366, false);
    roof(133, 147, 316, 310);
    wall_block(229, 314, 243, 366, false);
    roof(229, 243, 316, 310);
    wall_block(96, 236, 120, 364, false);
    roof(96, 120, 238, 230);
    wall_block(256, 236, 281, 364, false);
    roof(256, 281, 238, 230);
    wall_block(147, 214, 229, 366, true);
    wall_block(148, 180, 164, 216, false);
    roof(148, 164, 182, 172);
    wall_block(213, 180, 229, 216, false);
    roof(213, 229, 182, 172);
    wall_block(176, 150, 200, 216, true);
    roof(174, 202, 150, 102);
    // Gate.
    cv.fill(unite(box(182, 400, 194, 420), circle(188, 400, 6)), upper(art, "window frame", 3));
    cv.fill(unite(box(184, 402, 192, 420), circle(188, 401, 4)), upper(art, "roof slate", 6));
}

Pic title_picture(const Art &art)
{
    Canvas cv(640, 480);
    paint_title(art, cv);
    Pic p = to_scenery(cv, 0.18f);
    // Windows: a dark frame with an unlit pane (wx..wx+1, wy..wy+4), a glint of sky at its top;
    // the game lights the panes of solved rooms.
    int frame = nearest(art.ps->game, upper(art, "window frame", 3), scenery_colours());
    for (auto &w : kWindows) {
        for (int y = w[1] - 2; y <= w[1] + 6; ++y)
            for (int x = w[0] - 1; x <= w[0] + 2; ++x) {
                bool corner = (y == w[1] - 2) && (x == w[0] - 1 || x == w[0] + 2);
                if (!corner) p.set(x, y, frame);
            }
        for (int y = w[1]; y <= w[1] + 4; ++y)
            for (int x = w[0]; x <= w[0] + 1; ++x) p.set(x, y, y == w[1] ? 73 : 32);
    }
    // Flag poles' footings on the roof tips.
    for (auto &f : kFlags) p.set(f[0], f[1] + 5, frame);
    // Moon and a few stars stay bright at twilight.
    Canvas moon(40, 40);
    moon.fill(subtract(circle(20, 20, 13), circle(27, 15, 11)), col(44));
    Pic mp = to_board(moon);
    stamp(p, mp, 584, 22);
    for (int i = 0; i < 60; ++i) {
        int x = int(hash01(i, 0, 311) * 640), y = int(hash01(i, 1, 311) * hash01(i, 2, 311) * 230);
        if (x > 290 && x < 560 && y > 70) continue;
        p.set(x, y, i % 5 == 0 ? 15 : (i % 2 ? 104 : 105));
    }
    return p;
}

Pic flag(const Art &art, int frame, bool highlight)
{
    // Drawn mirrored: the stored picture has its pole on the left and the cloth to the right.
    Canvas cv(24, 20);
    float ph = frame * 2 * 3.14159265f / 5;
    Sdf cloth = [ph](float x, float y) {
        if (x < 12.5f || x > 23.5f) return 10.f;
        float wave = 1.4f * std::sin((x - 12) / 3.2f - ph) * (x - 12) / 11;
        float top = 1 + wave, bot = 9 + wave - (x - 12) * 0.12f;
        return std::max(top - y, y - bot);
    };
    cv.fill(box(10.5f, 0, 12.5f, 20), highlight ? col(103) : upper(art, "window frame", 2));
    cv.fill(circle(11.5f, 0.8f, 1.3f), col(47));
    cv.fill(cloth, [&, ph](float x, float y) {
        float l = 1 + 0.35f * std::cos((x - 12) / 3.2f - ph);
        (void)y;
        return highlight ? scale(col(47), l) : scale(upper(art, "flag cloth", 1), l);
    });
    Pic p = highlight ? to_board(cv) : quantize(cv, current_palette(), range(1, 251));
    return p;
}

// The panel of the player's totals (held on the top flag), 260 x 158: the side panel's carved
// wood with a stone plaque for the heading (10..250, 6..24) and a sunk stone field for the
// rows and the set's progress bar (10..250, 30..150).
Pic totals_panel(const Art &art)
{
    const int W = 260, H = 158;
    Canvas cv(W, H);
    const Art *a = &art;
    Sdf frame = box(0, 0, W, H, 5);
    cv.fill(frame, [a, frame](float x, float y) {
        int plank = int(y) / 20;
        float v = noise(x / 30, y / 3 + plank * 5, 341);
        Rgb c = upper(*a, "panel wood", std::clamp(int(3 + v * 1.6f), 0, 8));
        return scale(c, bevel_light(frame, x, y, 3, 0.5f));
    });
    auto inset = [&](float x0, float y0, float x1, float y1, int base) {
        Sdf in = box(x0, y0, x1, y1, 2);
        cv.fill(in, [&, in, base](float x, float y) {
            float l = 2.f - bevel_light(in, x, y, 3, 0.4f);
            return scale(upper(*a, "panel stone", base),
                         l * (0.96f + 0.08f * noise(x / 7, y / 7, 343)));
        });
    };
    inset(10, 6, 250, 24, 4);
    inset(10, 30, 250, 150, 6);
    for (int x : {5, 254})
        for (int y : {5, 152})
            cv.fill(circle(x + 0.5f, y + 0.5f, 2.0f), [a, x, y](float px, float py) {
                return upper(*a, "panel stone", px - x + (y - py) > 0 ? 1 : 4);
            });
    cv.outline(col(31), 1);
    return quantize(cv, current_palette(), scenery_colours());
}

Pic side_panel(const Art &art)
{
    const int W = 160, H = 480;
    Canvas cv(W, H);
    const Art *a = &art;
    // Carved wood with a stone inset for the buttons; light from the upper right as on the board.
    cv.fill([](float, float) { return -1000.f; },
            [a](float x, float y) {
                int plank = int(x) / 20;
                float v = noise(x / 3 + plank * 5, y / 30, 331);
                return upper(*a, "panel wood", std::clamp(int(3 + v * 1.6f), 0, 8));
            });
    auto inset = [&](float x0, float y0, float x1, float y1, const char *mat, int base) {
        Sdf outer = box(x0 - 3, y0 - 3, x1 + 3, y1 + 3, 3);
        cv.fill(outer, [&, outer](float x, float y) {
            return scale(upper(*a, "panel wood", 2), bevel_light(outer, x, y, 3, 0.5f));
        });
        Sdf in = box(x0, y0, x1, y1, 2);
        cv.fill(in, [&, in, mat, base](float x, float y) {
            // Sunk in: lit on the lower left, shaded on the upper right.
            float l = 2.f - bevel_light(in, x, y, 3, 0.4f);
            return scale(upper(*a, mat, base), l * (0.96f + 0.08f * noise(x / 7, y / 7, 333)));
        });
    };
    inset(12, 12, 148, 52, "panel stone", 4);   // emblem plaque
    inset(16, 64, 144, 110, "panel stone", 6);  // room number and moves
    inset(12, 120, 148, 312, "panel stone", 5); // buttons
    inset(16, 330, 144, 462, "panel stone", 6); // the little room scene
    // Rivets.
    for (int y : {6, 116, 318, 472})
        for (int x : {6, 154})
            cv.fill(circle(x + 0.5f, y + 0.5f, 2.2f), [a, x, y](float px, float py) {
                return upper(*a, "panel stone", px - x + (y - py) > 0 ? 1 : 4);
            });
    Pic p = quantize(cv, current_palette(), scenery_colours());
    // The name on the plaque, and a small room scene made of board pieces.
    Pic name = make_logo_picture("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                                 "Quillmoor", 20, col(79), col(47), col(103));
    stamp(p, name, 80 - name.w / 2, 32 - name.h / 2);
    BoardPieces &bp = board_pieces();
    auto floor = a->pods.at(3).items.at(8 + 2 * 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int yy = 0; yy < 32; ++yy)
                for (int xx = 0; xx < 32; ++xx)
                    if (16 + x * 32 + xx < 144 && 334 + y * 32 + yy < 459)
                        p.set(16 + x * 32 + xx, 334 + y * 32 + yy,
                              floor.at((x * 32 + xx) % floor.w, (y * 32 + yy) % floor.h));
    stamp(p, bp.choc[0], 80, 350);
    stamp(p, bp.choc[0], 80, 382);
    stamp(p, bp.animal[0][5], 48, 366);
    stamp(p, bp.choc[2], 112, 414);
    stamp(p, bp.animal[2][0], 112, 350);
    stamp(p, bp.turkish, 16, 414);
    stamp(p, bp.animal[4][1], 48, 414);
    for (int y = 0; y < H; ++y) p.set(0, y, 31); // the dark line against the board
    return p;
}

} // namespace

Pic make_logo_picture(const std::string &font, const std::string &text, int px, Rgb face, Rgb face2,
                      Rgb rim)
{
    TextField tf = text_field(font, text, px, 4, px / 25.f);
    Canvas cv(tf.w, tf.h);
    Sdf s = text_sdf(tf, 0, 0);
    cv.fill(grow(s, std::max(1.5f, px / 20.f)), rim);
    float bevel = std::max(1.5f, px / 16.f);
    cv.fill(s, [&](float x, float y) {
        float l = bevel_light(s, x, y, bevel, 0.55f);
        float g = std::clamp(y / tf.h, 0.f, 1.f);
        return scale(mix(face2, face, g), l);
    });
    Pic p = to_board(cv);
    // Trim empty rows and columns.
    int x0 = p.w, x1 = -1, y0 = p.h, y1 = -1;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.at(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return p;
    Pic t(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x) t.set(x, y, p.at(x0 + x, y0 + y));
    return t;
}

void make_title(Art &art)
{
    art.pod(1, "interface").items[3] = side_panel(art);
    PodPics &p10 = art.pod(10, "title");
    Pic title = title_picture(art);
    p10.items[2] = title;
    // The left half of item 3 covers the bottom right of the title with foreground bushes.
    {
        Canvas cv(320, 80);
        for (int i = 0; i < 9; ++i) {
            float bx = 10 + i * 38 + hash01(i, 0, 321) * 20, by = 70 + hash01(i, 1, 321) * 20,
                  r = 16 + hash01(i, 2, 321) * 12;
            Sdf b = unite(circle(bx, by, r), circle(bx + r * 0.7f, by + 6, r * 0.8f));
            cv.fill(b, [&, b, i](float x, float y) {
                float l = bevel_light(b, x, y, 8, 0.6f) +
                          0.3f * (noise(x / 2.5f, y / 2.5f, 322 + i) - 0.5f);
                return upper(art, "trees", std::clamp(int(4.8f - l * 3.2f), 0, 5));
            });
        }
        Pic fg = quantize(cv, current_palette(), scenery_colours());
        Pic item3(640, 80);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 320; ++x) {
                uint8_t v = fg.at(x, y) ? fg.at(x, y) : title.at(320 + x, 400 + y);
                item3.set(x, y, v);
                item3.set(320 + x, y, v);
            }
        p10.items[3] = item3;
    }
    p10.items[6] = make_logo_picture("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                                     "Quillmoor", 50, col(79), col(47), col(103));
    // Hover colours by command: pixel n for command n, 0 falls back to pixel 0.
    {
        Pic chart(208, 1);
        chart.set(0, 0, 30);
        const int green[] = {13, 16, 28, 1}, red[] = {26, 27}, grey[] = {8, 32, 23};
        for (int n : green) chart.set(n, 0, 43);
        for (int n : red) chart.set(n, 0, 58);
        for (int n : grey) chart.set(n, 0, 4);
        p10.items[8] = chart;
    }
    for (int f = 0; f < 5; ++f) {
        p10.items[10 + f] = flag(art, f, false);
        p10.items[50 + f] = flag(art, f, true);
    }
    { // Volume pips: unlit at the top, lit below.
        Canvas cv(9, 18);
        cv.fill(circle(4.5f, 4.5f, 3.6f), col(31));
        cv.fill(circle(4.5f, 4.5f, 2.6f), ramp("grey", 5));
        Sdf lit = circle(4.5f, 13.5f, 3.4f);
        cv.fill(circle(4.5f, 13.5f, 4.2f), col(103));
        cv.fill(lit, [&](float x, float y) {
            return scale(col(79), bevel_light(lit, x, y, 2.5f, 0.5f));
        });
        p10.items[15] = to_board(cv);
    }
    for (int f = 0; f < 2; ++f) { // room marker: corner brackets that breathe in and out
        Canvas cv(40, 40);
        float in = f ? 9 : 11, len = 6;
        for (int cx = 0; cx < 2; ++cx)
            for (int cy = 0; cy < 2; ++cy) {
                float x = cx ? 40 - in : in, y = cy ? 41 - in : in + 1;
                float sx = cx ? -1 : 1, sy = cy ? -1 : 1;
                cv.fill(capsule(x, y, x + sx * len, y, 1.1f), col(15));
                cv.fill(capsule(x, y, x, y + sy * len, 1.1f), col(15));
            }
        cv.outline(col(31), 1);
        p10.items[19 + f] = to_board(cv);
    }
    { // Button body: a frame with a clear middle; the same along its whole width.
        Pic body(120, 20);
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 20; ++y) {
                bool edge_x = x == 0 || x == 119, edge_y = y == 0 || y == 19;
                bool corner = (x < 2 || x > 117) && (y < 2 || y > 17);
                if (corner && !(x == 1 || x == 118)) continue;
                if ((x < 1 || x > 118) && (y < 1 || y > 18)) continue;
                if (edge_x || edge_y) body.set(x, y, 31);
                else if (y == 1 || x == 118) body.set(x, y, 44);
                else if (y == 18 || x == 1) body.set(x, y, 5);
            }
        body.set(1, 1, 31);
        body.set(118, 1, 31);
        body.set(1, 18, 31);
        body.set(118, 18, 31);
        p10.items[24] = body;
        Pic mask(120, 20, 1);
        p10.items[41] = mask;
    }
    for (int h = 0; h < 2; ++h) { // room preview frame, brighter while hovered
        const int S = 136;
        Canvas cv(S, S);
        Sdf fr = box(0, 0, S, S, 0); // copied opaquely: square corners, no holes
        cv.fill(fr, [&](float x, float y) {
            float d = -fr(x, y);
            Rgb c = scale(h ? ramp("brown", 1) : ramp("brown", 3), bevel_light(fr, x, y, 5, 0.5f));
            if (d > 5 && d < 7) c = h ? col(47) : col(106);
            if (d >= 7) c = col(31);
            return c;
        });
        Pic p = to_board(cv);
        p10.items[25 + h] = p;
    }
    for (int d = 0; d < 2; ++d) { // small arrows: 48 previous, 49 next (and the language marker)
        Canvas cv(20, 20);
        Sdf tri = d ? polygon({7, 5, 14, 10, 7, 15}) : polygon({13, 5, 6, 10, 13, 15});
        cv.fill(tri,
                [&](float x, float y) { return scale(col(44), bevel_light(tri, x, y, 2, 0.4f)); });
        cv.outline(col(31), 1);
        p10.items[48 + d] = to_board(cv);
    }
    p10.items[42] = totals_panel(art);
}

} // namespace picgen
