// Every picture and palette item the game draws exists with its type and size, and keeps the
// colour rules the drawing code relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/files/container.h"
#include "engine/files/pod.h"
#include "engine/gfx/bitmap.h"

namespace {

std::map<int, cpod *> &cache()
{
    static std::map<int, cpod *> pods;
    return pods;
}
cpod *load(int n)
{
    auto it = cache().find(n);
    if (it != cache().end()) return it->second;
    char path[512];
    std::snprintf(path, sizeof path, "%s/pods/pod%03d.pod", QM_BINARY_DIR, n);
    return cache()[n] = ruko_load_pod(path);
}
// The pods are read once for all tests and released at the end.
class PodFiles : public ::testing::Environment {
public:
    void TearDown() override
    {
        for (auto &[n, pod] : cache()) ruko_destroy_pod(pod);
        cache().clear();
    }
};
const auto *const kPodFiles = ::testing::AddGlobalTestEnvironment(new PodFiles);
ruko_bitmap *bmp(int pod, int item)
{
    return static_cast<ruko_bitmap *>(cpod_get_item(load(pod), item, CPOD_BITMAP));
}
const uint8_t *pal(int item)
{
    return static_cast<const uint8_t *>(cpod_get_item(load(0), item, CPOD_PALETTE));
}
int px(ruko_bitmap *b, int x, int y)
{
    return b->line[y][x];
}

struct Expect {
    int pod, first, last, w, h; // w or h 0: not fixed
    const char *what;
};
const Expect kItems[] = {
    {1, 2, 2, 0, 0, "pointer"},
    {1, 3, 3, 160, 480, "side panel"},
    {1, 16, 19, 32, 32, "held group outline"},
    {2, 6, 6, 0, 0, "instruction side picture"},
    {2, 8, 15, 32, 32, "animal w"},
    {2, 24, 31, 32, 32, "animal f"},
    {2, 40, 47, 32, 32, "animal d"},
    {2, 56, 63, 32, 32, "animal s"},
    {2, 72, 79, 32, 32, "animal t"},
    {3, 9, 9, 64, 64, "floor edges 0"},
    {4, 3, 3, 0, 0, "wall and chocolate shadow"},
    {4, 4, 7, 32, 32, "whole chocolate"},
    {4, 16, 47, 32, 32, "bitten chocolate"},
    {4, 48, 55, 0, 0, "bitten chocolate shadows"},
    {5, 2, 2, 0, 0, "sparkle"},
    {5, 8, 31, 0, 0, "confetti"},
    {5, 32, 47, 0, 0, "magic sparkles"},
    {5, 48, 55, 0, 0, "final sparkle"},
    {6, 2, 2, 0, 0, "block shadow"},
    {6, 3, 3, 32, 32, "turkish block"},
    {6, 8, 12, 32, 32, "block tiles"},
    {6, 16, 20, 32, 32, "magic block tiles"},
    {6, 24, 28, 32, 32, "ice block tiles"},
    {7, 8, 21, 32, 32, "snake"},
    {7, 24, 37, 32, 32, "snake eating"},
    {8, 8, 12, 32, 32, "wall 0"},
    {8, 16, 20, 32, 32, "wall 1"},
    {8, 24, 28, 32, 32, "wall 2"},
    {8, 32, 36, 32, 32, "wall 3"},
    {8, 40, 44, 32, 32, "wall 4"},
    {9, 2, 2, 5, 8, "balloon colour chart"},
    {9, 8, 16, 0, 0, "balloons"},
    {9, 23, 23, 280, 80, "banner"},
    {9, 28, 28, 280, 80, "banner colour layer"},
    {9, 31, 31, 0, 0, "title balloon"},
    {10, 2, 2, 640, 480, "title picture"},
    {10, 3, 3, 0, 0, "title foreground"},
    {10, 6, 6, 0, 0, "logo"},
    {10, 10, 14, 0, 0, "flags"},
    {10, 15, 15, 9, 18, "volume pips"},
    {10, 19, 20, 40, 40, "room marker"},
    {10, 24, 24, 120, 20, "button body"},
    {10, 25, 26, 0, 0, "preview frame"},
    {10, 41, 41, 120, 20, "button shadow"},
    {10, 48, 49, 20, 20, "button pictures"},
    {10, 50, 54, 0, 0, "top flag"},
    {11, 3, 7, 16, 16, "instruction border and edges"},
    {11, 8, 43, 0, 0, "instruction pictures"},
    {15, 0, 0, 0, 0, "studio mark"},
    {16, 0, 7, 0, 0, "studio mark reveal"},
    {17, 0, 0, 0, 0, "studio quill"},
    {20, 2, 2, 640, 480, "editor background"},
    {20, 3, 3, 460, 330, "browser frame"},
    {20, 4, 4, 10, 11, "up arrow of .. rows"},
    {20, 5, 7, 200, 15, "editor command buttons"},
    {20, 8, 8, 120, 40, "palette slot"},
    {20, 9, 9, 240, 100, "editor dialog box"},
    {20, 16, 23, 24, 24, "solver indicator"},
};

TEST(Pictures, EveryItemIsAnEightBitBitmapOfItsSize)
{
    for (const Expect &e : kItems)
        for (int i = e.first; i <= e.last; ++i) {
            SCOPED_TRACE(std::string(e.what) + ": pod " + std::to_string(e.pod) + " item " +
                         std::to_string(i));
            ruko_bitmap *b = bmp(e.pod, i);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->depth, 8);
            if (e.w) { EXPECT_EQ(b->w, e.w); }
            if (e.h) { EXPECT_EQ(b->h, e.h); }
            EXPECT_GT(b->w * b->h, 1) << "a filler where a picture belongs";
        }
    for (int f = 0; f < 12; ++f) {
        ruko_bitmap *t = bmp(3, 8 + 2 * f);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->w % 32, 0);
        EXPECT_EQ(t->h % 32, 0);
        ruko_bitmap *e = bmp(3, 9 + 2 * f);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->w, 64);
        EXPECT_EQ(e->h, 64);
    }
}

