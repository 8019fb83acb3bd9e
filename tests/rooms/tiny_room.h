// Tiny rooms for the solver tests, drawn as rows of room text characters.
#pragma once
#include <string>
#include <vector>

struct puzzle;

// A new room from up to 15 rows ('X' a snake head, '@' its body, digits 1..9 separate
// touching blocks); the missing cells are walls. Block, magic and ice pieces are numbered
// one by one. The caller destroys it.
struct puzzle *tiny_room(const std::vector<std::string> &rows);
