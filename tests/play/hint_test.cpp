// Hints and dead ends: the study of the room in a child process, the stored solutions, and
// hints followed to the end in the game.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/play/hint.h"
#include "game/play/level.h"
#include "game/rules/eater.h"
#include "game/rules/recording.h"
#include "game/solver/solver.h"
#include "tests/play/game_archive.h"
#include "tests/play/game_run.h"

using namespace play_test;

namespace {

// A room of floor inside a wall ring, with the given pieces placed by the caller.
void walled_room()
{
    clear_room();
    for (int i = 0; i < 15; i++) {
        put(i, 0, CODE_WALL);
        put(i, 14, CODE_WALL);
        put(0, i, CODE_WALL);
        put(14, i, CODE_WALL);
    }
}

// Polls the hint machinery as frames would until the study is over (at most about 20 s);
// returns the number of polls made while it ran.
int poll_until_done()
{
    int polls = 0;
    for (int i = 0; i < 20000; i++) {
        hint_update();
        if (!hint_busy() && i > 0) break;
        polls++;
        usleep(1000);
    }
    return polls;
}

struct HintRoom : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(load_game_archive());
        rec_init();
        hint_reset();
        hint_set_bounds(8.0, 384);
        current_source = 2; // not a built-in room: no stored solution answers
    }
    void TearDown() override
    {
        hint_reset();
        rec_exit();
        current_source = 1;
    }
};

// On a tiny room the hint is the first move of a shortest solution (the rabbit straight to
// its chocolate, not round the block), found by the child process while the frame goes on.
TEST_F(HintRoom, TinyRoomHintIsTheShortestSolutionsFirstMove)
{
    walled_room();
    put(2, 2, CODE_ANIMAL_W);
    put(6, 2, CODE_CHOC_W);
    put(4, 4, CODE_BLOCK, 1);
    rec_start();
    hint_request();
    poll_until_done();
    struct puzzle *room = create_puzzle(15, 15);
    copy_puzzle(room, puzzle);
    solver_result best = solve_room(room);
    destroy_puzzle(room);
    ASSERT_EQ(best.status, SOLVER_SOLVED);
    int x = -1, y = -1, tx = -1, ty = -1;
    ASSERT_TRUE(hint_shown(&x, &y, &tx, &ty));
    char entry[6];
    std::snprintf(entry, sizeof entry, "M%c%c%c%c", int_to_hex(x), int_to_hex(y), int_to_hex(tx),
                  int_to_hex(ty));
    EXPECT_EQ(best.recording.substr(0, 5), entry);
    EXPECT_EQ(best.moves, 1);
    EXPECT_FALSE(hint_dead_end());
}

// A room the solver proves unsolvable is reported as a dead end; one it cannot decide within
// the bound says nothing, and the frame's polls never wait for the study.
TEST_F(HintRoom, DeadEndIsReportedAndUndecidedSaysNothing)
{
    walled_room();
    put(2, 2, CODE_ANIMAL_W);
    put(9, 9, CODE_CHOC_W);
    for (int i = 1; i < 14; i++) put(5, i, CODE_WALL); // the rabbit's half is shut off
    for (int d : {-1, 1}) {
        put(9 + d, 9, CODE_WALL); // and the chocolate stays in its pocket
        put(9, 9 + d, CODE_WALL);
    }
    rec_start();
    hint_request();
    poll_until_done();
    EXPECT_TRUE(hint_dead_end());
    EXPECT_FALSE(hint_shown(nullptr, nullptr, nullptr, nullptr));

    // Many loose blocks, the chocolate walled in by two of them, and a tiny bound: not decided.
    walled_room();
    put(1, 1, CODE_ANIMAL_W);
    put(13, 13, CODE_CHOC_W);
    put(12, 13, CODE_BLOCK, 90);
    put(13, 12, CODE_BLOCK, 91);
    int group = 1;
    for (int y = 2; y < 13; y += 2)
        for (int x = 2; x < 13; x += 2) put(x, y, CODE_BLOCK, group++);
    rec_start();
    hint_reset();
    hint_set_bounds(0.0, 384);
    hint_request();
    int polls = poll_until_done();
    EXPECT_GE(polls, 1) << "the frame polled while the study ran";
    EXPECT_FALSE(hint_dead_end());
    EXPECT_FALSE(hint_shown(nullptr, nullptr, nullptr, nullptr));
}

// The stored solutions in the archive answer at once along their path, and only there.
TEST_F(HintRoom, StoredSolutionAnswersOnItsPath)
{
    std::string stored = stored_solution(40);
    ASSERT_EQ(stored_room_solution(0, 39), stored);
    EXPECT_EQ(stored_next_move(0, 39, ""), stored.substr(0, 5));
    EXPECT_EQ(stored_next_move(0, 39, stored.substr(0, 10)), stored.substr(10, 5));
    EXPECT_EQ(stored_next_move(0, 39, stored.substr(0, 7)), "") << "not at an entry's end";
    EXPECT_EQ(stored_next_move(0, 39, "M1111"), "") << "off the path";
    EXPECT_EQ(stored_next_move(0, 39, stored), "") << "at the end";
}

// In the game: off the stored path (Easy room 1's rabbit first moved down), pressing H
// shows the hint and pressing it again makes the move, until the room is solved; and Hint
// pressed again and again solves Easy room 40 along its stored solution. The hints are
// counted in hints.txt, the player file keeps its own form.
TEST(Hint, PressingHintAgainAndAgainSolvesTheRoom)
{
    struct Case {
        int set, room;     // 1 Easy, 2 Medium; 1..40
        const char *first; // keys before the hints
    };
    for (const Case &c :
         {Case{1, 1, "tab return down space escape"}, Case{1, 40, ""}, Case{2, 1, ""}}) {
        if (c.set == 2 && !fs::exists(std::string(QM_SOURCE_DIR) + "/data/rooms/medium/01.txt"))
            continue;
        const int line = (c.set - 1) * 40 + c.room - 1; // of the room in the player file
        std::string script = "0 move 600 470\n";
        int f = ROOM_OPEN;
        std::istringstream keys(c.first);
        for (std::string k; keys >> k;) {
            int code = k == "tab"      ? 9
                       : k == "return" ? 13
                       : k == "down"   ? 274
                       : k == "space"  ? 32
                                       : 27;
            f = tap(code, f, script);
        }
        for (int i = 0; i < 12; i++) {
            f = tap('h', f + 10, script);
            f = tap('h', f + 40, script);
        }
        script += std::to_string(f + 300) + " key 27\n";
        std::string where = std::to_string(c.set) + " " + std::to_string(c.room);
        GameRun r = run_game("hints_" + std::to_string(line), "--room " + where, script);
        ASSERT_EQ(r.status, 0);
        std::vector<std::string> l = lines_of(read_file(r.data() / "player1.txt"));
        ASSERT_GE(l.size(), 121u);
        EXPECT_FALSE(l[line].empty()) << "room " << where << " was not solved by hints";
        if (c.set == 1 && c.room == 40) { EXPECT_EQ(l[39], stored_solution(40)); }
        std::string hints = read_file(r.data() / "hints.txt");
        EXPECT_NE(
            hints.find("0 " + std::to_string(c.set - 1) + " " + std::to_string(c.room - 1) + " "),
            std::string::npos)
            << hints;
    }
}

} // namespace
