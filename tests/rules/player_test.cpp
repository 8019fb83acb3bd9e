// Player files, the keep-best rule and set totals.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/files/file.h"
#include "helpers.h"

namespace {

// The tests work inside a temporary folder because player1.txt is opened by a relative name. The
// player globals outlive a test, so the flags, the problem text, the planned disk faults and the
// stored solutions are reset by hand.
class Players : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        ASSERT_EQ(getcwd(old_dir, sizeof old_dir), old_dir);
        std::string dir = temp_path("players");
        mkdir_p(dir);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        unlink("player1.txt");
        for (int &u : player_file_unreadable) u = 0;
        player_file_problem[0] = 0;
        ruko_disk_fault = {};
        for (auto &s : player_solution) {
            free(s);
            // The stored strings are heap memory, so each slot is freed and then set to null;
            // otherwise the next test would start with a dangling pointer.
            s = nullptr;
        }
    }
    void TearDown() override
    {
        ruko_disk_fault = {};
        ruko_replace_fail_countdown = 0;
        for (int &u : player_file_unreadable) u = 0;
        RulesTest::TearDown();
        ASSERT_EQ(chdir(old_dir), 0);
    }
    static void mkdir_p(const std::string &d) { (void)!system(("mkdir -p '" + d + "'").c_str()); }
    char old_dir[1024];
};

TEST_F(Players, EmptyLinesWithoutStatistics)
{
    // The file has one line for each of 120 rooms and then the statistics lines. Here those are
    // missing, which zeroes the statistics of this player.
    write_file("player1.txt", std::string(120, '\n'));
    player_stats[0][1].undos = 9;
    player_stats[1][0].undos = 4;
    load_player_solutions();
    for (auto *s : player_solution) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(player_stats[0][1].undos, 0);
    EXPECT_EQ(player_stats[1][0].undos, 4); // other players are not touched
}

TEST_F(Players, MissingFileLeavesStatisticsAlone)
{
    player_stats[0][0].seconds = 77;
    player_solution[3] = strdup("M0010");
    load_player_solutions();
    EXPECT_EQ(player_solution[3], nullptr);
    // Without a file the stored solutions are dropped but the statistics keep their values, unlike
    // with a file that lacks only its statistics lines.
    EXPECT_EQ(player_stats[0][0].seconds, 77);
}

TEST_F(Players, WriteAndReadBack)
{
    std::string long_solution;
    // 5000 entries of five characters make a line of 25000, so the reader must not depend on a
    // short line buffer.
    for (int i = 0; i < 5000; i++) long_solution += "M0010";
    player_solution[0] = strdup("M0010S00rr");
    player_solution[41] = strdup(long_solution.c_str());
    player_solution[119] = strdup("M1111");
    player_stats[0][0] = {1, 2, 3, 4, 5};
    player_stats[0][2] = {10, 20, 30, 40, 50};
    ASSERT_EQ(save_player_solutions(), 0);
    std::string text = read_file("player1.txt");
    EXPECT_EQ(text.substr(0, 12), "M0010S00rr\n\n");
    EXPECT_NE(text.find("\n1 2 3 4 5 \n0 0 0 0 0 \n10 20 30 40 50 \n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n\nM1111\n1 2 3 4 5 \n0 0 0 0 0 \n10 20 30 40 50 \n"))
        << text.substr(text.size() - 60);

    // Carriage returns and a one-character line (kept, unsolved).
    std::string crlf;
    for (size_t i = 0; i < text.size(); i++)
        crlf += text[i] == '\n' ? std::string("\r\n") : std::string(1, text[i]);
    // The first doubled line end is the empty line of room 1, so this puts x there and the other
    // lines keep their places.
    crlf.replace(crlf.find("\r\n\r\n"), 4, "\r\nx\r\n");
    write_file("player1.txt", crlf);
    memset(player_stats, 0, sizeof player_stats);
    load_player_solutions();
    ASSERT_NE(player_solution[0], nullptr);
    EXPECT_STREQ(player_solution[0], "M0010S00rr");
    EXPECT_TRUE(player_room_solved(0));
    ASSERT_NE(player_solution[1], nullptr);
    EXPECT_STREQ(player_solution[1], "x");
    EXPECT_FALSE(player_room_solved(1));
    ASSERT_NE(player_solution[41], nullptr);
    EXPECT_EQ(std::string(player_solution[41]), long_solution);
    EXPECT_EQ(player_solution[42], nullptr);
    EXPECT_STREQ(player_solution[119], "M1111");
    EXPECT_EQ(player_stats[0][0].eaten, 5);
    EXPECT_EQ(player_stats[0][2].moves_made, 10);
    EXPECT_EQ(player_stats[0][2].eaten, 50);
}

