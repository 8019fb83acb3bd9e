// Folder listing, file and folder tests, the per-user, desktop and program paths, dates, escaping.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/core/main.h"
#include "engine/core/system.h"

namespace {

// Collects the names until a find call returns non-zero. The close runs even when the first call
// failed, so ruko_find_close has to accept that record too. Sorting is needed because the system
// returns folder entries in no fixed order.
std::vector<std::string> list(const std::string &dir, const char *pattern, int mask)
{
    std::vector<std::string> names;
    ruko_find_data find;
    for (int r = ruko_find_first(dir.c_str(), pattern, &find, mask); r == 0;
         r = ruko_find_next(&find))
        names.push_back(find.name);
    ruko_find_close(&find);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class System : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = make_scratch_folder("system");
        // The title becomes the folder name in the per-user paths, so the expected paths below
        // depend on it.
        ruko_set_application_title("Quillmoor");
    }
    void TearDown() override { remove_folder(dir); }
    std::string dir;
};

TEST_F(System, ListingFiltersByEndingIgnoringCaseAndByMask)
{
    write_whole_file(dir + "/room.txt", "r");
    write_whole_file(dir + "/OTHER.TxT", "o");
    // Only three characters long, this name is shorter than the ending ".txt" and must not match
    // it.
    write_whole_file(dir + "/txt", "short");
    write_whole_file(dir + "/notes.md", "n");
    ruko_mkdir((dir + "/sub.txt").c_str());
    // The mask picks by the file-type bits of the mode: 0x8000 for regular files, 0x4000 for
    // folders, -1 for everything. The expected lists are in byte order, so capitals come before
    // small letters.
    EXPECT_EQ(list(dir, "*.TXT", 0x8000), (std::vector<std::string>{"OTHER.TxT", "room.txt"}));
    EXPECT_EQ(list(dir, "*.txt", 0x4000), (std::vector<std::string>{"sub.txt"}));
    EXPECT_EQ(list(dir, "*", -1), (std::vector<std::string>{".", "..", "OTHER.TxT", "notes.md",
                                                            "room.txt", "sub.txt", "txt"}));
    EXPECT_EQ(list(dir, "room.txt", -1).size(), 7u); // a pattern without '*' filters nothing
    // A folder that cannot be opened makes the first call fail, which ends the loop with no names.
    EXPECT_TRUE(list(dir + "/missing", "*", -1).empty());
}

TEST_F(System, FindRecordCarriesModeSizeAndTime)
{
    write_whole_file(dir + "/a.txt", "12345");
    ruko_find_data find;
    ASSERT_EQ(ruko_find_first(dir.c_str(), "*.txt", &find, -1), 0);
    EXPECT_STREQ(find.name, "a.txt");
    EXPECT_EQ(find.size, 5);
    // 0xF000 keeps only the type bits and drops the permissions, which vary with the umask.
    EXPECT_EQ(find.attrib & 0xF000, 0x8000);
    struct stat st;
    stat((dir + "/a.txt").c_str(), &st);
    EXPECT_EQ(find.time, (int)st.st_mtime);
    // One file matches, so the next call reports the end with 1; closing afterwards gives 0, as
    // does closing a null record.
    EXPECT_EQ(ruko_find_next(&find), 1);
    EXPECT_EQ(ruko_find_close(&find), 0);
    EXPECT_EQ(ruko_find_close(nullptr), 0);
}

TEST_F(System, FileAndFolderTests)
{
    write_whole_file(dir + "/f", "x");
    EXPECT_EQ(ruko_file_exists((dir + "/f").c_str()), 1);
    EXPECT_EQ(ruko_file_exists((dir + "/g").c_str()), 0);
    EXPECT_EQ(ruko_directory_exists(dir.c_str()), 1);
    EXPECT_EQ(ruko_directory_exists((dir + "/f").c_str()), 0);
    EXPECT_EQ(ruko_mkdir((dir + "/new").c_str()), 0);
    EXPECT_NE(ruko_mkdir((dir + "/new").c_str()), 0);
    struct stat st;
    stat((dir + "/new").c_str(), &st);
    // The umask can be read only by setting it, so it is set to some value and put back at once.
    mode_t mask = umask(022);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0755 & ~mask);
}

