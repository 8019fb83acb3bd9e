// Video output: opening the display, converting the back page and presenting it.
#include "engine/gfx/video.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/config.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/main.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/text.h"

// Opens the SDL display, keeps the palette and turns the back page into display pixels.
// ruko_gfx_init must come first, since ruko_set_screen refuses to run without palettes;
// ruko_set_screen then opens the surface and sizes ruko_screen and the back page. For each frame
// ruko_blit_back_page copies the page towards ruko_screen, ruko_blit_to_video converts it for the
// current mode, and ruko_flip_screen shows it. The paths share sdl_screen, ruko_screen_mode and
// use_opengl, which chooses between OpenGL and software output.
SDL_Surface *sdl_screen = nullptr;
// Size of the display surface, which differs from ruko_screen's logical size in the scaled modes:
// a 640x480 screen is 320x240 in the small window and 960x720 in the large one.
int ruko_screen_real_width = 0, ruko_screen_real_height = 0, ruko_screen_real_depth = 32;
int ruko_screen_mode = RUKO_MODE_FULLSCREEN;
int desktop_w = 0, desktop_h = 0, desktop_d = 32;
// A width of 0 means no window size was set, so the requested size applies.
int windowed_w = 0, windowed_h = 0;
int fullscreen_w = 0, fullscreen_h = 0;
int use_opengl = 0;
int ruko_gfx_active = 0;
ruko_bitmap *ruko_back_page_32 = nullptr;
unsigned int ruko_gl_screen_texture = 0;
int screen_texture_w = 0, screen_texture_h = 0;
char global_str[1024];
// Refresh rate of the display the window is on; 0 until asked after the last mode set.
static int refresh_rate = 0;

static const Uint32 base_video_flags =
    SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_HWPALETTE | SDL_DOUBLEBUF;

void ruko_set_palette(const uint8_t *pal)
{
    if (!pal || !ruko_palette) return;
    // ruko_set_screen and ruko_set_windowed pass ruko_palette itself to reload it; memcpy must not
    // be given overlapping buffers.
    if (pal != ruko_palette) memcpy(ruko_palette, pal, RUKO_PALETTE_BYTES);
    if (sdl_screen) {
        SDL_Color colours[256];
        for (int i = 0; i < 256; i++) {
            colours[i].r = ruko_palette[i * 3];
            colours[i].g = ruko_palette[i * 3 + 1];
            colours[i].b = ruko_palette[i * 3 + 2];
            colours[i].unused = 0;
        }
        SDL_SetColors(sdl_screen, colours, 0, 256);
    }
}
int ruko_gfx_init()
{
    if (ruko_gfx_active) return 0;
    ruko_palette = ruko_create_palette();
    ruko_tga_palette = ruko_create_palette();
    ruko_black_palette = ruko_create_palette();
    ruko_gfx_init_video();
    ruko_gfx_active = 1;
    return 0;
}

int ruko_gfx_exit()
{
    if (!ruko_gfx_active) return 0;
    ruko_destroy_bitmap(ruko_back_page);
    ruko_back_page = nullptr;
    // Drop the current cursor only when it is the default one about to be destroyed; an
    // application's own cursor stays its property.
    if (ruko_current_mouse_bmp == ruko_mouse_bmp) ruko_current_mouse_bmp = nullptr;
    ruko_destroy_bitmap(ruko_mouse_bmp);
    ruko_mouse_bmp = nullptr;
    ruko_destroy_palette(ruko_palette);
    ruko_destroy_palette(ruko_tga_palette);
    ruko_destroy_palette(ruko_black_palette);
    // Null palettes make ruko_set_palette return early and ruko_set_screen fail until
    // ruko_gfx_init runs again.
    ruko_palette = ruko_tga_palette = ruko_black_palette = nullptr;
    ruko_gfx_exit_video();
    ruko_gfx_active = 0;
    return 0;
}

void ruko_gfx_init_video()
{
    use_opengl = cconfig.opengl_blit;
    // The library has to be loaded before the video mode is set. If that fails, output falls back
    // to the software path.
    if (use_opengl && SDL_GL_LoadLibrary(nullptr) != 0) {
        ruko_debugf("Unable to dynamically load opengl lib : %s\n", SDL_GetError());
        use_opengl = 0;
    }
    if (!ruko_supports_opengl()) {
        ruko_debug("no opengl support\n");
        use_opengl = 0;
    } else if (use_opengl) {
        ruko_debug("using opengl for blitting\n");
    }
    ruko_debug("retrieving video information\n");
    // Ask before the first mode is set: after that, SDL 1.2 reports the size of the current mode
    // here instead of the desktop's.
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    if (info) {
        desktop_w = info->current_w;
        desktop_h = info->current_h;
    } else {
        ruko_debug("SDL_GetVideoInfo returned null. Using defaults\n");
    }
    desktop_d = 32;
    ruko_debugf("stored desktop resolution: %d %d %d\n", desktop_w, desktop_h, desktop_d);
}

