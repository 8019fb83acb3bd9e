// The game reading the built archive's language tables through its own start-up code.
#include <gtest/gtest.h>

#include <string>

#include "engine/files/pod.h"
#include "engine/files/stable.h"
#include "game/play/startup.h"
#include "tests/data/archive_util.h"

TEST(GameReads, EveryLanguageAlsoWhenSwitchingBack)
{
    ASSERT_EQ(ruko_load_pod_set(binary_path("bin/brix.dat").c_str(), gfx_pod), 0);
    struct choice {
        char a, b;
        const char *easy;
    };
    // "it" is no language of the game and falls back to English.
    const choice order[] = {{'e', 'n', "Easy"},
                            {'f', 'r', "Facile"},
                            {'d', 'e', "Leicht"},
                            {'e', 's',
                             "F\xe1"
                             "cil"},
                            {'e', 'n', "Easy"},
                            {'f', 'r', "Facile"},
                            {'i', 't', "Easy"},
                            {'d', 'e', "Leicht"}};
    int32_t saved = language_code;
    for (const choice &c : order) {
        language_code = c.a << 8 | c.b;
        load_language_table();
        ASSERT_NE(stable, nullptr) << c.a << c.b;
        EXPECT_STREQ(ruko_sts(stable, "PUZZLE_SET", 0), c.easy) << "language " << c.a << c.b;
    }
    language_code = saved;
    ruko_destroy_stable(stable);
    stable = nullptr;
    cpod_set_clear(gfx_pod);
}
