// Video output: the screen modes and presenting the back page.
#pragma once
#include <cstdint>

struct ruko_bitmap;
struct SDL_Surface;

// Screen modes held in ruko_screen_mode.
enum {
    RUKO_MODE_WINDOW = 0,
    RUKO_MODE_FULLSCREEN = 1,
    RUKO_MODE_SMALL = 2, // half-size window
    RUKO_MODE_LARGE = 3, // 1.5x window
};

// Flags of ruko_set_screen.
enum {
    RUKO_SCREEN_ALWAYS = 3, // bits 1 and 2: set in every mode by custom, ignored
    RUKO_SCREEN_WINDOW = 4,
    RUKO_SCREEN_FULLSCREEN = 8,
    RUKO_SCREEN_SMALL = 16,
    RUKO_SCREEN_LARGE = 64,
};

extern SDL_Surface *sdl_screen;
extern int ruko_screen_real_width, ruko_screen_real_height, ruko_screen_real_depth;
extern int ruko_screen_mode;
extern int desktop_w, desktop_h, desktop_d;
extern int windowed_w, windowed_h;
extern int fullscreen_w, fullscreen_h;
extern int use_opengl;
extern int ruko_gfx_active;
extern ruko_bitmap *ruko_back_page_32;
extern unsigned int ruko_gl_screen_texture;
extern int screen_texture_w, screen_texture_h;
extern char global_str[1024];
// Display colours per palette index for 1:1, the small window and the large window
// (the scaled modes use quarter values), rebuilt from ruko_palette at every conversion.
extern uint32_t emucol[256], emucol_mini[256], emucol_large[256];
extern void *glfuncs[32];
extern int glfuncs_inited;

// Creates the three palettes and starts the video subsystem; sets no mode. Returns 0.
int ruko_gfx_init();
// Destroys the back page, the default cursor and the palettes, then stops video. Returns 0.
int ruko_gfx_exit();
void ruko_gfx_init_video();
void ruko_gfx_exit_video();

// Opens the display; width or height 0 means the desktop size. 0 on success, 1 on failure.
int ruko_set_screen(int w, int h, int depth, int flags);
// Non-zero: from full screen to a window; zero: from a window to full screen.
void ruko_set_windowed(int on);
void ruko_toggle_fullscreen();
// 0 in full screen, 2 in the small window, 1 otherwise.
int ruko_get_windowed();
void ruko_set_windowed_size(int w, int h);
int ruko_get_desktop_width();
// Frames a second the display shows, where the media library can tell; else 60.
int ruko_get_refresh_rate();
int ruko_get_desktop_height();
// Times 20 full-frame conversions; 1 when they take under 110 ms.
int ruko_is_force_32_fast();

// Measures the frame time, draws the fps overlay when wanted and copies the back page out.
void ruko_blit_back_page();
void ruko_flip_screen();
// Converts an already clipped rectangle to the display; flags bit 1 skips index 0.
void ruko_blit_to_video(ruko_bitmap *src, ruko_bitmap *target, int sx, int sy, int dx, int dy,
                        int w, int h, int flags);

// The conversion loops: dst is the address of display pixel (dx, dy), pitch in bytes.
// They read the colour tables that ruko_blit_to_video builds; the table argument lets a
// caller (tests, benchmarks) supply its own.
void blit_from_8_to_32(ruko_bitmap *src, uint8_t *dst, int sx, int sy, int dx, int dy, int w, int h,
                       int pitch, const uint32_t *table);
void blit_from_8_to_32_mini(ruko_bitmap *src, uint8_t *dst, int sx, int sy, int dx, int dy, int w,
                            int h, int pitch, const uint32_t *quarter_table);
void blit_from_8_to_32_triplehalf(ruko_bitmap *src, uint8_t *dst, int sx, int sy, int dx, int dy,
                                  int w, int h, int pitch, const uint32_t *quarter_table);

// OpenGL path.
int ruko_supports_opengl();
void ruko_prepare_opengl_screen(int w, int h);
void ruko_close_opengl_screen();
void ruko_flip_screen_opengl();
void ruko_blit_to_video_opengl(ruko_bitmap *src, int sx, int sy, int dx, int dy, int w, int h);
void ruko_glViewport(int x, int y, int w, int h);
// Where the picture of a sw x sh screen goes in a dw x dh display, aspect kept, centred.
void ruko_gl_letterbox(int sw, int sh, int dw, int dh, int *x, int *y, int *w, int *h);
void ruko_gl_start_2d_mode();
void ruko_gl_end_2d_mode();
void *get_funcaddr(const char *name);
