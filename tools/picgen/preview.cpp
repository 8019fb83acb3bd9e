// Contact sheets of every picture item and mock rooms drawn by the board drawing's rules.
#include "preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "game/rules/puzzle.h"
#include "png.h"

namespace picgen {

namespace {

// Draws PNG previews from finished art: item sheets, sample rooms, a thumbnail, the title and an
// instruction page. write_previews drives it all; mock_room turns rows of characters into cell
// codes and link numbers, draw_board composes them into a picture, and shrink_board reduces that
// picture to a quarter of its size. Pictures are looked up by pod and item number through item(),
// and the small copy and shadow helpers do nothing when handed a null picture. Everything works on
// palette indexes, with darkening done through the shade tables; real colours come in only when
// write_png gets a palette.
const uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                                {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

void label(Pic &p, int x, int y, const std::string &s, int colour)
{
    for (char ch : s) {
        if (ch >= '0' && ch <= '9') {
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 3; ++c)
                    if (kDigits[ch - '0'][r] & (4 >> c)) p.set(x + c, y + r, colour);
        } else if (ch == '.') {
            p.set(x + 1, y + 4, colour);
        }
        // Each character takes 4 pixels, and one that is neither a digit nor a dot leaves a gap.
        x += 4;
    }
}

// The pointer leads into art's own map, so it holds only as long as that entry does.
const Pic *item(const Art &art, int pod, int it)
{
    auto p = art.pods.find(pod);
    if (p == art.pods.end()) return nullptr;
    auto i = p->second.items.find(it);
    return i == p->second.items.end() ? nullptr : &i->second;
}

// Index 0 in the source is see-through and leaves the destination as it was; blit copies it like
// any other index.
void sprite(Pic &dst, const Pic *src, int sx, int sy, int w, int h, int dx, int dy)
{
    if (!src) return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = src->at(sx + x, sy + y);
            if (v) dst.set(dx + x, dy + y, v);
        }
}
void blit(Pic &dst, const Pic *src, int sx, int sy, int w, int h, int dx, int dy)
{
    if (!src) return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) dst.set(dx + x, dy + y, src->at(sx + x, sy + y));
}
// Under each non-zero mask pixel, the destination takes the darkened floor colour.
void shadow_from(Pic &dst, const Pic &floor, const Pic *mask, int dx, int dy,
                 const std::array<uint8_t, 256> &t)
{
    if (!mask) return;
    for (int y = 0; y < mask->h; ++y)
        for (int x = 0; x < mask->w; ++x)
            if (mask->at(x, y)) dst.set(dx + x, dy + y, t[floor.at(dx + x, dy + y)]);
}
// Unlike shadow_from, this darkens what is already in dst, so two overlapping shadows darken the
// same pixel twice. shadow_from looks up the untouched floor, and overlaps there stay at one step.
void shadow_self(Pic &dst, const Pic *mask, int sx, int sy, int w, int h, int dx, int dy,
                 const std::array<uint8_t, 256> &t)
{
    if (!mask) return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask->at(sx + x, sy + y)) dst.set(dx + x, dy + y, t[dst.at(dx + x, dy + y)]);
}

// Indexed by 1 for a joining side neighbour, plus 2 for one above or below, plus 4 for the
// diagonal one. The diagonal matters only when both others join: 3 gives offset 3 and 7 gives 0,
// while 1 and 5 both give 2.
const int kWallOffset[8] = {4, 2, 1, 3, 4, 2, 1, 0};

} // namespace

