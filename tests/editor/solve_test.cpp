// The Solve button: the solver on a background thread, its answers, its bounds and Cancel, and
// what the editor does with a solution (validated, watched, kept beside the room).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/ruko.h"
#include "game/editor/editor.h"
#include "game/editor/solve_task.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "game/rules/roomrows.h"
#include "game/solver/solver.h"
#include "tests/editor/editor_support.h"

using namespace editor_test;

namespace {

class Solve : public EditorFixture {};

// Lays rows of room characters into the room; missing rows are wall.
void lay(std::initializer_list<const char *> rows)
{
    clear_layers();
    ASSERT_EQ(room_from_rows(puzzle, std::vector<std::string>(rows.begin(), rows.end()), '#'), "");
}

// Waits for the run to end; the bound only keeps a broken run from hanging the tests.
bool wait_done(int seconds = 120)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (solve_task_state() == SOLVE_TASK_RUNNING) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

const std::initializer_list<const char *> kTiny = {
    "###############",
    "#w...WW.......#",
    "###############",
};
const std::initializer_list<const char *> kWalledOff = {
    "###############",
    "#w....#.....W.#",
    "###############",
};
// Open floor with many pieces: far more rooms than a small bound allows.
const std::initializer_list<const char *> kOpen = {
    "...............", "..w.....f......", "...............", "..0..0..0..0...", "...............",
    "......W..F.....", "...............", "..0..0..0..0...", "...............", "...............",
    "...............", "...............", "...............", "...............", "...............",
};

} // namespace

TEST_F(Solve, AnswersForSolvableUnsolvableAndTooLargeRooms)
{
    struct Case {
        const char *what;
        std::initializer_list<const char *> rows;
        int64_t megabytes;
        int status;
        int moves;
    };
    const Case cases[] = {
        {"tiny", kTiny, 64, SOLVE_TASK_SOLVED, 1},
        {"walled off", kWalledOff, 64, SOLVE_TASK_UNSOLVABLE, 0},
        {"over its memory bound", kOpen, 1, SOLVE_TASK_LIMITS, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lay(c.rows);
        solve_task_limits limits;
        limits.megabytes = c.megabytes;
        ASSERT_TRUE(solve_task_start(puzzle, limits));
        EXPECT_FALSE(solve_task_start(puzzle, limits)) << "one run at a time";
        ASSERT_TRUE(wait_done());
        solve_task_result r = solve_task_take();
        EXPECT_EQ(solve_task_state(), SOLVE_TASK_IDLE);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.moves, c.moves);
        if (c.status == SOLVE_TASK_LIMITS) { EXPECT_GT(r.states, 0); }
        if (c.status == SOLVE_TASK_SOLVED) {
            // The answer replays by the rules to a room without chocolate.
            struct puzzle *start = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
            copy_puzzle(start, puzzle);
            EXPECT_EQ(replay_entries(start, r.recording), c.moves);
            EXPECT_EQ(room_is_solved(), 1);
            copy_puzzle(puzzle, start);
            destroy_puzzle(start);
        }
    }
}

TEST_F(Solve, TheButtonValidatesWatchesAndKeepsTheSolution)
{
    fs::path dir = folder("proved");
    lay(kTiny);
    std::snprintf(puzzle->filename, sizeof puzzle->filename, "%s", (dir / "tiny.txt").c_str());
    puzzle->validated = 0;
    unsaved_changes_exist = 0;
    maped_mode = MAPED_EDIT;
    maped_generate_interface();
    action_item = MAPED_CMD_SOLVE;
    maped_frame_after_events();
    EXPECT_EQ(maped_mode, MAPED_SOLVING);
    // Keys that would change the room do nothing while the solver has it.
    type_key('u');
    maped_frame_after_events();
    EXPECT_EQ(layer_get(puzzle, 0, 1, 1), CODE_ANIMAL_W);
    ASSERT_TRUE(wait_done());
    maped_frame_after_events();
    ASSERT_EQ(maped_mode, MAPED_DIALOG);
    EXPECT_EQ(maped_mode2, MAPED_MSG_SOLVED);
    EXPECT_EQ(puzzle->validated, 1);
    EXPECT_EQ(unsaved_changes_exist, 1) << "the validation value is not in the file yet";

    // Watching plays the solution on the board and gives the room back afterwards.
    action_item = MAPED_CMD_WATCH;
    maped_frame_after_events();
    EXPECT_EQ(maped_mode, MAPED_WATCH);
    for (int f = 0; f < 60; f++) maped_frame_after_events();
    EXPECT_EQ(room_is_solved(), 1) << "the one move has been played";
    type_key(27);
    maped_frame_after_events();
    EXPECT_EQ(maped_mode, MAPED_EDIT);
    EXPECT_EQ(layer_get(puzzle, 0, 5, 1), CODE_CHOC_W);
    EXPECT_EQ(puzzle->validated, 1);

    // Kept: the solution file beside the room, which level play reads as its best.
    maped_mode = MAPED_DIALOG;
    maped_mode2 = MAPED_MSG_SOLVED;
    action_item = MAPED_CMD_KEEP_SOLUTION;
    maped_frame_after_events();
    EXPECT_EQ(maped_mode2, MAPED_MSG_KEPT);
    std::string kept = read(dir / "tiny.txt_solution.txt");
    EXPECT_NE(kept.find("Quillmoor Recording"), std::string::npos);
    EXPECT_NE(kept.find("Moves: 1 "), std::string::npos);
    current_source = 2;
    EXPECT_EQ(rec_load((dir / "tiny.txt_solution.txt").c_str()), 0) << "a recording of this room";
    current_source = 1;
}

