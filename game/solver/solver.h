// A room solver: breadth-first search over rooms, playing by the game's own rules.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/solver/solve.h"

struct puzzle;

struct solver_options {
    int64_t max_states = 3000000; // states kept before giving up
    double max_seconds = 60.0;
    int64_t max_megabytes = 1536; // estimated memory of the search before giving up
    // Explore the whole state space (up to measure_states) to find the dead ends and the
    // difficulty measures; the solution is still a shortest one.
    bool measures = false;
    int64_t measure_states = 40000;
    // Also make every room's moves by the rules (move_piece, move_snake and replay) and count
    // the moves where the solver's own differ (solver_result::mismatches); slow, for tests.
    bool check_successors = false;
    // Look no deeper than this many moves (0: no bound). A room with no solution that short
    // ends as SOLVER_LONGER: all the rooms within the bound were seen.
    int max_moves = 0;
    // Cells (y * 15 + x) whose pieces are never picked up: empty, or 225 flags.
    std::vector<char> frozen;
    // Set from another thread to stop the search soon (it ends as SOLVER_LIMITS).
    const std::atomic<bool> *cancel = nullptr;
    // Called now and then with the number of states seen so far.
    std::function<void(int64_t states)> progress;
};

// What makes a solution hard for people, measured along a shortest solution.
struct solver_measures {
    int switches = 0; // moves that take up a different piece than the move before
    int counterintuitive =
        0;            // moves taking an animal away from its food, or a piece away from its end
    int subtasks = 0; // moves that eat a chocolate piece or blow up a turkish block
    int64_t dead_states = -1; // explored states from which the room cannot be solved; -1 unknown
    double trap_rate = -1;    // along the solution, the share of moves that lead into a dead end
    double score = 0;         // the combined difficulty score
};

struct solver_result {
    int status = SOLVER_LIMITS;
    std::string recording; // the entries of a shortest solution, as rec_execute replays them
    int moves = 0;
    int64_t states = 0;
    double seconds = 0.0;
    int64_t mismatches = 0; // with check_successors: successors the fast path got wrong
    bool cancelled = false;
    double megabytes = 0; // memory the search held at its end: states, table and graph
    solver_measures measures;
};

// Finds a shortest solution of the room (in moves: one recording entry each). Uses this
// thread's rules state (the room, the work maps, the recording), made for the search when the
// thread has none; the thread's room is left as the given room. No sound, no statistics.
solver_result solve_room(const struct puzzle *room, const solver_options &options = {});

// Every move possible in the room, as recording entries (one per distinct resulting room).
std::vector<std::string> room_moves(const struct puzzle *room);

// Walks steps random moves from the room (again from the start after a dead end or a solved
// room) and at every room compares the solver's own moves with the ones the rules make
// (move_piece, move_snake and replay): the same entries in the same order, the same rooms.
// Returns the number of rooms where they differ.
int64_t check_moves_against_rules(const struct puzzle *room, int steps, uint32_t seed);

// The measures that need only the room and a solution (switches, counterintuitive moves,
// sub-tasks), and the score from all of them.
void measure_solution(const struct puzzle *room, const std::string &entries, solver_measures &m);
double difficulty_score(int moves, int64_t states, const solver_measures &m);

// Replays recording entries from the room on the global room; returns the number of entries
// replayed, or -1 when an entry does not parse. The global room holds the result.
int replay_entries(const struct puzzle *room, const std::string &entries);
// Splits recording text into its entries; an empty list when it does not parse.
std::vector<std::string> split_entries(const std::string &entries);
// 1 when the global room has no chocolate left.
int room_is_solved();
