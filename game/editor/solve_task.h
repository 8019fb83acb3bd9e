// Proving a room solvable: the solver run on a copy of the room in a background thread, which
// the editor polls once a frame while it shows its turning indicator and Cancel.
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
// Rooms looked at so far, as the solver reports them.
int64_t solve_task_progress();
// Asks the run to stop; the solver sees the flag within a moment and the run ends as
// SOLVE_TASK_CANCELLED.
void solve_task_stop();
// Stops the run and waits for its thread; the result is dropped.
void solve_task_cancel();
// After SOLVE_TASK_DONE: joins the thread and hands over the result (the state becomes idle).
solve_task_result solve_task_take();
