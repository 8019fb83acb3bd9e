// The engine fonts, measuring, alignment, truncation, outlines and the line editor.
#include <gtest/gtest.h>

#include <SDL.h>

#include <iterator>
#include <string>

#include "engine/core/config.h"
#include "engine/core/input.h"
#include "engine/files/container.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/text.h"
#include "engine/gfx/video.h"

namespace {

struct BitmapDeleter {
    void operator()(ruko_bitmap *b) const { ruko_destroy_bitmap(b); }
};
using Bmp = std::unique_ptr<ruko_bitmap, BitmapDeleter>;

// The glyph spacing is global state that outlives a test, so it is set to 1 on both sides: before,
// because the expected widths count on one pixel between glyphs, and after, because Width leaves
// it at 0.
class Text : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruko_text_init();
        ruko_set_text_spacing(1);
    }
    void TearDown() override
    {
        ruko_text_exit();
        ruko_set_text_spacing(1);
    }
};

// Columns that hold any non-zero pixel.
std::string columns(ruko_bitmap *b)
{
    std::string s;
    for (int x = 0; x < b->w; x++) {
        bool any = false;
        for (int y = 0; y < b->h; y++) any |= ruko_getpixel(b, x, y) != 0;
        s += any ? '#' : '.';
    }
    return s;
}

// A font holds the glyphs for codes 32 to 127 twice: items 0 to 95 are 8-bit bitmaps and items 96
// to 191 the same codes in 32 bits. 'A' is code 65, so it is item 33 and item 129.
TEST_F(Text, FontsHoldBothGlyphSets)
{
    ASSERT_EQ(ruko_font1->count, 192);
    ASSERT_EQ(ruko_font2->count, 192);
    auto *a8 = (ruko_bitmap *)cpod_get_item(ruko_font1, 'A' - 32, CPOD_BITMAP);
    auto *a32 = (ruko_bitmap *)cpod_get_item(ruko_font1, 96 + 'A' - 32, CPOD_BITMAP);
    auto *b32 = (ruko_bitmap *)cpod_get_item(ruko_font2, 96 + 'A' - 32, CPOD_BITMAP);
    ASSERT_TRUE(a8 && a32 && b32);
    EXPECT_EQ(a8->depth, 8);
    EXPECT_EQ(a32->depth, 32);
    EXPECT_EQ(a8->w, 5);
    EXPECT_EQ(b32->w, 6);
    // Each set pixel of the plain glyph appears in the bold one, and once more to its right.
    auto *b8 = (ruko_bitmap *)cpod_get_item(ruko_font2, 'A' - 32, CPOD_BITMAP);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++) {
            // A glyph takes five bytes, so 'A' starts at byte 33 * 5 = 165. Column 0 is bit 4,
            // which the shift by 4 - x brings down to bit 0.
            int on = (ruko_font1_dat[('A' - 32) * 5 + y] >> (4 - x)) & 1;
            EXPECT_EQ(ruko_getpixel(a8, x, y), on ? 255 : 0);
            EXPECT_EQ((uint32_t)ruko_getpixel(a32, x, y), on ? 0xFFC0C0C0u : 0u);
            // Only the set pixels are looked up in the bold glyph. A clear one says nothing there,
            // since its left neighbour's shifted copy may have filled it.
            if (on) {
                EXPECT_EQ(ruko_getpixel(b8, x, y), 255);
                EXPECT_EQ(ruko_getpixel(b8, x + 1, y), 255);
                EXPECT_EQ((uint32_t)ruko_getpixel(b32, x + 1, y), 0xFFFFFFFFu);
            }
        }
}

