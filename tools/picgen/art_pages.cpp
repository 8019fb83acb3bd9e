// Instruction pages (pod 11): border, inner edges and the pictures text lines embed; pod 2 item 6.
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "art.h"

namespace picgen {

namespace {

// Draws the small pictures set into the text of the instruction pages and the tiles that frame
// those pages. make_pages reads a list that gives each one-character code a row of tokens, and
// piece turns a token into a picture, either drawn by one of the helpers here or taken from the
// board pieces and from pods filled earlier. The parts are then joined into one picture per code
// and stored in pod 11. Since piece reads pods 1, 4, 5, 7 and 9, make_pages has to run after the
// steps that fill them.
Pic icon_arrow(int dir)
{
    Canvas cv(20, 32);
    float ang = dir == 0 ? 3.14159265f : dir == 1 ? 0 : dir == 2 ? -1.5707963f : 1.5707963f;
    float ca = std::cos(ang), sa = std::sin(ang);
    // Turns a point of the right-pointing shape about the centre (10, 16). As y grows downward,
    // the tip (8, 0) lands at (10, 8) for the angle -pi/2, which is up.
    auto rot = [&](float u, float v, std::vector<float> &out) {
        out.push_back(10 + u * ca - v * sa);
        out.push_back(16 + u * sa + v * ca);
    };
    std::vector<float> pts;
    const float shape[7][2] = {{-7, -2.5f}, {1, -2.5f}, {1, -7},   {8, 0},
                               {1, 7},      {1, 2.5f},  {-7, 2.5f}};
    for (auto &p : shape) rot(p[0], p[1], pts);
    Sdf s = polygon(pts);
    cv.fill(s, [&](float x, float y) { return scale(col(106), bevel_light(s, x, y, 2, 0.4f)); });
    cv.outline(col(103), 1);
    return to_board(cv);
}

Pic icon_round_arrow(int kind)
{
    // 0 undo (turns left), 1 redo (turns right), 2 restart (full circle)
    Canvas cv(28, 32);
    float cx = 14, cy = 17, r = 8;
    Sdf ring = [=](float x, float y) {
        // A band 2.2 to either side of the circle of radius r; negative means inside.
        float d = std::fabs(std::hypot(x - cx, y - cy) - r) - 2.2f;
        float a = std::atan2(y - cy, x - cx);
        bool gap = kind == 2 ? (a > -1.9f && a < -1.2f)
                             : (kind == 0 ? (a > -0.2f && a < 1.0f) : (a > 2.1f || a < -2.9f));
        // In the gap the distance is held at 2 or more, so the fill leaves it open.
        return gap ? std::max(d, 2.f) : d;
    };
    cv.fill(ring, col(106));
    float hx = kind == 1 ? cx - r : cx + (kind == 2 ? -2 : r), hy = kind == 2 ? cy - r : cy;
    Sdf head = kind == 2 ? polygon({hx - 1, hy - 6, hx + 6, hy, hx - 1, hy + 6})
                         : polygon({hx - 6, hy - 1, hx + 6, hy - 1, hx, hy + 6});
    cv.fill(head, col(106));
    cv.outline(col(103), 1);
    return to_board(cv);
}

Pic window_icon(bool lit)
{
    Canvas cv(20, 32);
    Sdf fr = unite(box(3, 10, 17, 30), circle(10, 10, 7));
    cv.fill(fr, ramp("grey", 4));
    Sdf pane = unite(box(6, 11, 14, 27), circle(10, 11, 4));
    cv.fill(pane, lit ? col(47) : col(73));
    cv.fill(box(9.3f, 5, 10.7f, 27), ramp("grey", 5));
    cv.outline(col(31), 1);
    return to_board(cv);
}

// n cells of one tile set side by side, joined as the board joins them.
Pic joined_row(const Pic *tiles, int n)
{
    Pic p(32 * n, 32);
    for (int c = 0; c < n; ++c)
        for (int q = 0; q < 4; ++q) {
            int qx = q % 2, qy = q / 2;
            bool side = qx ? c < n - 1 : c > 0;
            const Pic &t = tiles[side ? 2 : 4];
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    p.set(c * 32 + qx * 16 + x, qy * 16 + y, t.at(qx * 16 + x, qy * 16 + y));
        }
    return p;
}

Pic mirrored(const Pic &s)
{
    Pic p(s.w, s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) p.set(s.w - 1 - x, y, s.at(x, y));
    return p;
}

// A computer mouse, its left button lit: the hand's part in picking pieces up (a picture of the
// pointer itself would read as a second pointer on the page).
Pic mouse_icon()
{
    Canvas cv(24, 32);
    Sdf body = box(3, 7, 21, 31, 8);
    // Cut from the body so that the button follows its rounded corner.
    Sdf left = intersect(body, box(0, 0, 11.5f, 17));
    Sdf cord = capsule(12, 7.5f, 12, 3, 0.7f);
    Sdf cord2 = capsule(12, 3, 17, 1, 0.7f);
    // Filled before the body, which covers the cord's lower end.
    cv.fill(unite(cord, cord2), col(31));
    cv.fill(body, [&](float x, float y) {
        Rgb c = scale(ramp("grey", 0), bevel_light(body, x, y, 3, 0.35f));
        // Later tests win: the lit button replaces the grey, and the seams replace both.
        if (left(x, y) < 0) c = scale(col(47), bevel_light(left, x, y, 2, 0.4f));
        if (std::fabs(x - 12) < 0.6f && y < 17) c = ramp("grey", 5);
        if (std::fabs(y - 17) < 0.6f) c = ramp("grey", 5);
        return c;
    });
    cv.outline(col(31), 1);
    return to_board(cv);
}

// Maps a token, "name" or "name:argument", to its picture. An unknown name throws, and make_pages
// adds the place in the list to the message.
Pic piece(const Art &art, const std::string &tok)
{
    BoardPieces &bp = board_pieces();
    // Without a colon, find gives npos and npos + 1 wraps to 0, so this returns the whole token; a
    // bare "arrow" therefore points down.
    auto arg = [&]() { return tok.substr(tok.find(':') + 1); };
    std::string name = tok.substr(0, tok.find(':'));
    // The letter's place in the string is the index into the board pieces, so the order matters: d
    // gives 2.
    auto animal_no = [](char c) { return std::string("wfdst").find(c); };
    auto choc_no = [](char c) { return std::string("WFDS").find(c); };
    if (name == "animal") return bp.animal[animal_no(arg()[0])][0];
    if (name == "choc") return bp.choc[choc_no(arg()[0])];
    // For "bitten:D" the index is 2, so this takes item 6 + 16 + 17 = 39.
    if (name == "bitten") return art.pods.at(4).items.at(6 + 8 * int(choc_no(arg()[0])) + 17);
    if (name == "turkish") return bp.turkish;
    if (name == "block" || name == "magic" || name == "ice") {
        int k = name == "block" ? 0 : name == "magic" ? 1 : 2;
        return bp.block_tiles[k][4];
    }
    if (name == "wall") return bp.wall_tiles[0][4];
    if (name == "block2") return joined_row(bp.block_tiles[0], 2);
    if (name == "snake") {
        Pic p(96, 32);
        stamp(p, art.pods.at(7).items.at(13), 0, 0);
        stamp(p, art.pods.at(7).items.at(16), 32, 0);
        stamp(p, art.pods.at(7).items.at(8), 64, 0);
        return p;
    }
    if (name == "snakehead") return art.pods.at(7).items.at(8);
    if (name == "eating") {
        Pic p(96, 32);
        stamp(p, art.pods.at(7).items.at(13), 0, 0);
        stamp(p, art.pods.at(7).items.at(32), 32, 0);
        stamp(p, art.pods.at(7).items.at(24), 64, 0);
        return p;
    }
    if (name == "arrow") {
        std::string d = arg();
        return icon_arrow(d == "left" ? 0 : d == "right" ? 1 : d == "up" ? 2 : 3);
    }
    if (name == "pointer") return art.pods.at(1).items.at(2);
    if (name == "mouse") return mouse_icon();
    if (name == "window") return window_icon(arg() == "lit");
    if (name == "star") return art.pods.at(5).items.at(51);
    if (name == "balloon") return art.pods.at(9).items.at(12);
    if (name == "undo") return icon_round_arrow(0);
    if (name == "redo") return mirrored(icon_round_arrow(0));
    if (name == "restart") return icon_round_arrow(2);
    if (name == "boom") {
        Pic p(32, 32);
        const Pic &c = art.pods.at(4).items.at(10);
        // Scatters 14 bits, each one of eight 4 x 4 frames lying side by side: a hash of 0.5 picks
        // frame 4, columns 16 to 19. Corners stay within 4 to 27, so no bit crosses the 32-pixel
        // edge, and zero pixels are skipped to keep what lies beneath.
        for (int i = 0; i < 14; ++i) {
            int f = int(hash01(i, 0, 401) * 8), x = 4 + int(hash01(i, 1, 401) * 24),
                y = 4 + int(hash01(i, 2, 401) * 24);
            for (int yy = 0; yy < 4; ++yy)
                for (int xx = 0; xx < 4; ++xx)
                    if (c.at(f * 4 + xx, yy)) p.set(x + xx, y + yy, c.at(f * 4 + xx, yy));
        }
        stamp(p, art.pods.at(5).items.at(49), -16, -16);
        return p;
    }
    throw std::runtime_error("unknown piece '" + tok + "'");
}

} // namespace

void make_pages(Art &art)
{
    PodPics &p11 = art.pod(11, "instructions");
    { // Border tile: carved wood with a gold bead, fully opaque so its shadow is whole.
        Canvas cv(16, 16);
        Sdf b = box(0, 0, 16, 16, 0);
        cv.fill(b, [&](float x, float y) {
            Rgb c = scale(ramp("brown", 4), 0.9f + 0.2f * noise(x / 2, y / 5, 411));
            float d = std::hypot(x - 8, y - 8);
            // Brighter toward the upper right: 1.31 at (10, 6), 0.99 at (6, 10).
            if (d < 3.2f) c = scale(col(106), 1.15f - (x - 8 - (y - 8)) * -0.04f);
            if (d >= 3.2f && d < 4.3f) c = ramp("brown", 7);
            if (x < 1 || y > 15) c = ramp("brown", 7);
            // Tested last, so it wins in the two corners where both edge tests hold.
            if (y < 1 || x > 15) c = ramp("brown", 2);
            return c;
        });
        p11.items[7] = to_board(cv);
    }
    for (int side = 0; side < 4;
         ++side) { // inner edges: a thin rule with a shadow, on the text side
        Pic p(16, 16);
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 3; ++k) {
                // k counts inward from the outer line, so opposite sides mirror the order of
                // colours.
                int v = k == 0 ? 26 : k == 1 ? 106 : 28;
                int x = 0, y = 0;
                switch (side) {
                case 0:
                    x = i;
                    y = 2 + k;
                    break; // top, at (x, 56)
                case 1:
                    x = i;
                    y = 13 - k;
                    break; // bottom, at (x, 408)
                case 2:
                    x = 2 + k;
                    y = i;
                    break; // left, at (56, y)
                default:
                    x = 13 - k;
                    y = i;
                    break; // right, at (424, y)
                }
                p.set(x, y, v);
            }
        p11.items[3 + side] = p;
    }
    std::string list = art.data_dir + "/pictures/instruction-pictures.txt";
    std::ifstream in(list);
    if (!in) throw std::runtime_error(list + ": cannot open");
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        // Counts skipped lines too, so that errors name the true line of the file.
        ++line_no;
        if (line.empty() || line[0] == '#') continue;
        // Text after a bar is ignored; without one, the whole line is used.
        std::string body = line.substr(0, line.find('|'));
        std::istringstream ls(body);
        std::string code, tok;
        ls >> code;
        if (code.size() != 1 || !std::isalnum(static_cast<unsigned char>(code[0])) ||
            std::isupper(static_cast<unsigned char>(code[0])))
            throw std::runtime_error(list + ":" + std::to_string(line_no) +
                                     ": the code must be 0-9 or a-z");
        // Digits give 0 to 9 and letters 10 to 35, so c is 12 and lands in item 20.
        int n =
            std::isdigit(static_cast<unsigned char>(code[0])) ? code[0] - '0' : code[0] - 'a' + 10;
        std::vector<Pic> parts;
        while (ls >> tok) {
            try {
                parts.push_back(piece(art, tok));
            } catch (const std::exception &e) {
                throw std::runtime_error(list + ":" + std::to_string(line_no) + ": " + e.what());
            }
        }
        if (parts.empty())
            throw std::runtime_error(list + ":" + std::to_string(line_no) + ": no pieces");
        int w = 0, h = 0;
        for (auto &p : parts) {
            // Two pixels part neighbours, and the last gap is taken off below: widths 20 and 32
            // give 22 + 34 - 2 = 54.
            w += p.w + 2;
            h = std::max(h, p.h);
        }
        Pic pic(w - 2, h);
        int x = 0;
        for (auto &p : parts) {
            // Lower parts are centred on the tallest one.
            stamp(pic, p, x, (h - p.h) / 2);
            x += p.w + 2;
        }
        // A code listed twice keeps its last picture.
        p11.items[8 + n] = pic;
    }
    // All 36 codes must be present; the message gives the number, 12 for c.
    for (int i = 8; i < 44; ++i)
        if (!p11.items.count(i))
            throw std::runtime_error(list + ": picture " + std::to_string(i - 8) + " is missing");
    // Pod 2 item 6: three friends in the side column of the pages.
    Pic friends(88, 32);
    BoardPieces &bp = board_pieces();
    // Steps of 28 let 32-pixel pictures overlap by 4, ending at 56 + 32 = 88.
    stamp(friends, bp.animal[0][0], 0, 0);
    stamp(friends, bp.animal[4][0], 28, 0);
    stamp(friends, bp.animal[2][0], 56, 0);
    art.pod(2, "animals").items[6] = friends;
}

} // namespace picgen
