// config.txt: the exact text written for the defaults, reading back, clamping, prefix keys, the
// hooks.
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/core/config.h"
#include "engine/core/main.h"
#include "engine/files/file.h"

namespace {

// Any change to a default, a comment or the order of the settings has to be repeated here.
// Quillmoor is the title set in SetUp, and force_32 is missing because it is never written. The
// text ends after the last heading and its blank line, which is where the save hook's lines
// follow.
const char *default_file =
    "// - - - - - - - - - - - - - - - - - - - - - - - - - - - -\n"
    "// Configuration for Quillmoor\n"
    "// \n"
    "// config.txt is read on startup and saved on exit.\n"
    "// To generate the default config.txt, delete this file.\n"
    "// \n"
    "// - - - - - - - - - - - - - - - - - - - - - - - - - - - -\n"
    "\n"
    "// :: Video Settings\n"
    "\n"
    "video_mode 0 0 32 // set the width, height and bitdepth. ignored by fixed-res games.\n"
    "windib -1 // Windows only. -1: use SDL's default  0: use directx  1: use windib driver\n"
    "opengl_blit 0 // Linux and Max OSX. Use opengl for blitting to screen (and to allow resizable "
    "window)\n"
    "show_fps 0 // Draw frames per second in the corner\n"
    "\n"
    "// :: Window Settings\n"
    "\n"
    "windowed 0 // 1 to start up in windowed mode\n"
    "window_position -1 -1 // x and y position of window, or -1, -1 to let the window manager "
    "decide\n"
    "frameless 0 // 1 to use a window with no frame\n"
    "large_window 0 // For fixed-resolution games, scale to 1.5x in software.\n"
    "\n"
    "// :: System Settings\n"
    "\n"
    "frame_sleep_ms 0 // number of milli seconds to sleep each frame. To save laptop battery "
    "power, try 20\n"
    "\n"
    "// :: Audio Settings\n"
    "\n"
    "sound_volume 256 // 0..256\n"
    "music_volume 256 // 0..256\n"
    "mix_buffer_size 1024 // usually 1024. Try 2048 if you get choppy sound\n"
    "\n"
    "// :: Quillmoor settings\n"
    "\n";

// Global because the hook is a plain function pointer and has no other place to keep its lines.
// SetUp empties it, and a test that reads several texts must empty it in between.
std::vector<std::string> hook_lines;
void record_line(const char *line)
{
    hook_lines.push_back(line);
}
void save_game_lines(ruko_file *f)
{
    ruko_fprintf(f, "player 3\n");
}

// Reads the text as config.txt would be read; returns what the log showed.
std::string read_config(const std::string &text)
{
    log_capture log;
    // Starting from the defaults makes each call independent: a field the text does not set holds
    // its default, not what an earlier read left.
    ruko_config_defaults();
    // The length is passed along, so the size of the text does not depend on a terminator.
    ruko_file *f = ruko_fopen_memory(text.data(), (int32_t)text.size());
    ruko_config_read(f);
    ruko_fclose(f);
    return log.text();
}

std::string write_config()
{
    cbuffer *b = ruko_create_buffer(0);
    ruko_config_write(b);
    // pos is where the next byte would go and so the number of bytes written. The copy must be
    // made before the buffer is destroyed.
    std::string s((char *)b->data, (size_t)b->pos);
    ruko_destroy_buffer(b);
    return s;
}

} // namespace

// The settings, the title and both hooks are globals of the engine, so they are put into a known
// state before each test, and hooks and settings again after it.
class Config : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruko_set_application_title("Quillmoor");
        hook_lines.clear();
        ruko_set_load_config_func(nullptr);
        ruko_set_save_config_func(nullptr);
    }
    void TearDown() override
    {
        // The hooks point at functions of this file and must not stay set for other tests in the
        // same process.
        ruko_set_load_config_func(nullptr);
        ruko_set_save_config_func(nullptr);
        ruko_config_defaults();
    }
};

TEST_F(Config, DefaultsAreWrittenByteForByte)
{
    ruko_config_defaults();
    EXPECT_EQ(write_config(), default_file);
}

TEST_F(Config, SavedFileReadsBackToTheSameFields)
{
    // Each value below differs from its default and lies inside its allowed range, so neither a
    // key that is not saved nor clamping can go unnoticed. A new setting needs such a value here
    // too: left at its default, it would pass even if it were never written.
    ruko_config_defaults();
    cconfig.width = 800;
    cconfig.height = 600;
    cconfig.depth = 8;
    cconfig.windowed = 2;
    cconfig.window_x = 100;
    cconfig.window_y = 50;
    cconfig.frame_sleep_ms = 20;
    cconfig.sound_volume = 0;
    cconfig.music_volume = 129;
    cconfig.mix_buffer_size = 8192;
    cconfig.opengl_blit = cconfig.show_fps = cconfig.frameless = cconfig.large_window = 1;
    cconfig.windib = 1;
    cconfig.force_32 = 0;
    // Copied before the read, which overwrites cconfig.
    ruko_config before = cconfig;
    std::string text = write_config();
    read_config(text);
    // Reading marks the settings as loaded, which they were not when the copy was made.
    before.loaded = 1;
    before.force_32 = 1; // never written, so back at its default
    EXPECT_EQ(std::memcmp(&before, &cconfig, sizeof before), 0);
}