// The built-in font's glyphs against their rows written out here: a row is one byte, the
// leftmost pixel in bit 4. Lower-case letters draw as the capitals.
TEST_F(Text, BuiltInGlyphsMatchTheirRows)
{
    struct Glyph {
        int code;
        uint8_t rows[5];
    };
    // The table covers codes 32 to 96 and 123 to 127, 65 + 5 = 70 entries. Codes 97 to 122 have no
    // rows of their own; the loop below checks them against the capitals.
    static const Glyph glyphs[] = {
        {32, {0x00, 0x00, 0x00, 0x00, 0x00}},  {33, {0x04, 0x04, 0x04, 0x00, 0x04}},
        {34, {0x0A, 0x0A, 0x00, 0x00, 0x00}},  {35, {0x0A, 0x1F, 0x0A, 0x1F, 0x0A}},
        {36, {0x1F, 0x14, 0x1F, 0x05, 0x1F}},  {37, {0x11, 0x02, 0x04, 0x08, 0x11}},
        {38, {0x08, 0x14, 0x1D, 0x12, 0x0D}},  {39, {0x04, 0x04, 0x00, 0x00, 0x00}},
        {40, {0x04, 0x08, 0x08, 0x08, 0x04}},  {41, {0x04, 0x02, 0x02, 0x02, 0x04}},
        {42, {0x15, 0x0E, 0x1F, 0x0E, 0x15}},  {43, {0x04, 0x04, 0x1F, 0x04, 0x04}},
        {44, {0x00, 0x00, 0x00, 0x08, 0x10}},  {45, {0x00, 0x00, 0x1F, 0x00, 0x00}},
        {46, {0x00, 0x00, 0x00, 0x00, 0x04}},  {47, {0x01, 0x02, 0x04, 0x08, 0x10}},
        {48, {0x1F, 0x11, 0x11, 0x11, 0x1F}},  {49, {0x04, 0x0C, 0x04, 0x04, 0x1F}},
        {50, {0x1F, 0x01, 0x1F, 0x10, 0x1F}},  {51, {0x1F, 0x01, 0x07, 0x01, 0x1F}},
        {52, {0x11, 0x11, 0x1F, 0x01, 0x01}},  {53, {0x1F, 0x10, 0x1F, 0x01, 0x1F}},
        {54, {0x10, 0x10, 0x1F, 0x11, 0x1F}},  {55, {0x1F, 0x01, 0x01, 0x01, 0x01}},
        {56, {0x1F, 0x11, 0x1F, 0x11, 0x1F}},  {57, {0x1F, 0x11, 0x1F, 0x01, 0x01}},
        {58, {0x00, 0x04, 0x00, 0x04, 0x00}},  {59, {0x00, 0x04, 0x00, 0x04, 0x08}},
        {60, {0x03, 0x0C, 0x10, 0x0C, 0x03}},  {61, {0x00, 0x0E, 0x00, 0x0E, 0x00}},
        {62, {0x18, 0x06, 0x01, 0x06, 0x18}},  {63, {0x1F, 0x01, 0x07, 0x00, 0x04}},
        {64, {0x1F, 0x11, 0x1D, 0x15, 0x1D}},  {65, {0x1F, 0x11, 0x1F, 0x11, 0x11}},
        {66, {0x1E, 0x11, 0x1E, 0x11, 0x1F}},  {67, {0x0F, 0x10, 0x10, 0x10, 0x0F}},
        {68, {0x1E, 0x11, 0x11, 0x11, 0x1F}},  {69, {0x1F, 0x10, 0x1C, 0x10, 0x1F}},
        {70, {0x1F, 0x10, 0x1E, 0x10, 0x10}},  {71, {0x0E, 0x10, 0x10, 0x11, 0x0F}},
        {72, {0x11, 0x11, 0x1F, 0x11, 0x11}},  {73, {0x0E, 0x04, 0x04, 0x04, 0x0E}},
        {74, {0x02, 0x02, 0x02, 0x12, 0x0C}},  {75, {0x12, 0x14, 0x18, 0x14, 0x12}},
        {76, {0x10, 0x10, 0x10, 0x10, 0x1F}},  {77, {0x11, 0x1B, 0x15, 0x11, 0x11}},
        {78, {0x11, 0x19, 0x15, 0x13, 0x11}},  {79, {0x0E, 0x11, 0x11, 0x11, 0x0E}},
        {80, {0x1E, 0x11, 0x1E, 0x10, 0x10}},  {81, {0x1F, 0x11, 0x11, 0x13, 0x1F}},
        {82, {0x1E, 0x11, 0x1E, 0x11, 0x11}},  {83, {0x0F, 0x10, 0x0E, 0x01, 0x1E}},
        {84, {0x1F, 0x04, 0x04, 0x04, 0x04}},  {85, {0x11, 0x11, 0x11, 0x11, 0x0E}},
        {86, {0x11, 0x11, 0x11, 0x0A, 0x04}},  {87, {0x11, 0x11, 0x15, 0x1B, 0x11}},
        {88, {0x11, 0x0A, 0x04, 0x0A, 0x11}},  {89, {0x11, 0x11, 0x0E, 0x04, 0x04}},
        {90, {0x1F, 0x02, 0x04, 0x08, 0x1F}},  {91, {0x0C, 0x08, 0x08, 0x08, 0x0C}},
        {92, {0x10, 0x08, 0x04, 0x02, 0x01}},  {93, {0x06, 0x02, 0x02, 0x02, 0x06}},
        {94, {0x04, 0x0A, 0x00, 0x00, 0x00}},  {95, {0x00, 0x00, 0x00, 0x00, 0x1F}},
        {96, {0x04, 0x02, 0x00, 0x00, 0x00}},  {123, {0x04, 0x04, 0x08, 0x04, 0x04}},
        {124, {0x04, 0x04, 0x04, 0x04, 0x04}}, {125, {0x04, 0x04, 0x02, 0x04, 0x04}},
        {126, {0x05, 0x0A, 0x00, 0x00, 0x00}}, {127, {0x00, 0x00, 0x00, 0x00, 0x1F}},
    };
    ASSERT_EQ(std::size(glyphs), 70u);
    // Each capital is tested a second time at its code plus 32, so 'A' (65) also checks 'a' (97).
    // For other codes the inner list holds the same code twice, which only repeats the check.
    for (const Glyph &g : glyphs)
        for (int code : {g.code, g.code >= 'A' && g.code <= 'Z' ? g.code + 32 : g.code}) {
            auto *b8 = (ruko_bitmap *)cpod_get_item(ruko_font1, code - 32, CPOD_BITMAP);
            ASSERT_TRUE(b8) << code;
            for (int y = 0; y < 5; y++) {
                std::string want, have;
                for (int x = 0; x < 5; x++) {
                    want += (g.rows[y] >> (4 - x)) & 1 ? '#' : '.';
                    have += ruko_getpixel(b8, x, y) ? '#' : '.';
                }
                EXPECT_EQ(have, want) << "code " << code << " row " << y;
            }
        }
}

