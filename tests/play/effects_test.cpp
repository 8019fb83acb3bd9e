// Game ticks of level play and the effect records: the tick count from frame times, full pools,
// balloons and the pointer.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/script.h"
#include "engine/ruko.h"
#include "game/play/colours.h"
#include "game/play/effects.h"
#include "game/play/frame.h"
#include "game/play/level.h"
#include "game/play/startup.h"
#include "game/rules/hooks.h"
#include "game/rules/level_state.h"
#include "tests/play/game_archive.h"

using namespace play_test;

namespace {

int fake_now = 0;
int fake_clock()
{
    return fake_now;
}

class Effects : public ::testing::Test {
protected:
    int (*saved_clock)() = nullptr;
    void SetUp() override
    {
        pod_init(); // the pools; no archive needed
        saved_clock = ruko_time_source;
        ruko_time_source = fake_clock;
        fake_now = 1000;
        ruko_reset_timer();
        frame_pile = 0;
        empty_level_pools();
        finished_level_count = 0;
        game_ticks = 0;
    }
    void TearDown() override
    {
        ruko_time_source = saved_clock;
        empty_level_pools();
    }
};

TEST_F(Effects, TicksFromFrameTimes)
{
    struct Case {
        int ms;       // the frame's length
        int ticks;    // game ticks it runs
        int32_t pile; // fraction of a tick carried on (16.16)
    };
    // 85 ticks a second; at most 15 in a frame, however long (also past the 385 ms at which
    // the scaling would overflow 32 bits).
    // pile -1: any fraction (a frame past a second is limited before scaling).
    const Case cases[] = {{0, 0, 0},        {100, 8, 32768}, {100, 9, 0},     {1, 0, 5570},
                          {12, 1, 6880},    {176, 15, 4258}, {200, 15, 4258}, {1000, 15, 4258},
                          {390, 15, 14088}, {60000, 15, -1}};
    for (const Case &c : cases) {
        fake_now += c.ms;
        EXPECT_EQ(get_num_frames(), c.ticks) << c.ms << " ms";
        if (c.pile >= 0) {
            EXPECT_EQ(frame_pile, c.pile) << c.ms << " ms";
        } else {
            EXPECT_TRUE(frame_pile >= 0 && frame_pile < 65536) << c.ms << " ms";
        }
    }
}

sparkle_rec *sparkle_at(int slot)
{
    return static_cast<sparkle_rec *>(sparkle->items[slot]);
}

TEST_F(Effects, FullPoolsReuseSlotZeroOrMakeNothing)
{
    // 4096 magic sparkles fill the pool; confetti and magic sparkles then overwrite slot 0.
    for (int i = 0; i < 4096; i++) make_magic_sparkle(10, 10, 0, 0);
    ASSERT_EQ(sparkle->count, 4096);
    make_confetti(123, 45);
    EXPECT_EQ(sparkle->count, 4096);
    EXPECT_EQ(sparkle_at(0)->kind, 2);
    EXPECT_EQ(sparkle_at(0)->x, 123 * 65536);
    make_confetti_explosion(1);
    EXPECT_EQ(sparkle->count, 4096);
    EXPECT_EQ(sparkle_at(0)->colour, 1);
    EXPECT_EQ(sparkle_at(1)->kind, 3) << "the other records stay";

    // Crumbs past the 2048 are simply not made.
    make_crumbs_explosion(3, 4, 2000, 12);
    make_crumbs_explosion(5, 6, 100, 13);
    EXPECT_EQ(crumb->count, 2048);
    int from_second = 0;
    for (int pos = 0; pos < crumb->count; pos++)
        from_second += static_cast<crumb_rec *>(crumb->items[crumb->order[pos]])->sprite == 13;
    EXPECT_EQ(from_second, 48);

    for (int i = 0; i < 130; i++) make_balloon(i * 65536, 540 * 65536);
    EXPECT_EQ(balloon->count, 128);
}

TEST_F(Effects, BalloonRisesAndGoesAboveTheScreen)
{
    ruko_script_end_quits = 0;
    ASSERT_EQ(ruko_script_start_text("0 move 600 470\n", 0), 0);
    ruko_script_pump();
    make_balloon(100 * 65536, 540 * 65536);
    int ticks = 0, last_y = 540 * 65536;
    while (balloon->count > 0 && ticks < 5000) {
        move_balloons();
        ticks++;
        if (balloon->count) {
            // It moves with the speed of the tick before, so it starts rising on the second.
            auto *b = static_cast<balloon_rec *>(balloon->items[balloon->order[0]]);
            if (ticks > 1) { EXPECT_LT(b->y, last_y) << "tick " << ticks; }
            last_y = b->y;
        }
    }
    EXPECT_EQ(balloon->count, 0) << "never left the screen";
    EXPECT_LT(last_y, -140 * 65536) << "it went well above the screen first";
    ruko_script_stop();
    ruko_script_end_quits = 1;
}

TEST_F(Effects, PointerInsideABalloonPushesItOnAlternateTicks)
{
    ruko_script_end_quits = 0;
    ASSERT_EQ(ruko_script_start_text("0 move 300 200\n", 0), 0);
    ruko_script_pump();
    move_balloons(); // the pointer's last place is its place now: a still pointer
    make_balloon(300 * 65536, 210 * 65536);
    auto *b = static_cast<balloon_rec *>(balloon->items[balloon->order[0]]);
    std::string touched;
    for (int t = 0; t < 6; t++) {
        // Keep the balloon where it is, so that only the touching rule acts.
        b->x = 300 * 65536;
        b->y = 210 * 65536;
        move_balloons();
        touched += b->touched ? '1' : '0';
    }
    EXPECT_EQ(touched, "101010");
    ruko_script_stop();
    ruko_script_end_quits = 1;
}

} // namespace

namespace {

// Confetti shadows that overlap darken what lies under them only once, as the board's shadows
// do: a pile of pieces in one place casts one shadow step, not a black streak.
TEST_F(Effects, OverlappingConfettiShadowsDarkenOnce)
{
    if (!load_game_archive()) GTEST_SKIP() << "no built archive";
    ruko_bitmap *page = ruko_create_bitmap(640, 480, 8);
    const int ground = 19; // a light colour with a darker step
    ASSERT_NE(dark_col[ground], ground);
    for (int pile : {1, 5}) {
        ruko_rectfill(page, 0, 0, 639, 479, ground);
        empty_level_pools();
        for (int i = 0; i < pile; i++) {
            make_confetti(200 + i, 200);
            make_confetti(300, 300);
        }
        draw_sparkles(page);
        int once = 0, twice = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) {
                once += page->line[y][x] == dark_col[ground];
                twice += page->line[y][x] == dark_col[dark_col[ground]];
            }
        EXPECT_GT(once, 0) << pile << " pieces";
        EXPECT_EQ(twice, 0) << pile << " pieces";
        // The next frame starts afresh: the same pile darkens the page again.
        ruko_rectfill(page, 0, 0, 639, 479, ground);
        draw_sparkles(page);
        int again = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) again += page->line[y][x] == dark_col[ground];
        EXPECT_EQ(again, once) << pile << " pieces";
    }
    ruko_destroy_bitmap(page);
}

} // namespace