TEST_F(Solve, UnsolvableAndUndecidedRoomsAreNotValidated)
{
    struct Case {
        const char *what;
        std::initializer_list<const char *> rows;
        int message;
    };
    const Case cases[] = {
        {"walled off", kWalledOff, MAPED_MSG_UNSOLVABLE},
        {"nothing to eat",
         {"###############", "#w............#", "###############"},
         MAPED_MSG_NOTHING_TO_EAT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lay(c.rows);
        puzzle->validated = 0;
        maped_mode = MAPED_EDIT;
        maped_generate_interface();
        action_item = MAPED_CMD_SOLVE;
        maped_frame_after_events();
        ASSERT_TRUE(wait_done());
        maped_frame_after_events();
        EXPECT_EQ(maped_mode, MAPED_DIALOG);
        EXPECT_EQ(maped_mode2, c.message);
        EXPECT_EQ(puzzle->validated, 0);
        action_item = MAPED_CMD_OK;
        maped_frame_after_events();
        EXPECT_EQ(maped_mode, MAPED_EDIT);
    }
}

TEST_F(Solve, CancelStopsARunThatWouldTakeMinutes)
{
    lay(kOpen);
    solve_task_limits limits;
    limits.seconds = 3600;
    limits.megabytes = 4096;
    for (int round = 0; round < 3; round++) {
        ASSERT_TRUE(solve_task_start(puzzle, limits));
        // Once at the start, then in full flight.
        if (round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(solve_task_state(), SOLVE_TASK_RUNNING);
        solve_task_cancel();
        EXPECT_EQ(solve_task_state(), SOLVE_TASK_IDLE);
    }
    // Through the editor: Cancel in the solving dialog, and Escape, go back to editing with the
    // room as it was.
    for (int how : {0, 1}) {
        maped_mode = MAPED_EDIT;
        maped_generate_interface();
        action_item = MAPED_CMD_SOLVE;
        maped_frame_after_events();
        ASSERT_EQ(maped_mode, MAPED_SOLVING);
        if (how == 0) action_item = MAPED_CMD_STOP_SOLVE;
        else type_key(27);
        maped_frame_after_events();
        // Editing goes on at once; the run ends by itself a moment later and is dropped.
        EXPECT_EQ(maped_mode, MAPED_EDIT);
        ASSERT_TRUE(wait_done());
        maped_frame_after_events();
        EXPECT_EQ(solve_task_state(), SOLVE_TASK_IDLE);
        EXPECT_EQ(maped_mode, MAPED_EDIT) << "a stopped run brings no dialog";
        EXPECT_EQ(layer_get(puzzle, 0, 2, 1), CODE_ANIMAL_W);
        EXPECT_EQ(puzzle->validated, 0);
    }
}

TEST_F(Solve, LeavingTheEditorWhileSolvingLeavesTheSearchToEnd)
{
    lay(kOpen);
    maped_mode = MAPED_EDIT;
    maped_generate_interface();
    action_item = MAPED_CMD_SOLVE;
    maped_frame_after_events();
    ASSERT_EQ(maped_mode, MAPED_SOLVING);
    // Out of the editor and in again with the search still stopping: the next Solve waits for
    // it and then answers for the new room.
    maped_exit();
    maped_init();
    lay(kTiny);
    maped_mode = MAPED_EDIT;
    maped_generate_interface();
    action_item = MAPED_CMD_SOLVE;
    maped_frame_after_events();
    ASSERT_EQ(maped_mode, MAPED_SOLVING);
    ASSERT_TRUE(wait_done());
    maped_frame_after_events();
    EXPECT_EQ(maped_mode2, MAPED_MSG_SOLVED);
}