TEST_F(Text, BuiltInFontRules)
{
    for (int c = 'a'; c <= 'z'; c++)
        for (int row = 0; row < 5; row++)
            EXPECT_EQ(ruko_font1_dat[(c - 32) * 5 + row],
                      ruko_font1_dat[(c - 'a' + 'A' - 32) * 5 + row]);
    const uint8_t underline[5] = {0, 0, 0, 0, 0x1F};
    EXPECT_EQ(memcmp(&ruko_font1_dat[(127 - 32) * 5], underline, 5), 0);
    for (int i = 0; i < 480; i++) EXPECT_EQ(ruko_font1_dat[i] & 0xE0, 0) << i;
    for (int i = 0; i < 5; i++) EXPECT_EQ(ruko_font1_dat[i], 0); // space
}

TEST_F(Text, Width)
{
    // The width is the sum of the glyph widths with one spacing between neighbours: 5 + 1 + 5 =
    // 11, and 6 + 1 + 6 = 13 in bold.
    EXPECT_EQ(ruko_get_text_width("AB", ruko_font1), 11);
    EXPECT_EQ(ruko_get_text_width("AB", ruko_font2), 13);
    // With no glyph the width comes to minus one spacing, so a caller can get a negative number
    // here.
    EXPECT_EQ(ruko_get_text_width("", ruko_font1), -1);
    EXPECT_EQ(ruko_get_text_width("A\nB", ruko_font1), 11); // out of range: not measured
    ruko_set_text_spacing(3);
    EXPECT_EQ(ruko_get_text_width("ABC", ruko_font1), 21);
    ruko_set_text_spacing(-3);
    EXPECT_EQ(ruko_get_text_spacing(), 0);
    EXPECT_EQ(ruko_get_text_width("", ruko_font1), 0);
}

