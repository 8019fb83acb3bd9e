// Engine start-up and shutdown: the log sections, idempotence, every path out of the process,
// the clock and the frame-time measurement.
#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>

#include "core_fixture.h"
#include "engine/core/config.h"
#include "engine/core/input.h"
#include "engine/core/main.h"
#include "engine/files/file.h"

namespace {

int fake_now = 1000;
int fake_clock()
{
    return fake_now;
}

// Checks that the pieces occur in the text in this order.
void expect_in_order(const std::string &text, std::initializer_list<const char *> pieces)
{
    size_t at = 0;
    // The search resumes after the previous match, so a piece listed twice must occur twice. A
    // failed ASSERT returns from this helper alone, and the calling test goes on.
    for (const char *p : pieces) {
        size_t found = text.find(p, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: [" << p << "] in\n"
                                            << text;
        at = found + std::strlen(p);
    }
}

int hook_calls = 0;
void exit_hook_that_exits_again()
{
    hook_calls++;
    ruko_exit();
}
void game_config_lines(ruko_file *f)
{
    ruko_fprintf(f, "game_key 1\n");
}

} // namespace

// Gives a test its own home folder, with XDG_DATA_HOME unset so that the log and settings land
// under .local/share in that folder.
class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = make_scratch_folder("engine");
        home_env = std::make_unique<env_override>("HOME", home.c_str());
        xdg_env = std::make_unique<env_override>("XDG_DATA_HOME", nullptr);
        ruko_set_application_title("Quillmoor");
        ruko_force_frisky();
        folder = home + "/.local/share/Quillmoor";
        hook_calls = 0;
    }
    void TearDown() override
    {
        // Stops an engine the test left running while the folder with its open log still exists;
        // when the engine is already stopped the call does nothing.
        ruko_exit();
        ruko_set_exit_func(nullptr);
        ruko_set_save_config_func(nullptr);
        ruko_time_source = saved_clock;
        home_env.reset();
        xdg_env.reset();
        remove_folder(home);
    }
    std::string home, folder;
    std::unique_ptr<env_override> home_env, xdg_env;
    // Read when the fixture is built, before a test can install the fake clock.
    int (*saved_clock)() = ruko_time_source;
};

TEST_F(Engine, StartAndQuitWriteTheLogSectionsAndTheDefaultConfig)
{
    ruko_set_save_config_func(game_config_lines);
    ruko_init();
    ASSERT_EQ(ruko_inited, 1);
    ruko_init(); // a second start does nothing and logs nothing
    // Taken while the engine runs; the check below that the final log begins with this text shows
    // that shutdown appends to the file.
    std::string started = read_whole_file(folder + "/log.txt");
    ruko_exit();
    EXPECT_EQ(ruko_inited, 0);
    EXPECT_EQ(ruko_debug_file, nullptr);
    std::string log = read_whole_file(folder + "/log.txt");
    // Starting at 1 skips the heading at position 0, so a hit would be a second start.
    EXPECT_EQ(log.find("ruko_init\n", 1), std::string::npos);
    expect_in_order(log, {"ruko_init\n", "  platform: Linux\n", "  ruko_system_init\n",
                          "  SDL version ", "  ruko_reset_timer\n", "  ruko_gui_init\n",
                          "  ruko_keys_init\n", "  ruko_text_init\n", "  ruko_gfx_init\n", "\nok\n",
                          "ruko_exit\n", "  cmusic_stop\n", "  exit_func\n", "  ruko_config_save\n",
                          "  ruko_sound_exit\n", "  ruko_gfx_exit\n", "  ruko_joystick_exit\n",
                          "  ruko_system_exit\n", "  ruko_items_created: 0\nok\n"});
    EXPECT_EQ(log.rfind("ok\n"), log.size() - 3);
    EXPECT_EQ(log.substr(0, started.size()), started);

    std::string config = read_whole_file(folder + "/config.txt");
    EXPECT_EQ(config.find("// - - - -"), 0u);
    EXPECT_NE(config.find("\n// :: Quillmoor settings\n\ngame_key 1\n"), std::string::npos);
    // Reading it back gives the fields it was written from.
    ruko_config written = cconfig;
    ruko_config_load();
    // Loading sets loaded, and copying force_32 over takes it out of the comparison; the remaining
    // bytes of the struct must match exactly.
    written.loaded = 1;
    written.force_32 = cconfig.force_32;
    EXPECT_EQ(std::memcmp(&written, &cconfig, sizeof written), 0);

    ruko_exit(); // a second shutdown does nothing
    EXPECT_EQ(read_whole_file(folder + "/log.txt"), log);
}

