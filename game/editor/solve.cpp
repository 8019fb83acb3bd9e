// The solver in a background thread, with a bound on time, states and memory.
#include "game/editor/solve.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/ruko.h"
#include "game/solver/solver.h"
#include "game/rules/puzzle.h"

namespace {

// Shared by the editor's thread and the worker. The room, limits and outcome are plain fields:
// they are filled before the thread starts, and the outcome is read back only after the join. The
// state, cancel and progress are atomic because both threads use them during the run.
struct solve_run {
    std::thread thread;
    std::atomic<int> state{SOLVE_IDLE};
    std::atomic<bool> cancel{false};
    std::atomic<int64_t> progress{0};
    struct puzzle *room = nullptr;
    solve_limits limits;
    solve_outcome outcome;
    int sound_on = 0;
};

// Made once and never destroyed: a thread object must not be torn down at exit while joinable.
solve_run &run()
{
    static solve_run *r = new solve_run;
    return *r;
}

void work()
{
    solve_run &r = run();
    solver_options options;
    options.max_seconds = r.limits.seconds;
    options.max_megabytes = r.limits.megabytes;
    options.max_states = r.limits.states;
    solver_result result = solve_room(r.room, options);
    solve_outcome &o = r.outcome;
    o.moves = result.moves;
    o.states = result.states;
    o.seconds = result.seconds;
    o.recording = result.recording;
    o.status = result.status == SOLVER_SOLVED       ? SOLVE_SOLVED
               : result.status == SOLVER_UNSOLVABLE ? SOLVE_UNSOLVABLE
                                                    : SOLVE_LIMITS;
    // Read after the solver has returned, so a cancelled run reports SOLVE_CANCELLED whatever it
    // found.
    if (r.cancel.load()) o.status = SOLVE_CANCELLED;
    r.progress = result.states;
    // Stored last: whoever sees SOLVE_DONE finds the outcome already complete.
    r.state = SOLVE_DONE;
}

// Waits before freeing, since the worker reads the room copy until solve_room returns.
void join()
{
    solve_run &r = run();
    if (r.thread.joinable()) r.thread.join();
    destroy_puzzle(r.room);
    r.room = nullptr;
    // The run played by the rules without a sound; the player's setting comes back.
    cconfig.sound_on = r.sound_on;
}

} // namespace

bool solve_start(const struct puzzle *room, const solve_limits &limits)
{
    solve_run &r = run();
    // A finished result that nobody has taken also blocks a new start. Assigning over a thread
    // that is still joinable would end the program.
    if (r.state != SOLVE_IDLE || !room) return false;
    r.room = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    copy_puzzle(r.room, room);
    r.limits = limits;
    r.outcome = solve_outcome{};
    r.cancel = false;
    r.progress = 0;
    // Saved before muting; the other way round, join() would bring back 0.
    r.sound_on = cconfig.sound_on;
    cconfig.sound_on = 0;
    // Set before the thread exists, or a quick worker's SOLVE_DONE could be overwritten and the
    // result never taken.
    r.state = SOLVE_RUNNING;
    ruko_debugf("solve_start: %.0f s, %lld MB, %lld states\n", limits.seconds,
                static_cast<long long>(limits.megabytes), static_cast<long long>(limits.states));
    r.thread = std::thread(work);
    return true;
}

int solve_state()
{
    return run().state.load();
}

int64_t solve_progress()
{
    return run().progress.load();
}

void solve_cancel()
{
    solve_run &r = run();
    if (r.state == SOLVE_IDLE) return;
    r.cancel = true;
    join();
    r.state = SOLVE_IDLE;
    ruko_debug("solve_cancel: the run was stopped\n");
}

solve_outcome solve_take()
{
    solve_run &r = run();
    // Before the run is done this gives a default outcome and leaves the run alone.
    if (r.state != SOLVE_DONE) return {};
    join();
    r.state = SOLVE_IDLE;
    ruko_debugf("solve: result %d, %d moves, %lld states, %.2f s\n", r.outcome.status,
                r.outcome.moves, static_cast<long long>(r.outcome.states), r.outcome.seconds);
    return r.outcome;
}