TEST_F(Config, ValuesAreClampedToTheirRanges)
{
    // Values out of range end in one of two ways. Most move to the nearest limit, as
    // frame_sleep_ms 900 becomes 500 and -3 becomes 0. The buffer size and the colour depth fall
    // back to their defaults instead: mix_buffer_size 8193 gives 1024, not 8192, and a depth of 12
    // gives 32.
    struct {
        const char *line;
        // A pointer to a member, so that each row names the one field it checks; lines that set
        // several fields appear once for each.
        int32_t ruko_config::*field;
        int32_t expected;
    } cases[] = {
        {"frame_sleep_ms 900", &ruko_config::frame_sleep_ms, 500},
        {"frame_sleep_ms -3", &ruko_config::frame_sleep_ms, 0},
        {"sound_volume 300", &ruko_config::sound_volume, 256},
        {"music_volume -1", &ruko_config::music_volume, 0},
        {"mix_buffer_size 256", &ruko_config::mix_buffer_size, 1024},
        {"mix_buffer_size 8193", &ruko_config::mix_buffer_size, 1024},
        {"mix_buffer_size 8192", &ruko_config::mix_buffer_size, 8192},
        {"mix_buffer_size 512", &ruko_config::mix_buffer_size, 512},
        {"windowed 1", &ruko_config::windowed, 1},
        {"windowedxyz 1", &ruko_config::windowed, 0}, // the key matches, the value cannot be read
        {"windowed", &ruko_config::windowed, 0},
        {"  windowed 1", &ruko_config::windowed, 0}, // not at the start of the line
        {"force_32 0", &ruko_config::force_32, 0},
        {"go_easy 20", &ruko_config::frame_sleep_ms, 20},
        {"go_easy 20\nframe_sleep_ms 5", &ruko_config::frame_sleep_ms, 5},
        {"video_mode 640 480", &ruko_config::depth, 32}, // the third value is missing
        {"video_mode 640 480", &ruko_config::height, 480},
        {"large_window\t1", &ruko_config::large_window, 1},
        // Every key holds only what the engine can use, and is written back so.
        {"large_window 9", &ruko_config::large_window, 1},
        {"show_fps 3", &ruko_config::show_fps, 1},
        {"show_fps -2", &ruko_config::show_fps, 0},
        {"windowed 7", &ruko_config::windowed, 2},
        {"windowed -1", &ruko_config::windowed, 0},
        {"opengl_blit 4", &ruko_config::opengl_blit, 1},
        {"frameless 2", &ruko_config::frameless, 1},
        {"force_32 5", &ruko_config::force_32, 1},
        {"windib 3", &ruko_config::windib, 1},
        {"window_position -99999 99999", &ruko_config::window_x, -1},
        {"window_position -99999 99999", &ruko_config::window_y, 16384},
        {"window_position 100 50", &ruko_config::window_x, 100},
        {"video_mode 640 480 12", &ruko_config::depth, 32},
        {"video_mode -640 99999 16", &ruko_config::width, 0},
        {"video_mode -640 99999 16", &ruko_config::height, 16384},
        {"video_mode -640 99999 16", &ruko_config::depth, 16},
    };
    for (auto &c : cases) {
        read_config(c.line);
        EXPECT_EQ(cconfig.*c.field, c.expected) << c.line;
        // Holds for lines with unusable values as well: loaded says that a file was read, not that
        // its values were good.
        EXPECT_EQ(cconfig.loaded, 1);
    }
    // The tail of a line cut at the buffer is dropped, not read as a line that sets a key.
    read_config("// " + std::string(251, 'x') + "show_fps 1\nsound_volume 5\n");
    // The comment mark and 251 letters make 254 characters, the longest line the reader hands on,
    // so "show_fps 1" begins exactly at the cut. Treated as a line of its own it would set the
    // field to 1. The next real line must still be read.
    EXPECT_EQ(cconfig.show_fps, 0);
    EXPECT_EQ(cconfig.sound_volume, 5);
    read_config("show_fps 3\nlarge_window 9\nwindow_position -99999 99999\n");
    std::string written = write_config();
    // The newline in front and the blank behind pin down the whole entry: "show_fps 1 " cannot
    // match a value of 10, nor a key in the middle of a line.
    for (const char *line : {"\nshow_fps 1 ", "\nlarge_window 1 ", "\nwindow_position -1 16384 "})
        EXPECT_NE(written.find(line), std::string::npos) << line;
    read_config("frame_sleep_ms 900\n");
    ruko_config expected;
    ruko_config_defaults();
    // The defaults are copied before the second read, then only the two fields that should change
    // are set by hand. Comparing the whole struct shows that one key leaves every other field
    // alone.
    expected = cconfig;
    read_config("frame_sleep_ms 900\n");
    expected.loaded = 1;
    expected.frame_sleep_ms = 500;
    EXPECT_EQ(std::memcmp(&expected, &cconfig, sizeof expected), 0);
}

