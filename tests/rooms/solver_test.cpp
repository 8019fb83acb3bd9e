// The room solver on tiny rooms whose answers are known.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "game/rules/moves.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "game/solver/solver.h"
#include "tiny_room.h"

namespace {

class Solver : public ::testing::Test {
protected:
    void SetUp() override { rules_init(); }
    void TearDown() override
    {
        for (struct puzzle *p : rooms) destroy_puzzle(p);
    }
    struct puzzle *room(const std::vector<std::string> &rows)
    {
        rooms.push_back(tiny_room(rows));
        return rooms.back();
    }
    // Solves with every successor also built by replay, and checks the solution replays.
    solver_result solve(const struct puzzle *p, solver_options o = {})
    {
        o.check_successors = true;
        solver_result r = solve_room(p, o);
        EXPECT_EQ(r.mismatches, 0);
        if (r.status == SOLVER_SOLVED) {
            EXPECT_EQ(replay_entries(p, r.recording), r.moves);
            EXPECT_TRUE(room_is_solved()) << r.recording;
        }
        return r;
    }
    std::vector<struct puzzle *> rooms;
};

struct known {
    const char *what;
    std::vector<std::string> rows;
    int status;
    int moves;
};

TEST_F(Solver, KnownAnswers)
{
    const known cases[] = {
        {"nothing to eat", {"#####", "#w..#", "#####"}, SOLVER_SOLVED, 0},
        {"walled apart", {"#######", "#w.#.W#", "#######"}, SOLVER_UNSOLVABLE, 0},
        {"wrong kind", {"######", "#f..W#", "######"}, SOLVER_UNSOLVABLE, 0},
        {"one push", {"######", "#w..W#", "######"}, SOLVER_SOLVED, 1},
        {"a block to its pocket", {"###.###", "#w.0.W#", "#######"}, SOLVER_SOLVED, 2},
        {"a block with no pocket", {"#######", "#w.0.W#", "#######"}, SOLVER_UNSOLVABLE, 0},
        {"chocolate joined before eating",
         {"#######", "#w.W..#", "#...W.#", "#######"},
         SOLVER_SOLVED,
         2},
        {"the other kind eats first",
         {"#######", "#w.F.W#", "###f###", "#######"},
         SOLVER_SOLVED,
         2},
        // The ice would slide to the chocolate; the block stops it over the shaft.
        {"an ice slide that must stop against a block",
         {"##########", "#w.i...0W#", "######.###", "######.###", "##########"},
         SOLVER_SOLVED,
         4},
        // The snake fits in the pocket only once it has eaten the animal at its end.
        {"a snake that must eat",
         {"#########", "####f####", "####.####", "####.####", "#w..X@@W#", "#########"},
         SOLVER_SOLVED,
         2},
        {"a snake that cannot get out of the way",
         {"#######", "#w.X@W#", "#######"},
         SOLVER_UNSOLVABLE,
         0},
        // The first turkish block's blast sets off the second one, which opens the wall.
        {"a turkish chain",
         {"##########", "#...#T####", "#.t.T##.W#", "#.w.######", "##########"},
         SOLVER_SOLVED,
         2},
        {"a turkish block without its partner",
         {"##########", "#...######", "#.t.T##.W#", "#.w.######", "##########"},
         SOLVER_UNSOLVABLE,
         0},
        // Set into wall in the pocket, the magic block is out of the way for good.
        {"a magic block to its pocket", {"###.###", "#w.*.W#", "#######"}, SOLVER_SOLVED, 2},
    };
    for (const known &c : cases) {
        solver_result r = solve(room(c.rows));
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status == SOLVER_SOLVED) {
            EXPECT_EQ(r.moves, c.moves) << c.what << ": " << r.recording;
        }
    }
}

TEST_F(Solver, IceEntryEndsWhereTheSlideStops)
{
    solver_result r =
        solve(room({"##########", "#w.i...0W#", "######.###", "######.###", "##########"}));
    ASSERT_EQ(r.status, SOLVER_SOLVED);
    // The ice slides right from (3,1) and stops at (6,1) against the block at (7,1).
    EXPECT_NE(r.recording.find("M3161"), std::string::npos) << r.recording;
}

TEST_F(Solver, SnakeEatsOnItsWay)
{
    solver_result r =
        solve(room({"#########", "####f####", "####.####", "####.####", "#w..X@@W#", "#########"}));
    ASSERT_EQ(r.status, SOLVER_SOLVED);
    EXPECT_EQ(r.recording.substr(0, 6), "S44uuu") << r.recording;
}

TEST_F(Solver, LimitsAreReported)
{
    solver_options o;
    o.max_states = 50;
    solver_result r = solve_room(room({"###########", "#w........#", "#.0.0.0.0.#", "#.........#",
                                       "#.0.0.0.0F#", "###########"}),
                                 o);
    EXPECT_EQ(r.status, SOLVER_LIMITS);
    EXPECT_GT(r.states, 50);
}