TEST_F(Text, Alignment)
{
    // The flag decides what x means: the left edge, the middle or the right edge just past the
    // text. "AB" is 11 pixels wide, so right alignment at 16 starts at 16 - 11 = 5, the same
    // column that centring at 10 gives.
    struct Case {
        int flags, x;
        const char *cols;
    } cases[] = {
        {0, 0, "#####.#####........."},
        {RUKO_TEXT_CENTRE, 10, ".....#####.#####...."}, // 10 - 11/2 = 5
        {RUKO_TEXT_RIGHT, 16, ".....#####.#####...."},
    };
    for (auto c : cases) {
        Bmp b(ruko_create_bitmap(20, 5, 8));
        ruko_draw_text_ex(b.get(), "AB", ruko_font1, c.x, 0, c.flags, 0);
        EXPECT_EQ(columns(b.get()), c.cols) << c.flags;
    }
    Bmp b(ruko_create_bitmap(200, 5, 8));
    ruko_draw_text_c(b.get(), "AB", ruko_font1, 100, 0);
    std::string cols = columns(b.get());
    EXPECT_EQ(cols.find('#'), 95u);
    EXPECT_EQ(cols.substr(95, 11), "#####.#####");
}

TEST_F(Text, StopsAtTheCursorAndSkipsCodesOutOfRange)
{
    Bmp a(ruko_create_bitmap(30, 5, 8)), b(ruko_create_bitmap(30, 5, 8));
    // The literal is split because a hex escape takes in all the hex digits that follow, and B is
    // one: written in one piece it would not be code 127 and then B.
    ruko_draw_text(a.get(),
                   "A\x7f"
                   "B",
                   ruko_font1, 0, 0);
    // Code 127 draws its underline at columns 6 to 10 and ends the text there; a B after it would
    // have filled columns 12 to 16.
    EXPECT_EQ(columns(a.get()), "#####.#####...................");
    EXPECT_EQ(ruko_getpixel(a.get(), 6, 4), 255); // the underline
    EXPECT_EQ(ruko_getpixel(a.get(), 6, 3), 0);
    ruko_draw_text(a.get(), "", ruko_font1, 0, 0);
    ruko_draw_text(b.get(), "A\nB", ruko_font1, 0, 0);
    Bmp c(ruko_create_bitmap(30, 5, 8));
    ruko_draw_text(c.get(), "AB", ruko_font1, 0, 0);
    EXPECT_EQ(memcmp(b->data, c->data, 150), 0);
    ruko_draw_text(b.get(), nullptr, ruko_font1, 0, 0);
    ruko_draw_text(b.get(), "A", nullptr, 0, 0);
}

TEST_F(Text, GlyphPixelsAndColourMode)
{
    Bmp b(ruko_create_bitmap(10, 5, 8));
    ruko_draw_text(b.get(), "I", ruko_font1, 0, 0);
    for (int i = 0; i < 50; i++) EXPECT_TRUE(b->data[i] == 0 || b->data[i] == 255);
    // Colour mode is drawn over the same glyph at the same place, so each 255 has to turn into 7;
    // a pixel left behind fails the loop below.
    ruko_draw_text_ex(b.get(), "I", ruko_font1, 0, 0, RUKO_TEXT_COLOUR, 7);
    int sevens = 0;
    for (int i = 0; i < 50; i++) {
        EXPECT_TRUE(b->data[i] == 0 || b->data[i] == 7);
        sevens += b->data[i] == 7;
    }
    EXPECT_GT(sevens, 0);
    // A 32-bit target takes the 32-bit set (blended, so the target keeps its top byte);
    // colour mode writes the whole word.
    Bmp w(ruko_create_bitmap(10, 5, 32));
    ruko_draw_text(w.get(), "I", ruko_font1, 0, 0);
    bool grey = false;
    for (int i = 0; i < 50; i++) {
        uint32_t v = ((uint32_t *)w->data)[i];
        EXPECT_TRUE(v == 0 || v == 0x00C0C0C0u) << std::hex << v;
        grey |= v != 0;
    }
    EXPECT_TRUE(grey);
    ruko_draw_text_ex(w.get(), "I", ruko_font1, 0, 0, RUKO_TEXT_COLOUR, 0xFF010203u);
    for (int i = 0; i < 50; i++) {
        uint32_t v = ((uint32_t *)w->data)[i];
        EXPECT_TRUE(v == 0 || v == 0xFF010203u);
    }
}

