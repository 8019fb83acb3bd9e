// Screen modes, the display conversion against a plain reference, fades and the overlay,
// on SDL's dummy display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/core/config.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/main.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/text.h"
#include "engine/gfx/video.h"

// The modes as the game asks for them.
const int WINDOW = RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW;
const int FULLSCREEN = RUKO_SCREEN_ALWAYS | RUKO_SCREEN_FULLSCREEN;
const int SMALL = RUKO_SCREEN_ALWAYS | RUKO_SCREEN_SMALL;
const int LARGE = RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW | RUKO_SCREEN_LARGE;

namespace {

struct BitmapDeleter {
    void operator()(ruko_bitmap *b) const { ruko_destroy_bitmap(b); }
};
using Bmp = std::unique_ptr<ruko_bitmap, BitmapDeleter>;

struct Rgb {
    int r, g, b;
};

// Each test gets default settings, and its log goes to a temporary file that log_text reads back.
// TearDown undoes the global state a screen leaves behind; without that, a later ruko_set_screen
// call without mode bits would start from this test's mode, since such a call keeps
// ruko_screen_mode.
class Video : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
        ruko_config_defaults();
        log = tmpfile();
        ruko_debug_file = log;
        ruko_debug_indentation = 0;
        // Counted before the two init calls, so that TearDown can demand that their exits, and the
        // test itself, gave back all they created.
        items_before = ruko_items_created;
        ruko_gfx_init();
        ruko_text_init();
    }
    void TearDown() override
    {
        ruko_text_exit();
        ruko_gfx_exit();
        EXPECT_EQ(ruko_items_created, items_before);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sdl_screen = nullptr;
        ruko_screen_mode = RUKO_MODE_FULLSCREEN;
        windowed_w = windowed_h = 0;
        // The pointer goes before the file is closed, so that nothing can be logged to a closed
        // stream.
        ruko_debug_file = nullptr;
        fclose(log);
        unsetenv("SDL_VIDEO_WINDOW_POS");
    }
    std::string log_text()
    {
        // The flush brings what is still buffered into the file before it is read. Reading up to
        // EOF leaves the position at the end, where C allows writing again, so a test may log more
        // and call this twice.
        fflush(log);
        std::string s;
        rewind(log);
        int c;
        while ((c = fgetc(log)) != EOF) s += (char)c;
        return s;
    }
    // The colour the display holds at (x, y).
    Rgb shown(int x, int y)
    {
        SDL_LockSurface(sdl_screen);
        // Rows are stepped by pitch, which may be larger than w * 4, and pixels by 4 bytes, since
        // the display is opened with 32 bits. SDL_GetRGB then undoes the channel layout, so
        // callers compare plain colours.
        Uint32 p = *(Uint32 *)((uint8_t *)sdl_screen->pixels + y * sdl_screen->pitch + x * 4);
        SDL_UnlockSurface(sdl_screen);
        Uint8 r, g, b;
        SDL_GetRGB(p, sdl_screen->format, &r, &g, &b);
        return {r, g, b};
    }
    FILE *log = nullptr;
    int items_before = 0;
};

TEST_F(Video, ModesFromFlags)
{
    struct Case {
        int flags, large, w, h, mode, windowed;
    } cases[] = {
        {WINDOW, 0, 640, 480, RUKO_MODE_WINDOW, 1},
        {WINDOW, 1, 960, 720, RUKO_MODE_LARGE, 1},
        {SMALL, 0, 320, 240, RUKO_MODE_SMALL, 2},
        {FULLSCREEN, 0, 640, 480, RUKO_MODE_FULLSCREEN, 0},
        {RUKO_SCREEN_WINDOW | RUKO_SCREEN_SMALL, 0, 320, 240, RUKO_MODE_SMALL, 2}, // later bits win
    };
    for (auto c : cases) {
        // This setting turns a plain window request into the window 1.5 times as large, 960 by
        // 720. The windowed answer is 0 for full screen, 1 for the normal and large windows and 2
        // for the small one.
        cconfig.large_window = c.large;
        ASSERT_EQ(ruko_set_screen(640, 480, 8, c.flags), 0);
        EXPECT_EQ(ruko_screen_mode, c.mode) << c.flags;
        EXPECT_EQ(sdl_screen->w, c.w);
        EXPECT_EQ(sdl_screen->h, c.h);
        EXPECT_EQ(ruko_screen_real_width, c.w);
        EXPECT_EQ(ruko_get_windowed(), c.windowed);
        EXPECT_EQ(ruko_screen->w, 640);
        EXPECT_EQ(ruko_screen->h, 480);
        EXPECT_EQ(ruko_screen->clip_x2, 640);
        EXPECT_EQ(sdl_screen->format->BitsPerPixel, 32);
    }
    // With none of the mode bits the mode stays.
    ASSERT_EQ(ruko_set_screen(640, 480, 8, RUKO_SCREEN_ALWAYS), 0);
    EXPECT_EQ(ruko_screen_mode, RUKO_MODE_SMALL);
}