// The bounds the room checker uses: a depth bound and pieces that must stay put.
TEST_F(Solver, DepthBoundAndHeldPieces)
{
    // Shortest: W steps into the niche, the ice slides right, w eats (3). Four moves if w
    // hides in the niche instead, and no way at all with the ice held.
    const std::vector<std::string> rows = {"#########", "#####.###", "#w.i...W#", "#########"};
    struct {
        const char *what;
        int max_moves;
        const char *held; // cells held, as "x,y" pairs
        int status;
        int moves;
    } cases[] = {
        {"free", 0, "", SOLVER_SOLVED, 3},
        {"bound at the shortest length", 3, "", SOLVER_SOLVED, 3},
        {"bound below it", 2, "", SOLVER_LONGER, 0},
        {"chocolate held: w hides instead", 0, "7,2", SOLVER_SOLVED, 4},
        {"chocolate held, bound at 3", 3, "7,2", SOLVER_LONGER, 0},
        {"ice held", 0, "3,2", SOLVER_UNSOLVABLE, 0},
    };
    for (const auto &c : cases) {
        solver_options o;
        o.max_moves = c.max_moves;
        if (*c.held) {
            o.frozen.assign(225, 0);
            int x = c.held[0] - '0', y = c.held[2] - '0';
            o.frozen[static_cast<size_t>(y * 15 + x)] = 1;
        }
        solver_result r = solve(room(rows), o);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status == SOLVER_SOLVED) {
            EXPECT_EQ(r.moves, c.moves) << c.what << ": " << r.recording;
        }
    }
}

TEST_F(Solver, GlobalRoomIsLeftAsGiven)
{
    struct puzzle *p = room({"###.###", "#w.0.W#", "#######"});
    solve_room(p);
    for (int l = 0; l < 3; l++)
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 15; x++)
                EXPECT_EQ(layer_get(puzzle, l, x, y), layer_get(p, l, x, y));
}

TEST_F(Solver, MovesOfEveryPiece)
{
    // The animal has two cells to go to; the magic block two, or it sets where it stands;
    // the ice slides left only, against the snake; the two-cell snake can crawl into its
    // own tail's cell and on.
    std::vector<std::string> moves =
        room_moves(room({"########", "#w..*#W#", "########", "#X@.i###", "########"}));
    std::vector<std::string> expected = {"M1121", "M1131", "M4141", "M4131", "M4121",
                                         "M4333", "S13r",  "S13rr", "S13rrl"};
    std::sort(moves.begin(), moves.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(moves, expected);
}

TEST_F(Solver, EqualPiecesAreOneState)
{
    // Two single blocks that trade places leave the same room, so the whole search sees
    // three rooms: 0.0, 00. and .00. The animal is walled in with nothing to eat.
    solver_options o;
    o.measures = true;
    solver_result r = solve_room(room({"#########", "#0.0#w#W#", "#########"}), o);
    EXPECT_EQ(r.status, SOLVER_UNSOLVABLE);
    EXPECT_EQ(r.states, 3);
}

TEST_F(Solver, MeasuresOfAKnownSolution)
{
    struct puzzle *p = room({"#########", "#.w.#...#", "#.###.#.#", "#...W.#.#", "#########"});
    solver_measures m;
    // A step away from the chocolate first, then round to it with the same animal.
    measure_solution(p, "M2111M1143", m);
    EXPECT_EQ(m.switches, 0);
    EXPECT_EQ(m.counterintuitive, 1);
    EXPECT_EQ(m.subtasks, 1);
    measure_solution(p, "M2143", m);
    EXPECT_EQ(m.counterintuitive, 0);
    // The block is carried away from where it ends up, then the animal takes over.
    struct puzzle *q = room({"########", "#w.0..W#", "###.####", "########"});
    measure_solution(q, "M3151M5132M1161", m);
    EXPECT_EQ(m.switches, 1);
    EXPECT_EQ(m.counterintuitive, 1);
}

TEST_F(Solver, DeadEndsAreFound)
{
    // Letting the magic block go anywhere but the pocket walls the animal in.
    solver_options o;
    o.measures = true;
    solver_result r = solve(room({"###.###", "#w.*.W#", "#######"}), o);
    ASSERT_EQ(r.status, SOLVER_SOLVED);
    EXPECT_GT(r.measures.dead_states, 0);
    EXPECT_GT(r.measures.trap_rate, 0.0);
    EXPECT_GT(r.measures.score, r.moves);
}

TEST(SolverText, SplitEntries)
{
    EXPECT_EQ(split_entries("M1234S12lrudM5678"),
              (std::vector<std::string>{"M1234", "S12lrud", "M5678"}));
    EXPECT_EQ(split_entries("S12"), (std::vector<std::string>{"S12"}));
    EXPECT_TRUE(split_entries("M12").empty());
    EXPECT_TRUE(split_entries("x").empty());
    EXPECT_TRUE(split_entries("").empty());
}

} // namespace
