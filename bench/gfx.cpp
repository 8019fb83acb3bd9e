// Display conversion of the 640x480 back page in each mode against SDL's own 8-to-32-bit
// blit, and the sprite and blit routines. The judged figures go through the real display path:
// a display surface opened by ruko_set_screen in each of the four modes (under the SDL video
// driver of the environment, dummy when none is named), with its lock and its SDL_MapRGBA
// colour table, against SDL_BlitSurface of the same picture onto a surface of the display's
// format: the display itself at 1:1 and full screen, a 640x480 one for the half-size window
// (SDL converting the same picture), a 960x720 picture for the 1.5x window (the same output
// size); SDL's scaled path (convert, then SDL_SoftStretch) is timed beside them. Prints each
// ratio against its goal of 0.8.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_ratio.h"
#include "engine/core/config.h"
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

// ---- the real display path, one mode per argument --------------------------------------
const int mode_flags[4] = {
    RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW, RUKO_SCREEN_ALWAYS | RUKO_SCREEN_FULLSCREEN,
    RUKO_SCREEN_ALWAYS | RUKO_SCREEN_SMALL, RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW};
const char *const mode_names[4] = {"window", "fullscreen", "half", "large"};

// Opens the display in mode m (3 is the window with large_window set) and gives it the
// scene's picture and palette. False when the mode cannot be set.
bool open_display(int m)
{
    Scene &s = scene();
    cconfig.large_window = m == 3;
    if (!ruko_palette) ruko_gfx_init();
    std::vector<uint8_t> pal(ruko_palette, ruko_palette + 768);
    if (ruko_set_screen(640, 480, 8, mode_flags[m]) != 0 || !sdl_screen) return false;
    memcpy(ruko_palette, pal.data(), 768);
    ruko_set_palette(ruko_palette);
    memcpy(ruko_back_page->data, s.page->data, 640 * 480);
    return true;
}

// What ruko_blit_back_page does to show a frame: lock, colour table, conversion, unlock.
void BM_Display(benchmark::State &state)
{
    if (!open_display((int)state.range(0))) return state.SkipWithError("mode not set");
    for (auto _ : state) {
        ruko_blit(ruko_back_page, ruko_screen, 0, 0, 0, 0, 640, 480);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Display)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// SDL's blit of the same picture into a surface of the display's format (see the top).
void BM_DisplaySDL(benchmark::State &state)
{
    const int m = (int)state.range(0);
    if (!open_display(m)) return state.SkipWithError("mode not set");
    Scene &s = scene();
    const SDL_PixelFormat *f = sdl_screen->format;
    SDL_Surface *from = s.page8, *to = sdl_screen, *own = nullptr, *big = nullptr;
    if (m == 2) {
        own = SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 32, f->Rmask, f->Gmask, f->Bmask, 0);
        to = own;
    } else if (m == 3) {
        big = SDL_CreateRGBSurface(SDL_SWSURFACE, 960, 720, 8, 0, 0, 0, 0);
        SDL_SetColors(big, s.page8->format->palette->colors, 0, 256);
        for (int y = 0; y < 720; y++)
            for (int x = 0; x < 960; x++)
                ((uint8_t *)big->pixels)[y * big->pitch + x] = s.page->line[y * 2 / 3][x * 2 / 3];
        from = big;
    }
    for (auto _ : state) {
        SDL_BlitSurface(from, nullptr, to, nullptr);
        benchmark::ClobberMemory();
    }
    if (own) SDL_FreeSurface(own);
    if (big) SDL_FreeSurface(big);
}
BENCHMARK(BM_DisplaySDL)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// SDL's own scaled path for the two scaled windows: the same conversion, then SDL_SoftStretch
// to the display's size.
void BM_DisplaySDLStretch(benchmark::State &state)
{
    const int m = (int)state.range(0);
    if (!open_display(m)) return state.SkipWithError("mode not set");
    Scene &s = scene();
    const SDL_PixelFormat *f = sdl_screen->format;
    SDL_Surface *mid =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 32, f->Rmask, f->Gmask, f->Bmask, 0);
    SDL_Surface *out = SDL_CreateRGBSurface(SDL_SWSURFACE, sdl_screen->w, sdl_screen->h, 32,
                                            f->Rmask, f->Gmask, f->Bmask, 0);
    for (auto _ : state) {
        SDL_BlitSurface(s.page8, nullptr, mid, nullptr);
        SDL_SoftStretch(mid, nullptr, out, nullptr);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(mid);
    SDL_FreeSurface(out);
}
BENCHMARK(BM_DisplaySDLStretch)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_VIDEO);
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("video driver: %s\n", std::getenv("SDL_VIDEODRIVER"));
    for (int m = 0; m < 4; m++) {
        const std::string arg = "/" + std::to_string(m);
        const std::string name = std::string("convert_") + mode_names[m];
        print_ratio(name.c_str(), reporter.ratio("BM_Display" + arg, "BM_DisplaySDL" + arg), 0.8);
    }
    for (int m = 2; m < 4; m++) {
        const std::string arg = "/" + std::to_string(m);
        const std::string name = std::string("convert_") + mode_names[m] + "_vs_sdl_stretch";
        print_ratio(name.c_str(), reporter.ratio("BM_Display" + arg, "BM_DisplaySDLStretch" + arg),
                    0.8);
    }
    print_ratio("convert_loop_1to1_offscreen",
                reporter.ratio("BM_Convert_1to1", "BM_Convert_SDL_BlitSurface"), 0.8);
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