// Builds the room in three steps: characters to codes, group numbers in l1 for codes 20 to 22, and
// link directions in l1 and l2 for snakes. l3 is not filled here; write_previews sets it by hand.
MockRoom mock_room(const std::vector<std::string> &rows, int wall, int floor)
{
    MockRoom r;
    r.wall = wall;
    r.floor = floor;
    // Each capital is its small letter's code plus 10, which draw_board relies on when it looks
    // for the matching food. All snake characters share code 7, and unknown ones become 0.
    auto code = [](char c) {
        switch (c) {
        case '#': return 1;
        case 'w': return 2;
        case 'f': return 3;
        case 'd': return 4;
        case 's': return 5;
        case 't': return 6;
        case 'W': return 12;
        case 'F': return 13;
        case 'D': return 14;
        case 'S': return 15;
        case 'T': return 16;
        case '0': return 20;
        case '*': return 21;
        case 'i': return 22;
        case '<':
        case '>':
        case '^':
        case 'v':
        case '@':
        case 'o': return 7;
        default: return 0;
        }
    };
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            r.cell[y][x] = code(y < int(rows.size()) && x < int(rows[y].size()) ? rows[y][x] : '.');
    // Group numbers: 4-connected runs of one code get one number each.
    int next = 1;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            int c = r.cell[y][x];
            // Cells that already have a number belong to a group found earlier. Numbers are given
            // in reading order, so group 1 is the one met first from the top left.
            if ((c < 20 || c > 22) || r.l1[y][x]) continue;
            std::vector<std::pair<int, int>> st = {{x, y}};
            r.l1[y][x] = next;
            while (!st.empty()) {
                auto [cx, cy] = st.back();
                st.pop_back();
                const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (auto &dd : d) {
                    int nx = cx + dd[0], ny = cy + dd[1];
                    if (nx < 0 || ny < 0 || nx > 14 || ny > 14 || r.cell[ny][nx] != c ||
                        r.l1[ny][nx])
                        continue;
                    // The number is set when a cell is pushed, not when it is popped, so no cell
                    // is stacked twice.
                    r.l1[ny][nx] = next;
                    st.push_back({nx, ny});
                }
            }
            ++next;
        }
    // Snakes: '@' marks a head; body cells 'o' follow by adjacency; 'E' rows are not used here.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            if (rows[y][x] != '@') continue;
            int cx = x, cy = y, px = -1, py = -1;
            // Follows the body from the head. l2 holds the direction to the next cell (1 left, 2
            // right, 3 up, 4 down) and l1 the direction back to the previous one, so the head
            // keeps l1 at 0 and the last cell keeps l2 at 0.
            while (true) {
                int nx = -1, ny = -1;
                const int d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (int k = 0; k < 4; ++k) {
                    int ax = cx + d[k][0], ay = cy + d[k][1];
                    // The cell just left is skipped, otherwise the walk would turn straight back.
                    if (ax < 0 || ay < 0 || ax > 14 || ay > 14 || (ax == px && ay == py)) continue;
                    if (rows[ay][ax] == 'o') {
                        nx = ax;
                        ny = ay;
                        r.l2[cy][cx] = k + 1;
                        break;
                    }
                }
                if (nx < 0) break;
                // Maps a direction to its opposite: a step left stores 1 in l2 here and 2 in l1 of
                // the next cell.
                const int back[4] = {2, 1, 4, 3};
                r.l1[ny][nx] = back[r.l2[cy][cx] - 1];
                px = cx;
                py = cy;
                cx = nx;
                cy = ny;
            }
        }
    return r;
}

