// A room solver: breadth-first search over rooms, playing by the game's own rules.
#pragma once
#include <cstdint>
#include <string>

struct puzzle;

struct solver_options {
    int64_t max_states = 3000000; // states kept before giving up
    double max_seconds = 60.0;
};

enum { SOLVER_SOLVED = 0, SOLVER_UNSOLVABLE = 1, SOLVER_LIMITS = 2 };

struct solver_result {
    int status = SOLVER_LIMITS;
    std::string recording; // the entries of a shortest solution, as rec_execute replays them
    int moves = 0;
    int64_t states = 0;
    double seconds = 0.0;
};

// Finds a shortest solution of the room (in moves: one recording entry each). Uses the
// rules' globals (the room, the work maps, the recording), which rules_init must have made;
// the global room is left as the given room.
solver_result solve_room(const struct puzzle *room, const solver_options &options = {});

// Replays recording entries from the room on the global room; returns the number of entries
// replayed, or -1 when an entry does not parse. The global room holds the result.
int replay_entries(const struct puzzle *room, const std::string &entries);
// 1 when the global room has no chocolate left.
int room_is_solved();