// Board pictures are shrunk for previews through a table that knows only colours 0..127.
TEST(Pictures, BoardPicturesUseTheSharedLowerHalf)
{
    const int board_pods[] = {2, 3, 4, 5, 6, 7, 8};
    for (int pod : board_pods) {
        cpod *p = load(pod);
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < p->count; ++i) {
            ruko_bitmap *b = bmp(pod, i);
            if (!b) continue;
            for (int y = 0; y < b->h; ++y)
                for (int x = 0; x < b->w; ++x)
                    ASSERT_LT(px(b, x, y), 128) << "pod " << pod << " item " << i;
        }
    }
    for (int i = 2; i <= 19; ++i) {
        if (i == 3) continue; // the side panel is never shrunk
        ruko_bitmap *b = bmp(1, i);
        if (!b || b->w * b->h == 1) continue;
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x) ASSERT_LT(px(b, x, y), 128) << "pod 1 item " << i;
    }
}

// Pictures copied opaquely must not hold index 0, which would show as black holes.
TEST(Pictures, OpaquePicturesHaveNoTransparentPixels)
{
    std::vector<std::pair<int, int>> opaque = {{1, 3},  {10, 2}, {10, 25}, {10, 26},
                                               {11, 7}, {20, 2}, {20, 3}};
    for (int i = 8; i < 32; i += 2) opaque.push_back({3, i});
    for (int w = 0; w < 5; ++w)
        for (int t = 0; t < 5; ++t) opaque.push_back({8, 8 * (w + 1) + t});
    for (int t = 0; t < 5; ++t) {
        opaque.push_back({6, 8 + t});
        opaque.push_back({6, 16 + t});
    }
    for (auto [pod, item] : opaque) {
        ruko_bitmap *b = bmp(pod, item);
        ASSERT_NE(b, nullptr);
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x)
                ASSERT_NE(px(b, x, y), 0)
                    << "pod " << pod << " item " << item << " at " << x << "," << y;
    }
}

