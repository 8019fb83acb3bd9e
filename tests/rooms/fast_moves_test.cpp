// The solver makes its moves on its own, faster than the rules; on random rooms reached from
// every built-in room it must make exactly the moves the rules make.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "game/rules/puzzle.h"
#include "game/rules/roomtext.h"
#include "game/solver/solver.h"
#include "tiny_room.h"

namespace {

TEST(FastMoves, SameAsTheRulesOnRandomRoomsOfEverySet)
{
    rules_init();
    int rooms = 0;
    for (const char *set : {"easy", "medium", "hard"})
        for (int i = 1; i <= 40; i++) {
            char path[1024];
            std::snprintf(path, sizeof path, "%s/data/rooms/%s/%02d.txt", QM_SOURCE_DIR, set, i);
            if (!std::filesystem::exists(path)) break;
            struct puzzle *p = create_puzzle(15, 15);
            ASSERT_EQ(load_room(p, path), 0) << path;
            for (uint32_t seed : {1u, 2u, 3u})
                EXPECT_EQ(check_moves_against_rules(p, 150, seed), 0) << path << " seed " << seed;
            destroy_puzzle(p);
            rooms++;
        }
    EXPECT_GE(rooms, 40);
}

TEST(FastMoves, SameAsTheRulesOnEveryKindOfPiece)
{
    // Tiny rooms where every rule is one step away: eating, blasts with chains and cut
    // groups, snakes eating and crawling into their tails, magic, ice and joined chocolate.
    rules_init();
    const std::vector<std::vector<std::string>> cases = {
        {"##########", "#...#T####", "#.t.T##.W#", "#.w.######", "##########"},
        {"#########", "#.0000..#", "#.t.T.0.#", "#..w..0.#", "#########"},
        {"#########", "####f####", "####.####", "####.####", "#w..X@@W#", "#########"},
        {"########", "#w..*#W#", "########", "#X@.i###", "########"},
        {"#######", "#w.W..#", "#...W.#", "#.i..*#", "#######"},
        {"#########", "#X@@@.f.#", "#...@@..#", "#d.D.s.S#", "#########"},
    };
    for (const auto &rows : cases) {
        struct puzzle *p = tiny_room(rows);
        for (uint32_t seed : {1u, 7u})
            EXPECT_EQ(check_moves_against_rules(p, 150, seed), 0) << rows[1] << rows[2];
        destroy_puzzle(p);
    }
}

} // namespace
