// The editor in the test process: a scratch home with a stand-in clipboard tool, the game's
// archive for drawing, and small helpers that press, type and list as a player would.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/ruko.h"
#include "game/editor/browser.h"
#include "game/editor/editor.h"
#include "game/editor/paint.h"
#include "game/play/colours.h"
#include "game/rules/puzzle.h"
#include "game/rules/roomtext.h"
#include "tests/play/game_archive.h"

namespace editor_test {

namespace fs = std::filesystem;

// One home per test, since ctest runs the tests of this program side by side.
inline fs::path scratch_home()
{
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : "none";
    return fs::path(QM_BINARY_DIR) / "test-homes" / ("editor-" + name);
}

inline void write(const fs::path &p, const std::string &text)
{
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string read(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A room text with the given title and a wall in the top-left corner.
inline std::string room_text(const char *title)
{
    struct puzzle *p = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    std::snprintf(p->title, sizeof p->title, "%s", title);
    layer_put(p, 0, 0, 0, CODE_WALL);
    char *text = room_to_text(p);
    std::string r = text;
    std::free(text);
    destroy_puzzle(p);
    return r;
}

inline void clear_layers()
{
    for (int l = 0; l < 4; l++)
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 15; x++) layer_put(puzzle, l, x, y, 0);
    if (snake_bmp) ruko_clear_bitmap(snake_bmp);
}

// The clipboard stand-in: xclip that keeps what it is given in a file, and prints it back.
inline void clipboard_holds(const std::string &text)
{
    write(scratch_home() / "clip-store", text);
}
inline std::string clipboard_text()
{
    return read(scratch_home() / "clip-store");
}

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::path home = scratch_home();
        fs::remove_all(home);
        fs::create_directories(home / "bin");
        fs::create_directories(home / "rooms");
        write(home / "bin/xclip",
              "#!/bin/sh\n"
              "case \"$*\" in\n"
              "  *-o*) [ -s \"$CLIP_STORE\" ] || exit 1; cat \"$CLIP_STORE\" ;;\n"
              "  *) cat > \"$CLIP_STORE\" ;;\n"
              "esac\n");
        fs::permissions(home / "bin/xclip", fs::perms::owner_all);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        setenv("CLIP_STORE", (home / "clip-store").c_str(), 1);
        setenv("PATH", ((home / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
        setenv("DISPLAY", ":42", 1);
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_TRUE(play_test::load_game_archive());
        if (!ruko_gui) ruko_gui_init();
        rules_init();
        if (!temp_bmp) temp_bmp = ruko_create_bitmap(480, 480, 8);
        std::snprintf(loadsave_path, sizeof loadsave_path, "%s/", (home / "rooms").c_str());
        loadsave_filename[0] = 0;
        quit_maped = 0;
        selected_piece = CODE_WALL;
        show_grid = 1;
        maped_init();
    }
    void TearDown() override { maped_exit(); }

    fs::path folder(const std::string &name)
    {
        fs::path p = scratch_home() / name;
        fs::create_directories(p);
        return p;
    }
};

inline guie *element_with(ruko_gui_handler handler, int word, intptr_t value)
{
    for (int i = 0; i < RUKO_GUI_POOL_SIZE; i++) {
        guie *g = ruko_get_gui_element(i);
        if (g && g->handler == handler && g->data[word] == value) return g;
    }
    return nullptr;
}

// A release over room field f (0 title, 1 author, 2 difficulty, 3 wall, 4 floor).
inline void release_over_field(int f)
{
    guie *g = element_with(vhand_bluearea, 0, f);
    ASSERT_NE(g, nullptr);
    vhand_bluearea(g, g->x + 2, g->y + 2, 0, GUI_RELEASE);
}

inline void type_key(int k)
{
    ruko_key_buffer_add(k);
}

// A key held down for one pass of the editor's keys, then let go.
inline void press_key_code(int code, int typed = 0)
{
    rukokey[code] = 1;
    if (typed) type_key(typed);
    maped_process_keys();
    process_action_item();
    rukokey[code] = 0;
    maped_process_keys();
}

inline void hold_ctrl_and(int letter)
{
    rukokey[306] = 1;
    press_key_code(letter, letter);
    rukokey[306] = 0;
}

inline void open_browser(int mode, const fs::path &dir)
{
    std::snprintf(loadsave_path, sizeof loadsave_path, "%s/", dir.c_str());
    maped_mode = mode;
    maped_mode2 = 0;
    browser_rescan();
    maped_generate_interface();
    get_file_list();
}

// One frame of the browser: two more files checked.
inline void browser_frame()
{
    update_filelist();
    update_filelist();
}

inline void set_name(const char *name)
{
    std::snprintf(loadsave_filename, sizeof loadsave_filename, "%s", name);
}

// A press on the row of a list (0 files, 1 folders) that shows the name.
inline void press_row(int list, const char *name)
{
    guie *box = element_with(vhand_scrollbox, 8, list);
    ASSERT_NE(box, nullptr);
    int count = list == 0 ? nfiles : ndirectories, row = list == 0 ? 20 : 12;
    for (int r = 0; r < count; r++)
        if (std::strcmp(list == 0 ? file_name[r] : dir_name[r], name) == 0) {
            vhand_filelist(box, box->x + 5, box->y + r * row + 2 - static_cast<int>(box->data[0]),
                           1, GUI_PRESS);
            return;
        }
    FAIL() << name << " is not listed";
}

// Whether the browser draws its progress bar: the bar's outline in colour 255 on the frame.
inline bool progress_bar_shown()
{
    ruko_bitmap *page = ruko_create_bitmap(640, 480, 8);
    browser_draw(page, maped_mode);
    bool shown = ruko_getpixel(page, 300, 104) == 255 && ruko_getpixel(page, 340, 108) == 255;
    ruko_destroy_bitmap(page);
    return shown;
}

} // namespace editor_test
