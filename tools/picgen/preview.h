// Preview pictures: contact sheets and a room drawn the way level play draws it.
#pragma once
#include <string>
#include <vector>

#include "art.h"

namespace picgen {

// A room as 15 text rows of cell characters, plus group numbers and snake links worked out here.
struct MockRoom {
    int cell[15][15] = {};
    int l1[15][15] = {};
    int l2[15][15] = {};
    int l3[15][15] = {};
    int wall = 0, floor = 0;
};
MockRoom mock_room(const std::vector<std::string> &rows, int wall, int floor);

// Draws the room as the board drawing does, into a 640 x 480 picture with the side panel.
Pic draw_board(const Art &art, const MockRoom &room, int ticks, bool with_panel);
// Shrinks a 480 x 480 board to 120 x 120 through the colour mixing table.
Pic shrink_board(const Art &art, const Pic &board);

void write_previews(const Art &art, const std::string &dir);

} // namespace picgen
