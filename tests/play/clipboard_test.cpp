// Recordings through the clipboard in level play, with a stand-in clipboard tool on PATH: the
// round trip, and each refusal with the message it shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ruko.h"
#include "game/play/level.h"
#include "game/play/startup.h"
#include "game/rules/level_state.h"
#include "game/rules/moves.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "tests/play/game_archive.h"

using namespace play_test;
namespace fs = std::filesystem;

namespace {

// Copies standard input into the store, or prints the store (failing on an empty one).
const char *xclip_stand_in =
    "#!/bin/sh\n"
    "case \"$*\" in\n"
    "  *-o*) [ -s \"$CLIP_DIR/store\" ] || exit 1; cat \"$CLIP_DIR/store\" ;;\n"
    "  *) cat > \"$CLIP_DIR/store\" ;;\n"
    "esac\n";

class RecordingClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!load_game_archive()) GTEST_SKIP() << "no built archive";
        language_code = LANG_CODE('e', 'n');
        load_language_table();
        ASSERT_NE(message(4), message(5));
        // Each test its own folder: ctest runs them side by side.
        dir = fs::path(QM_BINARY_DIR) / "test-homes" /
              (std::string("recording-clipboard-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "home");
        for (const char *name : {"PATH", "HOME", "CLIP_DIR", "DISPLAY", "WAYLAND_DISPLAY"}) {
            const char *v = std::getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("CLIP_DIR", dir.c_str(), 1);
        setenv("DISPLAY", ":42", 1);
        unsetenv("WAYLAND_DISPLAY");
        without_tool();
        clear_room();
        put(1, 1, CODE_BLOCK);
        put(4, 4, CODE_BLOCK);
        current_source = 1;
        current_set = 0;
        current_room = 4;
        rec_init();
        rec_start();
    }
    void TearDown() override
    {
        for (auto &[name, v] : saved)
            if (v) setenv(name.c_str(), v->c_str(), 1);
            else unsetenv(name.c_str());
        cancel_move();
    }
    void with_tool()
    {
        fs::path tool = dir / "bin" / "xclip";
        std::ofstream(tool) << xclip_stand_in;
        fs::permissions(tool, fs::perms::owner_all);
        setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    }
    // No clipboard tool anywhere on PATH.
    void without_tool()
    {
        fs::remove(dir / "bin" / "xclip");
        setenv("PATH", (dir / "bin").c_str(), 1);
    }
    void put(int x, int y, int code)
    {
        layer_put(puzzle, 0, x, y, code);
        layer_put(puzzle, 1, x, y, code == CODE_BLOCK ? x + 1 : 0);
    }
    // Two recorded pushes of the blocks, one cell each.
    void two_moves()
    {
        const int moves[2][4] = {{1, 1, 1, 0}, {4, 4, 0, 1}}; // cell, then step
        for (const auto &m : moves) {
            move_type = CODE_BLOCK;
            find_group(move_bmp, m[0], m[1]);
            for (int c : {int('M'), '0' + m[0], '0' + m[1], '0' + m[0], '0' + m[1]})
                rec_add_code(c);
            move_piece(m[2], m[3]);
            rec_check_last_move(CODE_BLOCK);
            move_type = 0;
        }
    }
    std::string message(int line) const { return brix_text("INTERFACE", line); }
    void store(const std::string &text) { std::ofstream(dir / "store") << text; }
    fs::path dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(RecordingClipboard, RoundTripGivesBackTheStartReadyToRedo)
{
    with_tool();
    two_moves();
    ASSERT_STREQ(rec.buf, "M1121M4445");
    copy_recording_to_clipboard();
    EXPECT_EQ(std::string(message_string), message(5));
    load_recording_from_clipboard();
    EXPECT_EQ(std::string(message_string), message(6));
    // The room at its start, no moves made, both entries ready to redo.
    EXPECT_EQ(layer_get(puzzle, 0, 1, 1), CODE_BLOCK);
    EXPECT_EQ(layer_get(puzzle, 0, 4, 4), CODE_BLOCK);
    EXPECT_EQ(layer_get(puzzle, 0, 2, 1), CODE_EMPTY);
    EXPECT_EQ(rec_get_moves(), 0);
    EXPECT_EQ(rec.len, 0);
    EXPECT_EQ(rec_get_max_moves(), 2);
    EXPECT_EQ(rec_redo(), 1);
    EXPECT_EQ(rec_redo(), 1);
    EXPECT_EQ(rec_redo(), 0);
    EXPECT_EQ(layer_get(puzzle, 0, 2, 1), CODE_BLOCK);
    EXPECT_EQ(layer_get(puzzle, 0, 4, 5), CODE_BLOCK);
}

TEST_F(RecordingClipboard, RefusalsSayWhy)
{
    two_moves();
    // No clipboard tool: the copy says it failed.
    copy_recording_to_clipboard();
    EXPECT_EQ(std::string(message_string), message(4));
    load_recording_from_clipboard();
    EXPECT_EQ(std::string(message_string), message(7));
    EXPECT_EQ(rec_get_moves(), 2) << "a refused load leaves the recording alone";

    with_tool();
    // An empty clipboard, text without moves, and moves of another room.
    load_recording_from_clipboard();
    EXPECT_EQ(std::string(message_string), message(7));
    store("Hello, this is no recording.\n");
    load_recording_from_clipboard();
    EXPECT_EQ(std::string(message_string), message(7));
    store("[code]\nQuillmoor Recording\nRoom: 5  Set: 1  Moves: 1  Len: 5  Chash: 1\nM1121\n"
          "[/code]\n");
    load_recording_from_clipboard();
    EXPECT_EQ(std::string(message_string), message(8));
    EXPECT_EQ(rec_get_moves(), 2);
    EXPECT_EQ(layer_get(puzzle, 0, 2, 1), CODE_BLOCK);
}

} // namespace