// Lines that are not recordings of a room are kept as they are and written back, but the
// room does not count as solved and adds nothing to the totals.
TEST_F(Players, GarbageLinesAreKeptButNotSolved)
{
    // Only the first line is a full recording. The others are plain text, a cut-off entry, a wrong
    // step letter, an unfinished second entry, unusable cells and an empty line.
    const char *lines[] = {"M0010", "hello world", "M00", "S00rrq", "M0010M", "Mzz00", ""};
    const bool solved[] = {true, false, false, false, false, false, false};
    std::string text;
    for (const char *l : lines) text += std::string(l) + "\n";
    for (int i = 7; i < 120; i++) text += "\n";
    text += "0 0 0 0 0 \n0 0 0 0 0 \n0 0 0 0 0 \n";
    write_file("player1.txt", text);
    load_player_solutions();
    for (int i = 0; i < 7; i++) EXPECT_EQ(player_room_solved(i), solved[i]) << lines[i];
    current_set = 0;
    EXPECT_EQ(get_total_score(), 1);
    ASSERT_EQ(save_player_solutions(), 0);
    EXPECT_EQ(read_file("player1.txt"), text);
}

TEST_F(Players, FailedSaveKeepsTheOldFile)
{
    write_file("player1.txt", "old progress\n");
    player_solution[0] = strdup("M0010");
    // Step 1 is the temporary file beside the target, whose failure sends the save on to
    // the per-user folder; every later step must fail the save.
    for (int k = 2; k <= 6; k++) {
        // A countdown of k makes step k of the save fail, and the old text must survive each of
        // these failures.
        ruko_replace_fail_countdown = k;
        EXPECT_EQ(save_player_solutions(), 1) << k;
        ruko_replace_fail_countdown = 0;
        EXPECT_EQ(read_file("player1.txt"), "old progress\n");
    }
}

// A player file that exists but cannot be read costs no solved room: the profile plays on
// read-only, the file is never written over, and the trouble is told. A failed save keeps the
// old file or has written the new one, and says which.
TEST_F(Players, ReadAndSaveFailuresNeverCostProgress)
{
    std::string old_text = "M0010S00rr\n";
    for (int i = 1; i < 120; i++) old_text += "\n";
    old_text += "7 1 2 30 40 \n0 0 0 0 0 \n0 0 0 0 0 \n";
    struct row {
        const char *what;
        // In the rows below, the first number limits the bytes of one read, the second picks the
        // read that fails and the third the write that fails. The one-byte limit in the
        // second-read row makes sure there is a second read.
        ruko_disk_faults load_faults, save_faults;
        int countdown; // ruko_replace_fail_countdown for the save; -1: its last step
        bool read_whole, saved;
        const char *problem; // the end of player_file_problem, empty when none
    } rows[] = {
        {"seven bytes a read", {7, 0, 0, 0, 0}, {}, 0, true, true, ""},
        {"EIO at the first read",
         {0, 1, 0, 0, 0},
         {},
         0,
         false,
         false,
         "could not be read: progress is not saved"},
        {"EIO at the second read",
         {1, 2, 0, 0, 0},
         {},
         0,
         false,
         false,
         "could not be read: progress is not saved"},
        {"ENOSPC at the first write",
         {},
         {0, 0, 1, 0, 0},
         0,
         true,
         false,
         "could not be saved: the old file is kept"},
        {"ENOSPC at the 50th write",
         {},
         {0, 0, 50, 0, 0},
         0,
         true,
         false,
         "could not be saved: the old file is kept"},
        {"the folder sync fails",
         {},
         {},
         -1,
         true,
         false,
         "saved, but its folder could not be synced"},
    };
    for (const row &r : rows) {
        for (int &u : player_file_unreadable) u = 0;
        player_file_problem[0] = 0;
        write_file("player1.txt", old_text);
        player_stats[0][0] = {};
        ruko_disk_fault = r.load_faults;
        load_player_solutions();
        ruko_disk_fault = {};
        EXPECT_EQ(player_file_unreadable[0], r.read_whole ? 0 : 1) << r.what;
        if (r.read_whole) {
            ASSERT_NE(player_solution[0], nullptr) << r.what;
            EXPECT_STREQ(player_solution[0], "M0010S00rr") << r.what;
            EXPECT_EQ(player_stats[0][0].eaten, 40) << r.what;
        } else {
            EXPECT_EQ(player_solution[0], nullptr) << r.what;
        }
        // Play on: a room solved.
        free(player_solution[7]);
        player_solution[7] = strdup("M1111");
        ruko_disk_fault = r.save_faults;
        ruko_replace_fail_countdown = r.countdown;
        // For -1 the number of steps is measured first: a save starts with a countdown of 1 << 20,
        // and what it uses up is the number of its last step. If 6 were used, 1048576 - 1048570 =
        // 6, so the save below fails at step 6.
        if (r.countdown < 0) {
            ruko_replace_fail_countdown = 1 << 20;
            save_player_solutions();
            ruko_replace_fail_countdown = (1 << 20) - ruko_replace_fail_countdown;
        }
        int failed = save_player_solutions();
        ruko_disk_fault = {};
        ruko_replace_fail_countdown = 0;
        EXPECT_EQ(failed == 0, r.saved) << r.what;
        std::string now = read_file("player1.txt");
        // Whether the save worked or not, the file must be whole: either the exact old text or one
        // with the room solved here. A file that could not be read must keep its old text.
        bool is_new = now.find("\nM1111\n") != std::string::npos;
        EXPECT_TRUE(now == old_text || is_new) << r.what;
        if (!r.read_whole) { EXPECT_EQ(now, old_text) << r.what; }
        std::string problem = player_file_problem;
        // An empty ending matches whatever the text is, so the next check is what proves that no
        // problem was told in the rows that expect none.
        EXPECT_TRUE(problem.ends_with(r.problem)) << r.what << ": " << problem;
        EXPECT_EQ(problem.empty(), r.problem[0] == 0) << r.what;
    }
}