TEST_F(Text, TruncationShowsTheEndBehindTwoDots)
{
    const char *text = "ABCDEFGHIJKLMNOPQRST"; // 20 glyphs, 119 pixels wide
    Bmp b(ruko_create_bitmap(80, 5, 8));
    // The clip ends at 60 in an 80-pixel bitmap, so the last 20 columns show whether anything is
    // drawn past it.
    ruko_set_clip(b.get(), 0, 0, 60, 5);
    ruko_draw_text_ex(b.get(), text, ruko_font1, 0, 0, RUKO_TEXT_TRUNCATE, 0);
    EXPECT_EQ(b->clip_x1, 0); // restored

    // The same text placed with its end on the clip edge, cut 15 pixels in.
    Bmp want(ruko_create_bitmap(80, 5, 8));
    ruko_set_clip(want.get(), 15, 0, 60, 5);
    // The text starts at 60 - 119 = -59, which puts its right end on the clip edge, and whatever
    // lies left of column 15 is cut off.
    ruko_draw_text(want.get(), text, ruko_font1, 60 - 119, 0);
    // The clip has to go before the dots are drawn, because they lie in columns 0 to 10, left of
    // its edge.
    ruko_reset_clip(want.get());
    ruko_draw_text(want.get(), "..", ruko_font1, 0, 0);
    EXPECT_EQ(memcmp(b->data, want->data, 400), 0);
    EXPECT_EQ(columns(b.get()).substr(0, 15), "..#.....#......");
    EXPECT_EQ(columns(b.get()).substr(60), std::string(20, '.'));

    // A text that fits is drawn as it is.
    Bmp fits(ruko_create_bitmap(80, 5, 8)), plain(ruko_create_bitmap(80, 5, 8));
    ruko_draw_text_ex(fits.get(), "AB", ruko_font1, 3, 0, RUKO_TEXT_TRUNCATE, 0);
    ruko_draw_text(plain.get(), "AB", ruko_font1, 3, 0);
    EXPECT_EQ(memcmp(fits->data, plain->data, 400), 0);
}

// A font of one-pixel glyphs shows exactly where each outline pass lands.
TEST_F(Text, OutlinePasses)
{
    cpod *dot = ruko_create_pod(96);
    for (int i = 0; i < 96; i++) {
        ruko_bitmap *g = ruko_create_bitmap(1, 1, 8);
        g->data[0] = 1;
        cpod_add_item(dot, CPOD_BITMAP, g);
    }
    // In the pictures 't' is the text colour 3 at (2, 2) and 'o' the outline colour 2. The normal
    // outline covers the four direct neighbours and a second pixel below; the thick one adds the
    // diagonals and widens the row two below to three pixels.
    struct Case {
        int flags;
        const char *picture;
    } cases[] = {
        {0, "....."
            "..o.."
            ".oto."
            "..o.."
            "..o.."},
        {RUKO_TEXT_THICK, "....."
                          ".ooo."
                          ".oto."
                          ".ooo."
                          ".ooo."},
    };
    for (auto c : cases) {
        Bmp b(ruko_create_bitmap(5, 5, 8));
        ruko_draw_text_phat(b.get(), "x", dot, 2, 2, c.flags, 2, 3);
        std::string s;
        for (int i = 0; i < 25; i++)
            s += b->data[i] == 3 ? 't' : b->data[i] == 2 ? 'o' : b->data[i] ? '?' : '.';
        EXPECT_EQ(s, c.picture) << c.flags;
    }
    ruko_destroy_pod(dot);
}

TEST_F(Text, TwoHundredFiftySixGlyphFonts)
{
    // A font of 256 glyphs is indexed by the code itself, without taking off 32, so code 10 counts
    // here. Glyph 10 is made wider than the others so that the measured width proves which glyph
    // was used.
    cpod *full = ruko_create_pod(256);
    for (int i = 0; i < 256; i++) {
        ruko_bitmap *g = ruko_create_bitmap(i == 10 ? 3 : 2, 1, 8);
        g->data[0] = 1;
        cpod_add_item(full, CPOD_BITMAP, g);
    }
    EXPECT_EQ(ruko_get_text_width("\n\n", full), 3 + 1 + 3);
    // Where char is signed, this character is -1; it must be read as 255 to find the last glyph.
    EXPECT_EQ(ruko_get_text_width("\xff", full), 2);
    ruko_destroy_pod(full);
}

