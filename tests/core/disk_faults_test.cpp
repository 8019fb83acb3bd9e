// Disk streams that fail: short reads, read errors, a full disk, a folder where a file should
// be. Every reader and saver of the engine returns promptly, says what happened, and leaves
// on disk either the old bytes or the new ones.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "core_fixture.h"
#include "engine/core/config.h"
#include "engine/core/main.h"
#include "engine/files/file.h"

namespace {

// Runs body in a child process and fails when it has not ended within seconds: a reader
// that never ends must fail the test, not hang it.
::testing::AssertionResult ends_within(int seconds, void (*body)(const std::string &),
                                       const std::string &arg)
{
    pid_t pid = fork();
    if (pid == 0) {
        body(arg);
        _exit(0);
    }
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0
                       ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << "the child failed, status " << status;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return ::testing::AssertionFailure() << "still running after " << seconds << " s";
        }
        usleep(10000);
    }
}

class DiskFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruko_set_application_title("Quillmoor");
        ruko_set_load_config_func(nullptr);
        ruko_set_save_config_func(nullptr);
        home = make_scratch_folder("disk-faults");
        folder = home + "/.local/share/Quillmoor";
        ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
        saved_frisky = force_frisky;
        force_frisky = 1;
        ruko_disk_fault = {};
    }
    void TearDown() override
    {
        ruko_disk_fault = {};
        ruko_replace_fail_countdown = 0;
        force_frisky = saved_frisky;
        ruko_config_defaults();
        remove_folder(home);
    }
    std::string home, folder;
    int saved_frisky = 0;
};

const char *old_config = "sound_volume 77\nmusic_volume 12\nshow_fps 1\n";

} // namespace