// Works in layers: floor with wall edges, then back with walls and their shadows, then board with
// the pieces, then out with the optional side panel. floor is kept unchanged after the first step
// because shadow_from reads its colours from it.
Pic draw_board(const Art &art, const MockRoom &room, int ticks, bool with_panel)
{
    const ShadeTables &sh = art.shades;
    auto getp = [&](int x, int y) {
        // 255 matches no cell code, so positions outside the board count neither as wall nor as a
        // joining neighbour.
        return (x < 0 || y < 0 || x > 14 || y > 14) ? 255 : room.cell[y][x];
    };
    auto l1 = [&](int x, int y) {
        return (x < 0 || y < 0 || x > 14 || y > 14) ? 0 : room.l1[y][x];
    };
    Pic floor(480, 480), back(480, 480), out(640, 480);
    // Every floor style owns two items in a row: style 3 uses 14 for the texture and 15 for the
    // edges.
    const Pic *tex = item(art, 3, 8 + 2 * room.floor);
    const Pic *edges = item(art, 3, 9 + 2 * room.floor);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            if (room.cell[y][x] == 1) continue;
            // The wrap by the texture's size repeats it across the board, so the pattern runs on
            // from cell to cell.
            blit(floor, tex, (x * 32) % tex->w, (y * 32) % tex->h, 32, 32, x * 32, y * 32);
            // A cell is handled as four 16-pixel quarters, each looking only at the three
            // neighbours that touch its corner.
            const int q[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
            for (auto &qq : q) {
                int H = getp(x + qq[0], y) == 1, V = getp(x, y + qq[1]) == 1,
                    D = getp(x + qq[0], y + qq[1]) == 1;
                // H counts 1, V 2 and D 4. The diagonal wall decides only when it stands alone (n
                // == 4); beside another wall it changes nothing.
                int n = H + 2 * V + 4 * D;
                if (!n) continue;
                int sx = 0, sy = 0;
                if (n == 1 || n == 5) {
                    sx = 48;
                    sy = 16;
                } else if (n == 2 || n == 6) {
                    sx = 16;
                    sy = 48;
                } else if (n == 3 || n == 7) {
                    sx = 16;
                    sy = 16;
                } else {
                    sx = 48;
                    sy = 48;
                }
                // The offsets above are for the top left quarter and are mirrored for the others:
                // 48 becomes 0 and 16 becomes 32.
                if (qq[0] > 0) sx = 48 - sx;
                if (qq[1] > 0) sy = 48 - sy;
                sprite(floor, edges, sx, sy, 16, 16, x * 32 + (qq[0] > 0 ? 16 : 0),
                       y * 32 + (qq[1] > 0 ? 16 : 0));
            }
        }
    back = floor;
    auto draw_wall = [&](Pic &dst, int pod, int base, int x, int y, bool spr) {
        const int q[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (auto &qq : q) {
            int px = x * 32 + (qq[0] > 0 ? 16 : 0), py = y * 32 + (qq[1] > 0 ? 16 : 0);
            auto joins = [&](int ax, int ay) {
                // Both the code and the group number must match, so two touching blocks of
                // different groups keep a border between them, while plain walls, all with l1 at
                // 0, join freely.
                return getp(ax, ay) == getp(x, y) && l1(ax, ay) == l1(x, y);
            };
            int a = joins(x + qq[0], y), b = joins(x, y + qq[1]) ? 2 : 0,
                c = joins(x + qq[0], y + qq[1]) ? 4 : 0;
            const Pic *t = item(art, pod, base + kWallOffset[a + b + c]);
            if (!t) continue;
            // Taking the source position from the board position picks the part of the item that
            // belongs to this quarter. With spr set, index 0 lets the board show through.
            if (spr) sprite(dst, t, px % t->w, py % t->h, t->w / 2, t->h / 2, px, py);
            else blit(dst, t, px % t->w, py % t->h, t->w / 2, t->h / 2, px, py);
        }
    };
    for (int y = 0; y < 15; ++y)
        for (int x = 14; x >= 0; --x) {
            if (room.cell[y][x] != 1) continue;
            const Pic *m = item(art, 4, 3);
            shadow_from(back, floor, m, x * 32 + 32 - m->w, y * 32, sh.dark);
            draw_wall(back, 8, 8 * (room.wall + 1), x, y, false);
        }
    Pic board = back;
    // The first pass lays down shadows and the second draws the pieces, so no piece is darkened by
    // a neighbour's shadow.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < 15; ++y)
            for (int x = 14; x >= 0; --x) {
                int c = room.cell[y][x];
                const Pic *spr = nullptr;
                if (c >= 2 && c <= 6) {
                    // x and y shift the phase so that neighbouring cells show different moments of
                    // the 64-step cycle. Cell (2, 2) at tick 0 gives 66 + 114 = 180, so t is 52
                    // and qd is 13.
                    int t = (33 * x + ticks / 20 + 57 * y) % 64, qd = t / 4, fr = 0;
                    int food = c + 10;
                    // Frames 4 to 7 are used only beside a cell holding this piece's food. The qd
                    // values of the four sides do not overlap, so at most one of these tests can
                    // set fr.
                    if (getp(x - 1, y) == food && (qd == 5 || qd == 15)) fr = 4;
                    if (getp(x + 1, y) == food && (qd == 2 || qd == 14)) fr = 5;
                    if (getp(x, y - 1) == food && (qd == 7 || qd == 12)) fr = 6;
                    if (getp(x, y + 1) == food && (qd == 9 || qd == 11)) fr = 7;
                    // Frame 1 gives way to frames 4 to 7: at t 37 (qd 9) or t 51 (qd 12) one of
                    // those may already be chosen.
                    if (!fr && (t == 1 || t == 37 || t == 51)) fr = 1;
                    // Each kind's frames start 16 items apart: code 2 at item 8, code 6 at item
                    // 72.
                    spr = item(art, 2, 16 * c - 24 + fr);
                }
                if (c == 7) {
                    // The stored directions are 1 to 4 with 0 for no link; here they become 0 to 3
                    // and -1.
                    int a = std::clamp(room.l1[y][x] - 1, -1, 3),
                        b = std::clamp(room.l2[y][x] - 1, -1, 3);
                    // Without a link back the cell is a head (8 to 11 by direction, 8 when it
                    // stands alone), without a link onward it is the end (12 to 15), and with both
                    // it is a body piece looked up by the pair.
                    int idx = a == -1   ? 8 + std::max(b, 0)
                              : b == -1 ? 12 + a
                                        : 16 + body_segment[a * 4 + b];
                    if (room.l3[y][x]) idx += 16;
                    spr = item(art, 7, idx);
                }
                if (pass == 0) {
                    if ((c >= 2 && c <= 7) && spr)
                        shadow_from(board, floor, spr, x * 32 - 3, y * 32 + 3, sh.dark);
                    if (c >= 12 && c <= 15) {
                        int m = room.l3[y][x];
                        // Values 10 to 17 in l3 select a special mask, 48 to 55, and a matching
                        // sprite in the second pass; any other value uses mask 3 and the plain
                        // sprite.
                        const Pic *sm = item(art, 4, (m >= 10 && m <= 17) ? 38 + m : 3);
                        shadow_from(board, floor, sm, x * 32 + 32 - sm->w, y * 32, sh.dark);
                    }
                    if (c == 16 || c == 20 || c == 21) {
                        const Pic *sm = item(art, 6, 2);
                        shadow_from(board, floor, sm, x * 32 + 32 - sm->w, y * 32, sh.dark);
                    }
                } else {
                    // Walls are copied again from back, which removes piece shadows that fell on
                    // them in the first pass.
                    if (c == 1) blit(board, &back, x * 32, y * 32, 32, 32, x * 32, y * 32);
                    if ((c >= 2 && c <= 7) && spr)
                        sprite(board, spr, 0, 0, spr->w, spr->h, x * 32, y * 32);
                    if (c >= 12 && c <= 15) {
                        int m = room.l3[y][x], k = c - 12;
                        // Eight special sprites per kind: l3 of 14 on code 12 gives item 20, and
                        // l3 of 17 on code 13 gives item 31.
                        sprite(board, item(art, 4, (m >= 10 && m <= 17) ? 6 + 8 * k + m : 4 + k), 0,
                               0, 32, 32, x * 32, y * 32);
                    }
                    if (c == 16) sprite(board, item(art, 6, 3), 0, 0, 32, 32, x * 32, y * 32);
                    // Code 20 starts at item 8 and code 21 at item 16; draw_wall adds the joining
                    // offset.
                    if (c == 20 || c == 21) draw_wall(board, 6, 8 * c - 152, x, y, false);
                    if (c == 22) {
                        // Code 22 casts no shadow in the first pass. It darkens the board beneath
                        // it and then draws its tile with index 0 see-through, so what lies below
                        // stays visible.
                        shadow_self(board, item(art, 4, 4), 0, 0, 32, 32, x * 32, y * 32, sh.dark2);
                        draw_wall(board, 6, 24, x, y, true);
                    }
                }
            }
    // The outline of a held group: the first block group, as when the player holds it.
    auto held = [&](int x, int y) { return getp(x, y) == 20 && l1(x, y) == 1; };
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            if (!held(x, y)) continue;
            // An edge is drawn only where the neighbour is outside the group, so the pieces form
            // one outline around the whole shape.
            if (!held(x - 1, y)) sprite(board, item(art, 1, 16), 0, 0, 32, 32, x * 32, y * 32);
            if (!held(x + 1, y)) sprite(board, item(art, 1, 17), 0, 0, 32, 32, x * 32, y * 32);
            if (!held(x, y - 1)) sprite(board, item(art, 1, 18), 0, 0, 32, 32, x * 32, y * 32);
            if (!held(x, y + 1)) sprite(board, item(art, 1, 19), 0, 0, 32, 32, x * 32, y * 32);
        }
    blit(out, &board, 0, 0, 480, 480, 0, 0);
    if (with_panel) {
        blit(out, item(art, 1, 3), 0, 0, 160, 480, 480, 0);
        // The side buttons of level play, without their labels.
        const int buttons[6][3] = {{500, 130, 58},  {562, 130, 58},  {500, 160, 120},
                                   {500, 200, 120}, {500, 230, 120}, {500, 260, 120}};
        for (int i = 0; i < 6; ++i) {
            int bx = buttons[i][0], by = buttons[i][1], bw = buttons[i][2];
            shadow_self(out, item(art, 10, 41), 1, 1, bw - 2, 18, bx + 1, by + 1, art.shades.dark2);
            // The fourth button gets a solid fill over the darkened area, and it must come before
            // the frame, which is drawn on top.
            if (i == 3) {
                const Pic *chart = item(art, 10, 8);
                for (int y = by + 1; y <= by + 18; ++y)
                    for (int x = bx + 1; x <= bx + bw - 2; ++x) out.set(x, y, chart->at(0, 0));
            }
            // One 120-pixel frame serves all widths: the left part is cut at bw - 10 and the last
            // 10 columns are added after it. A 58-pixel button takes 48 + 10.
            sprite(out, item(art, 10, 24), 0, 0, bw - 10, 20, bx, by);
            sprite(out, item(art, 10, 24), 110, 0, 10, 20, bx + bw - 10, by);
        }
    }
    return out;
}

