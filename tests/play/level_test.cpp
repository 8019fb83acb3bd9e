// Level play end to end: the game started on a built-in room, driven by an input script.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/play/game_run.h"

using namespace play_test;

namespace {

TEST(Level, SolveTheFirstRoomWithTheMouse)
{
    std::string solution = stored_solution(1);
    ASSERT_FALSE(solution.empty());
    std::string script = "0 move 600 470\n" + std::to_string(ROOM_OPEN) + " snap before.tga\n";
    int frame = drags_for(solution, ROOM_OPEN + 1, script);
    script += std::to_string(frame + 2) + " snap moved.tga\n";
    script += std::to_string(frame + 200) + " snap solved.tga\n";
    // Leave by the continue button once it has risen into place.
    script += std::to_string(frame + 210) + " move 320 430\n";
    script += std::to_string(frame + 212) + " down\n" + std::to_string(frame + 214) + " up\n";
    script += std::to_string(frame + 2000) + " snap never.tga\n";
    GameRun r = run_game("solve", "--room 1 1", script);
    ASSERT_EQ(r.status, 0) << read_file(r.home / "out.txt");

    EXPECT_LT(r.frames, frame + 1000) << "the continue button did not leave the room";
    Picture before(r.shot("before.tga")), moved(r.shot("moved.tga")), solved(r.shot("solved.tga"));
    ASSERT_TRUE(before.bmp && moved.bmp && solved.bmp);
    EXPECT_EQ(before.bmp->w, 640);
    // The move counter (Moves: 0 -> Moves: 1) changed; the banner and the continue button appeared.
    EXPECT_GT(changed(before, moved, 520, 95, 600, 110), 0.01);
    EXPECT_GT(changed(before, solved, 200, 215, 440, 265), 0.5);
    EXPECT_GT(changed(before, solved, 262, 422, 378, 438), 0.3);

    // The solution is kept as the player's best, and the statistics counted the move and bites.
    std::vector<std::string> l = lines_of(read_file(r.data() / "player1.txt"));
    ASSERT_GE(l.size(), 121u);
    EXPECT_EQ(l[0], solution);
    int moves = 0, undos = 0, restarts = 0, seconds = 0, eaten = 0;
    ASSERT_EQ(
        std::sscanf(l[120].c_str(), "%d %d %d %d %d", &moves, &undos, &restarts, &seconds, &eaten),
        5);
    EXPECT_GE(moves, 1);
    EXPECT_GE(eaten, 1);
}

// Pixels of one colour in the rectangle [x1, x2) x [y1, y2) of a snapshot.
int count_colour(const Picture &p, int colour, int x1, int y1, int x2, int y2)
{
    int n = 0;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) n += ruko_getpixel(p.bmp, x, y) == colour;
    return n;
}

// The banner says how many moves the solution took, and the best before it or that it is a new
// best, in the player's language: its two lines are read by region on snapshots taken as the
// banner appears (before the confetti reaches it).
TEST(Level, TheSolvedBannerSaysHowTheRoomWasSolved)
{
    struct Case {
        const char *name, *language, *moves; // moves played: M entries of room 1
        int best;                            // the stored best before, 0 for none
    };
    const Case cases[] = {
        {"first", "en", "M5696", 0},
        {"longer", "en", "M5646M4656M5696", 1},
        {"french", "fr", "M5696", 0},
        {"spanish", "es", "M5646M4656M5696", 1},
    };
    const int line1[4] = {230, 225, 410, 238}, line2[4] = {230, 243, 410, 256};
    std::vector<std::unique_ptr<Picture>> shots;
    for (const Case &c : cases) {
        std::string script = "0 move 600 470\n";
        int frame = drags_for(c.moves, ROOM_OPEN, script);
        script += std::to_string(frame + 2) + " move 600 470\n";
        script += snap(frame + 76, std::string("banner_") + c.name + ".tga");
        std::string player;
        for (int i = 0; i < 120; i++) player += (i == 0 && c.best ? stored_solution(1) : "") + "\n";
        player += "1 0 0 10 1 \n0 0 0 0 0 \n0 0 0 0 0 \n";
        std::string config =
            std::string("current_set 0\ncurrent_player 0\nlanguage ") + c.language + "\n";
        GameRun r = run_game(std::string("banner-") + c.name, "--room 1 1", script, config, player);
        ASSERT_EQ(r.status, 0) << c.name;
        shots.push_back(
            std::make_unique<Picture>(r.shot(std::string("banner_") + c.name + ".tga")));
        const Picture &p = *shots.back();
        ASSERT_TRUE(p.bmp) << c.name;
        // White words on the first line, gold on the second, on the banner's dark field.
        EXPECT_GT(count_colour(p, 15, line1[0], line1[1], line1[2], line1[3]), 60) << c.name;
        EXPECT_GT(count_colour(p, 106, line2[0], line2[1], line2[2], line2[3]), 30) << c.name;
    }
    auto differ = [&](int a, int b, const int *r) {
        return changed(*shots[a], *shots[b], r[0], r[1], r[2], r[3]);
    };
    // "Solved in 1 move" / "Solved in 3 moves"; "New best!" / "Best: 1".
    EXPECT_GT(differ(0, 1, line1), 0.02);
    EXPECT_GT(differ(0, 1, line2), 0.02);
    // Another language, other words.
    EXPECT_GT(differ(0, 2, line1), 0.02);
    EXPECT_GT(differ(1, 3, line2), 0.02);
}

