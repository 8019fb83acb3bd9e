// The room editor end to end: the game itself from its title screen, driven by an input script
// on the virtual clock, painting, naming, saving, opening, playing and proving a room.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/ruko.h"
#include "game/rules/puzzle.h"
#include "game/rules/roomtext.h"
#include "tests/play/game_run.h"

namespace fs = std::filesystem;

namespace {

const char *const SETTINGS =
    "current_set 0\ncurrent_player 0\nbutton_room 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \n"
    "path \nshow_black_line 1\nlanguage en\n";

// Builds an input script frame by frame.
struct Script {
    std::string text;
    int frame = 0;
    Script &at(int f)
    {
        frame = f;
        return *this;
    }
    Script &wait(int n)
    {
        frame += n;
        return *this;
    }
    Script &line(const std::string &event)
    {
        text += std::to_string(frame) + " " + event + "\n";
        return *this;
    }
    Script &move(int x, int y)
    {
        return line("move " + std::to_string(x) + " " + std::to_string(y));
    }
    Script &click(int x, int y)
    {
        move(x, y).wait(2).line("down").wait(2).line("up").wait(4);
        return *this;
    }
    // A press on the first cell, the pointer through every cell, a release: one stroke.
    Script &stroke(std::initializer_list<std::pair<int, int>> cells)
    {
        bool first = true;
        for (auto [x, y] : cells) {
            move(44 + 24 * x + 12, 28 + 24 * y + 12).wait(2);
            if (first) line("down").wait(2);
            first = false;
        }
        line("up").wait(4);
        return *this;
    }
    Script &wall_row(int y)
    {
        move(44 + 12, 28 + 24 * y + 12).wait(2).line("down").wait(2);
        for (int x = 1; x < 15; x++) move(44 + 24 * x + 12, 28 + 24 * y + 12).wait(1);
        line("up").wait(4);
        return *this;
    }
    Script &key(int code, const std::string &typed = "")
    {
        line("key " + std::to_string(code) + (typed.empty() ? "" : " " + typed)).wait(1);
        line("keyup " + std::to_string(code)).wait(2);
        return *this;
    }
    Script &type(const std::string &s)
    {
        for (char c : s) key(static_cast<unsigned char>(std::tolower(c)), std::string(1, c));
        return *this;
    }
    Script &backspaces(int n)
    {
        for (int i = 0; i < n; i++) key(8);
        return *this;
    }
    Script &ctrl(int code)
    {
        line("key 306").wait(1);
        key(code);
        line("keyup 306").wait(2);
        return *this;
    }
    // A piece of play: pressed on cell (x, y) of the 32-pixel board and dragged to the right.
    Script &drag_right(int x, int y, int cells)
    {
        int px = x * 32 + 16, py = y * 32 + 16;
        move(px, py).wait(2).line("down").wait(2);
        for (int i = 1; i <= cells * 4; i++) move(px + 8 * i, py).wait(1);
        line("up").wait(4);
        return *this;
    }
    Script &snap(const fs::path &file) { return line("snap " + file.string()).wait(1); }
};

// Palette buttons by column and row, the editor's commands, and the room fields.
int piece_x(int column)
{
    return 440 + 40 * column + 20;
}
int piece_y(int row)
{
    return 180 + 40 * row + 20;
}
constexpr int BUTTON_X = 520, PLAY_Y = 57, OPEN_Y = 77, SAVE_Y = 97, LEAVE_Y = 157;
constexpr int SOLVE_X = 610, SOLVE_Y = 57;

struct Room {
    struct puzzle *p = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    bool ok = false;
    std::string text;
    explicit Room(const fs::path &file)
    {
        text = play_test::read_file(file);
        ok = load_room(p, file.c_str()) == 0;
    }
    ~Room() { destroy_puzzle(p); }
    int at(int x, int y) const { return layer_get(p, 0, x, y); }
};

// Pixels of a colour in the validated line's area of a snapshot.
int colour_in_heading(const fs::path &shot, int colour)
{
    ruko_bitmap *b = ruko_load_tga(shot.c_str(), 0);
    if (!b) return -1;
    int n = 0;
    for (int y = 386; y < 402; y++)
        for (int x = 440; x < 600; x++) n += ruko_getpixel(b, x, y) == colour;
    ruko_destroy_bitmap(b);
    return n;
}

} // namespace

