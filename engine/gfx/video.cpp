// Video output: opening the display, converting the back page and presenting it.
#include "engine/gfx/video.h"

#include "engine/gfx/bitmap.h"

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

void ruko_blit_back_page()
{
}

void ruko_flip_screen()
{
}