// The turkish animal of Easy room 9 pushed onto its block: the script's frames up to the blast
// (the second cell of the push), and a snapshot a few frames later.
std::string blast_script(int after, const std::string &file)
{
    std::string s = "0 move 600 470\n" + std::to_string(ROOM_OPEN) + " move 144 208\n" +
                    std::to_string(ROOM_OPEN + 1) + " down\n";
    int frame = ROOM_OPEN + 1;
    for (int x = 152; x <= 224; x += 8)
        s += std::to_string(++frame) + " move " + std::to_string(x) + " 208\n";
    return s + snap(frame + after, file) + std::to_string(frame + after + 1) + " up\n";
}

// A blast is felt: a flash over the cells it blew up, debris thrown beyond them, and a shake of
// the board of a few pixels, which the option (and the tests) switch off.
TEST(Level, TheBlastFlashesThrowsDebrisAndShakes)
{
    GameRun before =
        run_game("blast-before", "--room 1 9", "0 move 600 470\n" + snap(ROOM_OPEN, "b.tga"));
    GameRun still = run_game("blast-still", "--room 1 9", blast_script(2, "s.tga"));
    GameRun shaken = run_game("blast-shaken", "--room 1 9", blast_script(2, "s.tga"), "", "", true);
    GameRun off = run_game("blast-off", "--room 1 9", blast_script(2, "s.tga"),
                           "current_set 0\nscreen_shake 0\n", "", true);
    GameRun late = run_game("blast-late", "--room 1 9", blast_script(24, "l.tga"));
    for (const GameRun *r : {&before, &still, &shaken, &off, &late}) ASSERT_EQ(r->status, 0);
    Picture b(before.shot("b.tga")), s(still.shot("s.tga")), k(shaken.shot("s.tga")),
        o(off.shot("s.tga")), l(late.shot("l.tga"));
    ASSERT_TRUE(b.bmp && s.bmp && k.bmp && o.bmp && l.bmp);
    // The flash: the cells round the turkish block (6, 6) are lit, in white and fire colours.
    EXPECT_GT(changed(b, s, 5 * 32, 5 * 32, 8 * 32, 8 * 32), 0.6);
    EXPECT_GT(count_colour(s, 15, 5 * 32, 5 * 32, 8 * 32, 8 * 32) +
                  count_colour(s, 79, 5 * 32, 5 * 32, 8 * 32, 8 * 32),
              300);
    // Later the flash is gone and debris lies beyond the blown-up cells: chunks drawn from
    // the debris picture in the room's floor two cells and more away.
    EXPECT_EQ(count_colour(l, 79, 0, 0, 480, 480), 0);
    EXPECT_GT(changed(b, l, 9 * 32, 5 * 32, 12 * 32, 9 * 32) +
                  changed(b, l, 3 * 32, 5 * 32, 4 * 32, 9 * 32),
              0.002);
    // The shake moves the whole board, the panel stays; switched off, the frame is the still one.
    EXPECT_GT(changed(s, k, 0, 0, 480, 480), 0.05);
    EXPECT_EQ(changed(s, k, 480, 120, 640, 480), 0);
    EXPECT_EQ(changed(s, o, 0, 0, 640, 480), 0);
}

TEST(Level, LeavingAsksFirstUnlessEscape)
{
    struct Case {
        const char *name;
        const char *events; // after the room has opened
        bool stays;         // the room is still open when the script ends
    };
    Case cases[] = {
        // The leave button (500, 260) of an unsolved room asks first.
        {"leave button", "+0 move 560 270\n+10 down\n+2 up\n", true},
        // Yes (500, 290) after the leave button leaves.
        {"leave and yes", "+0 move 560 270\n+10 down\n+2 up\n+8 move 520 300\n+2 down\n+2 up\n",
         false},
        // Escape leaves at once.
        {"escape", "+10 key 27\n+1 keyup 27\n", false},
        // Space leaves only a solved room.
        {"space", "+10 key 32\n+1 keyup 32\n", true},
    };
    for (const Case &c : cases) {
        std::string script =
            std::to_string(ROOM_OPEN) + " move 300 300\n" + c.events + "+600 snap last.tga\n";
        GameRun r = run_game("leave", "--room 1 1", script);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.frames > ROOM_OPEN + 600, c.stays) << c.name << ": " << r.frames << " frames";
    }
}

TEST(Level, ScreenshotsAreNumbered)
{
    GameRun r = run_game(
        "shots", "--room 1 1",
        std::to_string(ROOM_OPEN) +
            " key 112\n+1 keyup 112\n+10 key 112\n+1 keyup 112\n+10 key 112\n+10 keyup 112\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(r.home / "Desktop" / "Quillmoor Easy 1.tga"));
    EXPECT_TRUE(fs::exists(r.home / "Desktop" / "Quillmoor Easy 1 (2).tga"));
    EXPECT_TRUE(fs::exists(r.home / "Desktop" / "Quillmoor Easy 1 (3).tga"));
}

} // namespace
