// The background solve: a private copy of the room on a thread of the solver's own.
#include "game/solver/solve.h"

#include <thread>

#include "game/rules/moves.h"
#include "game/rules/puzzle.h"
#include "game/solver/solver.h"

namespace {

bool is_chocolate(int c)
{
    return c >= CODE_CHOC_W && c <= CODE_CHOC_S;
}

// On the solver's thread, whose rules state is its own: replays what was played, settles
// what eaters would still eat, and searches.
solve_answer search(const struct puzzle *start, const solve_request &request)
{
    solve_answer answer;
    rules_headless = 1;
    rules_init();
    struct puzzle *room = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    if (!request.played.empty()) {
        if (replay_entries(start, request.played) < 0) {
            // An entry that does not parse: nothing was decided.
            destroy_puzzle(room);
            rules_exit();
            return answer;
        }
        copy_puzzle(room, puzzle);
    } else {
        copy_puzzle(room, start);
    }
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++) {
            if (layer_get(room, 3, x, y) == 0) continue;
            if (is_chocolate(layer_get(room, 0, x, y)))
                for (int l = 0; l < 3; l++) layer_put(room, l, x, y, 0);
            layer_put(room, 3, x, y, 0);
        }
    solver_options o;
    o.max_states = INT64_MAX / 2;
    o.max_seconds = request.max_seconds;
    o.max_megabytes = request.max_megabytes;
    o.cancel = request.cancel;
    o.progress = request.progress;
    solver_result r = solve_room(room, o);
    answer.status = r.status == SOLVER_LONGER ? SOLVER_LIMITS : r.status;
    answer.recording = r.recording;
    answer.moves = r.moves;
    answer.states = r.states;
    answer.seconds = r.seconds;
    answer.cancelled = r.cancelled;
    destroy_puzzle(room);
    rules_exit();
    return answer;
}

} // namespace

solve_answer solve_position(const solve_request &request)
{
    if (!request.room) return {};
    // The copy is made before the thread starts, so the caller's room is read only here.
    struct puzzle *start = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    copy_puzzle(start, request.room);
    solve_answer answer;
    std::thread worker([&] { answer = search(start, request); });
    worker.join();
    destroy_puzzle(start);
    return answer;
}
