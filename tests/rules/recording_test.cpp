// The recording: entries, undo and redo, restart, recording files and their refusals.
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/files/file.h"
#include "helpers.h"

namespace {

using Recording = RulesTest;

// Values outside 0 to 15 are clamped, so 20 gives f and -3 gives 0. Reading is wider than writing:
// small letters go on past f (z is 10 + 25 = 35), so a caller must check the range before using
// the value as a cell. Capitals such as M read as 0.
TEST(RecordingCodes, HexDigits)
{
    struct Case {
        int v;
        char c;
    } cases[] = {{0, '0'}, {9, '9'}, {10, 'a'}, {14, 'e'}, {15, 'f'}, {20, 'f'}, {-3, '0'}};
    for (auto &c : cases) EXPECT_EQ(int_to_hex(c.v), c.c) << c.v;
    EXPECT_EQ(hex_to_int('e'), 14);
    EXPECT_EQ(hex_to_int('z'), 35);
    EXPECT_EQ(hex_to_int('M'), 0);
    EXPECT_EQ(rec_count_moves("M0010S00rrM1111"), 3);
    EXPECT_EQ(rec_count_moves(nullptr), 0);
    EXPECT_TRUE(is_move_char('S'));
    EXPECT_FALSE(is_move_char('f'));
    EXPECT_FALSE(is_move_char(0));
}

// An M entry holds the start cell and the end cell as hex digits, x before y, so the push from 0,0
// to 1,0 is M0010. rec.buf keeps the whole text, rec.len is the position up to which it is played,
// and rec.moves and rec.max_moves count the entries up to there and in the whole text.
TEST_F(Recording, UndoRedoAndTheCutOfRedoHistory)
{
    set_room({"0.0.0....."});
    rec_start();
    push(0, 0, {{1, 0}});
    Rows after_one = room_rows();
    push(2, 0, {{3, 0}});
    Rows after_two = room_rows();
    push(4, 0, {{5, 0}});
    EXPECT_STREQ(rec.buf, "M0010M2030M4050");
    rec_undo();
    rec_undo();
    EXPECT_EQ(room_rows(), after_one);
    EXPECT_EQ(rec.moves, 1);
    rec_redo();
    EXPECT_EQ(room_rows(), after_two);
    EXPECT_EQ(rec.len, 10);
    EXPECT_EQ(rec.moves, 2);
    EXPECT_EQ(rec.max_moves, 3);
    // A new move at len 10 cuts the text there before it is added: M4050 goes, M4041 takes its
    // place, and the count is 2 + 1 = 3 again.
    push(4, 0, {{4, 1}});
    EXPECT_STREQ(rec.buf, "M0010M2030M4041");
    EXPECT_EQ(rec.max_moves, 3);
    rec_redo(); // nothing left to redo
    EXPECT_EQ(rec.len, 15);
}

// With no entry to take back, undo still puts back the room that rec_start kept. The wall is
// written straight into the layer, so no entry knows of it and only that restore can remove it.
TEST_F(Recording, UndoOfNothingRestoresTheStart)
{
    set_room({"0"});
    rec_start();
    layer_put(puzzle, 0, 5, 5, CODE_WALL);
    rec_undo();
    EXPECT_EQ(layer(0, 5, 5), 0);
    EXPECT_EQ(rec.moves, 0);
    EXPECT_EQ(rec.len, 0);
}

TEST_F(Recording, RestartEmptiesTheRecording)
{
    set_room({"0."});
    rec_start();
    push(0, 0, {{1, 0}});
    rec_restart();
    EXPECT_EQ(layer(0, 0, 0), CODE_BLOCK);
    EXPECT_STREQ(rec.buf, "");
    EXPECT_EQ(rec.max_moves, 0);
}

// A press and release without a step must not add a bare S00, nor count as a move: after the real
// step the text is S00r and moves_made is 1, not 2.
TEST_F(Recording, SnakePickedUpWithoutStepsLeavesNoEntry)
{
    set_room({"@."}, {{{0, 0}}});
    push(0, 0, {});
    EXPECT_STREQ(rec.buf, "");
    EXPECT_EQ(rec.moves, 0);
    push(0, 0, {{1, 0}});
    EXPECT_STREQ(rec.buf, "S00r");
    EXPECT_EQ(player_stats[0][0].moves_made, 1);
}

// Redo has to bear text that does not follow the format. These texts hold letters where digits
// belong, entries that end early, cells off the grid (z reads as 35) and an unknown first letter.
TEST_F(Recording, ReplayOfHandEditedTextStaysInTheGrid)
{
    set_room({"0.@"}, {{{2, 0}}});
    rec_start();
    const Rows start = room_rows();
    auto count = [](int code) {
        int n = 0;
        for (int y = 0; y < PUZZLE_SIZE; y++)
            for (int x = 0; x < PUZZLE_SIZE; x++) n += layer(0, x, y) == code;
        return n;
    };
    for (const char *text : {"Muuuu", "M12", "Mzz00", "S", "Szzlr", "M00ee", "Sd0dddd", "xM0010"}) {
        SCOPED_TRACE(text);
        rec_load_from_string(text);
        // None of these texts has more than one entry, so five redos also cover the calls at the
        // end of the text or at an entry that cannot be played.
        for (int i = 0; i < 5; i++) {
            rec_redo();
            // However far the text gets, it stays inside itself and moves no piece away.
            EXPECT_GE(rec.len, 0);
            EXPECT_LE(rec.len, int(strlen(text)));
            EXPECT_LE(rec.moves, rec.max_moves);
            EXPECT_EQ(count(CODE_BLOCK), 1);
            EXPECT_EQ(count(CODE_SNAKE), 1);
        }
        rec_undo();
        EXPECT_EQ(count(CODE_BLOCK), 1);
        EXPECT_EQ(count(CODE_SNAKE), 1);
    }
    // Undoing to the start of the last text gives the room back as it began.
    rec_load_from_string("");
    rec_undo();
    EXPECT_EQ(room_rows(), start);
}

// The file counts rooms and sets from 1, so room 2 of set 1 is written as Room: 3 Set: 2. The text
// breaks after 40 characters: eight M entries of 5 fill the first line and S00rr goes to the next,
// while Len stays 45 because line breaks are not counted.
TEST_F(Recording, FileLayout)
{
    set_room({"0"});
    rec_start();
    rec_load_from_string("M0010M0102M0203M0304M0405M0506M0607M0708S00rr");
    ASSERT_EQ(strlen(rec.buf), 45u);
    current_room = 2;
    current_set = 1;
    std::string path = temp_path("rec45.txt");
    ASSERT_EQ(rec_save(path.c_str()), 0);
    char header[200];
    snprintf(header, sizeof header, "Room: 3  Set: 2  Moves: 9  Len: 45  Chash: %x\n",
             (unsigned)rec.chash);
    EXPECT_EQ(read_file(path), std::string("[code]\nQuillmoor Recording\n") + header +
                                   "M0010M0102M0203M0304M0405M0506M0607M0708\nS00rr\n[/code]\n");
    // With this source the room and set are written as 0, whatever current_room and current_set
    // hold.
    current_source = 2;
    ASSERT_EQ(rec_save(path.c_str()), 0);
    EXPECT_NE(read_file(path).find("Room: 0  Set: 0  "), std::string::npos);

    rec_load_from_string("");
    ASSERT_EQ(rec_save(path.c_str()), 0);
    snprintf(header, sizeof header, "Room: 0  Set: 0  Moves: 0  Len: 0  Chash: %x\n",
             (unsigned)rec.chash);
    EXPECT_EQ(read_file(path), std::string("[code]\nQuillmoor Recording\n") + header + "[/code]\n");
}

// Wraps the recording in mail text with mostly CRLF line ends. The counts and the hash are passed
// apart from the text, so that a case can make them disagree with it.
std::string rec_file(int room, int set, int moves, int len, unsigned chash, const std::string &text)
{
    char header[200];
    snprintf(header, sizeof header, "Room: %d  Set: %d  Moves: %d  Len: %d  Chash: %x\n", room, set,
             moves, len, chash);
    return "Some mail text\r\n[code]\r\nQuillmoor Recording\r\n" + std::string(header) + text +
           "\r\n[/code]\r\nbye\r\n";
}

// rec_load returns 0 when it takes the file, 2 when the hash belongs to another room and 1 for the
// other refusals here. Room -1 fits whatever room is set, so its differing hash does not matter.
TEST_F(Recording, LoadingAndRefusals)
{
    set_room({"0.", "@"}, {{{0, 1}}});
    rec_start();
    unsigned ch = (unsigned)rec.chash;
    std::string path = temp_path("load.txt");
    struct Case {
        const char *name;
        // M00u0 has the stated length and count, but u reads as 30, beyond the last cell 14.
        // M001S01r has its 8 characters, but the first entry is one digit short.
        std::string file;
        int result;
    } cases[] = {
        {"good", rec_file(1, 1, 2, 9, ch, "M0010\r\nS01r"), 0},
        {"other_room", rec_file(1, 1, 2, 9, ch ^ 1, "M0010S01r"), 2},
        {"any_room", rec_file(-1, 1, 2, 9, ch ^ 1, "M0010S01r"), 0},
        {"not_enough", rec_file(1, 1, 2, 12, ch, "M0010S01r"), 1},
        {"too_much", rec_file(1, 1, 2, 5, ch, "M0010S01r"), 1},
        {"moves_wrong", rec_file(1, 1, 3, 9, ch, "M0010S01r"), 1},
        {"off_grid", rec_file(1, 1, 1, 5, ch, "M00u0"), 1},
        {"broken_entry", rec_file(1, 1, 2, 8, ch, "M001S01r"), 1},
        {"room_low", rec_file(-2, 1, 1, 5, ch, "M0010"), 1},
        {"room_high", rec_file(41, 1, 1, 5, ch, "M0010"), 1},
        {"set_high", rec_file(1, 4, 1, 5, ch, "M0010"), 1},
        {"no_moves", rec_file(1, 1, 0, 0, ch, ""), 1},
        {"no_header", "M0010", 1},
    };
    for (auto &c : cases) {
        // A known text is loaded before each file, so a refused load that touched the recording
        // would show.
        rec_load_from_string("M1111");
        write_file(path, c.file);
        EXPECT_EQ(rec_load(path.c_str()), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_STREQ(rec.buf, "M0010S01r") << c.name;
            EXPECT_EQ(rec.max_moves, 2);
            EXPECT_EQ(rec.len, 0);
        } else {
            EXPECT_STREQ(rec.buf, "M1111") << c.name; // a refused file changes nothing
        }
    }
    EXPECT_EQ(rec_load(temp_path("missing.txt").c_str()), 1);
}

// The header promises 10 characters and the text has 5. The same hash stands in hex in the file
// and in decimal in the log.
TEST_F(Recording, ShortFileIsLogged)
{
    set_room({"0."});
    rec_start();
    std::string path = temp_path("short.txt");
    write_file(path, rec_file(1, 1, 1, 10, (unsigned)rec.chash, "M0010"));
    FILE *log = tmpfile();
    FILE *old = ruko_debug_file;
    ruko_debug_file = log;
    EXPECT_EQ(rec_load(path.c_str()), 1);
    ruko_debug_file = old;
    rewind(log);
    char text[4096] = {0};
    size_t n = fread(text, 1, sizeof text - 1, log);
    fclose(log);
    std::string logged(text, n);
    char expect[600];
    snprintf(expect, sizeof expect, "rec_load %s   chash: %d   expected: %d\n", path.c_str(),
             rec.chash, rec.chash);
    EXPECT_NE(logged.find(expect), std::string::npos) << logged;
    EXPECT_NE(logged.find("rec_load: not enough data!\n"), std::string::npos) << logged;
}

TEST_F(Recording, SavedFileLoadsBackAndReplays)
{
    set_room({"wW.", "0..", "@.."}, {{{0, 2}}});
    rec_start();
    push(0, 1, {{1, 1}, {2, 1}});
    push(0, 2, {{1, 2}});
    push(0, 0, {{1, 0}});
    Rows end = room_rows();
    std::string path = temp_path("replay.txt");
    ASSERT_EQ(rec_save(path.c_str()), 0);
    rec_restart();
    ASSERT_EQ(rec_load(path.c_str()), 0);
    // Loading alone must not move a piece; without this check, a room left in its end state would
    // pass the last comparison.
    EXPECT_NE(room_rows(), end);
    while (rec.len < (int)strlen(rec.buf)) rec_redo();
    EXPECT_EQ(room_rows(), end);
}

TEST_F(Recording, FailedSaveKeepsTheOldFile)
{
    std::string path = temp_path("keep-rec.txt");
    write_file(path, "old");
    rec_load_from_string("M0010");
    // Each k makes a different step of the file replacement fail, the first, second or third, and
    // the old file must outlast all three.
    for (int k = 1; k <= 3; k++) {
        ruko_replace_fail_countdown = k;
        EXPECT_EQ(rec_save(path.c_str()), 1) << k;
        ruko_replace_fail_countdown = 0;
        EXPECT_EQ(read_file(path), "old");
    }
}

// Room files and recording files on a failing disk: each row's load either reads the whole
// file or fails (never half a room or half a recording), and each save leaves the old bytes
// or the new ones.
TEST_F(Recording, RoomAndRecordingFilesUnderInjectedFailures)
{
    struct row {
        const char *what;
        // The first number limits the bytes a read gives, the second picks the read that fails and
        // the third the write that fails; 0 means no fault. With 5 and 3, two reads bring at most
        // 10 bytes before the error, so it comes in mid-file.
        ruko_disk_faults faults;
        bool works;
    } rows[] = {
        {"three bytes a read", {3, 0, 0, 0, 0}, true},
        {"EIO at the first read", {0, 1, 0, 0, 0}, false},
        {"EIO at the third read", {5, 3, 0, 0, 0}, false},
        {"ENOSPC at the first write", {0, 0, 1, 0, 0}, false},
    };
    std::string room_path = temp_path("faults-room.txt"), rec_path = temp_path("faults-rec.txt");
    set_room({"0"});
    ASSERT_EQ(save_room(puzzle, room_path.c_str()), 0);
    const std::string room_text = read_file(room_path);
    rec_load_from_string("M0010M0001");
    ASSERT_EQ(rec_save(rec_path.c_str()), 0);
    const std::string rec_text = read_file(rec_path);
    for (const row &r : rows) {
        bool reading = r.faults.write_error_at == 0;
        struct puzzle *p = create_puzzle(15, 15);
        ruko_disk_fault = r.faults;
        int room_result =
            reading ? load_room(p, room_path.c_str()) : save_room(puzzle, room_path.c_str());
        ruko_disk_fault = {};
        EXPECT_EQ(room_result == 0, r.works) << r.what;
        EXPECT_EQ(read_file(room_path), room_text) << r.what;
        destroy_puzzle(p);

        // The text set here differs from the file's, so a failed load must still show M0010, and a
        // failed save, which would have written M0010, must leave M0010M0001 on disk.
        rec_load_from_string("M0010");
        ruko_disk_fault = r.faults;
        int rec_result = reading ? rec_load(rec_path.c_str()) : rec_save(rec_path.c_str());
        ruko_disk_fault = {};
        EXPECT_EQ(rec_result == 0, r.works) << r.what;
        if (reading) {
            EXPECT_EQ(std::string(rec.buf), r.works ? "M0010M0001" : "M0010") << r.what;
        }
        EXPECT_EQ(read_file(rec_path), rec_text) << r.what;
    }
    // The folder's sync, the last step, fails: the new file is in place, so the save counts
    // as done (the log says the folder was not synced) instead of claiming the old one stays.
    FILE *log = tmpfile();
    FILE *old_log = ruko_debug_file;
    ruko_debug_file = log;
    for (int which = 0; which < 2; which++) {
        auto save = [&] {
            return which == 0 ? save_room(puzzle, room_path.c_str()) : rec_save(rec_path.c_str());
        };
        // The countdown drops by one at each step, so a start far above the number of steps lets
        // the save succeed and shows how many it took. If 4 steps ran, 1048572 is left, 1048576 -
        // 1048572 = 4, and the next save fails at its fourth and last step.
        ruko_replace_fail_countdown = 1 << 20;
        ASSERT_EQ(save(), 0);
        ruko_replace_fail_countdown = (1 << 20) - ruko_replace_fail_countdown;
        EXPECT_EQ(save(), 0) << which;
        ruko_replace_fail_countdown = 0;
    }
    ruko_debug_file = old_log;
    rewind(log);
    char text[8192] = {0};
    std::string logged(text, fread(text, 1, sizeof text - 1, log));
    fclose(log);
    EXPECT_EQ(logged.find("the old file is kept"), std::string::npos) << logged;
    EXPECT_NE(logged.find("saved, its folder not synced"), std::string::npos) << logged;
}

// A press that moves nothing leaves the recording as it was: the redo history after an undo,
// and a stored solution loaded for redo, stay ready to redo.
TEST_F(Recording, PressThatMovesNothingKeepsTheRedoHistory)
{
    set_room({"0.0#", "", "@."}, {{{0, 2}}});
    rec_start();
    push(0, 0, {{1, 0}});
    rec_undo();
    ASSERT_STREQ(rec.buf, "M0010");
    struct Case {
        const char *what;
        int x, y;
        std::vector<std::pair<int, int>> path;
    } cases[] = {
        {"block pressed and let go", 0, 0, {}},
        {"block pushed against the wall", 2, 0, {{3, 0}}},
        {"snake pressed and let go", 0, 2, {}},
    };
    for (const Case &c : cases) {
        push(c.x, c.y, c.path);
        EXPECT_STREQ(rec.buf, "M0010") << c.what;
        EXPECT_EQ(rec.len, 0) << c.what;
        EXPECT_EQ(rec.max_moves, 1) << c.what;
    }
    EXPECT_EQ(rec_redo(), 1);
    EXPECT_EQ(layer(0, 1, 0), CODE_BLOCK);

    // A stored solution loaded for redo.
    rec_restart();
    rec_load_from_string("M0010S00r");
    push(2, 0, {});
    push(0, 2, {});
    EXPECT_STREQ(rec.buf, "M0010S00r");
    EXPECT_EQ(rec.max_moves, 2);
    // A real move still cuts the history.
    push(2, 0, {{2, 1}});
    EXPECT_STREQ(rec.buf, "M2021");
    EXPECT_EQ(rec.max_moves, 1);
}

// Redo with nothing to redo leaves the eating alone; undo and redo of real moves replace it.
TEST_F(Recording, RedoOfNothingKeepsTheEaters)
{
    set_room({"wWW"});
    rec_start();
    press(0, 0);
    drag(1, 0);
    release();
    // Two ticks leave the eater in the middle of its meal, which the redo below must not disturb.
    rules_tick();
    rules_tick();
    EXPECT_EQ(rec_redo(), 0);
    EXPECT_EQ(eaters_busy(), 1);
    rules_settle();
    EXPECT_EQ(room_rows()[0], "...............");
    EXPECT_EQ(rec_undo(), 1);
    EXPECT_EQ(eaters_busy(), 0);
    EXPECT_EQ(room_rows()[0], "wWW............");
    EXPECT_EQ(rec_undo(), 0);
    EXPECT_EQ(rec_redo(), 1);
    EXPECT_EQ(room_rows()[0], "...............");
}

// With no clipboard tool to take them, the moves are not on the clipboard: the copy fails.
TEST_F(Recording, CopyWithoutAClipboardToolFails)
{
    rec_load_from_string("M0010");
    std::string empty = temp_path("no-tools");
    (void)!system(("mkdir -p '" + empty + "'").c_str());
    // The value is copied because the pointer from getenv may not outlast the setenv below.
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", empty.c_str(), 1);
    int r = rec_save_to_clipboard();
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(r, 1);
}

} // namespace
