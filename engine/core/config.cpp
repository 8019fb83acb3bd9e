// config.txt: the engine's settings, read at start-up and written back at shutdown.
#include "engine/core/config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/main.h"
#include "engine/files/file.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/video.h"

// Keeps the engine's settings in one global, cconfig, and moves them to and from a text file of
// "key value" lines. Loading first fills in defaults, then lets each recognised line overwrite its
// fields, and finally forces the results into usable ranges. Saving refreshes the window mode and
// screen size from the running engine and prints the lines in a form the reader accepts. A load
// that fails for any reason but a missing file sets cconfig.unreadable, which makes a later save
// refuse, so loading has to come before saving. Two optional hooks let other code keep its own
// lines in the same file.
ruko_config cconfig;
// Gets each line that matches no built-in key, with its line ending stripped. That includes blank
// lines and // comments, so the hook has to tolerate both.
void (*ruko_load_config_func)(const char *line) = nullptr;
void (*ruko_save_config_func)(ruko_file *stream) = nullptr;

// Width and height are not set here, so they keep what ruko_config{} gives them. Running this
// again discards everything read so far, including the unreadable and loaded marks.
void ruko_config_defaults()
{
    cconfig = ruko_config{};
    cconfig.depth = 32;
    cconfig.force_32 = 1;
    cconfig.sound_on = 1;
    cconfig.sound_volume = 256;
    cconfig.music_volume = 256;
    cconfig.window_x = -1;
    cconfig.window_y = -1;
    cconfig.mix_buffer_size = 1024;
    cconfig.windib = -1;
}

static int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Ties a key to the one to three fields its values fill, in the order they stand on the line.
// Unused slots are null, and the reader works out the number of values from that.
struct config_key {
    const char *key;
    int32_t *fields[3];
};