TEST_F(System, PathsWithoutHomeAreTheBareNameAndCreateNothing)
{
    // XDG_DATA_HOME names a usable folder here, yet without HOME it is not followed and not
    // created.
    env_override home("HOME", nullptr), empty_check("XDG_DATA_HOME", (dir + "/xdg").c_str());
    char out[512];
    EXPECT_STREQ(ruko_prefix_with_appdata_path("config.txt", out), "config.txt");
    EXPECT_STREQ(ruko_prefix_with_desktop_path("shot.tga", out), "shot.tga");
    EXPECT_EQ(ruko_directory_exists((dir + "/xdg").c_str()), 0);
    // An empty HOME counts the same as none.
    env_override blank("HOME", "");
    EXPECT_STREQ(ruko_prefix_with_appdata_path("config.txt", out), "config.txt");
}

// Asking for a path also creates its folder, parents included, so a caller can open the file
// straight away.
TEST_F(System, PerUserFolderFollowsXdgDataHome)
{
    env_override home("HOME", dir.c_str());
    char out[512];
    {
        env_override xdg("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(std::string(ruko_prefix_with_appdata_path("log.txt", out)),
                  dir + "/.local/share/Quillmoor/log.txt");
        EXPECT_EQ(ruko_directory_exists((dir + "/.local/share/Quillmoor").c_str()), 1);
    }
    {
        env_override xdg("XDG_DATA_HOME", (dir + "/data").c_str());
        EXPECT_EQ(std::string(ruko_prefix_with_appdata_path("log.txt", out)),
                  dir + "/data/Quillmoor/log.txt");
        EXPECT_EQ(ruko_directory_exists((dir + "/data/Quillmoor").c_str()), 1);
    }
    {
        env_override xdg("XDG_DATA_HOME", "relative/data"); // ignored, as the XDG rules say
        EXPECT_EQ(std::string(ruko_prefix_with_appdata_path("x", out)),
                  dir + "/.local/share/Quillmoor/x");
    }
}