// A folder named config.txt: reading it is a read error, which must end the reader.
TEST_F(DiskFaults, ConfigFolderEndsTheReaderAndIsNotSavedOver)
{
    env_override h("HOME", home.c_str());
    env_override x("XDG_DATA_HOME", nullptr);
    ASSERT_EQ(mkdir((folder + "/config.txt").c_str(), 0755), 0);
    EXPECT_TRUE(ends_within(
        10,
        [](const std::string &) {
            ruko_config_load();
            if (!cconfig.unreadable || ruko_config_save() == 0) _exit(3);
        },
        ""));
    struct stat st;
    EXPECT_EQ(stat((folder + "/config.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Each row: what fails, the read or write it fails at. Reading either gets the whole file or
// says so and keeps the file from being saved over; saving keeps the old or writes the new.
TEST_F(DiskFaults, ConfigReadAndSaveUnderInjectedFailures)
{
    env_override h("HOME", home.c_str());
    env_override x("XDG_DATA_HOME", nullptr);
    const std::string path = folder + "/config.txt";
    struct row {
        const char *what;
        ruko_disk_faults load_faults, save_faults;
        int countdown;        // ruko_replace_fail_countdown for the save; -1: its last step
        bool read_whole;      // the settings were read
        bool saved;           // the save reports success
        const char *log_says; // a piece of the log of the load and the save
    } rows[] = {
        {"one byte a read", {1, 0, 0, 0, 0}, {}, 0, true, true, "Found config.txt"},
        {"EIO at the first read", {0, 1, 0, 0, 0}, {}, 0, false, false, "will not be saved"},
        {"EIO at the 20th read", {0, 20, 0, 0, 0}, {}, 0, false, false, "read error"},
        {"ENOSPC at the first write",
         {},
         {0, 0, 1, 0, 0},
         0,
         true,
         false,
         "config.txt could not be saved"},
        {"ENOSPC at the 10th write",
         {},
         {0, 0, 10, 0, 0},
         0,
         true,
         false,
         "config.txt could not be saved"},
        {"no temporary file", {}, {}, 1, true, false, "cannot create its temporary file"},
        {"the folder sync fails", {}, {}, -1, true, false, "saved but its folder could not"},
    };
    for (const row &r : rows) {
        write_whole_file(path, old_config);
        log_capture log;
        auto start = std::chrono::steady_clock::now();
        ruko_disk_fault = r.load_faults;
        ruko_config_load();
        ruko_disk_fault = {};
        EXPECT_EQ(cconfig.unreadable, r.read_whole ? 0 : 1) << r.what;
        if (r.read_whole) { EXPECT_EQ(cconfig.sound_volume, 77) << r.what; }
        cconfig.sound_volume = 99;
        ruko_disk_fault = r.save_faults;
        ruko_replace_fail_countdown = r.countdown;
        if (r.countdown < 0) {
            // Counts the steps of a save, so that the last one (the folder's sync) fails.
            ruko_replace_fail_countdown = 1 << 20;
            ruko_config_save();
            ruko_replace_fail_countdown = (1 << 20) - ruko_replace_fail_countdown;
        }
        int saved = ruko_config_save();
        ruko_disk_fault = {};
        ruko_replace_fail_countdown = 0;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << r.what;
        EXPECT_EQ(saved == 0, r.saved) << r.what;
        std::string now = read_whole_file(path);
        bool is_new = now.find("sound_volume 99 // 0..256\n") != std::string::npos;
        EXPECT_TRUE(now == old_config || is_new) << r.what << ": " << now.substr(0, 80);
        if (r.saved) { EXPECT_TRUE(is_new) << r.what; }
        if (!r.read_whole) { EXPECT_EQ(now, old_config) << r.what; }
        EXPECT_NE(log.text().find(r.log_says), std::string::npos) << r.what << "\n" << log.text();
        // Nothing of a failed save is left beside the file.
        EXPECT_EQ(ruko_remove_stale_temporaries(folder.c_str()), 0) << r.what;
    }
}

// Every line reader stops at a read error; a half line is not a line.
TEST_F(DiskFaults, LineAndValueReadersStopAtAReadError)
{
    std::string path = folder + "/lines.txt";
    write_whole_file(path, "first line\nsecond line\nthird\n");
    for (int k = 1; k <= 30; k++) {
        ruko_file *f = ruko_fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        ruko_disk_fault = {0, k, 0, 0, 0};
        char line[64];
        int lines = 0, loops = 0;
        while (!ruko_feof(f) && loops++ < 100)
            if (ruko_fgets_sensitive(line, sizeof line, f)) lines++;
        ruko_disk_fault = {};
        EXPECT_LT(loops, 100) << k;
        EXPECT_EQ(ruko_ferror(f), EIO) << k;
        // "first line\n" is reads 1 to 11, the second line 12 to 23, the third 24 to 29.
        EXPECT_EQ(lines, k <= 11 ? 0 : k <= 23 ? 1 : k <= 29 ? 2 : 3) << k;
        ruko_fclose(f);
    }
    // A disk stream over a folder: the system's read error, not an endless stream of nothing.
    ruko_file *dir = ruko_fopen(folder.c_str(), "rb");
    if (dir) {
        char line[64];
        EXPECT_EQ(ruko_fgets_sensitive(line, sizeof line, dir), nullptr);
        EXPECT_EQ(ruko_fgets(line, sizeof line, dir), nullptr);
        EXPECT_TRUE(ruko_feof(dir));
        EXPECT_EQ(ruko_ferror(dir), EISDIR);
        ruko_fclose(dir);
    }
}

// Temporary files of saves cut short are removed at the next start; nothing else is.
TEST_F(DiskFaults, StaleTemporariesAreRemoved)
{
    const char *stale[] = {".config.txt.AbC123", ".player1.txt.x9Y8z7", ".brix.dat.000000"};
    const char *kept[] = {".config.txt", "config.txt", ".notes.md.AbC123", ".player1.txt.abc",
                          ".hidden.txt.ab-cd1"};
    for (const char *n : stale) write_whole_file(folder + "/" + n, "half");
    for (const char *n : kept) write_whole_file(folder + "/" + n, "keep");
    ASSERT_EQ(mkdir((folder + "/.rooms.txt.QWERTY").c_str(), 0755), 0); // a folder stays
    {
        env_override h("HOME", home.c_str());
        env_override x("XDG_DATA_HOME", nullptr);
        env_override v("SDL_VIDEODRIVER", "dummy");
        env_override a("SDL_AUDIODRIVER", "dummy");
        ruko_init();
        ruko_exit();
    }
    struct stat st;
    for (const char *n : stale) EXPECT_NE(stat((folder + "/" + n).c_str(), &st), 0) << n;
    for (const char *n : kept) EXPECT_EQ(stat((folder + "/" + n).c_str(), &st), 0) << n;
    EXPECT_EQ(stat((folder + "/.rooms.txt.QWERTY").c_str(), &st), 0);
}

// The previous log is kept as log.old.txt, so a log that cannot be written loses no record.
TEST_F(DiskFaults, PreviousLogIsKept)
{
    write_whole_file(folder + "/log.txt", "the last run\n");
    env_override h("HOME", home.c_str());
    env_override x("XDG_DATA_HOME", nullptr);
    env_override v("SDL_VIDEODRIVER", "dummy");
    env_override a("SDL_AUDIODRIVER", "dummy");
    ruko_init();
    ruko_exit();
    EXPECT_EQ(read_whole_file(folder + "/log.old.txt"), "the last run\n");
    EXPECT_NE(read_whole_file(folder + "/log.txt").find("ruko_init"), std::string::npos);
}