// Overlays the stream's lines on the current cconfig, so a key that is absent keeps its value and
// a repeated key ends with its last one. Returns 0, or the stream's error code.
int ruko_config_read(ruko_file *stream)
{
    ruko_debug("Found config.txt\n");
    ruko_debug(">\n");
    // Keys are compared as prefixes and the first match wins, so a key that begins with another
    // key would have to stand before it. go_easy and frame_sleep_ms fill the same field, but only
    // the latter is written back.
    const config_key keys[] = {
        {"video_mode", {&cconfig.width, &cconfig.height, &cconfig.depth}},
        {"windowed", {&cconfig.windowed}},
        {"force_32", {&cconfig.force_32}},
        {"go_easy", {&cconfig.frame_sleep_ms}},
        {"frame_sleep_ms", {&cconfig.frame_sleep_ms}},
        {"sound_volume", {&cconfig.sound_volume}},
        {"music_volume", {&cconfig.music_volume}},
        {"mix_buffer_size", {&cconfig.mix_buffer_size}},
        {"windib", {&cconfig.windib}},
        {"opengl_blit", {&cconfig.opengl_blit}},
        {"show_fps", {&cconfig.show_fps}},
        {"large_window", {&cconfig.large_window}},
        {"frameless", {&cconfig.frameless}},
        {"window_position", {&cconfig.window_x, &cconfig.window_y}},
    };
    int counter = 1;
    while (!ruko_feof(stream)) {
        char line[255];
        if (!ruko_fgets_sensitive(line, sizeof line, stream)) {
            if (ruko_ferror(stream)) break;
            line[0] = 0;
        }
        // A line longer than the buffer is cut: its tail is dropped, not read as a line of
        // its own (where it could set any key).
        if (std::strlen(line) == sizeof line - 1)
            while (!ruko_feof(stream)) {
                int c = ruko_fgetc(stream);
                if (c == 10 || c == 13 || c == EOF) break;
            }
        size_t len = std::strlen(line);
        while (len && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = 0;
        // This test only affects the log: comments and blank lines still go through the key search
        // below. The counter therefore numbers logged lines, not lines of the file.
        if (line[0] && line[0] != '/') {
            ruko_debugf("%02d %s\n", counter, line);
            counter++;
        }
        const config_key *match = nullptr;
        for (const config_key &k : keys)
            if (std::strncmp(line, k.key, std::strlen(k.key)) == 0) {
                match = &k;
                break;
            }
        if (!match) {
            if (ruko_load_config_func) ruko_load_config_func(line);
            continue;
        }
        // Parsing starts right behind the key. The trailing // remark that the writer adds stops
        // sscanf, so it does no harm.
        const char *value = line + std::strlen(match->key);
        int v[3];
        int wanted = match->fields[2] ? 3 : match->fields[1] ? 2 : 1;
        // Each field takes its value only when all of the line's values could be read in
        // turn; sscanf fills the leading ones it could read.
        int got = std::sscanf(value, " %d %d %d", &v[0], &v[1], &v[2]);
        // "video_mode 800 600" gives got = 2: width and height change and depth stays as it was. A
        // key with nothing after it gives EOF, which is negative, so no field is touched.
        for (int i = 0; i < wanted && i < got; i++) *match->fields[i] = v[i];
        if (match->fields[0] == &cconfig.window_x)
            ruko_debugf("new window position: %d, %d\n", cconfig.window_x, cconfig.window_y);
    }
    ruko_debug("<\n");
    int err = ruko_ferror(stream);
    if (err) ruko_debugf("config.txt: read error: %s\n", std::strerror(err));
    // Only values the engine can use, so that they are also written back that way.
    cconfig.width = clamp(cconfig.width, 0, 16384);
    cconfig.height = clamp(cconfig.height, 0, 16384);
    if (cconfig.depth != 8 && cconfig.depth != 16 && cconfig.depth != 24 && cconfig.depth != 32)
        cconfig.depth = 32;
    cconfig.windowed = clamp(cconfig.windowed, 0, 2);
    cconfig.force_32 = clamp(cconfig.force_32, 0, 1);
    cconfig.windib = clamp(cconfig.windib, -1, 1);
    cconfig.opengl_blit = clamp(cconfig.opengl_blit, 0, 1);
    cconfig.show_fps = clamp(cconfig.show_fps, 0, 1);
    cconfig.large_window = clamp(cconfig.large_window, 0, 1);
    cconfig.frameless = clamp(cconfig.frameless, 0, 1);
    cconfig.window_x = clamp(cconfig.window_x, -1, 16384);
    cconfig.window_y = clamp(cconfig.window_y, -1, 16384);
    cconfig.frame_sleep_ms = clamp(cconfig.frame_sleep_ms, 0, 500);
    cconfig.sound_volume = clamp(cconfig.sound_volume, 0, 256);
    cconfig.music_volume = clamp(cconfig.music_volume, 0, 256);
    // An out-of-range size falls back to 1024 instead of the nearest bound: both 256 and 10000
    // become 1024, while 1000 is kept.
    if (cconfig.mix_buffer_size < 512 || cconfig.mix_buffer_size > 8192)
        cconfig.mix_buffer_size = 1024;
    // Returned only after the clamping, so even a partly read file leaves usable values; loaded is
    // not set in that case.
    if (err) return err;
    cconfig.loaded = 1;
    return 0;
}

void ruko_config_load()
{
    ruko_config_defaults();
    // Cleared so that an ENOENT left by some earlier call cannot pass for a missing config.txt.
    errno = 0;
    ruko_file *f = ruko_fopen_frisky("config.txt", "rb");
    if (!f) {
        // Only a config.txt that is not there means the defaults; any other failure keeps
        // the file from being written over at exit.
        if (errno != ENOENT) {
            cconfig.unreadable = 1;
            ruko_debugf("config.txt cannot be read (%s); it will not be saved\n",
                        std::strerror(errno));
        }
        return;
    }
    // The values read before the error stay in force for this run; only saving is blocked.
    if (ruko_config_read(f) != 0) {
        cconfig.unreadable = 1;
        ruko_debug("config.txt could not be read whole; it will not be saved\n");
    }
    ruko_fclose(f);
}

// The keys printed here must match the table in ruko_config_read, or a setting would be lost on
// the next start.
void ruko_config_write(ruko_file *f)
{
    const char *rule = "// - - - - - - - - - - - - - - - - - - - - - - - - - - - -\n";
    ruko_fprintf(f, "%s", rule);
    ruko_fprintf(f, "// Configuration for %s\n// \n", ruko_app_title);
    ruko_fprintf(f, "// config.txt is read on startup and saved on exit.\n");
    ruko_fprintf(f, "// To generate the default config.txt, delete this file.\n// \n");
    ruko_fprintf(f, "%s", rule);
    ruko_fprintf(f, "\n// :: Video Settings\n\n");
    ruko_fprintf(
        f,
        "video_mode %d %d %d // set the width, height and bitdepth. ignored by fixed-res games.\n",
        cconfig.width, cconfig.height, cconfig.depth);
    ruko_fprintf(
        f,
        "windib %d // Windows only. -1: use SDL's default  0: use directx  1: use windib driver\n",
        cconfig.windib);
    ruko_fprintf(
        f,
        "opengl_blit %d // Linux and Max OSX. Use opengl for blitting to screen (and to allow "
        "resizable window)\n",
        cconfig.opengl_blit);
    ruko_fprintf(f, "show_fps %d // Draw frames per second in the corner\n", cconfig.show_fps);
    ruko_fprintf(f, "\n// :: Window Settings\n\n");
    ruko_fprintf(f, "windowed %d // 1 to start up in windowed mode\n", cconfig.windowed);
    ruko_fprintf(
        f,
        "window_position %d %d // x and y position of window, or -1, -1 to let the window manager "
        "decide\n",
        cconfig.window_x, cconfig.window_y);
    ruko_fprintf(f, "frameless %d // 1 to use a window with no frame\n", cconfig.frameless);
    ruko_fprintf(f, "large_window %d // For fixed-resolution games, scale to 1.5x in software.\n",
                 cconfig.large_window);
    ruko_fprintf(f, "\n// :: System Settings\n\n");
    ruko_fprintf(
        f,
        "frame_sleep_ms %d // number of milli seconds to sleep each frame. To save laptop battery "
        "power, try 20\n",
        cconfig.frame_sleep_ms);
    ruko_fprintf(f, "\n// :: Audio Settings\n\n");
    ruko_fprintf(f, "sound_volume %d // 0..256\n", cconfig.sound_volume);
    ruko_fprintf(f, "music_volume %d // 0..256\n", cconfig.music_volume);
    ruko_fprintf(f, "mix_buffer_size %d // usually 1024. Try 2048 if you get choppy sound\n",
                 cconfig.mix_buffer_size);
    ruko_fprintf(f, "\n// :: %s settings\n\n", ruko_app_title);
    // Lines the hook prints come back through ruko_load_config_func, provided they do not begin
    // with a built-in key.
    if (ruko_save_config_func) ruko_save_config_func(f);
}

// Returns 0 once the file is written and closed, -1 otherwise.
int ruko_config_save()
{
    if (cconfig.unreadable) {
        ruko_debug("config.txt could not be read at start-up; left as it is\n");
        return -1;
    }
    ruko_file *f = ruko_fopen_frisky_replace("config.txt");
    if (!f) {
        ruko_debugf("config.txt: cannot create its temporary file: %s\n", std::strerror(errno));
        return -1;
    }
    // Done after the open, so a failed open leaves cconfig unchanged.
    cconfig.windowed = ruko_get_windowed();
    // Without both a back page and a screen there is no current size to take, and the width,
    // height and depth already in cconfig are written again.
    if (ruko_back_page && ruko_screen) {
        cconfig.width = ruko_screen->w;
        cconfig.height = ruko_screen->h;
        cconfig.depth = ruko_screen->depth;
    }
    ruko_config_write(f);
    // The print calls' results are not looked at; the close decides whether the save counts as
    // done.
    if (ruko_fclose(f) != 0) {
        ruko_debug("config.txt could not be saved\n");
        return -1;
    }
    return 0;
}
