// Engine start-up and shutdown, the event pump and per-frame services, the clock.
#include "engine/core/main.h"
#include "engine/core/script.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/audio/sound.h"
#include "engine/core/config.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/maths.h"
#include "engine/core/system.h"
#include "engine/files/file.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/text.h"
#include "engine/gfx/video.h"
#include "engine/gui/gui.h"

void ruko_text_init();
void ruko_text_exit();

int ruko_inited = 0;
int ruko_console = 0;
int ruko_quit = 0;
int ruko_system_active = 1;
int ruko_processing_gui = 0;
void (*exit_func)() = nullptr;
char ruko_argv0[512];
char ruko_app_title[256] = "RukoAppTitle";
int ruko_start_time = 0;
int frame_start_t = 0, frame_t = 0;
int smoothed_fps = 0x200000;
int last_mac_cursor_state = -1;
int cursor_key_down_t = 0, cursor_key_down = 0;

static int sdl_ticks()
{
    return (int)SDL_GetTicks();
}
int (*ruko_time_source)() = sdl_ticks;

static void copy_text(char *dst, size_t size, const char *src)
{
    std::snprintf(dst, size, "%s", src ? src : "");
}

void ruko_set_argv0(const char *path)
{
    copy_text(ruko_argv0, sizeof ruko_argv0, path);
}
void ruko_set_application_title(const char *title)
{
    copy_text(ruko_app_title, sizeof ruko_app_title, title);
}
void ruko_set_exit_func(void (*function)())
{
    exit_func = function;
}
void ruko_set_load_config_func(void (*function)(const char *line))
{
    ruko_load_config_func = function;
}
void ruko_set_save_config_func(void (*function)(ruko_file *stream))
{
    ruko_save_config_func = function;
}
void ruko_force_frisky()
{
    force_frisky = 1;
}
void ruko_console_program()
{
    ruko_console = 1;
}
void ruko_set_application_icon(const void *) {}

// A failure the user must hear of even with no log: standard error too.
static void report_fatal(const char *message)
{
    std::snprintf(ruko_debug_string, sizeof ruko_debug_string, "\n\n** FATAL ERROR: %s\n\n",
                  message);
    ruko_debug(ruko_debug_string);
    std::fprintf(stderr, "%s: fatal error: %s%s", ruko_app_title, message,
                 message[0] && message[std::strlen(message) - 1] == '\n' ? "" : "\n");
}

int ruko_system_init()
{
    ruko_debugf("SDL version %d.%d.%d\n", SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_PATCHLEVEL);
    if (!cconfig.opengl_blit) {
        // The SDL 1.2 layer presents through an SDL2 renderer, which by default is OpenGL, and
        // SDL2 probes OpenGL for the window's framebuffer as well: either loads the whole GL
        // stack (some 90 MB with a software rasteriser) for a picture the game converts itself.
        // Without OpenGL asked for, present through SDL2's software renderer and its plain
        // framebuffer. A user's own setting of either wins.
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    }
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        char error[512];
        copy_text(error, sizeof error, SDL_GetError());
        ruko_debug("SDL_Init failed\n");
        ruko_debug(error);
        std::fprintf(stderr, "%s: SDL_Init failed: %s\n", ruko_app_title, error);
        report_fatal("ruko_system_init failed\n");
        ruko_exit();
        std::exit(1);
    }
    SDL_WM_SetCaption(ruko_app_title, ruko_app_title);
    SDL_EnableUNICODE(1);
    SDL_EnableKeyRepeat(500, 30);
    return 0;
}

// Releases the media library last of all, so the display and the window are handed back and
// nothing of it outlives the engine.
int ruko_system_exit()
{
    SDL_Quit();
    return 0;
}

// The previous log becomes log.old.txt, so that a log that cannot be written (a full disk)
// does not take the last record with it.
static ruko_file *open_log()
{
    char full[512];
    if (force_frisky) ruko_prefix_with_appdata_path("log.txt", full);
    else std::snprintf(full, sizeof full, "log.txt");
    std::string old = full;
    old.replace(old.size() - 7, 7, "log.old.txt");
    std::rename(full, old.c_str());
    return ruko_fopen_frisky("log.txt", "w");
}

