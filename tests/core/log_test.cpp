// The log's section indentation and its long-entry warning.
#include <string>

#include "core_fixture.h"
#include "engine/core/log.h"

// A leading > prints its entry at the current depth and then deepens it by two spaces; a leading <
// goes back first, so "ok" lines up with "ruko_init".
TEST(Log, SectionsIndentTheEntriesBetweenThem)
{
    log_capture log;
    ruko_debug(">ruko_init\n");
    ruko_debug("platform: Linux\n");
    ruko_debug(">\n");
    ruko_debug("01 windowed 1\n");
    ruko_debug("<\n");
    ruko_debug("<ok\n");
    ruko_debug("after\n");
    EXPECT_EQ(log.text(), "ruko_init\n  platform: Linux\n  \n    01 windowed 1\n  \nok\nafter\n");
}

TEST(Log, CloseAtDepthZeroStaysAtZero)
{
    log_capture log;
    ruko_debug("<ok\n");
    ruko_debug("<\n");
    EXPECT_EQ(ruko_debug_indentation, 0);
    ruko_debug("x\n");
    EXPECT_EQ(log.text(), "ok\n\nx\n");
}

TEST(Log, WarnsAboveTwoHundredFiftySixCharactersAndStillWrites)
{
    log_capture log;
    // 256 is the greatest length that passes without the warning.
    std::string exact(256, 'a'), longer(257, 'b');
    ruko_debug(exact.c_str());
    EXPECT_EQ(log.text(), exact);
    ruko_debug(longer.c_str());
    EXPECT_EQ(log.text(), exact + "debug string is too long!\n" + longer);
}

TEST(Log, NothingHappensWithoutALog)
{
    FILE *saved = ruko_debug_file;
    ruko_debug_file = nullptr;
    // With no log open a section mark must not change the depth, or entries written after the log
    // returns would be shifted.
    int depth = ruko_debug_indentation;
    ruko_debug(">section\n");
    EXPECT_EQ(ruko_debug_indentation, depth);
    ruko_debug_file = saved;
}

TEST(Log, FormattedEntriesMayQuoteTheScratchLine)
{
    log_capture log;
    // The scratch line is itself an argument below, so formatting into it would overwrite "inner"
    // while it is being read.
    std::snprintf(ruko_debug_string, sizeof ruko_debug_string, "inner");
    ruko_debugf("outer %s %d\n", ruko_debug_string, 7);
    EXPECT_EQ(log.text(), "outer inner 7\n");
}