// Each stage adds a place that outranks the ones before: per-user folder, then Pictures, then
// Desktop, then the desktop entry of user-dirs.dirs. The order of the steps matters, since a
// folder made earlier would hide the lower fallbacks.
TEST_F(System, DesktopFallsBackToPicturesThenThePerUserFolder)
{
    env_override home("HOME", dir.c_str()), config("XDG_CONFIG_HOME", nullptr),
        data("XDG_DATA_HOME", nullptr);
    char out[512];
    EXPECT_EQ(std::string(ruko_prefix_with_desktop_path("s.tga", out)),
              dir + "/.local/share/Quillmoor/s.tga");
    ruko_mkdir((dir + "/Pictures").c_str());
    EXPECT_EQ(std::string(ruko_prefix_with_desktop_path("s.tga", out)), dir + "/Pictures/s.tga");
    ruko_mkdir((dir + "/Desktop").c_str());
    EXPECT_EQ(std::string(ruko_prefix_with_desktop_path("s.tga", out)), dir + "/Desktop/s.tga");

    ruko_mkdir((dir + "/.config").c_str());
    ruko_mkdir((dir + "/Schreibtisch").c_str());
    // The entry is found after a comment line, and its $HOME is replaced by the home folder.
    write_whole_file(dir + "/.config/user-dirs.dirs",
                     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(std::string(ruko_prefix_with_desktop_path("s.tga", out)),
              dir + "/Schreibtisch/s.tga");
    // A relative entry is passed over in favour of Desktop. The changed answer also shows that the
    // file is read again on later calls, not remembered.
    write_whole_file(dir + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"relative\"\n");
    EXPECT_EQ(std::string(ruko_prefix_with_desktop_path("s.tga", out)), dir + "/Desktop/s.tga");
}

// The folder is what precedes the last slash or backslash, joined to the name with '/'. Without a
// separator the bare name is returned, and a program directly in the root keeps the leading slash.
TEST_F(System, ProgramPathIsTheFolderOfArgvZero)
{
    char out[512];
    struct {
        const char *argv0, *expected;
    } cases[] = {
        {"/Applications/X.app/Contents/MacOS/X", "/Applications/X.app/Contents/MacOS/brix.dat"},
        {"quillmoor", "brix.dat"},
        {"", "brix.dat"},
        {"build\\bin\\quillmoor", "build\\bin/brix.dat"},
        {"/quillmoor", "/brix.dat"},
    };
    for (auto &c : cases) {
        ruko_set_argv0(c.argv0);
        EXPECT_STREQ(ruko_prefix_with_program_path("brix.dat", out), c.expected) << c.argv0;
    }
    // The program path stays set between calls, so it is cleared for the tests that follow.
    ruko_set_argv0("");
}

TEST_F(System, LongPathsAreCutToTheBuffer)
{
    std::string long_home = "/" + std::string(600, 'h');
    env_override home("HOME", long_home.c_str());
    char out[600];
    // Filling the buffer first means a zero byte already there cannot pass for the terminator. The
    // function is given no size and stops at 511 characters plus the terminator, so callers need
    // at least 512 bytes.
    std::memset(out, 'z', sizeof out);
    ruko_prefix_with_desktop_path("x", out);
    EXPECT_EQ(std::strlen(out), 511u);
}

TEST_F(System, WebAddressEscaping)
{
    char out[1024];
    ruko_create_osx_launch_html_string("http://a.b/c-d_e.f?g=1&h=2:3", out, sizeof out);
    EXPECT_STREQ(out, "http://a.b/c-d_e.f?g=1&h=2:3");
    // Characters with a meaning to a shell, such as quotes, backtick, $ and ;, become % and two
    // lower-case hex digits, as do the space and the non-ASCII byte.
    ruko_create_osx_launch_html_string("http://x/a b\"c\xE9'`$;", out, sizeof out);
    EXPECT_STREQ(out, "http://x/a%20b%22c%e9%27%60%24%3b");
    // Each space grows to three characters. The expected lengths fit a stop once size - 10
    // characters are written: 1024 - 10 = 1014, which an escape begun at 1013 can stretch to 1016,
    // and 12 - 10 = 2 for the small buffer.
    std::string huge(2000, ' ');
    ruko_create_osx_launch_html_string(huge.c_str(), out, sizeof out);
    EXPECT_LE(std::strlen(out), 1016u);
    EXPECT_GE(std::strlen(out), 1014u);
    char small[12];
    ruko_create_osx_launch_html_string("abcdefgh", small, sizeof small);
    EXPECT_STREQ(small, "ab");
}

TEST_F(System, Dates)
{
    env_override tz("TZ", "UTC");
    // Makes the C library take up the changed TZ before any date is formatted.
    tzset();
    char out[32];
    time_t zero = 0;
    ruko_print_date(&zero, out);
    EXPECT_STREQ(out, "1970-01-01 00:00:00");
    time_t t = 1709596800 + 3661; // 2024-03-05 01:01:01 UTC
    ruko_print_date(&t, out);
    EXPECT_STREQ(out, "2024-03-05 01:01:01");
    int y = 0, m = 0, d = 0;
    int today = ruko_get_date(&y, &m, &d);
    // The result packs the date into one number, so 2024-03-05 would be 20240305. The three
    // pointers may be null when only that number is wanted.
    EXPECT_EQ(today, y * 10000 + m * 100 + d);
    EXPECT_GE(y, 2024);
    EXPECT_GE(m, 1);
    EXPECT_LE(d, 31);
    EXPECT_EQ(ruko_get_date(nullptr, nullptr, nullptr), today);
}

namespace {
// Atomic because the new thread increments it while the test's own thread reads it.
std::atomic<int> thread_runs{0};
int count_run(void *argument)
{
    // Counts only a null argument, so the expected count of 1 also checks what the thread function
    // is handed.
    if (argument == nullptr) thread_runs++;
    return 0;
}
} // namespace

TEST_F(System, ThreadsRunTheirFunctionAndAreWaitedFor)
{
    thread_runs = 0;
    ruko_thread *t = ruko_create_thread(count_run);
    ASSERT_NE(t, nullptr);
    // Destroying waits for the function to finish; without that wait the count read next could
    // still be 0.
    ruko_destroy_thread(t);
    EXPECT_EQ(thread_runs.load(), 1);
    EXPECT_EQ(ruko_create_thread(nullptr), nullptr);
    ruko_destroy_thread(nullptr);
}