// Halves the left 480 x 480 pixels twice, to 240 and then 120; the side panel at x 480 and beyond
// is not included.
Pic shrink_board(const Art &art, const Pic &board)
{
    Pic p(480, 480);
    blit(p, &board, 0, 0, 480, 480, 0, 0);
    int w = 480, h = 480;
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                auto m = [&](int a, int b) { return art.shades.mid[a * 256 + b]; };
                // Four indexes are blended as two pairs and then once more through mid, so the
                // result is again a palette index and rounding happens at each stage.
                int v = m(m(p.at(2 * x, 2 * y), p.at(2 * x + 1, 2 * y)),
                          m(p.at(2 * x, 2 * y + 1), p.at(2 * x + 1, 2 * y + 1)));
                // Writing into the picture being read is possible because (x, y) is never ahead of
                // the source (2x, 2y) in reading order, so later blocks still find their original
                // pixels.
                p.set(x, y, v);
            }
        w /= 2;
        h /= 2;
    }
    Pic out(120, 120);
    blit(out, &p, 0, 0, 120, 120, 0, 0);
    return out;
}

void write_previews(const Art &art, const std::string &dir)
{
    std::filesystem::create_directories(dir);
    const Palette &pal = art.ps->game;
    const int bg = 5, fg = 1;
    for (auto &[n, pod] : art.pods) {
        // Lay out every item at 1x and 2x.
        int W = 1200, x = 8, y = 8, row_h = 0;
        // Positions are collected first because the sheet's height is known only after the last
        // row has been laid out.
        std::vector<std::tuple<int, int, int, int>> place; // item, x, y, zoom
        for (auto &[i, pic] : pod.items) {
            for (int z = 1; z <= 2; ++z) {
                // The extra 8 pixels hold the label above the picture, which is drawn 7 pixels
                // lower.
                int w = pic.w * z, h = pic.h * z + 8;
                if (x + w + 8 > W) {
                    x = 8;
                    y += row_h + 8;
                    row_h = 0;
                }
                place.emplace_back(i, x, y, z);
                // At least 20 pixels are reserved, room for five label characters, so a narrow
                // picture's label such as 10.50 does not run into the next one.
                x += std::max(w, 20) + 8;
                row_h = std::max(row_h, h);
            }
        }
        Pic sheet(W, y + row_h + 8, bg);
        for (auto &[i, px, py, z] : place) {
            const Pic &pic = pod.items.at(i);
            label(sheet, px, py, std::to_string(n) + "." + std::to_string(i), fg);
            for (int yy = 0; yy < pic.h * z; ++yy)
                for (int xx = 0; xx < pic.w * z; ++xx) {
                    uint8_t v = pic.at(xx / z, yy / z);
                    // Index 0 is skipped, so see-through parts show the sheet's background.
                    if (v) sheet.set(px + xx, py + 7 + yy, v);
                }
        }
        char name[64];
        std::snprintf(name, sizeof name, "/sheet_pod%03d.png", n);
        write_png(dir + name, sheet, n == 0 ? art.ps->game : pal);
    }
    // Busy rooms: every piece kind, several wall and floor styles.
    const std::vector<std::string> rows = {
        "###############", "#...W.....FF..#", "#.w.WW.f..F...#", "#..........##.#",
        "#.000..*...##.#", "#.0....**...D.#", "#.....d...DDD.#", "##.ii.........#",
        "#..i..Tt..s.S.#", "#.........SSS.#", "#.#..ooo@.....#", "#.#..o........#",
        "#.####..i..0..#", "#..........00.#", "###############",
    };
    // The floor styles shown with walls 0 to 4 are 1, 6, 11, 4 and 9.
    for (int s = 0; s < 5; ++s) {
        MockRoom room = mock_room(rows, s, (s * 5 + 1) % 12);
        // These values choose special sprites for the three W cells in rows 1 and 2: items 20, 16
        // and 23.
        room.l3[1][4] = 14;
        room.l3[2][4] = 10;
        room.l3[2][5] = 17;
        room.l3[5][10] = 1;
        Pic b = draw_board(art, room, 0, art.pods.count(1) && art.pods.at(1).items.count(3));
        char name[64];
        std::snprintf(name, sizeof name, "/room_style%d.png", s);
        write_png(dir + name, b, pal);
        Pic th = shrink_board(art, b);
        std::snprintf(name, sizeof name, "/room_style%d_preview.png", s);
        // Zoom 2 shows the 120-pixel picture at 240.
        write_png(dir + name, th, pal, 2);
    }
    // A solved room: final sparkle, confetti, balloons with strings, the banner.
    {
        MockRoom room = mock_room(rows, 1, 3);
        Pic b = draw_board(art, room, 0, true);
        // Centres the 64-pixel sprite on cell (6, 6), whose middle is at 208.
        sprite(b, item(art, 5, 52), 0, 0, 64, 64, 6 * 32 + 16 - 32, 6 * 32 + 16 - 32);
        for (int i = 0; i < 160; ++i) {
            int x = int(hash01(i, 0, 901) * 640), y = int(hash01(i, 1, 901) * 480);
            const Pic *c = item(art, 5, 8 + (i % 8));
            // Each shadow sits 10 pixels left and 5 down, and is drawn just before its own piece,
            // so it also darkens pieces drawn earlier.
            shadow_self(b, c, 0, 0, c->w, c->h, x - c->w / 2 - 10, y - c->h / 2 + 5,
                        art.shades.dark);
            sprite(b, c, 0, 0, c->w, c->h, x - c->w / 2, y - c->h / 2);
        }
        for (int i = 0; i < 6; ++i) {
            int t = int(hash01(i, 2, 902) * 9) - 4, colour = i % 5;
            int x = 40 + i * 100, y = 120 + int(hash01(i, 3, 902) * 220);
            const Pic *bl = item(art, 9, 12 + t);
            shadow_self(b, bl, 0, 0, bl->w, bl->h, x - bl->w / 2 - 10, y - bl->h / 2 + 5,
                        art.shades.dark);
            std::array<uint8_t, 256> remap;
            // The table starts as the identity and then replaces five indexes with columns 0 to 4
            // of the chart row for this colour, so all other pixels of the balloon keep their
            // index.
            for (int k = 0; k < 256; ++k) remap[k] = uint8_t(k);
            const Pic *chart = item(art, 9, 2);
            const int src[5] = {59, 60, 61, 63, 15};
            for (int k = 0; k < 5; ++k) remap[src[k]] = chart->at(k, colour);
            for (int yy = 0; yy < bl->h; ++yy)
                for (int xx = 0; xx < bl->w; ++xx)
                    if (bl->at(xx, yy))
                        b.set(x - bl->w / 2 + xx, y - bl->h / 2 + yy, remap[bl->at(xx, yy)]);
            const Pic *dots = item(art, 9, 18 + colour);
            // The start moves against t by 2 pixels per step, so the string begins off centre when
            // the balloon picture is not the middle one.
            float sx = x - 2 * t, sy = y + 27;
            for (int k = 0; k < 60; ++k) {
                float lean = std::sin(k / 9.f + i) * 0.4f;
                // The row of the dot picture follows the lean. As lean stays within 0.4 either
                // way, the rows used lie between 20 and 44, well inside the clamp.
                int row = std::clamp(int(lean * 32) + 32, 0, 63);
                sprite(b, dots, 0, row, 4, 2, int(sx) - 2, int(sy));
                sx += lean;
                sy += 1;
            }
        }
        shadow_self(b, item(art, 9, 23), 0, 0, 280, 80, 170, 210, art.shades.dark);
        sprite(b, item(art, 9, 23), 0, 0, 280, 80, 180, 200);
        const Pic *layer = item(art, 9, 28);
        // The layer serves as a mask only: its non-zero pixels all become index 66, whatever their
        // own value.
        for (int yy = 0; yy < 80; ++yy)
            for (int xx = 0; xx < 280; ++xx)
                if (layer->at(xx, yy)) b.set(180 + xx, 200 + yy, 66);
        write_png(dir + "/room_solved.png", b, pal);
    }
    // The editor browser's 15 x 15 thumbnail of the busy room, one colour a cell.
    {
        MockRoom room = mock_room(rows, 0, 0);
        Pic th(15, 15);
        // One pixel a cell, written at zoom 8. All the values are below 128, the half that the
        // editor and game palettes share.
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) {
                int c = room.cell[y][x], v = 0;
                switch (c) {
                case 0: v = 80; break;
                case 1: v = 32; break;
                case 2: v = 41; break;
                case 3: v = 9; break;
                case 4: v = 23; break;
                case 5: v = 55; break;
                case 6: v = 40; break;
                case 7: v = 127; break;
                case 12: v = 38; break;
                case 13: v = 6; break;
                case 14: v = 18; break;
                case 15: v = 53; break;
                case 20: v = 64; break;
                case 21: v = 61; break;
                case 22: v = 15; break;
                default: v = 0;
                }
                th.set(x, y, v);
            }
        write_png(dir + "/room_thumbnail.png", th, art.ps->editor, 8);
    }
    // The title screen as the main menu shows it, and dimmed as in the room map.
    if (item(art, 10, 2)) {
        // A copy, so that drawing on it leaves the item in art unchanged.
        Pic t = *item(art, 10, 2);
        const int flags[9][2] = {{188, 97}, {156, 167}, {221, 167}, {108, 225}, {269, 225},
                                 {76, 289}, {140, 305}, {236, 305}, {300, 289}};
        for (int i = 0; i < 9; ++i) {
            const Pic *f = item(art, 10, i == 0 ? 50 : 10 + i % 5);
            for (int y = 0; y < f->h; ++y)
                for (int x = 0; x < f->w; ++x) {
                    // The flag is read from its right edge, which mirrors it left to right.
                    uint8_t v = f->at(f->w - 1 - x, y);
                    if (v) t.set(flags[i][0] - 12 + x, flags[i][1] - 15 + y, v);
                }
        }
        const Pic *lg = item(art, 10, 6);
        int lx = 420 - lg->w / 2;
        for (int y = 0; y < lg->h; ++y)
            for (int x = 0; x < lg->w; ++x)
                if (lg->at(x, y)) t.set(lx + x - 5, 80 + y + 5, 139);
        sprite(t, lg, 0, 0, lg->w, lg->h, lx, 80);
        for (int b = 0; b < 4; ++b) {
            int bx = 360, by = 210 + 25 * b;
            shadow_self(t, item(art, 10, 41), 1, 1, 118, 18, bx + 1, by + 1, art.shades.dark2);
            sprite(t, item(art, 10, 24), 0, 0, 110, 20, bx, by);
            sprite(t, item(art, 10, 24), 110, 0, 10, 20, bx + 110, by);
        }
        const Pic *i3 = item(art, 10, 3);
        blit(t, i3, 0, 0, i3->w / 2, i3->h, 320, 400);
        write_png(dir + "/title.png", t, pal);
        // The same indexes are written with another palette, so the dimming needs no second
        // drawing.
        write_png(dir + "/title_dimmed.png", t, art.ps->dimmed);
    }
    if (item(art, 1, 3)) write_png(dir + "/side_panel.png", *item(art, 1, 3), pal, 2);
    // An instruction page over the title, with some of its pictures in place.
    if (item(art, 10, 2) && item(art, 11, 7)) {
        Pic t = *item(art, 10, 2);
        // The page fills 40..599 by 40..439, with a different colour from column 440 on for the
        // right-hand pane.
        for (int y = 40; y <= 439; ++y)
            for (int x = 40; x <= 599; ++x) t.set(x, y, x >= 440 ? 28 : 115);
        for (int x = 440; x <= 583; ++x) {
            t.set(x, 56, 26);
            t.set(x, 423, 26);
        }
        for (int y = 56; y <= 423; ++y) {
            t.set(440, y, 26);
            t.set(583, y, 26);
        }
        const Pic *T = item(art, 11, 7);
        for (int x = 40; x <= 584; x += 16) {
            // The border's shadow is laid one tile to the left and one below. These tiles do not
            // overlap each other, so each spot is darkened once by shadow_self.
            shadow_self(t, T, 0, 0, 16, 16, x - 16, 440, art.shades.dark);
            blit(t, T, 0, 0, 16, 16, x, 40);
            blit(t, T, 0, 0, 16, 16, x, 424);
        }
        for (int y = 56; y <= 424; y += 16) {
            shadow_self(t, T, 0, 0, 16, 16, 24, y, art.shades.dark);
            blit(t, T, 0, 0, 16, 16, 40, y);
            blit(t, T, 0, 0, 16, 16, 584, y);
        }
        for (int x = 56; x <= 424; x += 16) {
            sprite(t, item(art, 11, 3), 0, 0, 16, 16, x, 56);
            sprite(t, item(art, 11, 4), 0, 0, 16, 16, x, 408);
        }
        for (int y = 56; y <= 408; y += 16) {
            sprite(t, item(art, 11, 5), 0, 0, 16, 16, 56, y);
            sprite(t, item(art, 11, 6), 0, 0, 16, 16, 424, y);
        }
        const int pics[6] = {15, 16, 17, 18, 19, 22};
        for (int i = 0; i < 6; ++i) {
            const Pic *p = item(art, 11, 8 + pics[i]);
            // 248 is the middle between 56 and 440, the inner span of the left pane; the pictures
            // stand 42 pixels apart.
            int x = 248 - p->w / 2, y = 104 + 42 * i;
            for (int yy = 0; yy < p->h; ++yy)
                for (int xx = 0; xx < p->w; ++xx)
                    if (p->at(xx, yy)) t.set(x - 2 + xx, y + 2 + yy, 28);
            sprite(t, p, 0, 0, p->w, p->h, x, y);
        }
        sprite(t, item(art, 2, 6), 0, 0, 88, 32, 496, 350);
        write_png(dir + "/instructions.png", t, pal);
    }
    // Every floor with every wall style once.
    for (int f = 0; f < 12; ++f) {
        std::vector<std::string> r2 = {"###############", "#.............#", "#..##.....#...#",
                                       "#..##.....##..#", "#.........#...#", "#....w.W......#",
                                       "#.....#.......#", "#....###......#", "#.....#....0..#",
                                       "#..........00.#", "#.............#", "#..##...###...#",
                                       "#...#...#.#...#", "#.......###...#", "###############"};
        // The wall style repeats after five floors: floor 7, for example, is drawn with wall 2 and
        // saved as floor07.png.
        MockRoom room = mock_room(r2, f % 5, f);
        Pic b = draw_board(art, room, 0, false);
        char name[64];
        std::snprintf(name, sizeof name, "/floor%02d.png", f);
        write_png(dir + name, b, pal);
    }
}

} // namespace picgen