TEST(Pictures, SpritesAreShapesOnTransparency)
{
    // Each piece sprite has a transparent surround and a solid body.
    std::vector<std::pair<int, int>> sprites = {{2, 8},  {2, 72}, {6, 3},  {7, 8},
                                                {7, 16}, {7, 12}, {9, 12}, {10, 6}};
    for (auto [pod, item] : sprites) {
        ruko_bitmap *b = bmp(pod, item);
        ASSERT_NE(b, nullptr);
        int zero = 0;
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x) zero += px(b, x, y) == 0;
        EXPECT_GT(zero, 0) << "pod " << pod << " item " << item;
        EXPECT_LT(zero, b->w * b->h * 9 / 10) << "pod " << pod << " item " << item;
    }
    // The button body is a frame: the hover fill and the darkened background show inside it.
    ruko_bitmap *body = bmp(10, 24);
    EXPECT_EQ(px(body, 60, 10), 0);
    EXPECT_NE(px(body, 60, 0), 0);
    // Its middle repeats, so buttons of 20, 58 and 120 pixels look alike.
    for (int x = 10; x < 110; ++x)
        for (int y = 0; y < 20; ++y) ASSERT_EQ(px(body, x, y), px(body, 10, y));
}

TEST(Pictures, PiecesMeetTheirDrawingRules)
{
    // Whole W chocolate doubles as the mask under ice: it must cover nearly the whole cell.
    ruko_bitmap *w = bmp(4, 4);
    int covered = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) covered += px(w, x, y) != 0;
    EXPECT_GT(covered, 32 * 32 * 95 / 100);
    // A bitten piece lacks pixels where it was bitten and keeps the rest.
    struct Bite {
        int mark, x, y;
    };
    const Bite bites[] = {{10, 1, 1},  {11, 30, 1},  {12, 30, 30}, {13, 1, 30},
                          {14, 16, 1}, {15, 30, 16}, {16, 16, 30}, {17, 1, 16}};
    for (int k = 0; k < 4; ++k)
        for (const Bite &b : bites) {
            ruko_bitmap *p = bmp(4, 6 + 8 * k + b.mark);
            EXPECT_EQ(px(p, b.x, b.y), 0) << "kind " << k << " mark " << b.mark;
            EXPECT_NE(px(p, 31 - b.x, 31 - b.y), 0) << "kind " << k << " mark " << b.mark;
        }
    // Crumb strips hold eight 4 x 4 pieces.
    for (int i : {10, 12, 13, 14, 15}) {
        ruko_bitmap *c = bmp(4, i);
        EXPECT_GE(c->w, 32);
        EXPECT_GE(c->h, 4);
    }
    // String dots: at least 65 rows of 4 pixels.
    for (int c = 0; c < 5; ++c) {
        ruko_bitmap *s = bmp(9, 18 + c);
        EXPECT_EQ(s->w, 4);
        EXPECT_GE(s->h, 65);
    }
    // Each tilted balloon's knot sits where the code hangs the string: 27 below, 2t left of centre.
    for (int t = -4; t <= 4; ++t) {
        ruko_bitmap *b = bmp(9, 12 + t);
        int cx = b->w / 2 - 2 * t, cy = b->h / 2 + 27;
        bool knot = false;
        for (int dy = -2; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) knot |= cy + dy < b->h && px(b, cx + dx, cy + dy) != 0;
        EXPECT_TRUE(knot) << "tilt " << t;
    }
    // Balloon pictures are painted only in the colours the chart replaces.
    for (int i : {8, 12, 16, 31}) {
        ruko_bitmap *b = bmp(9, i);
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x) {
                int v = px(b, x, y);
                ASSERT_TRUE(v == 0 || v == 59 || v == 60 || v == 61 || v == 63 || v == 15)
                    << "item " << i << " colour " << v;
            }
    }
}

