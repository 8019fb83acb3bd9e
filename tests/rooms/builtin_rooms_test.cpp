// The built-in rooms as the game loads them from brix.dat: their stored solutions solve
// them, and no solution is shorter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/files/container.h"
#include "engine/files/pod.h"
#include "engine/gfx/bitmap.h"
#include "game/rules/puzzle.h"
#include "game/rules/roomtext.h"
#include "game/solver/solver.h"

namespace {

// Checks the packed rooms against the files they came from. The suite set-up starts the rules and
// loads the archive once, and both tests then rebuild rooms from its bitmaps. One test replays a
// room's stored solution and has the solver confirm its length; the other compares walls, floor
// and three cell layers with the room's text. A set's index picks its folder name here and its pod
// in the archive, so the two orders must agree.
const char *const sets[] = {"easy", "medium", "hard"};

std::string read_text(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string room_path(const char *set, int room, const char *ending)
{
    // Rooms count from 0 in the code but from 1 in the file names: room 0 of easy with ".txt" ends
    // in /data/rooms/easy/01.txt.
    char name[64];
    std::snprintf(name, sizeof name, "/data/rooms/%s/%02d%s", set, room + 1, ending);
    return std::string(QM_SOURCE_DIR) + name;
}

// The rooms a set's folder holds (a set grows a few rooms at a time until it has forty).
int room_count(const char *set)
{
    // Counting stops at the first missing number, so with 01, 02 and 04 present the result is 2.
    int n = 0;
    while (n < 40 && std::filesystem::exists(room_path(set, n, ".txt"))) n++;
    return n;
}

class BuiltinRooms : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        rules_init();
        std::string archive = std::string(QM_BINARY_DIR) + "/bin/brix.dat";
        // A failed load is only noted here; the tests assert on it before they touch a pod.
        loaded = ruko_load_pod_set(archive.c_str(), pods) == 0;
    }
    static void TearDownTestSuite()
    {
        for (cpod *&p : pods) {
            ruko_destroy_pod(p);
            p = nullptr;
        }
    }
    // Room r of set s as the game builds it at start-up, or null.
    static struct puzzle *builtin(int s, int r)
    {
        // The sets sit in neighbouring pods: easy in 30, medium in 31, hard in 32.
        cpod *pod = pods[30 + s];
        auto *bmp = static_cast<ruko_bitmap *>(pod ? cpod_get_item(pod, r, CPOD_BITMAP) : nullptr);
        if (!bmp) return nullptr;
        struct puzzle *p = create_puzzle(15, 15);
        convert_bmp_to_puzzle(bmp, p);
        return p;
    }
    static inline cpod *pods[256] = {};
    static inline bool loaded = false;
};

TEST_F(BuiltinRooms, StoredSolutionsSolveThemAndAreShortest)
{
    ASSERT_TRUE(loaded) << "build brix.dat first";
    for (int s = 0; s < static_cast<int>(std::size(sets)); s++) {
        int rooms = room_count(sets[s]);
        EXPECT_GT(rooms, 0) << sets[s];
        // Indexes start at 0, so this asks for the room just past the last text file.
        EXPECT_EQ(builtin(s, rooms), nullptr) << sets[s] << ": the pod holds more rooms";
        for (int r = 0; r < rooms; r++) {
            SCOPED_TRACE(std::string(sets[s]) + " room " + std::to_string(r + 1));
            struct puzzle *p = builtin(s, r);
            ASSERT_NE(p, nullptr);
            std::string text = read_text(room_path(sets[s], r, ".solution"));
            std::string entries = text.substr(0, text.find('\n'));
            int stored = -1;
            size_t at = text.find("moves ");
            // Skips the six characters of "moves ", so "moves 12" gives 12.
            if (at != std::string::npos) stored = std::atoi(text.c_str() + at + 6);
            int replayed = replay_entries(p, entries);
            EXPECT_EQ(replayed, stored);
            // Takes no room: it judges the one the replay has just played in the rules' global
            // state, so it must run before solve_room, which changes that state.
            EXPECT_TRUE(room_is_solved());
            solver_result best = solve_room(p);
            EXPECT_EQ(best.status, SOLVER_SOLVED);
            EXPECT_EQ(best.moves, replayed);
            destroy_puzzle(p);
        }
    }
}

TEST_F(BuiltinRooms, ArchiveHoldsTheRoomTexts)
{
    ASSERT_TRUE(loaded);
    struct puzzle *text = create_puzzle(15, 15);
    for (int s = 0; s < static_cast<int>(std::size(sets)); s++)
        for (int r = 0; r < room_count(sets[s]); r++) {
            SCOPED_TRACE(std::string(sets[s]) + " room " + std::to_string(r + 1));
            struct puzzle *p = builtin(s, r);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(load_room(text, room_path(sets[s], r, ".txt").c_str()), 0);
            EXPECT_EQ(p->wall, text->wall);
            EXPECT_EQ(p->floor, text->floor);
            for (int l = 0; l < 3; l++)
                for (int y = 0; y < 15; y++)
                    for (int x = 0; x < 15; x++)
                        EXPECT_EQ(layer_get(p, l, x, y), layer_get(text, l, x, y));
            destroy_puzzle(p);
        }
    destroy_puzzle(text);
}

} // namespace