TEST_F(Config, LogNumbersTheMeaningfulLinesAndTheWindowPosition)
{
    std::string log = read_config("// a comment\n\nwindow_position 100 50\r\nunknown thing\n");
    EXPECT_EQ(cconfig.window_x, 100);
    EXPECT_EQ(cconfig.window_y, 50);
    // Comment and blank lines are shown in no form and take no number, while an unknown line does
    // take one. The carriage return of the \r\n ending is gone from the log.
    EXPECT_EQ(log,
              "Found config.txt\n\n  01 window_position 100 50\n  new window position: 100, 50\n"
              "  02 unknown thing\n\n");
}

TEST_F(Config, UnknownCommentAndBlankLinesGoToTheHook)
{
    ruko_set_load_config_func(record_line);
    read_config("// heading\n\nvolume_of_game 3\nsound_volume 10\n// :: Quillmoor settings\n");
    // The hook gets the lines in file order, blank ones as empty strings. sound_volume is missing
    // because the engine uses that line itself.
    EXPECT_EQ(hook_lines, (std::vector<std::string>{"// heading", "", "volume_of_game 3",
                                                    "// :: Quillmoor settings"}));
    EXPECT_EQ(cconfig.sound_volume, 10);
}

TEST_F(Config, SaveHookFollowsTheHeading)
{
    ruko_config_defaults();
    ruko_set_save_config_func(save_game_lines);
    // The hook's line follows the last heading directly, with nothing added before or after it.
    EXPECT_EQ(write_config(), std::string(default_file) + "player 3\n");
}

TEST_F(Config, LoadAndSaveUseThePerUserFolder)
{
    std::string home = make_scratch_folder("config");
    env_override h("HOME", home.c_str());
    // With XDG_DATA_HOME unset, the per-user data folder is .local/share under HOME, which here is
    // the scratch folder.
    env_override x("XDG_DATA_HOME", nullptr);
    // A global of the engine, so its value is put back at the end for the other tests.
    int saved_frisky = force_frisky;
    force_frisky = 1;
    ruko_config_load();
    EXPECT_EQ(cconfig.loaded, 0); // no file yet: defaults
    cconfig.sound_volume = 77;
    EXPECT_EQ(ruko_config_save(), 0);
    // The scratch home starts out empty, so the folders on this path were made by the engine.
    std::string path = home + "/.local/share/Quillmoor/config.txt";
    EXPECT_NE(read_whole_file(path).find("sound_volume 77 // 0..256\n"), std::string::npos);
    ruko_config_load();
    EXPECT_EQ(cconfig.loaded, 1);
    EXPECT_EQ(cconfig.sound_volume, 77);
    force_frisky = saved_frisky;
    remove_folder(home);
}

// Any bytes at all, long lines and stray terminators included, read without harm.
TEST_F(Config, ArbitraryBytesAreReadSafely)
{
    ruko_set_load_config_func(record_line);
    // A fixed seed gives the same texts on every run, so a failing round can be repeated.
    uint32_t seed = 12345;
    // Unsigned arithmetic wraps on overflow, which this generator relies on.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    const char *pieces[] = {"video_mode",   "window_position",
                            " -2147483648", " 99999999999",
                            "\r",           "\n",
                            "//",           "windowed",
                            "%s%n",         "\0"};
    for (int round = 0; round < 300; round++) {
        std::string text;
        int parts = (int)(next() % 40);
        for (int i = 0; i < parts; i++) {
            // About a third of the parts are runs of up to 399 equal bytes, enough to pass the
            // reader's line limit of 254; the others mix keys, numbers too large for 32 bits and
            // line ends.
            if (next() % 3 == 0) text += std::string((size_t)(next() % 400), (char)(next() % 256));
            else text += pieces[next() % 10];
        }
        read_config(text);
        EXPECT_EQ(cconfig.loaded, 1);
        EXPECT_GE(cconfig.frame_sleep_ms, 0);
        EXPECT_LE(cconfig.sound_volume, 256);
        // Checked on what the hook received, since overlong lines must arrive cut, not whole.
        for (const std::string &line : hook_lines) EXPECT_LE(line.size(), 254u);
        // Keeps each round's check to its own lines.
        hook_lines.clear();
    }
}