void ruko_gfx_exit_video()
{
    // If the desktop size could not be read it is still 0, and there is no resolution to return
    // to.
    if (sdl_screen && ruko_screen_mode == RUKO_MODE_FULLSCREEN && desktop_w > 0 && desktop_h > 0) {
        ruko_debugf("return to desktop resolution: %d %d %d\n", desktop_w, desktop_h, desktop_d);
        Uint32 flags = SDL_FULLSCREEN | (use_opengl ? SDL_OPENGL : 0);
        sdl_screen = SDL_SetVideoMode(desktop_w, desktop_h, desktop_d, flags);
    }
    if (use_opengl) ruko_close_opengl_screen();
}

int ruko_set_screen(int w, int h, int depth, int flags)
{
    ruko_debugf("ruko_set_screen %d %d %d %d\n", w, h, depth, flags);
    if (!ruko_palette) {
        ruko_debug("FAILED\n");
        return 1;
    }
    // SDL reads this variable when it creates the window, so it has to be set before
    // SDL_SetVideoMode. A -1 in either coordinate leaves the placement to SDL.
    if (cconfig.window_x != -1 && cconfig.window_y != -1) {
        // The environment keeps this very buffer, so it must outlive the call.
        snprintf(global_str, sizeof global_str, "SDL_VIDEO_WINDOW_POS=%d,%d", cconfig.window_x,
                 cconfig.window_y);
        putenv(global_str);
    }
    if ((flags & RUKO_SCREEN_WINDOW) && cconfig.large_window) flags |= RUKO_SCREEN_LARGE;
    if (w == 0 || h == 0) {
        ruko_debugf("retrieving desktop resolution: %d %d\n", desktop_w, desktop_h);
        w = desktop_w;
        h = desktop_h;
    }
    // Remembered so that ruko_set_windowed can return to this size after a window of another size.
    if (flags & RUKO_SCREEN_FULLSCREEN) {
        fullscreen_w = w;
        fullscreen_h = h;
    }
    Uint32 video_flags = base_video_flags;
    // GL attributes only affect a context created afterwards, so they must precede
    // SDL_SetVideoMode.
    if (use_opengl) {
        video_flags |= SDL_OPENGL;
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    }
    if (cconfig.frameless) video_flags |= SDL_NOFRAME;

    // Later tests win: window plus large gives the large window. Without a mode flag the current
    // mode stays.
    int mode = ruko_screen_mode;
    if (flags & RUKO_SCREEN_WINDOW) mode = RUKO_MODE_WINDOW;
    if (flags & RUKO_SCREEN_FULLSCREEN) mode = RUKO_MODE_FULLSCREEN;
    if (flags & RUKO_SCREEN_SMALL) mode = RUKO_MODE_SMALL;
    if (flags & RUKO_SCREEN_LARGE) mode = RUKO_MODE_LARGE;
    if (mode == RUKO_MODE_FULLSCREEN) video_flags |= SDL_FULLSCREEN;

    ruko_screen_real_depth = 32;
    int real_w = w, real_h = h;
    if (mode == RUKO_MODE_SMALL) {
        real_w = w / 2;
        real_h = h / 2;
    } else if (mode == RUKO_MODE_LARGE) {
        real_w = (3 * w) / 2;
        real_h = (3 * h) / 2;
    }
    // A size from ruko_set_windowed_size replaces both the requested and the scaled size. As w and
    // h change too, the back page takes that size as well.
    if (windowed_w != 0 && mode != RUKO_MODE_FULLSCREEN) {
        real_w = w = windowed_w;
        real_h = h = windowed_h;
    }

    SDL_Surface *surface = SDL_SetVideoMode(real_w, real_h, 32, video_flags);
    if (!surface) {
        ruko_debug("SDL_SetVideoMode failed .. retrying in windowed mode.\n");
        // The retry uses a plain window at the unscaled logical size.
        mode = RUKO_MODE_WINDOW;
        real_w = w;
        real_h = h;
        video_flags &= ~(Uint32)SDL_FULLSCREEN;
        surface = SDL_SetVideoMode(real_w, real_h, 32, video_flags);
        if (!surface) {
            ruko_debug("FAILED\n");
            // A failed mode set may already have taken the old surface away.
            sdl_screen = SDL_GetVideoSurface();
            // Returning here leaves ruko_screen_mode, the real size, ruko_screen and the back page
            // as they were.
            return 1;
        }
    }
    sdl_screen = surface;
    refresh_rate = 0; // the window may be on another display now
    ruko_screen_mode = mode;
    ruko_screen_real_width = real_w;
    ruko_screen_real_height = real_h;
    ruko_debugf("succeeded at %d %d %d %d\n", real_w, real_h, 32, mode);

    // While there is no back page, as on the first mode set, the palette becomes a grey ramp
    // (entry 100 is 100, 100, 100) and replaces colours set earlier. Later mode changes keep the
    // palette.
    if (!ruko_back_page)
        for (int i = 0; i < 256; i++)
            ruko_palette[i * 3] = ruko_palette[i * 3 + 1] = ruko_palette[i * 3 + 2] = (uint8_t)i;

    // ruko_screen holds the logical size, not the real one; drawing coordinates refer to it. The
    // clip ends are exclusive.
    ruko_screen->w = w;
    ruko_screen->h = h;
    ruko_screen->depth = depth;
    ruko_screen->clip_x1 = 0;
    ruko_screen->clip_x2 = w;
    ruko_screen->clip_y1 = 0;
    ruko_screen->clip_y2 = h;

    // This needs the context that SDL_SetVideoMode has just created.
    if (use_opengl) ruko_prepare_opengl_screen(real_w, real_h);

    // A page of the right size and depth is kept with its picture, for instance when toggling full
    // screen. Otherwise the old page is destroyed, so pointers to it must not be held across a
    // mode change.
    if (!ruko_back_page || ruko_back_page->w != w || ruko_back_page->h != h ||
        ruko_back_page->depth != depth) {
        ruko_destroy_bitmap(ruko_back_page);
        ruko_back_page = ruko_create_bitmap(w, h, depth);
    }
    // The cursor is built at the screen's depth, so ruko_screen must be filled in first.
    if (!ruko_mouse_bmp) ruko_create_mouse_bmp();
    SDL_ShowCursor(SDL_DISABLE);
    // The SDL 1.2 layer keeps the input grab it takes for full screen when a window is set
    // again, and a grab with a hidden cursor reads the mouse as relative: the pointer would
    // stop following the mouse. A window lets go of it; then the pointer is read afresh.
    if (mode != RUKO_MODE_FULLSCREEN) SDL_WM_GrabInput(SDL_GRAB_OFF);
    SDL_PumpEvents();
    ruko_get_keys();

    if (SDL_GetVideoInfo() && sdl_screen->format) {
        const SDL_PixelFormat *f = sdl_screen->format;
        ruko_debugf("pixel format: r:%d g:%d b:%d\n", f->Rshift, f->Gshift, f->Bshift);
    } else {
        ruko_debug("warning: could not get video info\n");
    }
    // The surface is new, so the palette has to be loaded again.
    ruko_set_palette(ruko_palette);
    return 0;
}