TEST_F(Video, LogLinesAndWindowPosition)
{
    cconfig.window_x = 12;
    cconfig.window_y = 34;
    ASSERT_EQ(ruko_set_screen(640, 480, 8, WINDOW), 0);
    std::string l = log_text();
    EXPECT_NE(l.find("stored desktop resolution: "), std::string::npos);
    EXPECT_NE(l.find("ruko_set_screen 640 480 8 7\n"), std::string::npos);
    EXPECT_NE(l.find("succeeded at 640 480 32 0\n"), std::string::npos);
    EXPECT_NE(l.find("pixel format: r:"), std::string::npos);
    ASSERT_TRUE(getenv("SDL_VIDEO_WINDOW_POS"));
    EXPECT_STREQ(getenv("SDL_VIDEO_WINDOW_POS"), "12,34");

    char want[80];
    snprintf(want, sizeof want, "retrieving desktop resolution: %d %d\n", desktop_w, desktop_h);
    ruko_set_screen(0, 0, 8, FULLSCREEN);
    EXPECT_NE(log_text().find(want), std::string::npos);
}

TEST_F(Video, BackPageAndFirstPalette)
{
    ASSERT_EQ(ruko_set_screen(640, 480, 8, WINDOW), 0);
    // The first screen after ruko_gfx_init fills the palette with a ramp, entry i holding the
    // value i; the green byte stands for the whole entry here.
    for (int i = 0; i < 256; i++) EXPECT_EQ(ruko_palette[i * 3 + 1], i);
    ruko_bitmap *page = ruko_back_page;
    ASSERT_TRUE(page);
    EXPECT_EQ(page->w, 640);
    EXPECT_EQ(page->depth, 8);
    page->line[10][10] = 77;
    ruko_palette[3] = 99;
    ASSERT_EQ(ruko_set_screen(640, 480, 8, SMALL), 0);
    EXPECT_EQ(ruko_back_page->line[10][10], 77); // same size: kept
    EXPECT_EQ(ruko_palette[3], 99);              // no ramp on later calls
    ASSERT_EQ(ruko_set_screen(320, 200, 8, WINDOW), 0);
    EXPECT_EQ(ruko_back_page->w, 320);
    EXPECT_EQ(ruko_back_page->line[10][10], 0);
    ASSERT_TRUE(ruko_mouse_bmp);
    EXPECT_EQ(ruko_current_mouse_bmp, ruko_mouse_bmp);
}

TEST_F(Video, WindowAndFullScreenSwitch)
{
    ASSERT_EQ(ruko_set_screen(640, 480, 8, WINDOW), 0);
    // 5 is neither 0 nor 1, so it proves that asking for the mode already in use returns without
    // writing the setting.
    cconfig.windowed = 5;
    ruko_set_windowed(1); // already a window
    EXPECT_EQ(cconfig.windowed, 5);
    EXPECT_EQ(ruko_screen_mode, RUKO_MODE_WINDOW);
    ruko_toggle_fullscreen();
    EXPECT_EQ(ruko_screen_mode, RUKO_MODE_FULLSCREEN);
    EXPECT_EQ(cconfig.windowed, 0);
    ruko_set_windowed(0); // already full screen
    EXPECT_EQ(cconfig.windowed, 0);
    ruko_toggle_fullscreen();
    EXPECT_EQ(ruko_screen_mode, RUKO_MODE_WINDOW);
    EXPECT_EQ(cconfig.windowed, 1);
    // From the small window, full screen and back gives the normal window.
    ASSERT_EQ(ruko_set_screen(640, 480, 8, SMALL), 0);
    ruko_toggle_fullscreen();
    ruko_toggle_fullscreen();
    EXPECT_EQ(ruko_screen_mode, RUKO_MODE_WINDOW);
    EXPECT_EQ(sdl_screen->w, 640);
    EXPECT_EQ(ruko_get_windowed(), 1);
}

