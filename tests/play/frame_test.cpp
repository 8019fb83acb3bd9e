// The frame of level play as the game shows it: the fade-in and the black line beside the board.
#include <gtest/gtest.h>

#include <string>

#include "tests/play/game_run.h"

using namespace play_test;

namespace {

bool any_pixel(const Picture &p)
{
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if (ruko_getpixel(p.bmp, x, y)) return true;
    return false;
}

int bright_entries(const uint8_t *pal)
{
    int n = 0;
    for (int i = 0; i < 768; i++) n += pal[i] != 0;
    return n;
}

TEST(Frame, PaletteFadesInOverTheFirst32Ticks)
{
    // Snapshots of every frame around the room's start find its first frame.
    const int first_try = 20, last_try = 70;
    std::string script = "0 move 600 470\n";
    for (int f = first_try; f <= last_try; f++)
        script += snap(f, "fade-" + std::to_string(f) + ".tga");
    script += snap(last_try + 100, "fade-late.tga");
    GameRun r = run_game("fade", "--room 1 1", script);
    ASSERT_EQ(r.status, 0) << r.out();

    Picture late(r.shot("fade-late.tga"));
    ASSERT_TRUE(late.bmp);
    ASSERT_GT(bright_entries(late.palette), 300);
    int first = -1;
    for (int f = first_try; f <= last_try; f++) {
        Picture p(r.shot("fade-" + std::to_string(f) + ".tga"));
        ASSERT_TRUE(p.bmp) << f;
        if (first < 0 && any_pixel(p)) first = f;
        if (first < 0) continue;
        // 85 ticks a second at 60 frames a second: 32 ticks have passed after 23 frames.
        int n = f - first;
        if (n == 0) {
            EXPECT_EQ(bright_entries(p.palette), 0) << "the first frame of the room is black";
        }
        if (n == 12) {
            EXPECT_GT(bright_entries(p.palette), 100) << "half way";
            EXPECT_NE(std::string(p.palette, p.palette + 768),
                      std::string(late.palette, late.palette + 768));
        }
        if (n >= 26) {
            EXPECT_EQ(std::string(p.palette, p.palette + 768),
                      std::string(late.palette, late.palette + 768))
                << n << " frames into the room";
        }
    }
    ASSERT_GE(first, 0) << "the room never drew";
    EXPECT_LE(first + 26, last_try);
}

// Column 480 is the panel's dark edge; with the line switched off it repeats column 481.
int rows_with_line(const Picture &p)
{
    int n = 0;
    for (int y = 0; y < 480; y++) n += ruko_getpixel(p.bmp, 480, y) != ruko_getpixel(p.bmp, 481, y);
    return n;
}

TEST(Frame, BlackLineSwitchedByKeyAndKeptInTheSettings)
{
    std::string script = "0 move 600 470\n" + snap(ROOM_OPEN, "line-on.tga");
    int f = tap('L', ROOM_OPEN + 2, script);
    script += snap(f + 2, "line-off.tga");
    f = tap('L', f + 4, script);
    script += snap(f + 2, "line-on-again.tga");
    f = tap('L', f + 4, script);
    GameRun r = run_game("black-line", "--room 1 1", script);
    ASSERT_EQ(r.status, 0) << r.out();
    {
        Picture on(r.shot("line-on.tga")), off(r.shot("line-off.tga")),
            again(r.shot("line-on-again.tga"));
        ASSERT_TRUE(on.bmp && off.bmp && again.bmp);
        EXPECT_GT(rows_with_line(on), 240);
        EXPECT_EQ(rows_with_line(off), 0);
        EXPECT_EQ(changed(on, again, 480, 0, 481, 480), 0.0);
    }
    // Switched off when the game ended: written so, and the next start draws no line.
    std::string config = read_file(r.data() / "config.txt");
    EXPECT_NE(config.find("show_black_line 0\n"), std::string::npos) << config;
    GameRun next = run_game("black-line-2", "--room 1 1",
                            "0 move 600 470\n" + snap(ROOM_OPEN, "line-config.tga"), config);
    ASSERT_EQ(next.status, 0) << next.out();
    Picture p(next.shot("line-config.tga"));
    ASSERT_TRUE(p.bmp);
    EXPECT_EQ(rows_with_line(p), 0);
}

} // namespace
