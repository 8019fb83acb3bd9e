// The solver on a background thread (solve_position), with a bound on time and memory, Cancel
// and the count of rooms looked at so far.
#include "game/editor/solve_task.h"

#include <atomic>
#include <thread>

#include "engine/ruko.h"
#include "game/rules/puzzle.h"
#include "game/solver/solve.h"

namespace {

// One record serves every run. The worker writes the outcome without a lock, which holds because
// solve_task_take reads it only after the join; the three atomics may be read at any moment.
struct solve_run {
    std::thread thread;
    std::atomic<int> state{SOLVE_TASK_IDLE};
    std::atomic<bool> cancel{false};
    std::atomic<int64_t> progress{0};
    struct puzzle *room = nullptr;
    solve_task_limits limits;
    solve_task_result outcome;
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
    solve_request request;
    request.room = r.room;
    request.max_seconds = r.limits.seconds;
    request.max_megabytes = r.limits.megabytes;
    // The solver gets the flag's address, not its value, so a stop requested later still reaches
    // the running search.
    request.cancel = &r.cancel;
    request.progress = [&r](int64_t states) { r.progress = states; };
    solve_answer answer = solve_position(request);
    solve_task_result &o = r.outcome;
    o.moves = answer.moves;
    o.states = answer.states;
    o.seconds = answer.seconds;
    o.recording = answer.recording;
    // A definite answer wins over the flag: if Cancel arrives just as the search ends, the result
    // is still solved or unsolvable.
    o.status = answer.status == SOLVER_SOLVED       ? SOLVE_TASK_SOLVED
               : answer.status == SOLVER_UNSOLVABLE ? SOLVE_TASK_UNSOLVABLE
               : answer.cancelled                   ? SOLVE_TASK_CANCELLED
                                                    : SOLVE_TASK_LIMITS;
    // The final count replaces the last one the callback reported.
    r.progress = answer.states;
    r.state = SOLVE_TASK_DONE;
}

void join()
{
    solve_run &r = run();
    if (r.thread.joinable()) r.thread.join();
    destroy_puzzle(r.room);
    r.room = nullptr;
}

} // namespace

bool solve_task_start(const struct puzzle *room, const solve_task_limits &limits)
{
    solve_run &r = run();
    // Idle is the only state that allows a start, so each finished run must first go through
    // solve_task_take or solve_task_cancel.
    if (r.state != SOLVE_TASK_IDLE || !room) return false;
    r.room = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    copy_puzzle(r.room, room);
    r.limits = limits;
    r.outcome = solve_task_result{};
    r.cancel = false;
    r.progress = 0;
    r.state = SOLVE_TASK_RUNNING;
    ruko_debugf("solve_task_start: %.0f s, %lld MB\n", limits.seconds,
                static_cast<long long>(limits.megabytes));
    r.thread = std::thread(work);
    return true;
}

int solve_task_state()
{
    return run().state.load();
}

int64_t solve_task_progress()
{
    return run().progress.load();
}

// Only raises the flag and returns at once. The run still ends in SOLVE_TASK_DONE and must be
// collected. The next start clears the flag, so a stop while idle has no effect.
void solve_task_stop()
{
    run().cancel = true;
}

// Blocks the caller until the worker has returned. It also works on a finished run, whose result
// is then lost.
void solve_task_cancel()
{
    solve_run &r = run();
    if (r.state == SOLVE_TASK_IDLE) return;
    r.cancel = true;
    join();
    r.state = SOLVE_TASK_IDLE;
    ruko_debug("solve_task_cancel: the run was stopped\n");
}

solve_task_result solve_task_take()
{
    solve_run &r = run();
    if (r.state != SOLVE_TASK_DONE) return {};
    join();
    // Idle only after the join, when the thread and the room copy are gone and a new start can
    // reuse the record.
    r.state = SOLVE_TASK_IDLE;
    ruko_debugf("solve_task: result %d, %d moves, %lld states, %.2f s\n", r.outcome.status,
                r.outcome.moves, static_cast<long long>(r.outcome.states), r.outcome.seconds);
    return r.outcome;
}
