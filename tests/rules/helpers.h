// Small rooms written as rows of cell characters, and a pointer that drives the board.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/gui/gui.h"
#include "game/rules/eater.h"
#include "game/rules/level_state.h"
#include "game/rules/moves.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "game/rules/roomrows.h"
#include "game/rules/roomtext.h"

using Rows = std::vector<std::string>;

// Fills the global room from up to 15 rows (missing rows and cells are empty), numbers the
// block groups as the repairs do and lays each snake along its cells, head first.
void set_room(const Rows &rows, const std::vector<std::vector<std::pair<int, int>>> &snakes = {});
// Sets the block group number of one cell.
void set_group(int x, int y, int g);
// layer0 of the global room as 15 rows of cell characters.
Rows room_rows();
std::string room_state(const struct puzzle *p); // all four layers, for equality checks
int layer(int l, int x, int y);

// The pointer, in cells: the centre of a cell, or any pixel.
void press(int cx, int cy, int buttons = 1);
void drag_to_pixel(int px, int py);
void drag(int cx, int cy);
void release();
// Press, drag one cell at a time along the path (cells), release, settle eaters and slides.
void push(int cx, int cy, const std::vector<std::pair<int, int>> &path);

// Resets the rules to a fresh, empty level with an empty recording.
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

std::string temp_path(const std::string &name);
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &text);
