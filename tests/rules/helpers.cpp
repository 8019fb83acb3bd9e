// Helpers shared by the rules tests.
#include "helpers.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/gfx/bitmap.h"

// Lets tests draw a room as text, play it with mouse gestures and read the result back. A gesture
// is a press, some drags and a release, given in cells and passed to vhand_board in pixels; push
// plays a whole one and lets the rules settle. All of this works on the game's global puzzle and
// counters, so the fixture resets them before each test.
void set_room(const Rows &rows, const std::vector<std::vector<std::pair<int, int>>> &snakes)
{
    // Cells missing from the drawing become open floor, where tiny_room fills them with wall.
    std::string fault = room_from_rows(puzzle, rows, '.', snakes);
    if (!fault.empty()) ADD_FAILURE() << "set_room: " << fault;
    ruko_clear_bitmap(move_bmp);
}

void set_group(int x, int y, int g)
{
    layer_put(puzzle, 1, x, y, g);
}

Rows room_rows()
{
    Rows r;
    for (int y = 0; y < 15; y++) {
        std::string s;
        for (int x = 0; x < 15; x++)
            s += static_cast<char>(code_to_ascii(layer_get(puzzle, 0, x, y)));
        r.push_back(s);
    }
    return r;
}

std::string room_state(const struct puzzle *p)
{
    std::string s;
    // Includes layer 3, the bite marks, so rooms that differ only in a half-eaten piece compare as
    // different.
    for (int l = 0; l < 4; l++)
        for (int y = 0; y < 15; y++) {
            for (int x = 0; x < 15; x++) s += std::to_string(layer_get(p, l, x, y)) + ",";
            s += "\n";
        }
    return s;
}

int layer(int l, int x, int y)
{
    return layer_get(puzzle, l, x, y);
}

void press(int cx, int cy, int buttons)
{
    // Aims at the middle of a 32-pixel cell: cell (2, 1) becomes pixel (80, 48).
    vhand_board(nullptr, cx * 32 + 16, cy * 32 + 16, buttons, GUI_PRESS);
}
void drag_to_pixel(int px, int py)
{
    vhand_board(nullptr, px, py, 1, GUI_HELD);
}
void drag(int cx, int cy)
{
    drag_to_pixel(cx * 32 + 16, cy * 32 + 16);
}
void release()
{
    vhand_board(nullptr, 0, 0, 0, GUI_RELEASE);
}

void push(int cx, int cy, const std::vector<std::pair<int, int>> &path)
{
    press(cx, cy);
    for (auto &c : path) drag(c.first, c.second);
    release();
    rules_settle();
}

void RulesTest::SetUp()
{
    // Called for its side effect: HOME must point at the temporary folder before the rules start.
    temp_path("");
    rules_init();
    cancel_move();
    clear_eaters();
    set_room({});
    puzzle_clear(puzzle);
    puzzle->validated = 0;
    puzzle->validation = 0;
    puzzle->filename[0] = 0;
    rec_start();
    rec_set_old_max_moves(0);
    game_ticks = 0;
    menu_option = 0;
    show_message_count = 0;
    move_was_made = 0;
    animal_was_eaten = 0;
    current_player = 0;
    current_set = 0;
    current_room = 0;
    current_source = 1;
    memset(player_stats, 0, sizeof player_stats);
}

void RulesTest::TearDown()
{
    cancel_move();
}

std::string temp_path(const std::string &name)
{
    // Kept for the whole process, so later calls share one folder.
    static std::string dir;
    if (dir.empty()) {
        // A writable array, because mkdtemp fills in the X characters in place.
        char tmpl[] = "/tmp/qm_rules_XXXXXX";
        dir = mkdtemp(tmpl);
        // Files the game keeps in the per-user folder land here, never in the real home.
        setenv("HOME", dir.c_str(), 1);
    }
    return dir + "/" + name;
}

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}