// A resize event in a software window leaves the window as it is: it never becomes an
// OpenGL window.
TEST_F(Video, ResizeOfASoftwareWindowKeepsItsMode)
{
    ASSERT_EQ(ruko_set_screen(640, 480, 8, WINDOW), 0);
    ASSERT_EQ(use_opengl, 0);
    SDL_Event e = {};
    e.type = SDL_VIDEORESIZE;
    e.resize.w = 1280;
    e.resize.h = 720;
    // SDL copies the event into its queue, so ruko_handle_system_messages meets it as it would
    // meet a real resize.
    SDL_PushEvent(&e);
    ruko_handle_system_messages();
    ASSERT_TRUE(sdl_screen);
    EXPECT_EQ(sdl_screen->flags & SDL_OPENGL, 0u);
    EXPECT_EQ(sdl_screen->w, 640);
    EXPECT_EQ(ruko_screen_real_width, 640);
    EXPECT_EQ(ruko_screen_real_height, 480);
}

// The dummy display has no OpenGL, so both the mode and its window retry fail.
TEST_F(Video, AModeThatCannotBeSetLeavesTheOldScreen)
{
    ASSERT_EQ(ruko_set_screen(640, 480, 8, WINDOW), 0);
    ruko_bitmap *page = ruko_back_page;
    page->line[1][1] = 33;
    ruko_palette[30] = 44;
    use_opengl = 1;
    EXPECT_EQ(ruko_set_screen(800, 600, 8, FULLSCREEN), 1);
    // Cleared before anything is drawn, so that the frame at the end does not take the OpenGL way,
    // and because the variable is global and TearDown does not reset it.
    use_opengl = 0;
    std::string l = log_text();
    EXPECT_NE(l.find("SDL_SetVideoMode failed .. retrying in windowed mode.\n"), std::string::npos);
    EXPECT_NE(l.find("FAILED\n"), std::string::npos);
    // The same pointer, not just the same size: a failed call must leave the page, its pixels, the
    // palette and the drawing size as they were.
    EXPECT_EQ(ruko_back_page, page);
    EXPECT_EQ(page->line[1][1], 33);
    EXPECT_EQ(ruko_palette[30], 44);
    EXPECT_EQ(ruko_screen->w, 640);
    ruko_blit_back_page(); // whatever display is left, showing a frame must be safe
    ruko_flip_screen();
}

TEST_F(Video, CursorIsDrawnAroundItsHotSpot)
{
    ASSERT_EQ(ruko_set_screen(640, 480, 8, WINDOW), 0);
    int mx = -1, my = -1;
    // The test does not choose the mouse position, so the cases are relative to it, and points
    // that fall off the page are passed over below.
    ruko_get_mouse(&mx, &my, nullptr);
    ruko_clear_bitmap(ruko_back_page);
    ruko_draw_mouse_cursor(ruko_back_page);
    // Cursor pixel (16 + dx, 16 + dy) lands at the mouse position plus (dx, dy).
    struct Case {
        int dx, dy, v;
    } cases[] = {{0, 8, 255}, {8, 0, 255}, {0, 7, 160}, {1, 8, 255}, {0, 0, 0}};
    for (auto c : cases) {
        int x = mx + c.dx, y = my + c.dy;
        if (x >= 0 && y >= 0 && x < 640 && y < 480) {
            EXPECT_EQ(ruko_getpixel(ruko_back_page, x, y), c.v) << c.dx << "," << c.dy;
        }
    }
    // With the hot spot at (0, 0) the white cursor pixel (16, 24) of the first case moves from
    // (mx, my + 8) to (mx + 16, my + 24).
    ruko_set_mouse_focus(0, 0);
    ruko_clear_bitmap(ruko_back_page);
    ruko_draw_mouse_cursor(ruko_back_page);
    if (mx + 16 < 640 && my + 24 < 480) {
        EXPECT_EQ(ruko_getpixel(ruko_back_page, mx + 16, my + 24), 255);
    }
    ruko_set_mouse_focus(16, 16);
}

