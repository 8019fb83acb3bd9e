// Game ticks of level play and the effect records: the tick count from frame times, full pools,
// balloons and the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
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

// The ribbons are drawn dot by dot straight into the page; they must come out exactly as the
// plain way draws them, one clipped 4x2 sprite per dot, at every edge and clip rectangle.
TEST_F(Effects, RibbonsDrawAsClippedDotSprites)
{
    if (!load_game_archive()) GTEST_SKIP() << "no archive";
    std::mt19937 rng(23);
    auto fixed = [&](int lo, int hi) { return (lo + int(rng() % unsigned(hi - lo + 1))) * 65536; };
    for (int round = 0; round < 40; round++) {
        empty_level_pools();
        for (int i = 0; i < 12; i++) {
            make_balloon(fixed(-30, 670), fixed(-40, 520));
            auto *b =
                static_cast<balloon_rec *>(balloon->items[balloon->order[balloon->count - 1]]);
            b->colour = int(rng() % 8);
            b->sway = fixed(-5, 5);
            b->ribbon[0][0] = b->x + fixed(-3, 3);
            b->ribbon[0][1] = b->y + fixed(20, 30);
            for (int k = 1; k < 16; k++) {
                // Short steps mostly, some long and steep ones, now and then none.
                const int reach = rng() % 5 == 0 ? 40 : 4;
                b->ribbon[k][0] = b->ribbon[k - 1][0] + fixed(-reach, reach) + int(rng() % 65536);
                b->ribbon[k][1] = b->ribbon[k - 1][1] + (rng() % 7 == 0 ? 0 : fixed(0, reach));
            }
        }
        ruko_bitmap *page = ruko_create_bitmap(640, 480, 8);
        for (int k = 0; k < 640 * 480; k++) page->data[k] = uint8_t(rng());
        if (round % 2) ruko_set_clip(page, 13, 7, 600, 455);
        ruko_bitmap *want = ruko_create_bitmap(640, 480, 8);
        std::memcpy(want->data, page->data, 640 * 480);
        ruko_set_clip(want, page->clip_x1, page->clip_y1, page->clip_x2, page->clip_y2);

        draw_balloons(page, 1);
        for (int slot = 0; slot < balloon->capacity; slot++) {
            if (balloon->types[slot] == 0) continue;
            auto *b = static_cast<balloon_rec *>(balloon->items[slot]);
            ruko_bitmap *pic = pod_bitmap(POD_BALLOONS, 12 + std::clamp(b->sway >> 16, -4, 4));
            ruko_bitmap *dot = pod_bitmap(POD_BALLOONS, 18 + b->colour);
            ASSERT_TRUE(pic && dot);
            ruko_draw_sprite_pal(pic, want, 0, 0, (b->x >> 16) - pic->w / 2,
                                 (b->y >> 16) - pic->h / 2, pic->w, pic->h,
                                 balloon_col + 256 * b->colour);
            for (int i = 0; i < 15; i++) {
                int ddx = b->ribbon[i + 1][0] - b->ribbon[i][0];
                int ddy = b->ribbon[i + 1][1] - b->ribbon[i][1];
                int len = std::max(std::abs(ddx), std::abs(ddy));
                if (len == 0) continue;
                int sx = fdiv(ddx, len), sy = fdiv(ddy, len);
                int row = std::clamp((sx >> 11) + 32, 0, 63);
                int x = b->ribbon[i][0], y = b->ribbon[i][1];
                for (int n = 0; n <= len / 65536; n++, x += sx, y += sy)
                    ruko_draw_sprite(dot, want, 0, row, (x >> 16) - 2, y >> 16, 4, 2);
            }
        }
        const bool same = std::memcmp(page->data, want->data, 640 * 480) == 0;
        ruko_destroy_bitmap(page);
        ruko_destroy_bitmap(want);
        ASSERT_TRUE(same) << "round " << round;
    }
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