// The per-user folder, without its trailing separator.
static std::string appdata_folder()
{
    char full[512];
    ruko_prefix_with_appdata_path("", full);
    std::string f = full;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

void ruko_init()
{
    if (ruko_inited) return;
    ruko_items_created = 0;
    ruko_debug_file0 = open_log();
    ruko_debug_file = ruko_debug_file0 ? ruko_debug_file0->fp : nullptr;
    ruko_debug(">ruko_init\n");
    ruko_debugf("platform: %s\n", "Linux");
    if (force_frisky) ruko_remove_stale_temporaries(appdata_folder().c_str());
    ruko_config_load();
    if (!ruko_console) {
        ruko_debug("ruko_system_init\n");
        ruko_system_init();
        ruko_debug("ruko_reset_timer\n");
        ruko_reset_timer();
        ruko_debug("ruko_gui_init\n");
        ruko_gui_init();
        ruko_debug("ruko_keys_init\n");
        ruko_keys_init();
        ruko_debug("ruko_text_init\n");
        ruko_text_init();
        ruko_debug("ruko_gfx_init\n");
        ruko_gfx_init();
    }
    ruko_srand(0);
    ruko_debug("<ok\n");
    ruko_inited = 1;
}

void ruko_exit()
{
    if (!ruko_inited) return;
    ruko_script_finish(); // a timedemo's figures, while the log is still open
    ruko_inited = 0;
    ruko_debug(">ruko_exit\n");
    ruko_debug("cmusic_stop\n");
    cmusic_stop(ruko_current_music, 0);
    ruko_debug("exit_func\n");
    if (exit_func) exit_func();
    ruko_debug("ruko_config_save\n");
    if (ruko_config_save() != 0 && !cconfig.unreadable)
        std::fprintf(stderr, "%s: config.txt could not be saved\n", ruko_app_title);
    ruko_debug("ruko_sound_exit\n");
    ruko_sound_exit();
    ruko_debug("ruko_gfx_exit\n");
    ruko_gfx_exit();
    ruko_debug("ruko_joystick_exit\n");
    ruko_joystick_exit();
    ruko_debug("ruko_system_exit\n");
    if (!ruko_console) {
        ruko_text_exit();
        ruko_keys_exit();
        ruko_gui_exit();
        ruko_system_exit();
    }
    ruko_debugf("ruko_items_created: %d\n", ruko_items_created.load());
    ruko_debug("<ok\n");
    if (ruko_debug_file0) {
        ruko_fclose(ruko_debug_file0);
        ruko_debug_file0 = nullptr;
    }
    ruko_debug_file = nullptr;
}

void ruko_fatal_error(const char *message)
{
    char copy[900];
    copy_text(copy, sizeof copy, message);
    report_fatal(copy);
    ruko_exit();
    // A failure must not look like success to whoever started us.
    std::exit(1);
}

int ruko_get_time()
{
    return ruko_time_source();
}

void ruko_reset_timer()
{
    ruko_start_time = ruko_get_time();
}

int ruko_get_elapsed_time()
{
    int now = ruko_get_time();
    int elapsed = (int)((unsigned)now - (unsigned)ruko_start_time);
    if (elapsed < 0) {
        ruko_start_time = now;
        return 0;
    }
    return elapsed;
}

int ruko_get_fps()
{
    return smoothed_fps >> 16;
}

int ruko_is_app_active()
{
    Uint8 state = SDL_GetAppState();
    return (state & SDL_APPINPUTFOCUS) && (state & SDL_APPACTIVE) ? 1 : 0;
}

void ruko_measure_frame_time()
{
    int now = ruko_get_time();
    if (frame_start_t == 0) frame_start_t = now;
    // Differences of the millisecond clock are taken modulo 2^32, so a wrap costs one odd frame.
    int elapsed = (int)((unsigned)now - (unsigned)frame_start_t);
    frame_t = (int)(((int64_t)elapsed + 9 * (int64_t)frame_t) / 10);
    frame_start_t = ruko_get_time();
    int sample = frame_t > 0 ? ((1000 / (frame_t < 1000 ? frame_t : 1000)) * 7) << 16 : 7000 << 16;
    smoothed_fps = (int)(((int64_t)sample + smoothed_fps) / 8);
}

static void update_system_cursor()
{
    if (!sdl_screen || ruko_screen_mode == RUKO_MODE_FULLSCREEN) return;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    int wanted =
        x <= 0 || y <= 0 || x >= ruko_screen_real_width - 1 || y >= ruko_screen_real_height - 1;
    if (wanted != last_mac_cursor_state) {
        SDL_ShowCursor(wanted ? SDL_ENABLE : SDL_DISABLE);
        last_mac_cursor_state = wanted;
    }
}

int ruko_max_fps = 0;

// Holds the pump to ruko_max_fps calls a second by sleeping until the next one is due. A frame
// that comes late starts the count again rather than letting the next ones catch up.
static void pace_frames()
{
    using clock = std::chrono::steady_clock;
    static clock::time_point due;
    const int fps = ruko_max_fps < 0 ? ruko_get_refresh_rate() : ruko_max_fps;
    if (fps <= 0) return;
    const auto period = std::chrono::nanoseconds(1000000000LL / fps);
    const clock::time_point now = clock::now();
    if (now < due) {
        std::this_thread::sleep_until(due);
        due += period;
    } else {
        due = now + period;
    }
}

int ruko_handle_system_messages()
{
    if (cconfig.frame_sleep_ms > 0 && !ruko_timedemo) SDL_Delay((Uint32)cconfig.frame_sleep_ms);
    // Scripted runs keep their own time: real time, or flat out as a timedemo.
    if (!ruko_script_active && ruko_max_fps != 0) pace_frames();
    SDL_Event e;
    if (ruko_script_active) {
        // Input comes from the script; of the window's own events only a close request counts.
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT && ruko_inited) {
                ruko_script_finish();
                if (ruko_system_active) ruko_clear_bitmap(ruko_screen);
                ruko_exit();
                std::exit(0);
            }
        ruko_script_pump();
        ruko_input_cursor_repeat();
        return 0;
    }
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_KEYDOWN:
            ruko_input_key_down(e.key.keysym.sym, e.key.keysym.unicode, e.key.keysym.mod);
            break;
        case SDL_KEYUP: ruko_input_key_up(e.key.keysym.sym); break;
        case SDL_JOYAXISMOTION:
            ruko_input_joystick_axis(e.jaxis.which, e.jaxis.axis, e.jaxis.value);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            ruko_input_joystick_button(e.jbutton.which, e.jbutton.button,
                                       e.jbutton.state == SDL_PRESSED);
            break;
        case SDL_QUIT:
            // During the shutdown itself (its hooks rest and pump) a close request changes
            // nothing: leaving from inside it would skip writing the settings.
            if (!ruko_inited) break;
            if (ruko_system_active) ruko_clear_bitmap(ruko_screen);
            ruko_exit();
            std::exit(0);
        case SDL_VIDEORESIZE:
            // Only the OpenGL window scales its picture; a software window keeps its mode.
            if (!use_opengl) break;
            ruko_screen_real_width = e.resize.w;
            ruko_screen_real_height = e.resize.h;
            sdl_screen = SDL_SetVideoMode(e.resize.w, e.resize.h, 32, SDL_OPENGL | SDL_RESIZABLE);
            ruko_glViewport(0, 0, e.resize.w, e.resize.h);
            break;
        default: break;
        }
    }
    update_system_cursor();
    ruko_input_cursor_repeat();
    return 0;
}

int ruko_handle_messages()
{
    if (!ruko_system_active)
        for (int i = 0; i < 10; i++) ruko_handle_system_messages();
    int result = ruko_handle_system_messages();
    if (!ruko_processing_gui) {
        ruko_processing_gui = 1;
        ruko_process_gui();
        ruko_processing_gui = 0;
    }
    ruko_get_keys();
    ruko_update_music_fading();
    return result;
}

void ruko_rest(int milliseconds)
{
    unsigned target = (unsigned)ruko_get_time() + (unsigned)milliseconds;
    while ((int)((unsigned)ruko_get_time() - target) < 0) ruko_handle_messages();
}
