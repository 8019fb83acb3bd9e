// The pods.txt way to the archive: building the set from the pod files when brix.dat is missing,
// and the packer refusing a list it cannot honour.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "engine/files/container.h"
#include "engine/files/pod.h"
#include "game/play/startup.h"
#include "tests/data/archive_util.h"
#include "tools/podbuild/lang.h"

namespace {

struct temp_dir {
    std::string path;
    temp_dir()
    {
        char tmpl[] = "/tmp/qm_data_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~temp_dir() { std::filesystem::remove_all(path); }
};

// Runs podpack on a list without a shell; returns its exit status and what it printed.
int run_podpack(const std::string &list, const std::string &out, std::string &output)
{
    std::string program = binary_path("bin/podpack"), log = out + ".log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char *> argv = {program.data(), const_cast<char *>(list.c_str()),
                                const_cast<char *>(out.c_str()), nullptr};
    pid_t pid;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    read_whole_file(log, output);
    std::remove(log.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(PodList, WithoutTheArchiveTheListBuildsTheSameArchive)
{
    temp_dir dir;
    std::string archive = dir.path + "/brix.dat";
    ASSERT_NE(access(archive.c_str(), F_OK), 0);

    cpod *set[256];
    cpod_set_init(set);
    ASSERT_EQ(ruko_load_pod_set_from_text_file(binary_path("pods/pods.txt").c_str(), set), 0);
    std::ifstream list(binary_path("pods/pods.txt"));
    std::string line;
    int listed = 0;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '/') continue;
        int index = std::atoi(line.c_str());
        EXPECT_NE(set[index], nullptr) << "pod " << index << " of pods.txt did not load";
        ++listed;
    }
    EXPECT_GE(listed, 4);
    for (int p : {28, 100, 101, 102}) EXPECT_NE(set[p], nullptr) << p;

    // As the game does after a start from the list: write the set back as brix.dat.
    ASSERT_EQ(ruko_save_pod_set(archive.c_str(), set), 0);
    cpod_set_clear(set);
    std::string written, built;
    ASSERT_TRUE(read_whole_file(archive, written));
    ASSERT_TRUE(read_whole_file(binary_path("bin/brix.dat"), built));
    EXPECT_EQ(written.size(), built.size());
    EXPECT_TRUE(written == built) << "the list and the packed archive hold different data";

    cpod *again[256];
    cpod_set_init(again);
    ASSERT_EQ(ruko_load_pod_set(archive.c_str(), again), 0);
    EXPECT_NE(again[100], nullptr);
    EXPECT_EQ(again[99], nullptr); // unused slots before the fonts are written as CNOP
    cpod_set_clear(again);
}

TEST(PodList, PackerRefusesABadListNamingTheLine)
{
    temp_dir dir;
    std::string list = dir.path + "/pods.txt", out = dir.path + "/brix.dat";
    std::string good = binary_path("pods/pod028.pod");
    struct bad {
        std::string text, message;
    };
    const bad cases[] = {
        {"// fonts\n28 " + good + "\n100 " + dir.path + "/none.pod\n",
         list + ":3: pod 100 is missing, damaged or empty"},
        {"28 " + good + "\n300 " + good + "\n", list + ":2: pod index 300 is outside 0 to 255"},
        {"28 " + good + "\n28 " + good + "\n", list + ":2: pod 28 is already listed on line 1"},
        {"28\n", list + ":1: expected \"index path\""},
        {"28 " + list + "\n", list + ":1: pod 28 is missing, damaged or empty"}, // not a pod file
    };
    for (const bad &b : cases) {
        std::ofstream(list) << b.text;
        std::string output;
        EXPECT_EQ(run_podpack(list, out, output), 1) << b.text;
        EXPECT_NE(output.find(b.message), std::string::npos) << "got: " << output;
        EXPECT_NE(access(out.c_str(), F_OK), 0) << "a refused list still wrote the archive";
    }
    std::string output;
    EXPECT_EQ(run_podpack(dir.path + "/absent.txt", out, output), 1);
    EXPECT_NE(output.find("absent.txt: cannot be read"), std::string::npos) << output;
}

TEST(PodList, TheGameStartsFromTheListAndLeavesTheArchiveForNextTime)
{
    temp_dir dir;
    ASSERT_NE(access(QM_DATA_DIR "/brix.dat", F_OK), 0)
        << "an installed archive would be read first";
    std::string list;
    ASSERT_TRUE(read_whole_file(binary_path("pods/pods.txt"), list));
    std::ofstream(dir.path + "/pods.txt") << list;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);

    load_all_pods();
    bool from_list = gfx_pod[POD_LANGUAGES] && gfx_pod[POD_FONT];
    cpod_set_clear(gfx_pod);
    std::string written, built;
    bool wrote = read_whole_file("brix.dat", written);
    // The next start must not need the list any more.
    std::remove("pods.txt");
    load_all_pods();
    bool from_archive = gfx_pod[POD_LANGUAGES] && gfx_pod[POD_FONT];
    cpod_set_clear(gfx_pod);
    ASSERT_EQ(chdir(here), 0);

    EXPECT_TRUE(from_list);
    ASSERT_TRUE(wrote) << "no brix.dat was written beside the list";
    ASSERT_TRUE(read_whole_file(binary_path("bin/brix.dat"), built));
    EXPECT_TRUE(written == built);
    EXPECT_TRUE(from_archive);
}