TEST_F(Video, WithoutPalettesNoScreenOpens)
{
    ruko_gfx_exit();
    EXPECT_EQ(ruko_set_screen(640, 480, 8, WINDOW), 1);
    // The palettes are made again so that TearDown's ruko_gfx_exit finds the state it expects and
    // the item count comes out even.
    ruko_gfx_init();
}

// The quarter-value table of the scaled modes, built by hand from a palette.
uint32_t quarter(const uint8_t *pal, int i)
{
    // Each channel is divided before packing, so four entries can be added as whole words with no
    // carry between channels: 4 * (255 / 4) = 252 still fits in a byte.
    return (uint32_t)(pal[i * 3] / 4) << 16 | (uint32_t)(pal[i * 3 + 1] / 4) << 8 |
           pal[i * 3 + 2] / 4;
}

struct Picture {
    Bmp bmp;
    uint8_t pal[768];
};

Picture random_picture(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    Picture p{Bmp(ruko_create_bitmap(w, h, 8)), {}};
    for (int i = 0; i < w * h; i++) p.bmp->data[i] = (uint8_t)rng();
    for (int i = 0; i < 768; i++) p.pal[i] = (uint8_t)rng();
    for (int i = 0; i < 3; i++) p.pal[255 * 3 + i] = 255; // white, to see the large window's clamp
    for (int x = 0; x < 8; x++) p.bmp->data[x] = 255;
    return p;
}

// Channel c (16, 8 or 0) of a word.
int ch(uint32_t v, int c)
{
    return (int)((v >> c) & 255);
}

TEST(Conversion, OneToOneMatchesThePalette)
{
    Picture p = random_picture(64, 9, 1);
    // There is no fixture here, so the test makes the global palette that calculate_emucol reads,
    // and clears the pointer at the end.
    memcpy(ruko_palette = ruko_create_palette(), p.pal, 768);
    uint32_t table[256];
    calculate_emucol(table, 1); // no display: 0xFF000000 + rgb
    std::vector<uint32_t> out(64 * 9);
    blit_from_8_to_32(p.bmp.get(), (uint8_t *)out.data(), 0, 0, 0, 0, 64, 9, 64 * 4, table);
    for (int i = 0; i < 64 * 9; i++) {
        int c = p.bmp->data[i];
        EXPECT_EQ(out[i], 0xFF000000u | (uint32_t)p.pal[c * 3] << 16 |
                              (uint32_t)p.pal[c * 3 + 1] << 8 | p.pal[c * 3 + 2]);
    }
    uint32_t q[256];
    calculate_emucol(q, 4);
    for (int i = 0; i < 256; i++) EXPECT_EQ(q[i] & 0xFFFFFF, quarter(p.pal, i));
    ruko_destroy_palette(ruko_palette);
    ruko_palette = nullptr;
}

TEST(Conversion, SmallWindowAveragesAndDropsTheLastColumns)
{
    const int w = 636, h = 10; // 636 = 79 groups of 8 and 4 columns over
    Picture p = random_picture(w, h, 2);
    uint32_t q[256];
    for (int i = 0; i < 256; i++) q[i] = quarter(p.pal, i);
    // The fill proves that the leftover columns are written as black and not skipped. The 79
    // groups give 79 * 4 = 316 output columns, so x = 316 and 317 are the ones that must become 0.
    std::vector<uint32_t> out((w / 2) * (h / 2), 0xDEADBEEFu);
    blit_from_8_to_32_mini(p.bmp.get(), (uint8_t *)out.data(), 0, 0, 0, 0, w, h, (w / 2) * 4, q);
    for (int y = 0; y < h / 2; y++)
        for (int x = 0; x < w / 2; x++) {
            uint32_t got = out[y * (w / 2) + x];
            if (x >= (w / 8) * 4) {
                EXPECT_EQ(got, 0u) << x;
                continue;
            }
            for (int c : {16, 8, 0}) {
                int sum = 0;
                for (int dy = 0; dy < 2; dy++)
                    for (int dx = 0; dx < 2; dx++) {
                        int idx = p.bmp->line[y * 2 + dy][x * 2 + dx];
                        // (16 - c) / 8 turns the shift 16, 8 or 0 into the palette's byte 0, 1 or
                        // 2. Each value is quartered before the sum, so four pixels of value 3
                        // give 0 and not 3.
                        sum += p.pal[idx * 3 + (16 - c) / 8] / 4;
                    }
                ASSERT_EQ(ch(got, c), sum) << x << "," << y;
            }
        }
}

