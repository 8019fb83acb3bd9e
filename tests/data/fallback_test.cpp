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
#include "engine/files/file.h"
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

// A brix.dat that opens is not enough: an empty, cut or random one, or one read in pieces,
// is passed over for the next place (here the list), and a list that cannot fill the set
// never leaves an archive behind; the fatal message names the places tried.
TEST(PodList, ADamagedArchiveIsPassedOverAndNeverWritten)
{
    std::string built, list;
    ASSERT_TRUE(read_whole_file(binary_path("bin/brix.dat"), built));
    ASSERT_TRUE(read_whole_file(binary_path("pods/pods.txt"), list));
    std::string random(4096, 0);
    for (size_t i = 0; i < random.size(); i++) random[i] = static_cast<char>(i * 2654435761u >> 13);
    struct row {
        const char *what;
        std::string archive;
        int short_read;
    } rows[] = {
        {"empty", "", 0},
        {"cut after 1000 bytes", built.substr(0, 1000), 0},
        {"cut in half", built.substr(0, built.size() / 2), 0},
        {"random bytes", random, 0},
        {"whole, read seven bytes at a time", built, 7},
    };
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    for (const row &r : rows) {
        temp_dir dir;
        std::ofstream(dir.path + "/brix.dat") << r.archive;
        std::ofstream(dir.path + "/pods.txt") << list;
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        ruko_disk_fault = {};
        ruko_disk_fault.short_read = r.short_read;
        load_all_pods();
        ruko_disk_fault = {};
        EXPECT_EQ(archive_lacks(gfx_pod), -1) << r.what;
        cpod_set_clear(gfx_pod);
        ASSERT_EQ(chdir(here), 0);
    }

    // Nothing usable anywhere: a list of one pod. The game stops, says where it looked, and
    // writes no archive.
    temp_dir dir;
    std::ofstream(dir.path + "/brix.dat") << "";
    std::ofstream(dir.path + "/pods.txt") << "28 " << binary_path("pods/pod028.pod") << "\n";
    std::string err = dir.path + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(9);
        std::remove("brix.dat");
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        load_all_pods();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::string said;
    read_whole_file(err, said);
    EXPECT_NE(said.find("Could not load brix.dat (tried "), std::string::npos) << said;
    EXPECT_NE(said.find("pods.txt)"), std::string::npos) << said;
    EXPECT_NE(access((dir.path + "/brix.dat").c_str(), F_OK), 0) << "an empty archive was written";
}