// Counters at the edge of int are read with a bound and never wrap when play adds to them.
TEST_F(Players, TotalsAtTheEdgeOfIntSaturate)
{
    std::string text(120, '\n');
    // The values fill the fields in order: 99999999999 is cut to INT32_MAX, -5 becomes 0 and the
    // last field starts one below the limit, so the first of the three steps reaches it and the
    // other two must leave it there.
    text += "2147483647 99999999999 -5 2147483647 2147483646\n";
    text += "x 12 7\n";
    write_file("player1.txt", text);
    load_player_solutions();
    // The struct keyword is needed because the array player_stats hides the type of the same name.
    // The references show the live values, also after the steps below.
    const struct player_stats &a = player_stats[0][0], &b = player_stats[0][1];
    EXPECT_EQ(a.moves_made, INT32_MAX);
    EXPECT_EQ(a.undos, INT32_MAX);
    EXPECT_EQ(a.restarts, 0);
    EXPECT_EQ(a.seconds, INT32_MAX);
    EXPECT_EQ(a.eaten, INT32_MAX - 1);
    EXPECT_EQ(b.moves_made, 0); // a line that does not start with a number counts nothing
    for (int i = 0; i < 3; i++) {
        player_stat_step(&player_stats[0][0].seconds);
        player_stat_step(&player_stats[0][0].eaten);
    }
    EXPECT_EQ(a.seconds, INT32_MAX);
    EXPECT_EQ(a.eaten, INT32_MAX);
}

TEST_F(Players, KeepBestSolution)
{
    // Loads a recording of the given number of moves and offers it for room 5; the result is 1
    // when it was stored.
    auto solve_in = [](int moves) {
        std::string s;
        for (int i = 0; i < moves; i++) s += "M0010";
        rec_load_from_string(s.c_str());
        return store_solution_if_best(5);
    };
    rec_set_old_max_moves(0);
    EXPECT_EQ(solve_in(15), 1);
    rec_set_old_max_moves(15); // a later visit of the room
    EXPECT_EQ(solve_in(12), 1);
    EXPECT_EQ(rec_count_moves(player_solution[5]), 12);
    EXPECT_EQ(solve_in(15), 0);
    // 14 is less than the 15 known when this visit began, but the 12 already stored is lower. An
    // equal count is not stored either.
    EXPECT_EQ(solve_in(14), 0); // still beaten by the 12 of this visit
    EXPECT_EQ(solve_in(12), 0);
    EXPECT_EQ(rec_count_moves(player_solution[5]), 12);
}

TEST_F(Players, LevelSolutionLoadsTheStoredOne)
{
    set_room({"0."});
    current_room = 2;
    player_solution[2] = strdup("M0010M1000");
    EXPECT_EQ(load_level_solution(), 2);
    // The recording is loaded with none of it played, so the first redo makes the first entry and
    // moves the block to (1,0).
    EXPECT_EQ(rec.len, 0);
    EXPECT_EQ(rec_get_old_max_moves(), 2);
    rec_redo();
    EXPECT_EQ(layer(0, 1, 0), CODE_BLOCK);
}

TEST_F(Players, EditorSolutionFileNames)
{
    char name[1100];
    strcpy(puzzle->filename, "rooms/mine.txt");
    level_solution_filename(puzzle, name, sizeof name);
    EXPECT_STREQ(name, "rooms/mine.txt_solution.txt");
    // Without a filename the name comes from the title. The leading dot and the slashes become
    // underscores, so the result is one plain file name in the working folder.
    puzzle->filename[0] = 0;
    strcpy(puzzle->title, "../../etc/evil");
    level_solution_filename(puzzle, name, sizeof name);
    EXPECT_STREQ(name, "_._.._etc_evil_solution.txt");
    write_file(name, "x");
    // Once a file of that name exists, the clipboard name is used instead.
    level_solution_filename(puzzle, name, sizeof name);
    EXPECT_STREQ(name, "clipboard_solution.txt");
}

TEST_F(Players, TotalScore)
{
    // The score of a set is the sum of the moves in its solved rooms: 10 for room 0 and 6 + 1 for
    // room 2, since a snake entry counts as one move, giving 17. Room 40 belongs to set 1.
    player_solution[0] = strdup("M0010M0010M0010M0010M0010M0010M0010M0010M0010M0010");
    player_solution[2] = strdup("M0010M0010M0010M0010M0010M0010S00r");
    player_solution[40] = strdup("M0010");
    current_set = 0;
    EXPECT_EQ(get_total_score(), 17);
    current_set = 1;
    EXPECT_EQ(get_total_score(), 1);
}

} // namespace