void ruko_set_windowed(int on)
{
    // Coming from full screen gives the normal window, or the large one when cconfig.large_window
    // is set.
    if (on) {
        if (ruko_screen_mode != RUKO_MODE_FULLSCREEN) return;
        if (windowed_w >= 1)
            ruko_set_screen(windowed_w, windowed_h, ruko_screen->depth,
                            RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW);
        else
            ruko_set_screen(ruko_screen->w, ruko_screen->h, ruko_screen->depth,
                            RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW);
        cconfig.windowed = 1;
    } else {
        if (ruko_screen_mode == RUKO_MODE_FULLSCREEN) return;
        // With a separate window size, ruko_screen holds the window's size, so the remembered
        // full-screen size is used. If that is still 0, ruko_set_screen takes the desktop size.
        if (windowed_w > 0)
            ruko_set_screen(fullscreen_w, fullscreen_h, ruko_screen->depth,
                            RUKO_SCREEN_ALWAYS | RUKO_SCREEN_FULLSCREEN);
        else
            ruko_set_screen(ruko_screen->w, ruko_screen->h, ruko_screen->depth,
                            RUKO_SCREEN_ALWAYS | RUKO_SCREEN_FULLSCREEN);
        cconfig.windowed = 0;
    }
    ruko_set_palette(ruko_palette);
}

void ruko_toggle_fullscreen()
{
    ruko_set_windowed(ruko_screen_mode == RUKO_MODE_FULLSCREEN ? 1 : 0);
}

