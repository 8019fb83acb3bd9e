// Video output: opening the display, converting the back page and presenting it.
#include "engine/gfx/video.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/config.h"
#include "engine/core/log.h"
#include "engine/core/main.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/text.h"

SDL_Surface *sdl_screen = nullptr;
int ruko_screen_real_width = 0, ruko_screen_real_height = 0, ruko_screen_real_depth = 32;
int ruko_screen_mode = RUKO_MODE_FULLSCREEN;
int desktop_w = 0, desktop_h = 0, desktop_d = 32;
int windowed_w = 0, windowed_h = 0;
int fullscreen_w = 0, fullscreen_h = 0;
int use_opengl = 0;
int ruko_gfx_active = 0;
ruko_bitmap *ruko_back_page_32 = nullptr;
unsigned int ruko_gl_screen_texture = 0;
int screen_texture_w = 0, screen_texture_h = 0;
char global_str[1024];

void *glfuncs[32];
int glfuncs_inited = 0;

// Display colours per palette index: 1:1, small window and large window (quarter values).
static uint32_t emucol[256], emucol_mini[256], emucol_large[256];

static const Uint32 base_video_flags = SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_HWPALETTE | SDL_DOUBLEBUF;

void calculate_emucol(uint32_t *table, int divisor)
{
    if (divisor < 1)
        divisor = 1;
    const SDL_PixelFormat *format = sdl_screen ? sdl_screen->format : nullptr;
    for (int i = 0; i < 256; i++) {
        const uint8_t r = (uint8_t)(ruko_palette[i * 3] / divisor);
        const uint8_t g = (uint8_t)(ruko_palette[i * 3 + 1] / divisor);
        const uint8_t b = (uint8_t)(ruko_palette[i * 3 + 2] / divisor);
        if (use_opengl) {
            // The texture upload reads the bytes red, green, blue, alpha from memory.
            const uint8_t bytes[4] = {r, g, b, 255};
            memcpy(&table[i], bytes, 4);
        } else if (format) {
            table[i] = SDL_MapRGBA(const_cast<SDL_PixelFormat *>(format), r, g, b, 255);
        } else {
            table[i] = 0xFF000000u + ((uint32_t)r << 16) + ((uint32_t)g << 8) + b;
        }
    }
}

