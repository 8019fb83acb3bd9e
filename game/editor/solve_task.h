// Proving a room solvable: the solver run on a copy of the room in a background thread.
// While a run is going the rules' globals (the room, the work maps, the recording) belong to
// it: the editor draws from its pictures and touches no room until the run has ended.
#pragma once
#include <cstdint>
#include <string>

struct puzzle;

enum { SOLVE_TASK_IDLE = 0, SOLVE_TASK_RUNNING = 1, SOLVE_TASK_DONE = 2 };
enum {
    SOLVE_TASK_SOLVED = 0,
    SOLVE_TASK_UNSOLVABLE = 1,
    SOLVE_TASK_LIMITS = 2,
    SOLVE_TASK_CANCELLED = 3,
};

struct solve_task_limits {
    double seconds = 30.0;
    int64_t megabytes = 512;
    int64_t states = 2000000;
};

struct solve_task_result {
    int status = SOLVE_TASK_LIMITS;
    int moves = 0;
    int64_t states = 0;
    double seconds = 0;
    std::string recording; // the entries of a shortest solution
};

// Starts a run on a copy of the room; false when one is already going.
bool solve_task_start(const struct puzzle *room, const solve_task_limits &limits);
// SOLVE_TASK_IDLE, SOLVE_TASK_RUNNING or SOLVE_TASK_DONE (the result waits to be taken).
int solve_task_state();
// States looked at so far (0 when the solver does not tell).
int64_t solve_task_progress();
// Asks the run to stop and waits for its thread; the result is dropped.
void solve_task_cancel();
// After SOLVE_TASK_DONE: joins the thread and hands over the result (the state becomes idle).
solve_task_result solve_task_take();
