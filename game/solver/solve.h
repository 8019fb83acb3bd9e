// Solving a room on a background thread: a bounded, cancellable search for a shortest
// solution, for the room editor's Solve button and the hints of level play.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct puzzle;

// How a search ended. SOLVER_LIMITS: not decided within the bounds (or cancelled);
// SOLVER_LONGER: no solution within the depth bound that the room checker sets.
enum { SOLVER_SOLVED = 0, SOLVER_UNSOLVABLE = 1, SOLVER_LIMITS = 2, SOLVER_LONGER = 3 };

struct solve_request {
    const struct puzzle *room = nullptr; // copied when the call starts
    // Recording entries already played from room (a hint in the middle of play); the search
    // starts from the room they lead to. Chocolate still being eaten counts as eaten.
    std::string played;
    double max_seconds = 10.0;
    int64_t max_megabytes = 256;
    // Set from any thread to stop the search soon; the answer is then SOLVER_LIMITS.
    const std::atomic<bool> *cancel = nullptr;
    // Called now and then on the searching thread with the number of states seen so far.
    std::function<void(int64_t states)> progress;
};

struct solve_answer {
    int status = SOLVER_LIMITS;
    // The entries of a shortest solution from the given state, as rec_execute replays them
    // and as room files store solutions; empty unless SOLVER_SOLVED.
    std::string recording;
    int moves = 0;
    int64_t states = 0;
    double seconds = 0.0;
    bool cancelled = false;
};

// Thread-safe: the search runs on a thread of its own with its own room and work maps, so it
// never touches the rules' state of the calling thread or of the game. Blocks until done.
solve_answer solve_position(const solve_request &request);
