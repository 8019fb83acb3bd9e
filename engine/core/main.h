// Start-up, the frame loop services, the clock and shutdown of the engine.
#pragma once

struct ruko_file;

extern int ruko_inited;
extern int ruko_console;
extern int ruko_quit;
extern int ruko_system_active;
extern int ruko_processing_gui;
extern void (*exit_func)();
extern char ruko_argv0[512];
extern char ruko_app_title[256];
extern int ruko_start_time;
extern int frame_start_t, frame_t;
extern int smoothed_fps; // 16.16
extern int last_mac_cursor_state;
extern int cursor_key_down_t, cursor_key_down;

void ruko_set_argv0(const char *path);
// Before ruko_init: the caption and the per-user folder are named after it.
void ruko_set_application_title(const char *title);
void ruko_set_exit_func(void (*function)());
void ruko_set_load_config_func(void (*function)(const char *line));
void ruko_set_save_config_func(void (*function)(ruko_file *stream));
void ruko_force_frisky();
void ruko_console_program();
void ruko_set_application_icon(const void *icon);

void ruko_init();
// Shuts the engine down and returns; the caller ends the process.
void ruko_exit();
// Logs the message (and writes it to standard error), shuts down, exits with status 1.
[[noreturn]] void ruko_fatal_error(const char *message);
int ruko_system_init();
int ruko_system_exit();

// Frames a second the event pump holds every loop to, sleeping between frames: 0 (the
// default) no limit, -1 the display's refresh (60 when it cannot be known). Scripted runs
// are not held.
extern int ruko_max_fps;

// Once per frame: event pump, GUI pass, mouse sample, music fade step. Returns 0.
int ruko_handle_messages();
int ruko_handle_system_messages();
int ruko_get_time();
void ruko_reset_timer();
int ruko_get_elapsed_time();
// Waits while pumping messages, so events and quit requests are served.
void ruko_rest(int milliseconds);
int ruko_get_fps();
int ruko_is_app_active();
// Frame-time measurement; called by ruko_blit_back_page each frame it shows.
void ruko_measure_frame_time();

// The clock the engine reads. Tests replace it to drive time-dependent behaviour.
extern int (*ruko_time_source)();

// The generic loop for applications that let the engine drive (this game does not).
int ruko_main(int argc, char **argv);
void ruko_main_init();
void ruko_main_update();
void ruko_main_draw();
void ruko_main_exit();