TEST(Conversion, LargeWindowBlocksAndTheWhiteClamp)
{
    const int w = 40, h = 12;
    Picture p = random_picture(w, h, 3);
    uint32_t q[256];
    for (int i = 0; i < 256; i++) q[i] = quarter(p.pal, i);
    const int ow = w * 3 / 2, oh = h * 3 / 2;
    std::vector<uint32_t> out(ow * oh);
    blit_from_8_to_32_triplehalf(p.bmp.get(), (uint8_t *)out.data(), 0, 0, 0, 0, w, h, ow * 4, q);
    // Weights of a, b, c, d in each cell of the 3x3 block.
    const int wt[3][3][4] = {
        {{4, 0, 0, 0}, {2, 2, 0, 0}, {0, 4, 0, 0}},
        {{2, 0, 2, 0}, {1, 1, 1, 1}, {0, 2, 0, 2}},
        {{0, 0, 4, 0}, {0, 0, 2, 2}, {0, 0, 0, 4}},
    };
    for (int by = 0; by < h / 2; by++)
        for (int bx = 0; bx < w / 2; bx++) {
            int idx[4] = {p.bmp->line[by * 2][bx * 2], p.bmp->line[by * 2][bx * 2 + 1],
                          p.bmp->line[by * 2 + 1][bx * 2], p.bmp->line[by * 2 + 1][bx * 2 + 1]};
            for (int r = 0; r < 3; r++)
                for (int k = 0; k < 3; k++) {
                    uint32_t got = out[(by * 3 + r) * ow + bx * 3 + k];
                    for (int c = 0; c < 3; c++) {
                        // The four weights of a cell add up to 4, so the sum of quarters is a
                        // weighted average that cannot pass 252. With a = 200 and b = 100, the top
                        // middle cell is 2 * 50 + 2 * 25 = 150.
                        int sum = 0;
                        for (int n = 0; n < 4; n++)
                            sum += wt[r][k][n] * (p.pal[idx[n] * 3 + c] / 4);
                        ASSERT_EQ(ch(got, 16 - 8 * c), sum) << bx << "," << by;
                    }
                }
        }
    EXPECT_EQ(out[0] & 0xFFFFFF, 0xFCFCFCu); // white shows as 252, 252, 252
}

// The whole road through the display surface in each software mode.
TEST_F(Video, BackPageReachesTheDisplayInEveryMode)
{
    for (int flags : {WINDOW, SMALL, LARGE}) {
        const int w = 636, h = 480;
        ASSERT_EQ(ruko_set_screen(w, h, 8, flags), 0);
        Picture p = random_picture(w, h, (unsigned)flags);
        memcpy(ruko_back_page->data, p.bmp->data, (size_t)(w * h));
        ruko_set_palette(p.pal);
        ruko_blit_back_page();
        auto colour = [&](int x, int y, int c) {
            return p.pal[ruko_back_page->line[y][x] * 3 + c];
        };
        std::mt19937 rng(9);
        for (int n = 0; n < 4000; n++) {
            // The two declarators are evaluated in order, so x is drawn before y and the fixed
            // seed gives the same points on each run.
            int x = (int)(rng() % (unsigned)sdl_screen->w),
                y = (int)(rng() % (unsigned)sdl_screen->h);
            Rgb got = shown(x, y);
            int want[3];
            for (int c = 0; c < 3; c++) {
                if (ruko_screen_mode == RUKO_MODE_WINDOW) {
                    want[c] = colour(x, y, c);
                } else if (ruko_screen_mode == RUKO_MODE_SMALL) {
                    want[c] = 0;
                    if (x < (w / 8) * 4)
                        for (int k = 0; k < 4; k++)
                            want[c] += colour(x * 2 + k % 2, y * 2 + k / 2, c) / 4;
                } else {
                    // For the display point (7, 4) the source block starts at (4, 2), and r = 1, k
                    // = 1 picks the middle cell, the sum of the block's four quarters.
                    int sx = (x / 3) * 2, sy = (y / 3) * 2, r = y % 3, k = x % 3;
                    int a = colour(sx, sy, c) / 4, b = colour(sx + 1, sy, c) / 4;
                    int cc = colour(sx, sy + 1, c) / 4, d = colour(sx + 1, sy + 1, c) / 4;
                    const int cell[3][3] = {{4 * a, 2 * (a + b), 4 * b},
                                            {2 * (a + cc), a + b + cc + d, 2 * (b + d)},
                                            {4 * cc, 2 * (cc + d), 4 * d}};
                    want[c] = cell[r][k];
                }
            }
            ASSERT_EQ(got.r, want[0]) << "mode " << ruko_screen_mode << " at " << x << "," << y;
            ASSERT_EQ(got.g, want[1]);
            ASSERT_EQ(got.b, want[2]);
        }
        ruko_flip_screen();
    }
}

