// Fuzzes config.txt: the engine's keys and the game's, through the reader the game installs.
// Whatever the bytes, every value read is one the game can use, and writing the settings
// out and reading them back gives the same settings.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/config.h"
#include "engine/core/main.h"
#include "engine/files/file.h"
#include "game/play/startup.h"
#include "game/rules/level_state.h"

static void check(bool ok)
{
    if (!ok) __builtin_trap();
}

static std::string write_all()
{
    cbuffer *b = ruko_create_buffer(0);
    ruko_config_write(b);
    std::string s(reinterpret_cast<char *>(b->data), static_cast<size_t>(b->pos));
    ruko_destroy_buffer(b);
    return s;
}

static void read_all(const void *data, size_t size)
{
    // The game's defaults (brix_init_config also asks the display, which is not open here).
    ruko_config_defaults();
    show_black_line = 1;
    screen_shake = 1;
    current_player = current_set = 0;
    for (auto &r : button_room) r = 0;
    ruko_file *f = ruko_fopen_memory(data, static_cast<int32_t>(size));
    ruko_config_read(f);
    ruko_fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        ruko_set_application_title("Quillmoor");
        ruko_set_load_config_func(brix_load_config);
        ruko_set_save_config_func(brix_save_config);
        ready = true;
    }
    if (size > 1 << 16) return 0;
    read_all(data, size);
    const ruko_config &c = cconfig;
    check(c.windowed >= 0 && c.windowed <= 2);
    check(c.show_fps >= 0 && c.show_fps <= 1 && c.large_window >= 0 && c.large_window <= 1);
    check(c.window_x >= -1 && c.window_y >= -1 && c.window_x <= 16384 && c.window_y <= 16384);
    check(c.sound_volume >= 0 && c.sound_volume <= 256 && c.music_volume >= 0 &&
          c.music_volume <= 256);
    check(c.frame_sleep_ms >= 0 && c.frame_sleep_ms <= 500);
    check(c.mix_buffer_size >= 512 && c.mix_buffer_size <= 8192);
    check(current_set >= 0 && current_set <= 2 && current_player >= 0 && current_player <= 4);
    check(show_black_line == 0 || show_black_line == 1);
    check(screen_shake == 0 || screen_shake == 1);
    for (int r : button_room) check(r >= 0 && r <= 39);
    check(std::strlen(loadsave_path) < sizeof loadsave_path);

    std::string once = write_all();
    read_all(once.data(), once.size());
    check(write_all() == once);
    return 0;
}
