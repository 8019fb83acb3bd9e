// Rooms drawn as rows of cell characters: room text's grid without the spaces, as the room
// tool's sketches, the editor and the tests write them.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct puzzle;

// The cells of one snake, head first.
using room_snake = std::vector<std::pair<int, int>>;

// Fills the four layers of p from up to 15 rows of cell characters; missing rows and cells
// are `fill`. Besides room text's characters, 'X' is a snake's head and '@' its body (a path
// from the head), and the digits 1 to 9 are blocks that touch but are separate pieces. Every
// separate block, magic or ice piece gets its own group number (1, 2, ... in reading order)
// and every drawn snake its links. Snakes can also be given cell by cell as `snakes` (drawn
// '@'), for snakes that touch or links a drawing cannot show: cells that do not touch get no
// link between them. A '@' that no head reaches and no listed snake names is a snake cell
// without links. Returns an empty text, or what is wrong (an unknown character, a snake body
// that forks, too many rows or cells) with its row, from 1, in *row.
std::string room_from_rows(struct puzzle *p, const std::vector<std::string> &rows, char fill = '.',
                           const std::vector<room_snake> &snakes = {}, int *row = nullptr);