int ruko_get_windowed()
{
    if (ruko_screen_mode == RUKO_MODE_FULLSCREEN) return 0;
    return ruko_screen_mode == RUKO_MODE_SMALL ? 2 : 1;
}

// Takes effect at the next ruko_set_screen for a window; a width of 0 switches it off again.
void ruko_set_windowed_size(int w, int h)
{
    windowed_w = w;
    windowed_h = h;
}

int ruko_get_refresh_rate()
{
    if (refresh_rate) return refresh_rate;
    // Set first, so that when the query below fails 60 is kept until the next mode set.
    refresh_rate = 60;
    // SDL 1.2 has no word for it; the SDL2 under the compatibility layer has, when that is
    // what the program runs on.
    using window_fn = void *(*)();
    auto get_window = reinterpret_cast<window_fn>(dlsym(RTLD_DEFAULT, "SDL12COMPAT_GetWindow"));
    // RTLD_NOLOAD yields a handle only if SDL2 is already in the process, so SDL2 is not pulled in
    // beside a native SDL 1.2.
    void *sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (get_window && sdl2) {
        // Must match the field order and types of SDL2's SDL_DisplayMode, because SDL2 writes into
        // it.
        struct display_mode {
            uint32_t format;
            int w, h, refresh_rate;
            void *driverdata;
        } mode{};
        using index_fn = int (*)(void *);
        using mode_fn = int (*)(int, display_mode *);
        auto index = reinterpret_cast<index_fn>(dlsym(sdl2, "SDL_GetWindowDisplayIndex"));
        auto current = reinterpret_cast<mode_fn>(dlsym(sdl2, "SDL_GetCurrentDisplayMode"));
        void *window = get_window();
        const int display = index && window ? index(window) : -1;
        // SDL2 reports 0 for an unknown rate; values outside 20 to 1000 are dropped and 60 stays.
        if (current && display >= 0 && current(display, &mode) == 0 && mode.refresh_rate >= 20 &&
            mode.refresh_rate <= 1000)
            refresh_rate = mode.refresh_rate;
    }
    // Gives back only the reference taken by dlopen above.
    if (sdl2) dlclose(sdl2);
    return refresh_rate;
}

int ruko_get_desktop_width()
{
    return desktop_w;
}

int ruko_get_desktop_height()
{
    return desktop_h;
}
void ruko_blit_back_page()
{
    if (!ruko_back_page) return;
    // Save the old start before the measurement; raw_ms is the difference between the two. It
    // shows 0 when there was no earlier start.
    const int last_start = frame_start_t;
    ruko_measure_frame_time();
    if (cconfig.show_fps) {
        const int raw_ms = last_start ? frame_start_t - last_start : 0;
        // A frame_t of 16 gives 62 fps. Capping it at 1000 keeps the figure at 1 or more, and a
        // zero time shows as 1000 without dividing by it.
        const int fps = frame_t > 0 ? 1000 / (frame_t < 1000 ? frame_t : 1000) : 1000;
        char text[64];
        snprintf(text, sizeof text, "%03d fps %03d ms", fps, raw_ms);
        int width = ruko_get_text_width(text, ruko_font2);
        // The width is negative when the font has not been built.
        if (width < 0) width = 0;
        // Clear the strip first, since glyph backgrounds are transparent. The overlay goes into
        // the back page itself and stays there until something draws over it.
        ruko_rectfill(ruko_back_page, 0, 0, width, 5, 0);
        ruko_draw_text(ruko_back_page, text, ruko_font2, 0, 0);
    }
    ruko_blit(ruko_back_page, ruko_screen, 0, 0, 0, 0, ruko_screen->w, ruko_screen->h);
}

void ruko_flip_screen()
{
    if (use_opengl) ruko_flip_screen_opengl();
    else if (sdl_screen) SDL_Flip(sdl_screen);
}
static void copy_32_to_display(ruko_bitmap *src, uint8_t *dst, int sx, int sy, int w, int h,
                               int pitch, const SDL_PixelFormat *f)
{
    // With shifts 16, 8 and 0 the display has the source's layout and whole rows can be copied. A
    // missing format is treated the same way.
    const bool same = !f || (f->Rshift == 16 && f->Gshift == 8 && f->Bshift == 0);
    for (int y = 0; y < h; y++) {
        const uint32_t *s = (const uint32_t *)src->line[sy + y] + sx;
        // Step by pitch, not w * 4: display rows can be longer than the rectangle.
        uint32_t *d = (uint32_t *)(dst + (size_t)y * (size_t)pitch);
        if (same) {
            memcpy(d, s, (size_t)w * 4);
            continue;
        }
        for (int x = 0; x < w; x++) {
            // With shifts 0, 8 and 16, the pixel 0x00FF8000 becomes 0x000080FF. The alpha byte is
            // dropped.
            const uint32_t p = s[x];
            d[x] = (((p >> 16) & 255) << f->Rshift) | (((p >> 8) & 255) << f->Gshift) |
                   ((p & 255) << f->Bshift);
        }
    }
}

