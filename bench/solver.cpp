// Solver speed: the whole Easy set, single rooms, and one round of move generation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/rules/puzzle.h"
#include "game/rules/roomtext.h"
#include "game/solver/solver.h"

// The rooms solved; bench/solver-vs-first-set points an older tree's build at this tree's.
#define QM_ROOMS_DIR QM_SOURCE_DIR

namespace {

std::vector<struct puzzle *> &easy_rooms()
{
    static std::vector<struct puzzle *> rooms;
    if (rooms.empty()) {
        rules_init();
        for (int i = 1; i <= 40; i++) {
            char path[1024];
            std::snprintf(path, sizeof path, "%s/data/rooms/easy/%02d.txt", QM_ROOMS_DIR, i);
            struct puzzle *p = create_puzzle(15, 15);
            if (load_room(p, path) == 0) rooms.push_back(p);
            else destroy_puzzle(p);
        }
    }
    return rooms;
}

void BM_SolveEasySet(benchmark::State &state)
{
    auto &rooms = easy_rooms();
    int64_t states = 0;
    for (auto _ : state)
        for (struct puzzle *p : rooms) {
            solver_result r = solve_room(p);
            states += r.states;
            benchmark::DoNotOptimize(r.moves);
        }
    state.counters["rooms"] = static_cast<double>(rooms.size());
    state.counters["states"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kAvgIterations);
    state.counters["states_per_s"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveEasySet)->Unit(benchmark::kMillisecond);

// The memory a search held at its end, where the solver tells it (it did not always).
template <class R> double megabytes_of(const R &r)
{
    if constexpr (requires { r.megabytes; }) return r.megabytes;
    else return -1;
}

// Every room of the set on its own: states per second and the states of one solve.
// bench/solver-vs-first-set builds this same file against the first Easy set's solver.
void BM_SolveRoom(benchmark::State &state)
{
    auto &rooms = easy_rooms();
    struct puzzle *p = rooms.at(static_cast<size_t>(state.range(0)) - 1);
    int64_t states = 0;
    double megabytes = 0;
    for (auto _ : state) {
        solver_result r = solve_room(p);
        states += r.states;
        megabytes = megabytes_of(r);
    }
    state.counters["states_per_s"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
    state.counters["states"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kAvgIterations);
    state.counters["megabytes"] = megabytes;
}
BENCHMARK(BM_SolveRoom)->DenseRange(1, 40)->Unit(benchmark::kMillisecond);

// Every move of every piece in one room, each successor made by the rules.
void BM_RoomMoves(benchmark::State &state)
{
    auto &rooms = easy_rooms();
    struct puzzle *p = rooms.at(static_cast<size_t>(state.range(0)) - 1);
    size_t n = 0;
    for (auto _ : state) n += room_moves(p).size();
    state.counters["moves_per_s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoomMoves)->Arg(5)->Arg(40)->Unit(benchmark::kMicrosecond);

// The whole state space of a room, with its dead ends and measures.
void BM_MeasureRoom(benchmark::State &state)
{
    auto &rooms = easy_rooms();
    struct puzzle *p = rooms.at(static_cast<size_t>(state.range(0)) - 1);
    solver_options o;
    o.measures = true;
    int64_t states = 0;
    for (auto _ : state) states += solve_room(p, o).states;
    state.counters["states_per_s"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeasureRoom)->Arg(9)->Arg(17)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