void ruko_set_palette(const uint8_t *pal)
{
    if (!pal || !ruko_palette)
        return;
    if (pal != ruko_palette)
        memcpy(ruko_palette, pal, RUKO_PALETTE_BYTES);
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

int ruko_supports_opengl()
{
    if (!glfuncs_inited) {
        void *table[32] = {
            (void *)glBegin,         (void *)glEnd,          (void *)glVertex3f,
            (void *)glClearColor,    (void *)glClear,        (void *)glDisable,
            (void *)glEnable,        (void *)glColor4ub,     (void *)glPointSize,
            (void *)glHint,          (void *)glBlendFunc,    (void *)glMatrixMode,
            (void *)glLoadIdentity,  (void *)glOrtho,        (void *)glRotatef,
            (void *)glViewport,      (void *)glFogf,         (void *)glPushAttrib,
            (void *)glPopAttrib,     (void *)glPushMatrix,   (void *)glPopMatrix,
            (void *)glTexCoord2f,    (void *)glVertex2i,     (void *)glFinish,
            (void *)glBindTexture,   (void *)glShadeModel,   (void *)glDeleteTextures,
            (void *)glGenTextures,   (void *)glTexParameteri, (void *)glTexImage2D,
            (void *)glGetString,     (void *)glTexSubImage2D,
        };
        memcpy(glfuncs, table, sizeof table);
        glfuncs_inited = 1;
    }
    return 1;
}

void *get_funcaddr(const char *name)
{
    void *f = SDL_GL_GetProcAddress(name);
    ruko_debugf(f ? "%s " : "!%s ", name);
    return f;
}

int ruko_gfx_init()
{
    if (ruko_gfx_active)
        return 0;
    ruko_palette = ruko_create_palette();
    ruko_tga_palette = ruko_create_palette();
    ruko_black_palette = ruko_create_palette();
    ruko_gfx_init_video();
    ruko_gfx_active = 1;
    return 0;
}

int ruko_gfx_exit()
{
    if (!ruko_gfx_active)
        return 0;
    ruko_destroy_bitmap(ruko_back_page);
    ruko_back_page = nullptr;
    if (ruko_current_mouse_bmp == ruko_mouse_bmp)
        ruko_current_mouse_bmp = nullptr;
    ruko_destroy_bitmap(ruko_mouse_bmp);
    ruko_mouse_bmp = nullptr;
    ruko_destroy_palette(ruko_palette);
    ruko_destroy_palette(ruko_tga_palette);
    ruko_destroy_palette(ruko_black_palette);
    ruko_palette = ruko_tga_palette = ruko_black_palette = nullptr;
    ruko_gfx_exit_video();
    ruko_gfx_active = 0;
    return 0;
}

void ruko_gfx_init_video()
{
    use_opengl = cconfig.opengl_blit;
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
    if (sdl_screen && ruko_screen_mode == RUKO_MODE_FULLSCREEN && desktop_w > 0 && desktop_h > 0) {
        ruko_debugf("return to desktop resolution: %d %d %d\n", desktop_w, desktop_h, desktop_d);
        Uint32 flags = SDL_FULLSCREEN | (use_opengl ? SDL_OPENGL : 0);
        sdl_screen = SDL_SetVideoMode(desktop_w, desktop_h, desktop_d, flags);
    }
    if (use_opengl)
        ruko_close_opengl_screen();
}

int ruko_set_screen(int w, int h, int depth, int flags)
{
    ruko_debugf("ruko_set_screen %d %d %d %d\n", w, h, depth, flags);
    if (!ruko_palette) {
        ruko_debug("FAILED\n");
        return 1;
    }
    if (cconfig.window_x != -1 && cconfig.window_y != -1) {
        // The environment keeps this very buffer, so it must outlive the call.
        snprintf(global_str, sizeof global_str, "SDL_VIDEO_WINDOW_POS=%d,%d", cconfig.window_x,
                 cconfig.window_y);
        putenv(global_str);
    }
    if ((flags & RUKO_SCREEN_WINDOW) && cconfig.large_window)
        flags |= RUKO_SCREEN_LARGE;
    if (w == 0 || h == 0) {
        ruko_debugf("retrieving desktop resolution: %d %d\n", desktop_w, desktop_h);
        w = desktop_w;
        h = desktop_h;
    }
    if (flags & RUKO_SCREEN_FULLSCREEN) {
        fullscreen_w = w;
        fullscreen_h = h;
    }
    Uint32 video_flags = base_video_flags;
    if (use_opengl) {
        video_flags |= SDL_OPENGL;
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    }
    if (cconfig.frameless)
        video_flags |= SDL_NOFRAME;

    int mode = ruko_screen_mode;
    if (flags & RUKO_SCREEN_WINDOW)
        mode = RUKO_MODE_WINDOW;
    if (flags & RUKO_SCREEN_FULLSCREEN)
        mode = RUKO_MODE_FULLSCREEN;
    if (flags & RUKO_SCREEN_SMALL)
        mode = RUKO_MODE_SMALL;
    if (flags & RUKO_SCREEN_LARGE)
        mode = RUKO_MODE_LARGE;
    if (mode == RUKO_MODE_FULLSCREEN)
        video_flags |= SDL_FULLSCREEN;

    ruko_screen_real_depth = 32;
    int real_w = w, real_h = h;
    if (mode == RUKO_MODE_SMALL) {
        real_w = w / 2;
        real_h = h / 2;
    } else if (mode == RUKO_MODE_LARGE) {
        real_w = (3 * w) / 2;
        real_h = (3 * h) / 2;
    }
    if (windowed_w != 0 && mode != RUKO_MODE_FULLSCREEN) {
        real_w = w = windowed_w;
        real_h = h = windowed_h;
    }

    SDL_Surface *surface = SDL_SetVideoMode(real_w, real_h, 32, video_flags);
    if (!surface) {
        ruko_debug("SDL_SetVideoMode failed .. retrying in windowed mode.\n");
        mode = RUKO_MODE_WINDOW;
        real_w = w;
        real_h = h;
        video_flags &= ~(Uint32)SDL_FULLSCREEN;
        surface = SDL_SetVideoMode(real_w, real_h, 32, video_flags);
        if (!surface) {
            ruko_debug("FAILED\n");
            return 1;
        }
    }
    sdl_screen = surface;
    ruko_screen_mode = mode;
    ruko_screen_real_width = real_w;
    ruko_screen_real_height = real_h;
    ruko_debugf("succeeded at %d %d %d %d\n", real_w, real_h, 32, mode);

    if (!ruko_back_page)
        for (int i = 0; i < 256; i++)
            ruko_palette[i * 3] = ruko_palette[i * 3 + 1] = ruko_palette[i * 3 + 2] = (uint8_t)i;

    ruko_screen->w = w;
    ruko_screen->h = h;
    ruko_screen->depth = depth;
    ruko_screen->clip_x1 = 0;
    ruko_screen->clip_x2 = w;
    ruko_screen->clip_y1 = 0;
    ruko_screen->clip_y2 = h;

    if (use_opengl)
        ruko_prepare_opengl_screen(real_w, real_h);

    if (!ruko_back_page || ruko_back_page->w != w || ruko_back_page->h != h ||
        ruko_back_page->depth != depth) {
        ruko_destroy_bitmap(ruko_back_page);
        ruko_back_page = ruko_create_bitmap(w, h, depth);
    }
    if (!ruko_mouse_bmp)
        ruko_create_mouse_bmp();
    SDL_ShowCursor(SDL_DISABLE);

    if (SDL_GetVideoInfo() && sdl_screen->format) {
        const SDL_PixelFormat *f = sdl_screen->format;
        ruko_debugf("pixel format: r:%d g:%d b:%d\n", f->Rshift, f->Gshift, f->Bshift);
    } else {
        ruko_debug("warning: could not get video info\n");
    }
    ruko_set_palette(ruko_palette);
    return 0;
}

void ruko_set_windowed(int on)
{
    if (on) {
        if (ruko_screen_mode != RUKO_MODE_FULLSCREEN)
            return;
        if (windowed_w >= 1)
            ruko_set_screen(windowed_w, windowed_h, ruko_screen->depth, 7);
        else
            ruko_set_screen(ruko_screen->w, ruko_screen->h, ruko_screen->depth, 7);
        cconfig.windowed = 1;
    } else {
        if (ruko_screen_mode == RUKO_MODE_FULLSCREEN)
            return;
        if (windowed_w > 0)
            ruko_set_screen(fullscreen_w, fullscreen_h, ruko_screen->depth, 11);
        else
            ruko_set_screen(ruko_screen->w, ruko_screen->h, ruko_screen->depth, 11);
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
    if (ruko_screen_mode == RUKO_MODE_FULLSCREEN)
        return 0;
    return ruko_screen_mode == RUKO_MODE_SMALL ? 2 : 1;
}

void ruko_set_windowed_size(int w, int h)
{
    windowed_w = w;
    windowed_h = h;
}

int ruko_get_desktop_width()
{
    return desktop_w;
}

int ruko_get_desktop_height()
{
    return desktop_h;
}

int ruko_is_force_32_fast()
{
    ruko_bitmap *src = ruko_create_bitmap(640, 480, 8);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            src->line[y][x] = (uint8_t)(x % 256);
    uint32_t *block = (uint32_t *)malloc(640 * 480 * sizeof(uint32_t));
    const int start = ruko_get_time();
    for (int i = 0; i < 20; i++) {
        calculate_emucol(emucol, 1);
        blit_from_8_to_32(src, (uint8_t *)block, 0, 0, 0, 0, 640, 480, 640 * 4, emucol);
    }
    const int elapsed = ruko_get_time() - start;
    ruko_debugf("force_32 speed test: %d\n", elapsed);
    free(block);
    ruko_destroy_bitmap(src);
    return elapsed < 110 ? 1 : 0;
}

void ruko_blit_back_page()
{
    if (!ruko_back_page)
        return;
    const int last_start = frame_start_t;
    ruko_measure_frame_time();
    if (cconfig.show_fps) {
        const int raw_ms = last_start ? frame_start_t - last_start : 0;
        const int fps = frame_t > 0 ? 1000 / (frame_t < 1000 ? frame_t : 1000) : 1000;
        char text[64];
        snprintf(text, sizeof text, "%03d fps %03d ms", fps, raw_ms);
        int width = ruko_get_text_width(text, ruko_font2);
        if (width < 0)
            width = 0;
        ruko_rectfill(ruko_back_page, 0, 0, width, 5, 0);
        ruko_draw_text(ruko_back_page, text, ruko_font2, 0, 0);
    }
    ruko_blit(ruko_back_page, ruko_screen, 0, 0, 0, 0, ruko_screen->w, ruko_screen->h);
}

void ruko_flip_screen()
{
    if (use_opengl)
        ruko_flip_screen_opengl();
    else if (sdl_screen)
        SDL_Flip(sdl_screen);
}

void blit_from_8_to_32(ruko_bitmap *src, uint8_t *dst, int sx, int sy, int, int, int w, int h,
                       int pitch, const uint32_t *table)
{
    for (int y = 0; y < h; y++) {
        const uint8_t *s = src->line[sy + y] + sx;
        uint32_t *d = (uint32_t *)(dst + (size_t)y * (size_t)pitch);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            d[x] = table[s[x]];
            d[x + 1] = table[s[x + 1]];
            d[x + 2] = table[s[x + 2]];
            d[x + 3] = table[s[x + 3]];
        }
        for (; x < w; x++)
            d[x] = table[s[x]];
    }
}

// Each display pixel is the sum of four quarter colours: the average of a 2x2 block.
// Only whole groups of 8 source pixels are drawn; the rest of the row stays cleared.
void blit_from_8_to_32_mini(ruko_bitmap *src, uint8_t *dst, int sx, int sy, int, int, int w, int h,
                            int pitch, const uint32_t *q)
{
    const int groups = w / 8;
    for (int y = 0; y + 1 < h; y += 2) {
        const uint8_t *s0 = src->line[sy + y] + sx;
        const uint8_t *s1 = src->line[sy + y + 1] + sx;
        uint32_t *d = (uint32_t *)(dst + (size_t)(y / 2) * (size_t)pitch);
        for (int g = 0; g < groups; g++) {
            const uint8_t *a = s0 + g * 8, *b = s1 + g * 8;
            uint32_t *o = d + g * 4;
            o[0] = q[a[0]] + q[a[1]] + q[b[0]] + q[b[1]];
            o[1] = q[a[2]] + q[a[3]] + q[b[2]] + q[b[3]];
            o[2] = q[a[4]] + q[a[5]] + q[b[4]] + q[b[5]];
            o[3] = q[a[6]] + q[a[7]] + q[b[6]] + q[b[7]];
        }
        for (int x = groups * 4; x < w / 2; x++)
            d[x] = 0;
    }
}

// Each 2x2 source block becomes a 3x3 display block: corners whole, edges and centre mixed.
void blit_from_8_to_32_triplehalf(ruko_bitmap *src, uint8_t *dst, int sx, int sy, int, int, int w,
                                  int h, int pitch, const uint32_t *q)
{
    for (int y = 0; y + 1 < h; y += 2) {
        const uint8_t *s0 = src->line[sy + y] + sx;
        const uint8_t *s1 = src->line[sy + y + 1] + sx;
        uint8_t *row = dst + (size_t)(y / 2) * 3 * (size_t)pitch;
        uint32_t *d0 = (uint32_t *)row;
        uint32_t *d1 = (uint32_t *)(row + pitch);
        uint32_t *d2 = (uint32_t *)(row + 2 * (size_t)pitch);
        for (int x = 0; x + 1 < w; x += 2) {
            const uint32_t a = q[s0[x]], b = q[s0[x + 1]], c = q[s1[x]], d = q[s1[x + 1]];
            const int o = (x / 2) * 3;
            d0[o] = 4 * a;
            d0[o + 1] = 2 * (a + b);
            d0[o + 2] = 4 * b;
            d1[o] = 2 * (a + c);
            d1[o + 1] = a + b + c + d;
            d1[o + 2] = 2 * (b + d);
            d2[o] = 4 * c;
            d2[o + 1] = 2 * (c + d);
            d2[o + 2] = 4 * d;
        }
    }
}

// A 32-bit source copied to a display whose channels sit elsewhere.
static void copy_32_to_display(ruko_bitmap *src, uint8_t *dst, int sx, int sy, int w, int h,
                               int pitch, const SDL_PixelFormat *f)
{
    const bool same = !f || (f->Rshift == 16 && f->Gshift == 8 && f->Bshift == 0);
    for (int y = 0; y < h; y++) {
        const uint32_t *s = (const uint32_t *)src->line[sy + y] + sx;
        uint32_t *d = (uint32_t *)(dst + (size_t)y * (size_t)pitch);
        if (same) {
            memcpy(d, s, (size_t)w * 4);
            continue;
        }
        for (int x = 0; x < w; x++) {
            const uint32_t p = s[x];
            d[x] = (((p >> 16) & 255) << f->Rshift) | (((p >> 8) & 255) << f->Gshift) |
                   ((p & 255) << f->Bshift);
        }
    }
}

void ruko_blit_to_video(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                        int w, int h, int flags)
{
    if (target != ruko_screen || !src || !src->line)
        return;
    if (use_opengl) {
        ruko_blit_to_video_opengl(src, sx, sy, dx, dy, w, h);
        return;
    }
    if (!sdl_screen || w < 1 || h < 1)
        return;
    const int mode = ruko_screen_mode;
    const bool scaled = mode == RUKO_MODE_SMALL || mode == RUKO_MODE_LARGE;
    // Partial rectangles land at their scaled place; transparent copies are only drawn 1:1.
    if ((flags & 1) && scaled)
        return;
    int ox = dx, oy = dy, ow = w, oh = h;
    if (src->depth == 8 && mode == RUKO_MODE_SMALL) {
        ox = dx / 2;
        oy = dy / 2;
        ow = w / 2;
        oh = h / 2;
    } else if (src->depth == 8 && mode == RUKO_MODE_LARGE) {
        ox = (3 * dx) / 2;
        oy = (3 * dy) / 2;
        ow = (w / 2) * 3;
        oh = (h / 2) * 3;
    }
    // A window size set apart from the mode can make the display smaller than the picture.
    if (ox < 0 || oy < 0 || ox + ow > sdl_screen->w || oy + oh > sdl_screen->h)
        return;
    if (SDL_MUSTLOCK(sdl_screen) && SDL_LockSurface(sdl_screen) != 0)
        return;
    const int pitch = sdl_screen->pitch;
    uint8_t *dst = (uint8_t *)sdl_screen->pixels + (size_t)oy * (size_t)pitch + (size_t)ox * 4;
    if (flags & 1) {
        if (src->depth == 8) {
            calculate_emucol(emucol, 1);
            for (int y = 0; y < h; y++) {
                const uint8_t *s = src->line[sy + y] + sx;
                uint32_t *d = (uint32_t *)(dst + (size_t)y * (size_t)pitch);
                for (int x = 0; x < w; x++)
                    if (s[x])
                        d[x] = emucol[s[x]];
            }
        }
    } else if (src->depth == 32) {
        copy_32_to_display(src, dst, sx, sy, w, h, pitch, sdl_screen->format);
    } else if (src->depth == 8) {
        if (mode == RUKO_MODE_SMALL) {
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
    if (SDL_MUSTLOCK(sdl_screen))
        SDL_UnlockSurface(sdl_screen);
}

// ---- OpenGL path --------------------------------------------------------------------------

static int next_power_of_two(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

void ruko_prepare_opengl_screen(int w, int h)
{
    ruko_supports_opengl();
    ruko_debug(">");
    ruko_debugf("ruko_prepare_opengl_screen %d %d\n", w, h);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);

    ruko_destroy_bitmap(ruko_back_page_32);
    ruko_back_page_32 = ruko_create_bitmap(ruko_screen->w, ruko_screen->h, 32);
    screen_texture_w = next_power_of_two(ruko_screen->w);
    screen_texture_h = next_power_of_two(ruko_screen->h);

    if (ruko_gl_screen_texture) {
        GLuint old = ruko_gl_screen_texture;
        glDeleteTextures(1, &old);
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    ruko_gl_screen_texture = tex;
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, screen_texture_w, screen_texture_h, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);

    const char *vendor = (const char *)glGetString(GL_VENDOR);
    const char *renderer = (const char *)glGetString(GL_RENDERER);
    const char *version = (const char *)glGetString(GL_VERSION);
    ruko_debugf("Screen BPP: %d\n", sdl_screen && sdl_screen->format ? sdl_screen->format->BitsPerPixel : 0);
    ruko_debugf("Vendor     : %s\n", vendor ? vendor : "");
    ruko_debugf("Renderer   : %s\n", renderer ? renderer : "");
    ruko_debugf("Version    : %s\n", version ? version : "");
    ruko_debugf("textureid  : %d\n", (int)tex);
    ruko_debug("<");
}

void ruko_close_opengl_screen()
{
    ruko_debug("ruko_close_opengl_screen ");
    if (ruko_gl_screen_texture) {
        GLuint tex = ruko_gl_screen_texture;
        glDeleteTextures(1, &tex);
        ruko_gl_screen_texture = 0;
    }
    ruko_destroy_bitmap(ruko_back_page_32);
    ruko_back_page_32 = nullptr;
    ruko_debug("ok\n");
}

void ruko_blit_to_video_opengl(ruko_bitmap *src, int sx, int sy, int dx, int dy, int w, int h)
{
    if (!ruko_back_page_32 || src->depth != 8)
        return;
    if (dx < 0 || dy < 0 || dx + w > ruko_back_page_32->w || dy + h > ruko_back_page_32->h)
        return;
    calculate_emucol(emucol, 1);
    uint8_t *dst = ruko_back_page_32->line[dy] + (size_t)dx * 4;
    blit_from_8_to_32(src, dst, sx, sy, dx, dy, w, h, ruko_back_page_32->w * 4, emucol);
}

void ruko_glViewport(int, int, int w, int h)
{
    if (!use_opengl)
        return;
    // Re-creating the window on a resize may have dropped the context with our texture.
    if (ruko_gl_screen_texture && !glIsTexture(ruko_gl_screen_texture)) {
        ruko_gl_screen_texture = 0;
        ruko_prepare_opengl_screen(w, h);
    }
    glViewport(0, 0, w, h);
}

void ruko_gl_start_2d_mode()
{
    const int w = sdl_screen ? sdl_screen->w : ruko_screen_real_width;
    const int h = sdl_screen ? sdl_screen->h : ruko_screen_real_height;
    glPushAttrib(GL_ENABLE_BIT);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, w, h, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void ruko_gl_end_2d_mode()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

void ruko_flip_screen_opengl()
{
    if (!ruko_gl_screen_texture || !ruko_screen->w || !ruko_screen->h)
        return;
    const int sw = ruko_screen->w, sh = ruko_screen->h;
    glBindTexture(GL_TEXTURE_2D, ruko_gl_screen_texture);
    if (ruko_back_page && ruko_back_page->depth == 32) {
        // Engine words are 0xAARRGGBB: in memory blue, green, red, alpha.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sw, sh, GL_BGRA, GL_UNSIGNED_BYTE,
                        ruko_back_page->data);
    } else if (ruko_back_page_32) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sw, sh, GL_RGBA, GL_UNSIGNED_BYTE,
                        ruko_back_page_32->data);
    }
    const int dw = ruko_screen_real_width, dh = ruko_screen_real_height;
    int qx, qy, qw, qh;
    if ((float)sw / (float)sh < (float)dw / (float)dh) {
        qh = dh;
        qw = (dh * sw) / sh;
        qx = (dw - qw) / 2;
        qy = 0;
    } else {
        qw = dw;
        qh = (dw * sh) / sw;
        qx = 0;
        qy = (dh - qh) / 2;
    }
    const float u = (float)sw / (float)screen_texture_w, v = (float)sh / (float)screen_texture_h;
    ruko_gl_start_2d_mode();
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex2i(qx, qy);
    glTexCoord2f(u, 0);
    glVertex2i(qx + qw, qy);
    glTexCoord2f(0, v);
    glVertex2i(qx, qy + qh);
    glTexCoord2f(u, v);
    glVertex2i(qx + qw, qy + qh);
    glEnd();
    ruko_gl_end_2d_mode();
    glFinish();
    SDL_GL_SwapBuffers();
}
