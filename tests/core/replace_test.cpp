// Atomic replacement: whichever step of a save fails, the file on disk is the old or the new bytes.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/files/file.h"

namespace {

std::vector<std::string> folder_entries(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Saves `text` in three writes, as a saver of several lines does; returns ruko_fclose's result,
// or -100 when the stream could not be opened.
int save_in_pieces(const std::string &path, const std::string &text)
{
    ruko_file *f = ruko_fopen_replace(path.c_str());
    if (!f) return -100;
    size_t third = text.size() / 3;
    ruko_fwrite(text.data(), 1, (int)third, f);
    ruko_fwrite(text.data() + third, 1, (int)third, f);
    ruko_fprintf(f, "%s", text.c_str() + 2 * third);
    return ruko_fclose(f);
}

} // namespace

class Replace : public ::testing::Test {
protected:
    void SetUp() override { dir = make_scratch_folder("replace"); }
    void TearDown() override
    {
        ruko_replace_fail_countdown = 0;
        remove_folder(dir);
    }
    std::string dir;
};

TEST_F(Replace, EveryFailingStepLeavesOldOrNewBytesAndNoTemporaryFile)
{
    const std::string path = dir + "/config.txt";
    const std::string old_text = "old contents\n",
                      new_text = std::string(70000, 'n') + "\nthe end\n";
    // Steps: create, three writes, flush, fsync, close, rename, folder fsync.
    const int steps = 9;
    for (int k = 1; k <= steps + 1; k++) {
        write_whole_file(path, old_text);
        ruko_replace_fail_countdown = k;
        int result = save_in_pieces(path, new_text);
        std::string now = read_whole_file(path);
        bool failed_before_rename = k <= steps - 1;
        if (failed_before_rename) {
            EXPECT_NE(result, 0) << "step " << k;
            EXPECT_EQ(now, old_text) << "step " << k;
        } else {
            EXPECT_EQ(now, new_text) << "step " << k;
            // An unsynced folder is reported apart: the new file is in place.
            EXPECT_EQ(result, k == steps ? 1 : 0) << "step " << k;
        }
        EXPECT_EQ(folder_entries(dir), std::vector<std::string>{"config.txt"}) << "step " << k;
    }
}

TEST_F(Replace, NewFileGetsOrdinaryModeAndOldFileKeepsItsMode)
{
    const std::string fresh = dir + "/fresh.txt", kept = dir + "/kept.txt";
    ASSERT_EQ(save_in_pieces(fresh, "abc"), 0);
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    mode_t mask = umask(022);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    write_whole_file(kept, "x");
    chmod(kept.c_str(), 0640);
    ASSERT_EQ(save_in_pieces(kept, "yz"), 0);
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(read_whole_file(kept), "yz");
}

TEST_F(Replace, TemporaryFileIsPrivateWhileBeingWritten)
{
    ruko_file *f = ruko_fopen_replace((dir + "/p.txt").c_str());
    ASSERT_NE(f, nullptr);
    struct stat st;
    ASSERT_EQ(stat(f->replace_temp, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::string(f->replace_temp).rfind(dir + "/", 0), 0u); // same folder as the target
    ruko_fclose(f);
}

TEST_F(Replace, AbandonKeepsTheOldFile)
{
    const std::string path = dir + "/a.txt";
    write_whole_file(path, "keep me");
    ruko_file *f = ruko_fopen_replace(path.c_str());
    ruko_fprintf(f, "half a fi");
    ruko_fabandon(f);
    EXPECT_EQ(read_whole_file(path), "keep me");
    EXPECT_EQ(folder_entries(dir).size(), 1u);
}

TEST_F(Replace, UnwritableFolderGivesNoStream)
{
    EXPECT_EQ(ruko_fopen_replace((dir + "/no/such/folder/x.txt").c_str()), nullptr);
    EXPECT_EQ(ruko_fopen_replace(""), nullptr);
    EXPECT_EQ(ruko_fopen_replace((dir + "/").c_str()), nullptr);
}

TEST_F(Replace, ADiskFullWriteIsReported)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // A replacing stream that meets a full disk: the write error must surface at close.
    ruko_file *f = ruko_fopen_replace((dir + "/d.txt").c_str());
    ASSERT_NE(f, nullptr);
    FILE *full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::fclose(f->fp);
    f->fp = full;
    std::string big(100000, 'x');
    ruko_fwrite(big.data(), 1, (int)big.size(), f);
    EXPECT_NE(ruko_fclose(f), 0);
    EXPECT_TRUE(folder_entries(dir).empty());
}