TEST_F(Video, SpritesStraightOntoTheDisplaySkipIndexZero)
{
    ASSERT_EQ(ruko_set_screen(64, 48, 8, WINDOW), 0);
    memset(ruko_back_page->data, 200, 64 * 48);
    ruko_blit_back_page();
    Bmp sprite(ruko_create_bitmap(4, 1, 8));
    sprite->line[0][1] = 10;
    // Drawing to ruko_screen reaches the display with no further blit. The other three sprite
    // pixels are 0, so the 200 must show through there. The ramp of the first screen makes index
    // and red value equal.
    ruko_draw_sprite(sprite.get(), ruko_screen, 0, 0, 5, 5, 4, 1);
    EXPECT_EQ(shown(5, 5).r, 200);
    EXPECT_EQ(shown(6, 5).r, 10);
    EXPECT_EQ(shown(7, 5).r, 200);
}

TEST_F(Video, FrameRateOverlayBlanksTheCorner)
{
    ASSERT_EQ(ruko_set_screen(640, 480, 8, WINDOW), 0);
    cconfig.show_fps = 1;
    // 9 is neither 0 nor 255, the two values the overlay leaves in its corner, so its edge can be
    // found by looking for the first 9.
    memset(ruko_back_page->data, 9, 640 * 480);
    ruko_blit_back_page();
    ruko_blit_back_page();
    // Row 5 lies under the 5-pixel glyphs: its blanked run shows the overlay's width.
    int width = -1;
    while (ruko_back_page->line[5][width + 1] == 0) width++;
    // The scan stops before the first 9, so width is the last blanked column, one less than the
    // number of blanked columns. Even so it must cover the sample text.
    EXPECT_GE(width, ruko_get_text_width("000 fps 000 ms", ruko_font2));
    for (int y = 0; y <= 5; y++) {
        for (int x = 0; x <= width; x++) {
            int v = ruko_back_page->line[y][x];
            ASSERT_TRUE(v == 0 || v == 255) << x << "," << y << " " << v;
        }
        EXPECT_EQ(ruko_back_page->line[y][width + 1], 9);
    }
    EXPECT_EQ(ruko_back_page->line[6][0], 9);
    EXPECT_EQ(shown(0, 6).r, 9);
    cconfig.show_fps = 0;
}

TEST_F(Video, ClearingTheScreenClearsAndShowsTheBackPage)
{
    ASSERT_EQ(ruko_set_screen(64, 48, 8, WINDOW), 0);
    memset(ruko_back_page->data, 50, 64 * 48);
    ruko_clear_bitmap(ruko_screen); // engine not started: nothing
    EXPECT_EQ(ruko_back_page->data[0], 50);
    // The fixture does not start the whole engine, so the flag is set by hand, and reset at once
    // to keep it from reaching other tests.
    ruko_inited = 1;
    ruko_clear_bitmap(ruko_screen);
    ruko_inited = 0;
    EXPECT_EQ(ruko_back_page->data[100], 0);
    EXPECT_EQ(shown(10, 10).r, 0);
}

