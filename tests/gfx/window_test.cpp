// A real window under Xvfb in each presentation mode: a known pattern is shown, the screen
// is grabbed with xwd and the window's pixels compared with the expected colours. The window
// is placed at the top-left corner through the window-position setting (there is no window
// manager to move it).
// The tests skip themselves unless QM_XVFB is set (tests/gfx/CMakeLists.txt runs them so).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/config.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/main.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"

extern char **environ;

namespace {

const char *caption = "qm_gfx_window";

// A picture read from an XWD file.
struct Grab {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB per pixel
    int r(int x, int y) const { return (int)(rgb[(size_t)(y * w + x)] >> 16) & 255; }
    int g(int x, int y) const { return (int)(rgb[(size_t)(y * w + x)] >> 8) & 255; }
    int b(int x, int y) const { return (int)rgb[(size_t)(y * w + x)] & 255; }
};

uint32_t be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

int shift_of(uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

// Runs xwd on the whole screen (no shell); true when it wrote its dump.
bool run_xwd(const std::string &file)
{
    const char *argv[] = {"xwd", "-silent", "-root", "-out", file.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "xwd", nullptr, nullptr, (char **)argv, environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Grabs the screen and decodes its TrueColor dump.
bool grab_window(Grab &out, const std::string &file)
{
    if (!run_xwd(file)) return false;
    FILE *f = fopen(file.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> d;
    int c;
    while ((c = fgetc(f)) != EOF) d.push_back((uint8_t)c);
    fclose(f);
    unlink(file.c_str());
    if (d.size() < 100) return false;
    const uint32_t header_size = be32(&d[0]);
    const int w = (int)be32(&d[16]), h = (int)be32(&d[20]);
    const uint32_t byte_order = be32(&d[28]), bpp = be32(&d[44]), bpl = be32(&d[48]);
    const uint32_t rmask = be32(&d[56]), gmask = be32(&d[60]), bmask = be32(&d[64]);
    const uint32_t ncolors = be32(&d[76]);
    const size_t start = header_size + (size_t)ncolors * 12;
    // Packed 24-bit pixels appear once windows of several visuals are on the screen.
    const int bytes = (int)bpp / 8;
    if ((bpp != 24 && bpp != 32) || d.size() < start + (size_t)bpl * (size_t)h) return false;
    out.w = w;
    out.h = h;
    out.rgb.resize((size_t)w * (size_t)h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t *p = &d[start + (size_t)y * bpl + (size_t)x * (size_t)bytes];
            uint32_t v = 0;
            for (int k = 0; k < bytes; k++)
                v |= (uint32_t)p[k] << (byte_order == 0 ? 8 * k : 8 * (bytes - 1 - k));
            int r = (int)((v & rmask) >> shift_of(rmask));
            int g = (int)((v & gmask) >> shift_of(gmask));
            int b = (int)((v & bmask) >> shift_of(bmask));
            out.rgb[(size_t)(y * w + x)] = (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
        }
    return true;
}

// Eight colours whose channels are multiples of 4, so that the quarter tables of the
// scaled modes give them back exactly.
const int colours[8][3] = {
    {252, 0, 0},   {0, 252, 0},   {0, 0, 252},   {252, 252, 0},
    {0, 252, 252}, {252, 0, 252}, {128, 64, 32}, {200, 120, 40},
};

// Eight blocks of 160x240 in two rows.
void draw_pattern()
{
    uint8_t pal[768] = {};
    for (int i = 0; i < 8; i++)
        for (int c = 0; c < 3; c++) pal[(i + 1) * 3 + c] = (uint8_t)colours[i][c];
    ruko_set_palette(pal);
    for (int i = 0; i < 8; i++)
        ruko_rectfill(ruko_back_page, (i % 4) * 160, (i / 4) * 240, (i % 4) * 160 + 159,
                      (i / 4) * 240 + 239, i + 1);
}

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("QM_XVFB"))
            GTEST_SKIP() << "needs a real X display (run by the gfx_window_xvfb test)";
        ruko_config_defaults();
        cconfig.window_x = 0;
        cconfig.window_y = 0;
        log = tmpfile();
        ruko_debug_file = log;
        char name[] = "/tmp/qm_window_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override
    {
        if (!log) return;
        ruko_gfx_exit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sdl_screen = nullptr;
        ruko_screen_mode = RUKO_MODE_FULLSCREEN;
        use_opengl = 0;
        ruko_debug_file = nullptr;
        fclose(log);
        rmdir(folder.c_str());
    }
    void open(int flags)
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ruko_gfx_init();
        ASSERT_EQ(ruko_set_screen(640, 480, 8, flags), 0) << SDL_GetError();
        SDL_WM_SetCaption(caption, caption);
        draw_pattern();
    }
    void show()
    {
        for (int i = 0; i < 3; i++) {
            ruko_blit_back_page();
            ruko_flip_screen();
            SDL_Delay(100);
            SDL_PumpEvents();
        }
    }
    // Compares the centre of each block, scaled to the window, with its colour.
    void expect_pattern(const Grab &g, int qx, int qy, int qw, int qh, int tolerance)
    {
        for (int i = 0; i < 8; i++) {
            int cx = qx + ((i % 4) * 160 + 80) * qw / 640;
            int cy = qy + ((i / 4) * 240 + 120) * qh / 480;
            for (int dy = -10; dy <= 10; dy += 10)
                for (int dx = -10; dx <= 10; dx += 10) {
                    int x = cx + dx, y = cy + dy;
                    EXPECT_NEAR(g.r(x, y), colours[i][0], tolerance)
                        << "block " << i << " at " << x << "," << y;
                    EXPECT_NEAR(g.g(x, y), colours[i][1], tolerance) << "block " << i;
                    EXPECT_NEAR(g.b(x, y), colours[i][2], tolerance) << "block " << i;
                }
        }
    }
    // The grabs go to the test's own folder (grab_window deletes each once read).
    std::string grab_file() { return folder + "/grab.xwd"; }
    FILE *log = nullptr;
    std::string folder;
};

TEST_F(Window, SoftwareModesShowThePattern)
{
    struct Case {
        const char *name;
        int flags, large, w, h;
    } cases[] = {
        {"window", RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW, 0, 640, 480},
        {"half size", RUKO_SCREEN_ALWAYS | RUKO_SCREEN_SMALL, 0, 320, 240},
        {"one and a half", RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW, 1, 960, 720},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        cconfig.large_window = c.large;
        open(c.flags);
        show();
        Grab g;
        ASSERT_TRUE(grab_window(g, grab_file()));
        ASSERT_EQ(sdl_screen->w, c.w);
        ASSERT_EQ(sdl_screen->h, c.h);
        ASSERT_GE(g.w, c.w);
        ASSERT_GE(g.h, c.h);
        expect_pattern(g, 0, 0, c.w, c.h, 0);
        // Block edges fall where the scale puts them.
        EXPECT_EQ(g.r(c.w / 4 - 1, 5), 252);
        EXPECT_EQ(g.g(c.w / 4, 5), 252);
        ruko_gfx_exit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sdl_screen = nullptr;
    }
}

TEST_F(Window, OpenGLShowsThePatternAndLetterboxesAfterAResize)
{
    cconfig.opengl_blit = 1;
    open(RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW);
    ASSERT_EQ(use_opengl, 1);
    ASSERT_NE(ruko_gl_screen_texture, 0u);
    EXPECT_EQ(screen_texture_w, 1024);
    EXPECT_EQ(screen_texture_h, 512);
    show();
    Grab g;
    ASSERT_TRUE(grab_window(g, grab_file()));
    ASSERT_GE(g.w, 640);
    ASSERT_GE(g.h, 480);
    expect_pattern(g, 0, 0, 640, 480, 2);

    // The pump turns a resize into a resizable OpenGL window of that size.
    SDL_Event e = {};
    e.type = SDL_VIDEORESIZE;
    e.resize.w = 1280;
    e.resize.h = 720;
    SDL_PushEvent(&e);
    ruko_handle_system_messages();
    ASSERT_EQ(ruko_screen_real_width, 1280);
    show();
    ASSERT_TRUE(grab_window(g, grab_file()));
    ASSERT_EQ(sdl_screen->w, 1280);
    ASSERT_GE(g.w, 1280);
    ASSERT_GE(g.h, 720);
    expect_pattern(g, 160, 0, 960, 720, 2);

    rewind(log);
    std::string l;
    int ch;
    while ((ch = fgetc(log)) != EOF) l += (char)ch;
    EXPECT_NE(l.find("using opengl for blitting\n"), std::string::npos);
    EXPECT_NE(l.find("ruko_prepare_opengl_screen 640 480\n"), std::string::npos);
    EXPECT_NE(l.find("Renderer   : "), std::string::npos);
    EXPECT_NE(l.find("textureid  : "), std::string::npos);
}

// After full screen and back the window lets go of the input grab that full screen took, and
// the pointer follows the mouse again (xdotool moves the X pointer; the window is at 0,0).
TEST_F(Window, PointerFollowsTheMouseAfterFullScreenAndBack)
{
    if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "no xdotool";
    open(RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW);
    show();
    ruko_toggle_fullscreen();
    ASSERT_EQ(ruko_screen_mode, RUKO_MODE_FULLSCREEN);
    show();
    ruko_toggle_fullscreen();
    ASSERT_EQ(ruko_screen_mode, RUKO_MODE_WINDOW);
    show();
    EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_OFF);
    for (auto [px, py] : {std::pair{100, 120}, {400, 300}, {37, 450}}) {
        std::string cmd = "xdotool mousemove " + std::to_string(px) + " " + std::to_string(py);
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        int x = -1, y = -1;
        for (int i = 0; i < 20 && (x != px || y != py); i++) {
            SDL_Delay(20);
            ruko_handle_system_messages();
            ruko_get_mouse(&x, &y, nullptr);
        }
        EXPECT_EQ(x, px);
        EXPECT_EQ(y, py);
    }
}

} // namespace