TEST(Pictures, TitlePictureCarriesWindowsAndDimsItsScenery)
{
    const int windows[40][2] = {
        {75, 386},  {75, 358},  {99, 390},  {118, 390}, {140, 402}, {140, 374}, {160, 390},
        {177, 390}, {199, 390}, {216, 390}, {235, 402}, {235, 374}, {257, 390}, {276, 390},
        {300, 386}, {300, 358}, {108, 338}, {107, 310}, {107, 282}, {268, 338}, {268, 310},
        {268, 282}, {155, 310}, {175, 326}, {200, 326}, {220, 310}, {155, 282}, {175, 298},
        {200, 298}, {220, 282}, {155, 254}, {175, 270}, {200, 270}, {220, 254}, {155, 226},
        {175, 243}, {200, 243}, {220, 226}, {188, 195}, {188, 167}};
    ruko_bitmap *t = bmp(10, 2);
    ASSERT_NE(t, nullptr);
    // The window panes are dark until the game lights them, in colours twilight does not dim.
    for (auto &w : windows)
        for (int y = w[1]; y <= w[1] + 4; ++y)
            for (int x = w[0]; x <= w[0] + 1; ++x) {
                int v = px(t, x, y);
                EXPECT_TRUE(v > 0 && v < 128) << "window at " << w[0] << "," << w[1];
                EXPECT_NE(v, 47) << "a lit pane at " << w[0] << "," << w[1];
            }
    // Most of the scenery is in the upper half, so the room map's dimmed palette darkens it.
    int upper = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) upper += px(t, x, y) >= 128 && px(t, x, y) <= 251;
    EXPECT_GT(upper, 640 * 480 * 95 / 100);
}

// WCAG's relative luminance of a colour of the game palette.
double luminance(int index)
{
    const uint8_t *p = pal(3) + 3 * index;
    auto lin = [](int c) {
        double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}
double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
// The colour a sprite shows most: its main colour.
int main_colour(ruko_bitmap *b)
{
    int count[256] = {};
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) count[px(b, x, y)]++;
    int best = 1;
    for (int i = 1; i < 256; ++i)
        if (count[i] > count[best]) best = i;
    return best;
}
// Mean and variance of the luminance over a whole picture (its overall tone and how busy it is).
std::pair<double, double> tone(ruko_bitmap *b)
{
    double sum = 0, sq = 0;
    int n = b->w * b->h;
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) {
            double l = luminance(px(b, x, y));
            sum += l;
            sq += l * l;
        }
    double mean = sum / n;
    return {mean, sq / n - mean * mean};
}

// The pieces' main colours span nearly the whole range of luminance (dark chocolate at about
// 0.08, white chocolate at 0.86, and a cluster of blocks, orange chocolate and bears near 0.19),
// so a floor can stand apart from all of them only in the band between dark chocolate and that
// cluster: 1.25 is the figure every floor keeps there (1.37 is the most that band allows).
constexpr double kPieceOnFloor = 1.25;
// Walls are what surrounds the room: darker than every floor by at least this figure.
constexpr double kFloorOnWall = 1.6;

struct Piece {
    int pod, item;
    const char *what;
};
const Piece kPieces[] = {
    {4, 4, "W chocolate"}, {4, 5, "F chocolate"}, {4, 6, "D chocolate"}, {4, 7, "S chocolate"},
    {2, 8, "rabbit"},      {2, 24, "fox"},        {2, 40, "bear"},       {2, 56, "frog"},
    {2, 72, "pig"},        {6, 3, "turkish"},     {6, 12, "block"},      {6, 20, "magic block"},
    {6, 28, "ice block"},  {7, 8, "snake head"},  {7, 16, "snake body"},
};

TEST(Pictures, EveryPieceStandsOutFromEveryFloor)
{
    for (int f = 0; f < 12; ++f) {
        ruko_bitmap *floor = bmp(3, 8 + 2 * f);
        ASSERT_NE(floor, nullptr);
        double lf = tone(floor).first;
        std::printf("floor %2d: luminance %.3f\n", f, lf);
        for (const Piece &p : kPieces) {
            ruko_bitmap *b = bmp(p.pod, p.item);
            ASSERT_NE(b, nullptr) << p.what;
            double lp = luminance(main_colour(b));
            EXPECT_GE(contrast(lp, lf), kPieceOnFloor)
                << p.what << " (luminance " << lp << ") on floor " << f << " (" << lf << ")";
        }
    }
}

