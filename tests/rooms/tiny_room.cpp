// Tiny rooms for the solver tests, drawn as rows of room text characters.
#include "tiny_room.h"

#include <gtest/gtest.h>

#include "game/rules/puzzle.h"
#include "game/rules/roomrows.h"

struct puzzle *tiny_room(const std::vector<std::string> &rows)
{
    struct puzzle *p = create_puzzle(15, 15);
    std::string fault = room_from_rows(p, rows, '#');
    if (!fault.empty()) ADD_FAILURE() << "tiny room: " << fault;
    return p;
}
