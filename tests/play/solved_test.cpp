// The solved test of level play: the solved sound each time the room becomes solved, the
// completion music, and which solution is kept as the player's best.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ruko.h"
#include "game/play/level.h"
#include "game/play/startup.h"
#include "game/rules/hooks.h"
#include "game/rules/level_state.h"
#include "game/rules/moves.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "tests/play/game_archive.h"

using namespace play_test;

namespace {

class Solved : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (load_game_archive() && !ruko_sound_inited) ruko_sound_init(16);
    }
    // The sound device keeps running after ruko_sound_exit (the game's shutdown closes the
    // media library): close it, or its thread calls into libraries the exit has unloaded.
    static void TearDownTestSuite()
    {
        ruko_sound_exit();
        SDL_CloseAudio();
    }
    void SetUp() override
    {
        if (!load_game_archive()) GTEST_SKIP() << "no built archive";
        if (!ruko_sound_inited) GTEST_SKIP() << "no sound device";
        cconfig.sound_on = 1;
        cconfig.music_volume = 192;
        clear_room();
        put(3, 3, CODE_WALL);
        put(5, 5, CODE_ANIMAL_W);
        current_source = 1;
        current_set = 0;
        current_room = 7;
        room_was_solved = 0;
        finished_level_count = 0;
        move_was_made = 1;
        rec_start();
        rec_set_old_max_moves(0);
        std::free(player_solution[7]);
        player_solution[7] = nullptr;
    }
    void TearDown() override
    {
        for (int n : {SOUND_SOLVED, SOUND_JINGLE}) stop_sound(n);
        cmusic_stop(comp_music, 0);
        std::free(player_solution[7]);
        player_solution[7] = nullptr;
    }
    static bool playing(int n)
    {
        auto *s = static_cast<csound *>(cpod_get_item(gfx_pod[POD_SOUNDS], n, CPOD_SOUND));
        return s && ruko_sound_is_playing(s);
    }
};

TEST_F(Solved, EverySolvingPlaysTheSolvedSound)
{
    ASSERT_FALSE(playing(SOUND_SOLVED));
    check_finished_level();
    EXPECT_EQ(room_was_solved, 1);
    EXPECT_EQ(finished_level_count, 1);
    EXPECT_TRUE(playing(SOUND_SOLVED));

    // While it stays solved, later ticks play nothing more.
    stop_sound(SOUND_SOLVED);
    finished_level_count = 40;
    check_finished_level();
    EXPECT_FALSE(playing(SOUND_SOLVED));
    EXPECT_EQ(finished_level_count, 40);

    // Chocolate back (an undo): no longer solved; solved once more: the sound again, count from 1.
    put(9, 9, CODE_CHOC_W);
    check_finished_level();
    EXPECT_EQ(finished_level_count, 0);
    EXPECT_EQ(room_was_solved, 1) << "the visit keeps its solved mark";
    put(9, 9, CODE_EMPTY);
    check_finished_level();
    EXPECT_EQ(finished_level_count, 1);
    EXPECT_TRUE(playing(SOUND_SOLVED));

    // Without a move made the test does not run at all.
    stop_sound(SOUND_SOLVED);
    finished_level_count = 0;
    move_was_made = 0;
    check_finished_level();
    EXPECT_EQ(finished_level_count, 0);
    EXPECT_FALSE(playing(SOUND_SOLVED));
}

TEST_F(Solved, CompletionMusicAt100OrItsSoundWhenTheMusicIsOff)
{
    for (int volume : {192, 0}) {
        cmusic_stop(comp_music, 0);
        stop_sound(SOUND_JINGLE);
        cconfig.music_volume = volume;
        finished_level_count = 100;
        check_finished_level();
        EXPECT_EQ(ruko_get_current_music(), comp_music) << "music volume " << volume;
        EXPECT_EQ(playing(SOUND_JINGLE), volume == 0) << "music volume " << volume;
    }
}

TEST_F(Solved, TheShorterSolutionIsKept)
{
    struct Case {
        int old_best, moves;
        bool replaced;
    };
    const Case cases[] = {{25, 30, false}, {25, 25, false}, {25, 20, true}, {0, 30, true}};
    for (const Case &c : cases) {
        std::free(player_solution[7]);
        player_solution[7] = strdup("old");
        rec_start();
        for (int i = 0; i < c.moves; i++)
            for (char ch : std::string("M5556")) rec_add_code(ch);
        rec_set_old_max_moves(c.old_best);
        ASSERT_EQ(rec_get_max_moves(), c.moves);
        finished_level_count = 0;
        check_finished_level();
        // The banner's figures: this solution's moves and the best known before it.
        EXPECT_EQ(solved_moves, c.moves);
        EXPECT_EQ(solved_best, c.old_best);
        ASSERT_TRUE(player_solution[7]);
        EXPECT_EQ(std::strcmp(player_solution[7], "old") != 0, c.replaced)
            << "best " << c.old_best << ", solved in " << c.moves;
        if (c.replaced) { EXPECT_EQ(rec_count_moves(player_solution[7]), c.moves); }
    }
    // Solved again in the same visit in more moves: the 30 kept above stays.
    for (int i = 0; i < 2; i++)
        for (char ch : std::string("M5556")) rec_add_code(ch);
    finished_level_count = 0;
    check_finished_level();
    EXPECT_EQ(rec_count_moves(player_solution[7]), 30);
}

// A stored line that is not a recording counts as no solution: the first real one replaces it.
TEST_F(Solved, AGarbageLineIsNoBestToBeat)
{
    std::free(player_solution[7]);
    player_solution[7] = strdup("MMMMMMMMMM garbage");
    load_level_solution();
    EXPECT_EQ(rec_get_old_max_moves(), 0);
    for (int i = 0; i < 12; i++)
        for (char ch : std::string("M5556")) rec_add_code(ch);
    check_finished_level();
    ASSERT_TRUE(player_solution[7]);
    EXPECT_EQ(rec_count_moves(player_solution[7]), 12);
}

} // namespace