TEST(Pictures, WallsAreDarkerAndCalmerThanEveryFloor)
{
    for (int w = 0; w < 5; ++w) {
        // Tile 0 is the joined interior: what large wall areas are made of.
        auto [lw, vw] = tone(bmp(8, 8 * (w + 1)));
        std::printf("wall %d: luminance %.3f variance %.5f\n", w, lw, vw);
        for (int f = 0; f < 12; ++f) {
            auto [lf, vf] = tone(bmp(3, 8 + 2 * f));
            EXPECT_LT(lw, lf) << "wall " << w << " floor " << f;
            EXPECT_GE(contrast(lw, lf), kFloorOnWall) << "wall " << w << " floor " << f;
            EXPECT_LT(vw, vf) << "wall " << w << " is busier than floor " << f;
        }
    }
    // The wall's edge keeps its bevel: the closed tile is lighter along its top and right than
    // inside, and darker along its bottom and left.
    for (int w = 0; w < 5; ++w) {
        ruko_bitmap *t = bmp(8, 8 * (w + 1) + 4);
        double inside = luminance(px(t, 16, 16));
        EXPECT_GT(luminance(px(t, 28, 3)), inside) << "wall " << w;
        EXPECT_LT(luminance(px(t, 0, 31)), inside) << "wall " << w;
    }
}

TEST(Palettes, StoredPalettesAgreeWhereTheSearchesScanThem)
{
    for (int i : {1, 2, 3, 5, 6, 7, 8}) ASSERT_NE(pal(i), nullptr) << "palette " << i;
    const uint8_t *p1 = pal(1), *p2 = pal(2), *p3 = pal(3), *p5 = pal(5);
    EXPECT_EQ(std::memcmp(p1, p2, 384), 0);
    EXPECT_EQ(std::memcmp(p1, p5, 384), 0);
    EXPECT_EQ(std::memcmp(p2 + 252 * 3, p3 + 252 * 3, 12), 0);
    // Palette 1's upper entries are never strictly nearer than a lower one to any lower colour
    // darkened or mixed, so shadows and previews stay in 0..127.
    for (int a = 0; a < 128; ++a) {
        int r = p1[a * 3], g = p1[a * 3 + 1], b = p1[a * 3 + 2];
        for (int k : {3, 5}) {
            int idx = ruko_find_colour(r * k / (k + 1), g * k / (k + 1), b * k / (k + 1), p1);
            EXPECT_LT(idx, 128) << "colour " << a;
        }
    }
    // Distinct thumbnail colours for pieces that must be told apart in a 15 x 15 room preview.
    const int thumbs[] = {6, 9, 15, 18, 23, 32, 38, 40, 41, 53, 55, 61, 64, 80, 127};
    for (int i : thumbs)
        for (int j : thumbs)
            if (i < j) {
                int d = 0;
                for (int c = 0; c < 3; ++c)
                    d += (p1[i * 3 + c] - p1[j * 3 + c]) * (p1[i * 3 + c] - p1[j * 3 + c]);
                EXPECT_GT(d, 24 * 24) << "thumbnail colours " << i << " and " << j;
            }
}

} // namespace

// The editor's pictures: the screen-sized ones are in the editor palette's own upper half, and
// what is drawn over the board and the lists (the ".." arrow, the solver's indicator) keeps to
// the shared lower half so that it reads the same in both palettes.
TEST(Pictures, EditorPicturesKeepToTheirHalves)
{
    for (int item : {2, 3, 5, 6, 7, 8, 9}) {
        ruko_bitmap *b = bmp(20, item);
        ASSERT_NE(b, nullptr);
        int upper = 0;
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x) upper += px(b, x, y) >= 128;
        EXPECT_GT(upper, b->w * b->h / 2) << "pod 20 item " << item;
    }
    std::vector<int> board_items = {4};
    for (int f = 16; f < 24; ++f) board_items.push_back(f);
    for (int item : board_items) {
        ruko_bitmap *b = bmp(20, item);
        ASSERT_NE(b, nullptr);
        int ink = 0;
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x) {
                ASSERT_LT(px(b, x, y), 128) << "pod 20 item " << item;
                ink += px(b, x, y) != 0;
            }
        EXPECT_GT(ink, 0) << "pod 20 item " << item;
    }
    // The indicator turns: no two frames are alike.
    for (int f = 16; f < 23; ++f) {
        ruko_bitmap *a = bmp(20, f), *b = bmp(20, f + 1);
        int diff = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) diff += px(a, x, y) != px(b, x, y);
        EXPECT_GT(diff, 0) << "frames " << f << " and " << f + 1;
    }
}