TEST_F(Engine, ConsoleProgramsSkipTheWindowServices)
{
    int saved = ruko_console;
    ruko_console_program();
    ruko_init();
    ruko_exit();
    ruko_console = saved;
    std::string log = read_whole_file(folder + "/log.txt");
    EXPECT_EQ(log.find("ruko_system_init\n  "), std::string::npos);
    EXPECT_EQ(log.find("ruko_gui_init"), std::string::npos);
    expect_in_order(log, {"ruko_init\n", "  platform: Linux\n", "ok\n", "ruko_exit\n",
                          "  ruko_system_exit\n", "  ruko_items_created: 0\n", "ok\n"});
}

TEST_F(Engine, ExitFromInsideTheExitHookRunsOnce)
{
    ruko_set_exit_func(exit_hook_that_exits_again);
    ruko_init();
    ruko_exit();
    EXPECT_EQ(hook_calls, 1);
    std::string log = read_whole_file(folder + "/log.txt");
    // First and last match at the same place mean a single shutdown section.
    EXPECT_EQ(log.find("ruko_exit"), log.rfind("ruko_exit"));
}

TEST_F(Engine, QuitEventShutsDownInOrderAndEndsWithSuccess)
{
    // The block runs in a child process, so its hooks and engine state do not reach this one, but
    // the files it writes do. Status 7 marks a line that the quit must keep it from reaching.
    EXPECT_EXIT(
        {
            ruko_set_save_config_func(game_config_lines);
            ruko_init();
            SDL_Event quit;
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            ruko_rest(5000); // the quit arrives while waiting
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_NE(read_whole_file(folder + "/config.txt").find("game_key 1\n"), std::string::npos);
    EXPECT_NE(read_whole_file(folder + "/log.txt").find("  ruko_items_created: 0\nok\n"),
              std::string::npos);
}

// The exit hook rests (as the game's does) while a close request is waiting.
static void exit_hook_that_meets_a_quit()
{
    SDL_Event quit;
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Waiting handles events, so the quit is met in the middle of the shutdown.
    ruko_rest(50);
}

TEST_F(Engine, QuitEventDuringTheShutdownLetsItFinish)
{
    // Here 7 is the expected result: had the quit ended the process itself, the status would be 0.
    EXPECT_EXIT(
        {
            ruko_set_save_config_func(game_config_lines);
            ruko_set_exit_func(exit_hook_that_meets_a_quit);
            ruko_init();
            ruko_exit();
            std::exit(7); // the shutdown returned to its caller
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_NE(read_whole_file(folder + "/config.txt").find("game_key 1\n"), std::string::npos);
    EXPECT_NE(read_whole_file(folder + "/log.txt").find("  ruko_items_created: 0\nok\n"),
              std::string::npos);
}

TEST_F(Engine, ControlQEndsAtOnceUnlessQuitKeysAreOff)
{
    EXPECT_EXIT(
        {
            ruko_init();
            ruko_input_key_down(SDLK_LCTRL, 0, KMOD_LCTRL);
            ruko_input_key_down('q', 17, KMOD_LCTRL);
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_NE(read_whole_file(folder + "/log.txt").find("ruko_config_save"), std::string::npos);

    ruko_keys_init();
    cconfig.no_quit_keys = 1;
    // Runs in the test process itself, where a quit would end the whole test run.
    ruko_input_key_down(SDLK_LCTRL, 0, KMOD_LCTRL);
    ruko_input_key_down('q', 17, KMOD_LCTRL);
    ruko_input_key_up('q');
    ruko_input_key_up(SDLK_LCTRL);
    cconfig.no_quit_keys = 0;
    rukokey_buffer_pos = 0;
}

TEST_F(Engine, FatalErrorIsReportedAsAFailure)
{
    // The last argument is matched against the child's error output.
    EXPECT_EXIT(
        {
            ruko_init();
            ruko_fatal_error("brix.dat not found");
        },
        ::testing::ExitedWithCode(1), "fatal error: brix.dat not found");
    std::string log = read_whole_file(folder + "/log.txt");
    expect_in_order(log, {"\n\n** FATAL ERROR: brix.dat not found\n\n", "ruko_exit\n",
                          "ruko_items_created: 0\n"});
}

TEST_F(Engine, MediaLibraryThatCannotStartIsReportedAsAFailure)
{
    // The driver name is set in the child alone, so later tests keep the one they had.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-video-driver", 1);
            ruko_init();
            std::exit(7);
        },
        ::testing::ExitedWithCode(1), "SDL_Init failed");
    std::string log = read_whole_file(folder + "/log.txt");
    expect_in_order(log,
                    {"  SDL_Init failed\n", "\n\n** FATAL ERROR: ruko_system_init failed\n\n"});
    EXPECT_EQ(log.find("ruko_exit"), std::string::npos); // start-up never completed
}

TEST_F(Engine, ElapsedTimeRestartsAfterTheClockWraps)
{
    ruko_time_source = fake_clock;
    fake_now = 5000;
    ruko_reset_timer();
    fake_now = 5250;
    EXPECT_EQ(ruko_get_elapsed_time(), 250);
    EXPECT_EQ(ruko_get_elapsed_time(), 250); // reading does not reset
    // The clock has gone back by 5150 ms; the timer starts again from the new time instead of
    // reporting a negative span.
    fake_now = 100;
    EXPECT_EQ(ruko_get_elapsed_time(), 0);
    EXPECT_EQ(ruko_start_time, 100);
    fake_now = 2147483647;
    ruko_reset_timer();
    // From the highest int to the lowest is one step, and ten more follow, so a difference taken
    // with wrap-around is 11.
    fake_now = -2147483647 - 1 + 10; // wrapped past the top: 11 ms later
    EXPECT_EQ(ruko_get_elapsed_time(), 11);
}

TEST_F(Engine, FrameTimeMeasurementSmoothsTheRate)
{
    ruko_time_source = fake_clock;
    frame_start_t = 0;
    frame_t = 0;
    smoothed_fps = 0x200000;
    fake_now = 10000;
    ruko_measure_frame_time(); // the first frame measures nothing
    EXPECT_EQ(frame_t, 0);
    // The rate is 16.16 fixed point, so 0x200000 is 32. A frame time of 0 counts as a rate of
    // 1000, which weighs seven parts to the old value's one: (7000 + 32) / 8 = 879.
    EXPECT_EQ(smoothed_fps, (7000 * 65536 + 0x200000) / 8);
    // From 10 the average gives (20 + 9 * 10) / 10 = 11, and from 11 it gives 119 / 10, again 11.
    // Two hundred frames are far more than it takes to get there.
    for (int i = 0; i < 200; i++) {
        fake_now += 20;
        ruko_measure_frame_time();
    }
    // The truncating tenth-weight average stops rising at 11 ms for steady 20 ms frames.
    EXPECT_EQ(frame_t, 11);
    EXPECT_EQ(ruko_get_fps(), 1000 / 11);
    fake_now += 5000;
    ruko_measure_frame_time();
    // One five-second frame counts for a tenth: 5099 / 10 = 509.
    EXPECT_EQ(frame_t, (5000 + 9 * 11) / 10);
}