TEST(KeyChar, Classes)
{
    // The characters '@', '[', '`' and '{' are the codes just outside the two letter ranges, so
    // they catch a bound that is off by one.
    struct Case {
        int c, expect;
    } cases[] = {
        {'A', 1}, {'Z', 1}, {'a', 1}, {'z', 1}, {'0', 1}, {'9', 1}, {'_', 1},
        {'-', 0}, {' ', 0}, {'@', 0}, {'[', 0}, {'`', 0}, {'{', 0}, {200, 0},
    };
    for (auto c : cases) EXPECT_EQ(is_key_char(c.c), c.expect) << c.c;
}

// The line editor runs on the dummy display with keys already in the buffer.
class LineEditor : public ::testing::Test {
protected:
    // SDL's video part comes up first, and ruko_gfx_init runs before ruko_set_screen, which needs
    // the palettes it makes. A failed ASSERT here also keeps the test body from running.
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
        ruko_config_defaults();
        ruko_gfx_init();
        ruko_text_init();
        ASSERT_EQ(ruko_set_screen(640, 480, 8, RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW), 0);
        rukokey_buffer_pos = 0;
    }
    void TearDown() override
    {
        ruko_text_exit();
        ruko_gfx_exit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sdl_screen = nullptr;
    }
    void type(const std::string &keys)
    {
        // Going through unsigned char keeps codes above 127 positive; as a signed char, 255 would
        // arrive as -1, the value of a cursor tick.
        for (unsigned char k : keys) ruko_key_buffer_add(k);
    }
};

TEST_F(LineEditor, TypingBackspaceAndLimit)
{
    // Each key list ends with '\r', which ends the edit, so the keys must be in the buffer before
    // the call. The second case takes the X back; in the third, backspace on an empty line does
    // nothing.
    struct Case {
        std::string keys;
        int max;
        const char *expect;
    } cases[] = {
        {"HELLO\r", 10, "HELLO"},
        {"HELX\bLO\r", 10, "HELLO"},
        {"\b\bAB\r", 10, "AB"},
        {"ABCDEFG\r", 4, "ABC"}, // at most max - 1 characters are kept
    };
    for (auto &c : cases) {
        rukokey_buffer_pos = 0;
        type(c.keys);
        char buffer[64];
        // The fill shows that the editor starts with an empty line, whatever the buffer holds, and
        // that it ends its result with a zero itself.
        memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(ruko_get_keyboard_string_ex(buffer, 10, 10, ruko_font1, c.max, 200), 1);
        EXPECT_STREQ(buffer, c.expect) << c.keys;
    }
    char buffer[8];
    EXPECT_EQ(ruko_get_keyboard_string_ex(buffer, 0, 0, ruko_font1, 0, 100), 0);
    EXPECT_EQ(ruko_get_keyboard_string_ex(nullptr, 0, 0, ruko_font1, 5, 100), 0);
}

TEST_F(LineEditor, CursorTicksInsertNothingAndTheBoxLimitsTheText)
{
    rukokey_buffer_pos = 0;
    ruko_key_buffer_add(-1);
    type("AB");
    ruko_key_buffer_add(-1);
    type("\r");
    char buffer[64];
    EXPECT_EQ(ruko_get_keyboard_string(buffer, 0, 0, ruko_font1, 30), 1);
    EXPECT_STREQ(buffer, "AB");
    // A 30-pixel box holds four glyphs: the fifth would reach the cursor's room.
    rukokey_buffer_pos = 0;
    type("ABCDEFGH\r");
    EXPECT_EQ(ruko_get_keyboard_string_ex(buffer, 0, 0, ruko_font1, 30, 30), 1);
    // Four glyphs measure 4 * 5 + 3 = 23, which is under 30 - 5 = 25; a fifth would make 29. The
    // character limit, also 30, plays no part here.
    EXPECT_LT(ruko_get_text_width(buffer, ruko_font1), 30 - 5);
    EXPECT_EQ(std::string(buffer), "ABCD");
}

} // namespace