void ruko_blit_to_video(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                        int w, int h, int flags)
{
    if (target != ruko_screen || !src || !src->line) return;
    if (use_opengl) {
        // Transparent copies straight onto the display are drawn only on the 1:1 software path.
        if (!(flags & 1)) ruko_blit_to_video_opengl(src, sx, sy, dx, dy, w, h);
        return;
    }
    if (!sdl_screen || w < 1 || h < 1) return;
    const int mode = ruko_screen_mode;
    const bool scaled = mode == RUKO_MODE_SMALL || mode == RUKO_MODE_LARGE;
    // Partial rectangles land at their scaled place; transparent copies are only drawn 1:1.
    if ((flags & 1) && scaled) return;
    // Only 8-bit pictures are scaled; 32-bit ones keep their position and size in every mode.
    int ox = dx, oy = dy, ow = w, oh = h;
    if (src->depth == 8 && mode == RUKO_MODE_SMALL) {
        ox = dx / 2;
        oy = dy / 2;
        ow = w / 2;
        oh = h / 2;
    } else if (src->depth == 8 && mode == RUKO_MODE_LARGE) {
        ox = (3 * dx) / 2;
        oy = (3 * dy) / 2;
        // Two source pixels make three display pixels, so only whole pairs count: a width of 33
        // gives 48.
        ow = (w / 2) * 3;
        oh = (h / 2) * 3;
    }
    // A window size set apart from the mode can make the display smaller than the picture.
    if (ox < 0 || oy < 0 || ox + ow > sdl_screen->w || oy + oh > sdl_screen->h) return;
    // A surface that needs locking has valid pixels only while locked, so each exit from here on
    // must unlock it.
    if (SDL_MUSTLOCK(sdl_screen) && SDL_LockSurface(sdl_screen) != 0) return;
    if (!sdl_screen->pixels) {
        if (SDL_MUSTLOCK(sdl_screen)) SDL_UnlockSurface(sdl_screen);
        return;
    }
    const int pitch = sdl_screen->pitch;
    // Display pixels are 4 bytes: with a pitch of 2560, pixel (10, 2) lies at byte 5160.
    uint8_t *dst = (uint8_t *)sdl_screen->pixels + (size_t)oy * (size_t)pitch + (size_t)ox * 4;
    if (flags & 1) {
        if (src->depth == 8) {
            // The table is rebuilt for each copy, so a palette change shows in the next one.
            calculate_emucol(emucol, 1);
            for (int y = 0; y < h; y++) {
                const uint8_t *s = src->line[sy + y] + sx;
                uint32_t *d = (uint32_t *)(dst + (size_t)y * (size_t)pitch);
                // Index 0 leaves the display pixel untouched.
                for (int x = 0; x < w; x++)
                    if (s[x]) d[x] = emucol[s[x]];
            }
        }
    } else if (src->depth == 32) {
        copy_32_to_display(src, dst, sx, sy, w, h, pitch, sdl_screen->format);
    } else if (src->depth == 8) {
        if (mode == RUKO_MODE_SMALL) {
            // The two scaled loops expect quarter-value tables and the 1:1 loop full values, so
            // the tables are not interchangeable. dst is already scaled, while dx and dy are
            // passed in logical coordinates.
            calculate_emucol(emucol_mini, 4);
            blit_from_8_to_32_mini(src, dst, sx, sy, dx, dy, w, h, pitch, emucol_mini);
        } else if (mode == RUKO_MODE_LARGE) {
            calculate_emucol(emucol_large, 4);
            blit_from_8_to_32_triplehalf(src, dst, sx, sy, dx, dy, w, h, pitch, emucol_large);
        } else {
            calculate_emucol(emucol, 1);
            blit_from_8_to_32(src, dst, sx, sy, dx, dy, w, h, pitch, emucol);
        }
    }
    // Must happen before ruko_flip_screen, as SDL_Flip may not be called on a locked surface.
    if (SDL_MUSTLOCK(sdl_screen)) SDL_UnlockSurface(sdl_screen);
}
