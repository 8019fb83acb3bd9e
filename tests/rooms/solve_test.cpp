// The background solve: answers, limits, cancelling, progress, mid-play starts and two
// solves at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "game/rules/puzzle.h"
#include "game/solver/solve.h"
#include "game/solver/solver.h"
#include "tiny_room.h"

namespace {

// The calling thread's own rules state, for replaying the answers.
class Solve : public ::testing::Test {
protected:
    void SetUp() override { rules_init(); }
};

struct room_holder {
    struct puzzle *p;
    explicit room_holder(const std::vector<std::string> &rows) : p(tiny_room(rows)) {}
    ~room_holder() { destroy_puzzle(p); }
};

// A wide room with a few blocks and chocolate that no animal eats: a large space, no answer.
const std::vector<std::string> big_room = {"###############", "#.............#", "#.0...0...0...#",
                                           "#.............#", "#...0.....0...#", "#.............#",
                                           "#......W......#", "#.............#", "###############"};

TEST_F(Solve, Answers)
{
    struct {
        const char *what;
        std::vector<std::string> rows;
        int status;
        int moves;
    } cases[] = {
        {"a block to its pocket", {"###.###", "#w.0.W#", "#######"}, SOLVER_SOLVED, 2},
        {"a block with no pocket", {"#######", "#w.0.W#", "#######"}, SOLVER_UNSOLVABLE, 0},
        {"nothing to eat", {"#####", "#w..#", "#####"}, SOLVER_SOLVED, 0},
    };
    for (const auto &c : cases) {
        room_holder r(c.rows);
        solve_request q;
        q.room = r.p;
        solve_answer a = solve_position(q);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_EQ(a.moves, c.moves) << c.what;
        EXPECT_FALSE(a.cancelled);
        if (a.status == SOLVER_SOLVED) {
            EXPECT_EQ(replay_entries(r.p, a.recording), c.moves) << c.what;
            EXPECT_TRUE(room_is_solved()) << c.what << ": " << a.recording;
        }
    }
}

TEST_F(Solve, FromTheMiddleOfPlay)
{
    // After the block went up into the pocket, only the push of w is left.
    room_holder r({"###.###", "#w.0.W#", "#######"});
    solve_request q;
    q.room = r.p;
    q.played = "M3130";
    solve_answer a = solve_position(q);
    ASSERT_EQ(a.status, SOLVER_SOLVED);
    EXPECT_EQ(a.moves, 1);
    EXPECT_EQ(replay_entries(r.p, q.played + a.recording), 2);
    EXPECT_TRUE(room_is_solved());

    q.played = "Mzz";
    EXPECT_EQ(solve_position(q).status, SOLVER_LIMITS) << "an entry that does not parse";
}

TEST_F(Solve, ChocolateBeingEatenCountsAsEaten)
{
    room_holder r({"#####", "#w.W#", "#####"});
    layer_put(r.p, 3, 3, 1, 1);
    solve_request q;
    q.room = r.p;
    solve_answer a = solve_position(q);
    EXPECT_EQ(a.status, SOLVER_SOLVED);
    EXPECT_EQ(a.moves, 0);
}

TEST_F(Solve, LimitsLeaveItUndecided)
{
    room_holder r(big_room);
    solve_request q;
    q.room = r.p;
    q.max_megabytes = 0;
    solve_answer a = solve_position(q);
    EXPECT_EQ(a.status, SOLVER_LIMITS);
    EXPECT_FALSE(a.cancelled);
    EXPECT_TRUE(a.recording.empty());
}

TEST_F(Solve, CancelStopsSoonAndProgressIsReported)
{
    // The progress callback cancels once the search has seen some states; the search must
    // notice within a few checks, far below the size of the space.
    room_holder r(big_room);
    std::atomic<bool> cancel{false};
    std::vector<int64_t> seen;
    solve_request q;
    q.room = r.p;
    q.max_seconds = 600;
    q.cancel = &cancel;
    q.progress = [&](int64_t states) {
        seen.push_back(states);
        if (states > 2000) cancel = true;
    };
    solve_answer a = solve_position(q);
    EXPECT_EQ(a.status, SOLVER_LIMITS);
    EXPECT_TRUE(a.cancelled);
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); i++) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_LT(a.states, seen.back() + 200000) << "the cancel was not seen soon";
}

TEST_F(Solve, CancelFromAnotherThread)
{
    room_holder r(big_room);
    std::atomic<bool> cancel{false}, started{false};
    solve_request q;
    q.room = r.p;
    q.max_seconds = 600;
    q.cancel = &cancel;
    q.progress = [&](int64_t) { started = true; };
    solve_answer a;
    std::thread t([&] { a = solve_position(q); });
    while (!started) std::this_thread::yield();
    cancel = true;
    t.join();
    EXPECT_TRUE(a.cancelled);
    EXPECT_EQ(a.status, SOLVER_LIMITS);
}

TEST_F(Solve, TwoSolvesAtOnceAndTheCallersRoomStays)
{
    // Each thread's answer must equal the one found alone; the calling thread's own room
    // (the game's, in play) is not touched.
    room_holder mine({"#####", "#f.F#", "#####"});
    copy_puzzle(puzzle, mine.p);
    room_holder a_room({"##########", "#w.i...0W#", "######.###", "######.###", "##########"});
    room_holder b_room(
        {"#########", "####f####", "####.####", "####.####", "#w..X@@W#", "#########"});
    solve_request qa, qb;
    qa.room = a_room.p;
    qb.room = b_room.p;
    solve_answer alone_a = solve_position(qa), alone_b = solve_position(qb);
    ASSERT_EQ(alone_a.status, SOLVER_SOLVED);
    ASSERT_EQ(alone_b.status, SOLVER_SOLVED);
    for (int round = 0; round < 4; round++) {
        solve_answer a, b;
        std::thread ta([&] { a = solve_position(qa); });
        std::thread tb([&] { b = solve_position(qb); });
        ta.join();
        tb.join();
        EXPECT_EQ(a.recording, alone_a.recording);
        EXPECT_EQ(a.states, alone_a.states);
        EXPECT_EQ(b.recording, alone_b.recording);
        EXPECT_EQ(b.states, alone_b.states);
    }
    for (int l = 0; l < 3; l++)
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 15; x++)
                EXPECT_EQ(layer_get(puzzle, l, x, y), layer_get(mine.p, l, x, y));
}

} // namespace
