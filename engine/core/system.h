// Operating-system services: dates, folders, paths, clipboard, opener, threads.
#pragma once
#include <cstdint>
#include <ctime>

struct SDL_Thread;

struct ruko_find_data {
    char path[256];
    char name[256];
    int attrib; // file mode: 0x4000 folder, 0x8000 regular file, permission bits
    int size;
    int time; // modification time, seconds since 1970
    char ext[256];
    int ext_len;
    int mask; // only entries with (attrib & mask) != 0 are reported; -1 reports all
    void *dir;
};

struct ruko_thread {
    int reserved;
    SDL_Thread *thread;
};

// year * 10000 + month * 100 + day of the local date; 0 when it cannot be had.
int ruko_get_date(int *year, int *month, int *day);
// "%Y-%m-%d %H:%M:%S" of a time value in local time; output holds at least 32 bytes.
void ruko_print_date(const time_t *time, char *output);

// Listing a folder: pattern "*.txt" filters by name ending (letter case ignored).
// 0 when an entry was found (it is in the record), 1 when there is none.
int ruko_find_first(const char *path, const char *pattern, ruko_find_data *find, int mask);
int ruko_find_next(ruko_find_data *find);
int ruko_find_close(ruko_find_data *find);
int ruko_file_exists(const char *path);
int ruko_directory_exists(const char *path);
int ruko_mkdir(const char *path);

// Path builders: each writes into a 512-byte output and returns it.
// The desktop (or, lacking one, the pictures or per-user folder) + "/" + name.
char *ruko_prefix_with_desktop_path(const char *name, char *output);
// The per-user data folder (created when missing) + "/" + name; the bare name without HOME.
char *ruko_prefix_with_appdata_path(const char *name, char *output);
// The folder of ruko_argv0 + name.
char *ruko_prefix_with_program_path(const char *name, char *output);

// Clipboard text through a file. 0 on success; non-zero when no tool worked, and for a
// paste also when the clipboard holds nothing (the file is then left empty).
int ruko_load_clipboard_from_file(const char *path);
int ruko_save_clipboard_to_file(const char *path);
// Downloads the address into the file; the tool's exit status (-1 when it cannot run).
int ruko_wget(const char *address, const char *path);
int ruko_open(const char *path);
// Leaves full screen and opens a web address (escaped) or a file with the desktop's opener.
int ruko_launch_html(const char *text);
void ruko_create_osx_launch_html_string(const char *address, char *output, int output_size);

// Runs a program (found on PATH) with an argument vector, never through a shell.
// stdin_path / stdout_path, when given, become its standard input / output (else
// /dev/null). Waits at most timeout_ms (a negative value waits for ever); returns the
// exit status, -1 when it could not be started, -2 when it was still running: with
// kill_on_timeout it is then killed, else it is left to run and reaped later.
int ruko_run_tool(const char *const *argv, const char *stdin_path, const char *stdout_path,
                  int timeout_ms, bool kill_on_timeout);

ruko_thread *ruko_create_thread(int (*function)(void *));
// Waits for the thread to end (no caller of the game makes threads) and frees the record.
void ruko_destroy_thread(ruko_thread *thread);