TEST_F(Video, PaletteMixAtAMoment)
{
    uint8_t from[768], to[768];
    for (int i = 0; i < 768; i++) {
        from[i] = (uint8_t)(i % 256);
        to[i] = (uint8_t)(255 - i % 256);
    }
    // The moment runs from 0 to 256 and is clamped at both ends, so -5 gives the first palette and
    // 1000 the second. The result goes into ruko_palette.
    ruko_fade_palette_moment(from, to, -5);
    EXPECT_EQ(memcmp(ruko_palette, from, 768), 0);
    ruko_fade_palette_moment(from, to, 1000);
    EXPECT_EQ(memcmp(ruko_palette, to, 768), 0);
    uint8_t white[768];
    memset(white, 255, 768);
    ruko_fade_palette_moment(white, white, 128);
    EXPECT_EQ(ruko_palette[0], 254); // each half truncates: 127 + 127
    ruko_fade_palette_moment(from, to, 64);
    // At moment 64 the weights are 192 and 64: 192 * 100 / 256 = 75 and 64 * 155 / 256 = 38, so
    // the byte is 113.
    EXPECT_EQ(ruko_palette[100], (192 * 100) / 256 + (64 * 155) / 256);
}

TEST_F(Video, BlockingFadesEndOnTheirTarget)
{
    ASSERT_EQ(ruko_set_screen(64, 48, 8, WINDOW), 0);
    uint8_t p[768];
    for (int i = 0; i < 768; i++) p[i] = (uint8_t)(i % 256);
    ruko_set_palette(p);
    ruko_fade_palette_down(ruko_palette, 0);
    for (int i = 0; i < 768; i++) ASSERT_EQ(ruko_palette[i], 0);
    ruko_fade_palette_up(p, 0);
    EXPECT_EQ(memcmp(ruko_palette, p, 768), 0);
    ruko_fade_palette(p, ruko_black_palette, 0);
    for (int i = 0; i < 768; i++) ASSERT_EQ(ruko_palette[i], 0);
    // Fading down from a copy (not the current palette) passes 7/8 first and ends black.
    ruko_fade_palette_down(p, 0);
    // The palette was already black before this call, so the check proves that no brighter step of
    // the fade is left behind: 7/8 of 200 would be 175.
    EXPECT_EQ(ruko_palette[200], 0);
}

TEST(Letterbox, FitsKeepingTheAspect)
{
    // The scale is the smaller of the two ratios and the rest is split evenly. 1280 by 720 gives
    // the ratios 2 and 1.5, so 960 by 720 with (1280 - 960) / 2 = 160 on each side; 800 by 1000
    // gives 1.25 and bars of 200 above and below.
    struct Case {
        int sw, sh, dw, dh, x, y, w, h;
    } cases[] = {
        {640, 480, 1280, 720, 160, 0, 960, 720},
        {640, 480, 640, 480, 0, 0, 640, 480},
        {640, 480, 800, 1000, 0, 200, 800, 600},
        {640, 480, 1024, 768, 0, 0, 1024, 768},
    };
    for (auto c : cases) {
        int x, y, w, h;
        ruko_gl_letterbox(c.sw, c.sh, c.dw, c.dh, &x, &y, &w, &h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(Video, ConversionSpeedTestAnswersAndLogs)
{
    // The answer depends on the speed of the machine, so only its range and the log line can be
    // tested.
    int fast = ruko_is_force_32_fast();
    EXPECT_TRUE(fast == 0 || fast == 1);
    EXPECT_NE(log_text().find("force_32 speed test: "), std::string::npos);
}

} // namespace

// tests/support/headless.cpp names the dummy drivers when the environment names none, so a test
// program started by hand stays off the real display and sound device (tests/gfx/CMakeLists.txt
// runs this once with both variables removed).
TEST(Headless, DriversAreDummyUnlessNamed)
{
    if (std::getenv("QM_XVFB")) GTEST_SKIP() << "the window tests use Xvfb's display";
    const char *video = std::getenv("SDL_VIDEODRIVER"), *audio = std::getenv("SDL_AUDIODRIVER");
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    // Only with this variable set is it known that the environment named no drivers. Otherwise it
    // may name others, and it is enough that both are set.
    if (std::getenv("QM_HEADLESS_BY_HAND")) {
        EXPECT_STREQ(video, "dummy");
        EXPECT_STREQ(audio, "dummy");
    }
}
