// The solver in a background thread, with a bound on time, states and memory.
#include "game/editor/solve_task.h"

#include <atomic>
#include <thread>

#include "engine/ruko.h"
#include "game/rules/hooks.h"
#include "game/rules/puzzle.h"
#include "game/solver/solver.h"

namespace {

struct solve_run {
    std::thread thread;
    std::atomic<int> state{SOLVE_TASK_IDLE};
    std::atomic<bool> cancel{false};
    std::atomic<int64_t> progress{0};
    struct puzzle *room = nullptr;
    solve_task_limits limits;
    solve_task_result outcome;
    rules_hooks hooks; // level play's, put back when the run has ended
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
    // A thread whose rules state is its own makes it; one that shares the game's uses that.
    bool own_rules = puzzle == nullptr;
    if (own_rules) rules_init();
    solver_options options;
    options.max_seconds = r.limits.seconds;
    options.max_megabytes = r.limits.megabytes;
    options.max_states = r.limits.states;
    solver_result result = solve_room(r.room, options);
    if (own_rules) rules_exit();
    solve_task_result &o = r.outcome;
    o.moves = result.moves;
    o.states = result.states;
    o.seconds = result.seconds;
    o.recording = result.recording;
    o.status = result.status == SOLVER_SOLVED       ? SOLVE_TASK_SOLVED
               : result.status == SOLVER_UNSOLVABLE ? SOLVE_TASK_UNSOLVABLE
                                                    : SOLVE_TASK_LIMITS;
    if (r.cancel.load()) o.status = SOLVE_TASK_CANCELLED;
    r.progress = result.states;
    r.state = SOLVE_TASK_DONE;
}

void join()
{
    solve_run &r = run();
    if (r.thread.joinable()) r.thread.join();
    destroy_puzzle(r.room);
    r.room = nullptr;
    set_rules_hooks(r.hooks);
}

} // namespace

bool solve_task_start(const struct puzzle *room, const solve_task_limits &limits)
{
    solve_run &r = run();
    if (r.state != SOLVE_TASK_IDLE || !room) return false;
    r.room = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    copy_puzzle(r.room, room);
    r.limits = limits;
    r.outcome = solve_task_result{};
    r.cancel = false;
    r.progress = 0;
    // The search plays thousands of moves: none of them may sound or throw crumbs.
    r.hooks = set_rules_hooks(rules_hooks{});
    r.state = SOLVE_TASK_RUNNING;
    ruko_debugf("solve_task_start: %.0f s, %lld MB, %lld states\n", limits.seconds,
                static_cast<long long>(limits.megabytes), static_cast<long long>(limits.states));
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
    r.state = SOLVE_TASK_IDLE;
    ruko_debugf("solve_task: result %d, %d moves, %lld states, %.2f s\n", r.outcome.status,
                r.outcome.moves, static_cast<long long>(r.outcome.states), r.outcome.seconds);
    return r.outcome;
}
