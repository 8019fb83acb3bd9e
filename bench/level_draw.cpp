// Level play's frame in-process on a busy room: the board alone, the game ticks of the running
// celebration, and whole frames (ticks, drawing, conversion and the dummy display's present).
// Reads brix.dat beside the program (<build>/bin); runs on SDL's dummy drivers. With QM_NO_FLIP=1
// in the environment the frames skip presenting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "bench/bench_ratio.h"
#include "engine/ruko.h"
#include "game/play/board.h"
#include "game/play/colours.h"
#include "game/play/effects.h"
#include "game/play/frame.h"
#include "game/play/level.h"
#include "game/play/startup.h"
#include "game/rules/level_state.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"

namespace {

int fake_now = 0; // the game's clock: a frame of 1000/60 ms passes when a frame says so
int fake_clock()
{
    return fake_now;
}

bool ready()
{
    static int state = 0;
    if (state) return state == 1;
    state = 2;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    std::string path(exe, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + "brix.dat";
    ruko_gfx_init();
    if (ruko_set_screen(640, 480, 8, RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW) != 0) return false;
    ruko_gui_init();
    pod_init();
    draw_init();
    if (ruko_load_pod_set(path.c_str(), gfx_pod) != 0) return false;
    load_language_table();
    gfx_init();
    gfx_set_palette(game_palette(3));
    // Easy room 40: fifteen pieces, most of the board walls.
    auto *bmp = static_cast<ruko_bitmap *>(cpod_get_item(gfx_pod[POD_ROOMS], 39, CPOD_BITMAP));
    if (!bmp) return false;
    convert_bmp_to_puzzle(bmp, puzzle);
    current_source = 1;
    current_room = 39;
    rec_start();
    menu_mode = 0;
    brix_generate_ingame_interface();
    ruko_time_source = fake_clock;
    state = 1;
    return true;
}

// The celebration from just before its confetti explosion; with `extra`, a hundred more
// balloons than the game lets go (a stress case, not the game's frame).
void start_celebration(bool extra = true)
{
    empty_level_pools();
    move_was_made = 0; // the room stays solved without its chocolate being counted
    finished_level_count = 90;
    game_ticks = 1000;
    if (extra)
        for (int i = 0; i < 100; i++) make_balloon(ruko_random(640) * 65536, 520 * 65536);
    ruko_reset_timer();
}

// One frame's worth of game time.
void next_frame(int frame)
{
    fake_now = frame * 50 / 3;
}

void BM_DrawPuzzleState(benchmark::State &state)
{
    if (!ready()) return state.SkipWithError("no archive or screen");
    empty_level_pools();
    for (auto _ : state) draw_puzzle_state(ruko_back_page);
}
BENCHMARK(BM_DrawPuzzleState)->Unit(benchmark::kMicrosecond);

// The frames of the first ten seconds of the celebration, over and over; each iteration is
// one frame of 1.4 game ticks (85 ticks a second at 60 frames a second).
void celebration(benchmark::State &state, bool draw)
{
    if (!ready()) return state.SkipWithError("no archive or screen");
    int frame = 0, sparkles = 0;
    start_celebration();
    for (auto _ : state) {
        if (frame == 600) {
            state.PauseTiming();
            start_celebration();
            frame = 0;
            state.ResumeTiming();
        }
        next_frame(++frame);
        move_all();
        if (draw) draw_frame();
        sparkles += sparkle->count;
    }
    state.counters["sparkles"] = benchmark::Counter(sparkles, benchmark::Counter::kAvgIterations);
}

void BM_CelebrationTicks(benchmark::State &state)
{
    celebration(state, false);
}
BENCHMARK(BM_CelebrationTicks)->Unit(benchmark::kMicrosecond);

void BM_CelebrationFrameExtraBalloons(benchmark::State &state)
{
    celebration(state, true);
}
BENCHMARK(BM_CelebrationFrameExtraBalloons)->Unit(benchmark::kMicrosecond);

double work_median_us = -1;

// The frame's own work as the game does it during its celebration, nothing added: the ticks,
// the drawing and the conversion to the display (ruko_blit_back_page), without presenting.
// Arg: 0 the 1:1 window, 3 the 1.5x window. Median and 99th percentile per frame as counters.
void BM_CelebrationWork(benchmark::State &state)
{
    if (!ready()) return state.SkipWithError("no archive or screen");
    const bool large = state.range(0) == 3;
    cconfig.large_window = large;
    ruko_set_screen(640, 480, 8, RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW);
    std::vector<double> us;
    int frame = 0;
    start_celebration(false);
    for (auto _ : state) {
        if (frame == 600) {
            state.PauseTiming();
            start_celebration(false);
            frame = 0;
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        next_frame(++frame);
        move_all();
        draw_frame();
        ruko_blit_back_page();
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
        if (!large) work_median_us = us[us.size() / 2];
    }
    cconfig.large_window = 0;
    ruko_set_screen(640, 480, 8, RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW);
}
BENCHMARK(BM_CelebrationWork)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond)->Iterations(3000);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The median frame's own work at 1:1 against its budget of 0.5 ms.
    print_ratio("frame_work_1to1_median", work_median_us < 0 ? -1 : work_median_us / 500.0, 1.0);
    benchmark::Shutdown();
    return 0;
}
