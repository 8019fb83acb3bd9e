// The engine settings record and config.txt.
#pragma once
#include <cstdint>

struct ruko_file;

// The engine's settings, in file order of the fields; defaults in ruko_config_defaults.
struct ruko_config {
    int32_t loaded; // 1 once a config.txt was read completely
    int32_t width, height, depth;
    int32_t windowed; // 0 full screen, 1 window, 2 small window
    int32_t force_32;
    int32_t sound_on;
    int32_t sound_volume, music_volume; // 0..256
    int32_t frame_sleep_ms;             // 0..500, slept at the start of every event pump
    int32_t no_quit_keys;
    int32_t frameless;
    int32_t window_x, window_y; // -1 lets the window manager decide
    int32_t mix_buffer_size;    // 512..8192
    int32_t windib;
    int32_t opengl_blit;
    int32_t show_fps;
    int32_t compress_pods;
    int32_t large_window;
    // The config.txt found could not be read (a read error, no permission, a folder): it is
    // then never written over at exit, so the player's settings are not lost.
    int32_t unreadable;
};

extern ruko_config cconfig;
extern void (*ruko_load_config_func)(const char *line);
extern void (*ruko_save_config_func)(ruko_file *stream);

void ruko_config_defaults();
// Resets cconfig to its defaults, then reads config.txt when one is found. A config.txt that
// exists but cannot be read sets cconfig.unreadable and is logged.
void ruko_config_load();
// Writes config.txt (replacing the old one atomically); the application's save hook adds its
// lines after the heading. Returns 0, or non-zero when the file could not be written (logged),
// or was left alone because it could not be read at start-up.
int ruko_config_save();
// The reading and writing themselves, over any open stream. Every value is clamped to what
// the engine can use. ruko_config_read returns 0, or the errno value of a read error.
int ruko_config_read(ruko_file *stream);
void ruko_config_write(ruko_file *stream);
