// The OpenGL presentation path: the screen texture, letterboxing and the buffer swap.
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstring>

#include "engine/core/log.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/video.h"

// Shows the engine's page in the window as a single textured quad. ruko_prepare_opengl_screen
// needs a current GL context and creates the texture and the 32-bit page.
// ruko_blit_to_video_opengl converts 8-bit pixels into that page, and ruko_flip_screen_opengl
// uploads a page, draws it letterboxed and swaps buffers. The texture id and ruko_back_page_32
// double as readiness flags: while they are zero or null, the flip and the blit return without
// drawing.
void *glfuncs[32];
int glfuncs_inited = 0;

int ruko_supports_opengl()
{
    if (!glfuncs_inited) {
        void *table[32] = {
            (void *)glBegin,        (void *)glEnd,           (void *)glVertex3f,
            (void *)glClearColor,   (void *)glClear,         (void *)glDisable,
            (void *)glEnable,       (void *)glColor4ub,      (void *)glPointSize,
            (void *)glHint,         (void *)glBlendFunc,     (void *)glMatrixMode,
            (void *)glLoadIdentity, (void *)glOrtho,         (void *)glRotatef,
            (void *)glViewport,     (void *)glFogf,          (void *)glPushAttrib,
            (void *)glPopAttrib,    (void *)glPushMatrix,    (void *)glPopMatrix,
            (void *)glTexCoord2f,   (void *)glVertex2i,      (void *)glFinish,
            (void *)glBindTexture,  (void *)glShadeModel,    (void *)glDeleteTextures,
            (void *)glGenTextures,  (void *)glTexParameteri, (void *)glTexImage2D,
            (void *)glGetString,    (void *)glTexSubImage2D,
        };
        // Both arrays hold 32 pointers, so the copy fills glfuncs exactly; an entry added to one
        // needs the other resized too.
        memcpy(glfuncs, table, sizeof table);
        glfuncs_inited = 1;
    }
    return 1;
}

void *get_funcaddr(const char *name)
{
    void *f = SDL_GL_GetProcAddress(name);
    // A leading "!" in the log marks a function that was not found.
    ruko_debugf(f ? "%s " : "!%s ", name);
    return f;
}

// Gives the smallest power of two not below n: 480 gives 512, 512 stays 512, and 0 or less gives
// 1.
static int next_power_of_two(int n)
{
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// w and h set only the viewport; the page and the texture take their size from ruko_screen, which
// must be set up before this call.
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
    // The texture is rounded up, so a 640x480 screen sits in the corner of a 1024x512 texture and
    // the flip must scale its texture coordinates.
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
    // Only mipmap level 0 is supplied. GL's default minifying filter expects mipmaps and would
    // leave the texture incomplete, so a plain filter has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The null pointer reserves storage without filling it; the pixels arrive with glTexSubImage2D
    // at each flip.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, screen_texture_w, screen_texture_h, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);

    const char *vendor = (const char *)glGetString(GL_VENDOR);
    const char *renderer = (const char *)glGetString(GL_RENDERER);
    const char *version = (const char *)glGetString(GL_VERSION);
    ruko_debugf("Screen BPP: %d\n",
                sdl_screen && sdl_screen->format ? sdl_screen->format->BitsPerPixel : 0);
    ruko_debugf("Vendor     : %s\n", vendor ? vendor : "");
    ruko_debugf("Renderer   : %s\n", renderer ? renderer : "");
    ruko_debugf("Version    : %s\n", version ? version : "");
    ruko_debugf("textureid  : %d\n", (int)tex);
    ruko_debug("<");
}

// Clearing the id and the page pointer turns later flips and blits into early returns until the
// screen is prepared again.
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
    if (!ruko_back_page_32 || src->depth != 8) return;
    // A rectangle that leaves the page is dropped whole, not clipped: on a 640-wide page, dx 600
    // with w 40 is drawn, with w 41 nothing is. The source rectangle is the caller's duty.
    if (dx < 0 || dy < 0 || dx + w > ruko_back_page_32->w || dy + h > ruko_back_page_32->h) return;
    calculate_emucol(emucol, 1);
    uint8_t *dst = ruko_back_page_32->line[dy] + (size_t)dx * 4;
    blit_from_8_to_32(src, dst, sx, sy, dx, dy, w, h, ruko_back_page_32->w * 4, emucol);
}

void ruko_glViewport(int, int, int w, int h)
{
    if (!use_opengl) return;
    // Re-creating the window on a resize may have dropped the context with our texture.
    if (ruko_gl_screen_texture && !glIsTexture(ruko_gl_screen_texture)) {
        // Zeroed first so that ruko_prepare_opengl_screen skips its delete: the old id means
        // nothing in the new context.
        ruko_gl_screen_texture = 0;
        ruko_prepare_opengl_screen(w, h);
    }
    glViewport(0, 0, w, h);
}

// Switches to window pixels with the origin at the top left and y growing downwards. It pushes the
// enable flags and both matrices, so each call needs one ruko_gl_end_2d_mode.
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

// Pops what ruko_gl_start_2d_mode pushed. The matrix mode is not among the saved state and is left
// at GL_PROJECTION.
void ruko_gl_end_2d_mode()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

// Fits sw x sh into dw x dh with its proportions kept and centres it. 640x480 in 1920x1080 is the
// narrower shape, so h = 1080, w = 1080 * 640 / 480 = 1440 and x = 240. The source sizes must not
// be zero.
void ruko_gl_letterbox(int sw, int sh, int dw, int dh, int *x, int *y, int *w, int *h)
{
    if ((float)sw / (float)sh < (float)dw / (float)dh) {
        *h = dh;
        *w = (dh * sw) / sh;
        *x = (dw - *w) / 2;
        *y = 0;
    } else {
        *w = dw;
        *h = (dw * sh) / sw;
        *x = 0;
        *y = (dh - *h) / 2;
    }
}

void ruko_flip_screen_opengl()
{
    // Zero sizes would divide by zero in the letterbox arithmetic.
    if (!ruko_gl_screen_texture || !ruko_screen->w || !ruko_screen->h) return;
    const int sw = ruko_screen->w, sh = ruko_screen->h;
    glBindTexture(GL_TEXTURE_2D, ruko_gl_screen_texture);
    if (ruko_back_page && ruko_back_page->depth == 32) {
        // Engine words are 0xAARRGGBB: in memory blue, green, red, alpha.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sw, sh, GL_BGRA, GL_UNSIGNED_BYTE,
                        ruko_back_page->data);
    } else if (ruko_back_page_32) {
        // This page is read as red, green, blue, alpha bytes, so the colours in emucol must follow
        // that order, unlike the engine words above.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sw, sh, GL_RGBA, GL_UNSIGNED_BYTE,
                        ruko_back_page_32->data);
    }
    int qx, qy, qw, qh;
    ruko_gl_letterbox(sw, sh, ruko_screen_real_width, ruko_screen_real_height, &qx, &qy, &qw, &qh);
    // The used share of the texture: 640 / 1024 = 0.625 across and 480 / 512 = 0.9375 down. Using
    // 1 would show the unused margin.
    const float u = (float)sw / (float)screen_texture_w, v = (float)sh / (float)screen_texture_h;
    ruko_gl_start_2d_mode();
    // Strip order is top left, top right, bottom left, bottom right; swapping the last two would
    // fold the quad.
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
