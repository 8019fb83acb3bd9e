// Display conversion of the 640x480 back page in each mode against SDL's own 8-to-32-bit
// blit, and the sprite and blit routines; prints the 1:1-to-SDL ratio at the end.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/video.h"

namespace {

struct Scene {
    ruko_bitmap *page = nullptr;
    SDL_Surface *page8 = nullptr; // the same picture as an SDL palettised surface
    SDL_Surface *out32 = nullptr; // 640x480 32-bit target
    SDL_Surface *out_large = nullptr;
    ruko_bitmap *sprite = nullptr;
    ruko_bitmap *target = nullptr;

    Scene()
    {
        std::mt19937 rng(1);
        ruko_palette = ruko_create_palette();
        for (int i = 0; i < 768; i++) ruko_palette[i] = (uint8_t)rng();
        page = ruko_create_bitmap(640, 480, 8);
        for (int i = 0; i < 640 * 480; i++) page->data[i] = (uint8_t)rng();
        page8 = SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 8, 0, 0, 0, 0);
        SDL_Color colours[256];
        for (int i = 0; i < 256; i++)
            colours[i] = {ruko_palette[i * 3], ruko_palette[i * 3 + 1], ruko_palette[i * 3 + 2], 0};
        SDL_SetColors(page8, colours, 0, 256);
        for (int y = 0; y < 480; y++)
            memcpy((uint8_t *)page8->pixels + y * page8->pitch, page->line[y], 640);
        out32 = SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        out_large = SDL_CreateRGBSurface(SDL_SWSURFACE, 960, 720, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        sprite = ruko_create_bitmap(32, 32, 8);
        for (int i = 0; i < 32 * 32; i++)
            sprite->data[i] = (rng() % 4) ? (uint8_t)(1 + rng() % 255) : 0; // a quarter clear
        target = ruko_create_bitmap(640, 480, 8);
    }
};

Scene &scene()
{
    static Scene s;
    return s;
}

void BM_Convert_1to1(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        calculate_emucol(emucol, 1);
        blit_from_8_to_32(s.page, (uint8_t *)s.out32->pixels, 0, 0, 0, 0, 640, 480, s.out32->pitch,
                          emucol);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 5);
}

void BM_Convert_HalfSize(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        calculate_emucol(emucol_mini, 4);
        blit_from_8_to_32_mini(s.page, (uint8_t *)s.out32->pixels, 0, 0, 0, 0, 640, 480,
                               s.out32->pitch, emucol_mini);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (640 * 480 + 320 * 240 * 4));
}

void BM_Convert_OneAndAHalf(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        calculate_emucol(emucol_large, 4);
        blit_from_8_to_32_triplehalf(s.page, (uint8_t *)s.out_large->pixels, 0, 0, 0, 0, 640, 480,
                                     s.out_large->pitch, emucol_large);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (640 * 480 + 960 * 720 * 4));
}

void BM_Convert_SDL_BlitSurface(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        SDL_BlitSurface(s.page8, nullptr, s.out32, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 5);
}

void BM_DrawSprite32x32(benchmark::State &state)
{
    Scene &s = scene();
    int i = 0;
    for (auto _ : state) {
        ruko_draw_sprite(s.sprite, s.target, 0, 0, (i * 37) % 600, (i * 23) % 440, 32, 32);
        i++;
        benchmark::ClobberMemory();
    }
}

void BM_BlitFullScreen(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        ruko_blit(s.page, s.target, 0, 0, 0, 0, 640, 480);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 2);
}

BENCHMARK(BM_Convert_1to1);
BENCHMARK(BM_Convert_HalfSize);
BENCHMARK(BM_Convert_OneAndAHalf);
BENCHMARK(BM_Convert_SDL_BlitSurface);
BENCHMARK(BM_DrawSprite32x32);
BENCHMARK(BM_BlitFullScreen);

// Keeps each benchmark's time per iteration so the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the median stands for the benchmark; else its one run.
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Iteration && !ns.count(r.run_name.function_name))
                ns[r.run_name.function_name] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                ns[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_VIDEO);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ours = reporter.ns.find("BM_Convert_1to1"),
         sdl = reporter.ns.find("BM_Convert_SDL_BlitSurface");
    if (ours != reporter.ns.end() && sdl != reporter.ns.end() && sdl->second > 0)
        printf("ratio 1:1 conversion / SDL_BlitSurface: %.3f (%s)\n", ours->second / sdl->second,
               ours->second <= sdl->second ? "at least as fast as SDL" : "SLOWER than SDL");
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