TEST(EditorRun, MakeSaveOpenPlayProveAndSaveARoom)
{
    fs::path home = fs::path(QM_BINARY_DIR) / "test-homes" / "editor-run";
    fs::path rooms = home / ".local/share/Quillmoor/rooms";
    Script s;
    // The logo skipped, the title's Room editor button.
    s.at(0).move(600, 470).at(30).key(32).at(100).click(420, 270).at(260);
    // Walls in whole rows, so that every piece runs in a corridor of its own and the solver
    // answers at once; two animals with their chocolate, a block stroke, a snake drag.
    for (int y : {2, 4, 5, 7, 9, 11, 13}) s.wall_row(y);
    s.click(piece_x(0), piece_y(1)).stroke({{2, 3}});
    s.click(piece_x(0), piece_y(2)).stroke({{6, 3}, {7, 3}});
    s.click(piece_x(1), piece_y(1)).stroke({{2, 6}});
    s.click(piece_x(1), piece_y(2)).stroke({{6, 6}});
    s.click(piece_x(0), piece_y(3)).stroke({{8, 10}, {9, 10}, {10, 10}});
    s.click(piece_x(1), piece_y(4)).stroke({{8, 12}, {9, 12}, {10, 12}, {11, 12}});
    // Title and author.
    s.click(200, 436).backspaces(8).type("Proof").key(13);
    s.click(200, 456).backspaces(5).type("Ann").key(13);
    s.snap(home / "painted.tga");
    // Saved through the browser under a typed name; the dialog's OK.
    s.click(BUTTON_X, SAVE_Y).wait(10).type("proof.txt").key(13).wait(10);
    s.snap(home / "saved.tga").click(320, 267);
    // Out to the title and back in: a fresh room.
    s.click(BUTTON_X, LEAVE_Y).wait(60).click(420, 270).wait(160);
    // Opened through the browser: the file's row pressed twice.
    s.click(BUTTON_X, OPEN_Y).wait(20).snap(home / "browser.tga");
    s.click(200, 130).wait(40).click(200, 130).wait(20);
    s.snap(home / "opened.tga");
    // Played: both animals pushed onto their chocolate, then Escape back to the editor.
    s.click(BUTTON_X, PLAY_Y).wait(120);
    s.drag_right(2, 3, 4).wait(120).drag_right(2, 6, 4).wait(200);
    s.key(27).wait(120).snap(home / "played.tga");
    // Proved by the solver too, its solution kept beside the room, and saved with Ctrl+S.
    s.click(SOLVE_X, SOLVE_Y).wait(90).snap(home / "solved.tga");
    s.click(320, 267).wait(10).snap(home / "kept.tga").click(320, 267).wait(10);
    s.ctrl(115).wait(10).snap(home / "ctrl-s.tga").click(320, 267);
    // One stroke more: no longer validated; saved under another name.
    s.click(piece_x(2), piece_y(0)).stroke({{0, 0}}).wait(4).snap(home / "stroke.tga");
    s.click(BUTTON_X, SAVE_Y).wait(10).backspaces(9).type("after.txt").key(13).wait(10);
    s.click(320, 267).click(BUTTON_X, LEAVE_Y).wait(60);

    play_test::GameRun r = play_test::run_game("editor-run", "", s.text, SETTINGS);
    ASSERT_EQ(r.status, 0) << r.out();
    EXPECT_NE(r.log().find("set default room_path: "), std::string::npos);

    // The saved file is exact room text: what the writer writes for the room it holds.
    Room after(rooms / "after.txt"), proof(rooms / "proof.txt");
    ASSERT_TRUE(proof.ok) << proof.text;
    char *text = room_to_text(proof.p);
    EXPECT_EQ(proof.text, std::string(text));
    std::free(text);
    EXPECT_STREQ(proof.p->title, "Proof");
    EXPECT_STREQ(proof.p->author, "Ann");
    EXPECT_EQ(proof.at(2, 3), CODE_ANIMAL_W);
    EXPECT_EQ(proof.at(6, 3), CODE_CHOC_W);
    EXPECT_EQ(proof.at(7, 3), CODE_CHOC_W);
    EXPECT_EQ(proof.at(2, 6), CODE_ANIMAL_F);
    EXPECT_EQ(proof.at(6, 6), CODE_CHOC_F);
    for (int y : {2, 4, 5, 7, 9, 11, 13})
        for (int x = 0; x < 15; x++) EXPECT_EQ(proof.at(x, y), CODE_WALL);
    for (int x = 8; x < 11; x++) {
        EXPECT_EQ(proof.at(x, 10), CODE_BLOCK);
        EXPECT_EQ(layer_get(proof.p, 1, x, 10), layer_get(proof.p, 1, 8, 10)) << "one block";
    }
    // The snake: its head where the drag began, linked cell to cell toward its tail.
    EXPECT_EQ(layer_get(proof.p, 1, 8, 12), 0);
    for (int x = 8; x < 11; x++) EXPECT_EQ(layer_get(proof.p, 2, x, 12), DIR_RIGHT);
    EXPECT_EQ(layer_get(proof.p, 2, 11, 12), 0);
    // Solved in play and by the solver: validated, and the value is in the file.
    EXPECT_EQ(proof.p->validated, 1);
    EXPECT_EQ(proof.text.find("Validation: 0\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(rooms / "proof.txt_solution.txt"));
    EXPECT_GT(colour_in_heading(home / "played.tga", 255), 0) << "validated after the play";
    EXPECT_GT(colour_in_heading(home / "stroke.tga", 254), 0) << "not validated after a stroke";
    EXPECT_EQ(colour_in_heading(home / "stroke.tga", 255), 0);
    // After one more stroke the room is not validated, and its file says so.
    ASSERT_TRUE(after.ok) << after.text;
    EXPECT_EQ(after.p->validated, 0);
    EXPECT_NE(after.text.find("Validation: 0\n"), std::string::npos);
    EXPECT_EQ(after.at(0, 0), CODE_WALL);
}
