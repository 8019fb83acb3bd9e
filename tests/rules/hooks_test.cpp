// The calls the rules make out to level play go through the installed table of hooks; with
// the empty table they do nothing.
#include <string>
#include <utility>
#include <vector>

#include "game/rules/hooks.h"
#include "helpers.h"

namespace {

std::string calls;

class Hooks : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        calls.clear();
        rules_hooks h;
        h.play_sound = [](int n) { calls += "play " + std::to_string(n) + ";"; };
        h.stop_sound = [](int n) { calls += "stop " + std::to_string(n) + ";"; };
        h.make_crumbs_explosion = [](int x, int y, int count, int sprite) {
            calls += "crumbs " + std::to_string(x) + "," + std::to_string(y) + " " +
                     std::to_string(count) + " " + std::to_string(sprite) + ";";
        };
        h.interface_string = [](int line) { return line == 9 ? "Undone" : "?"; };
        old = set_rules_hooks(h);
    }
    void TearDown() override
    {
        set_rules_hooks(old);
        RulesTest::TearDown();
    }
    rules_hooks old;
};

TEST_F(Hooks, RulesCallTheInstalledTable)
{
    // An animal picked up, pushed onto its one-cell chocolate piece and the piece eaten.
    set_room({"wW"});
    press(0, 0);
    EXPECT_EQ(calls, "play 16;");
    drag(1, 0);
    release();
    calls.clear();
    while (eaters_busy()) move_all_eaters();
    EXPECT_EQ(calls, "stop 20;play 21;crumbs 1,0 3 12;");

    // The right button asks for an undo and shows the interface's line 9.
    press(1, 0, 2);
    release();
    EXPECT_STREQ(message_string, "Undone");
}

TEST_F(Hooks, EmptyTableDoesNothingAndTextIsBlank)
{
    set_rules_hooks({});
    play_sound(16);
    stop_sound(20);
    make_crumbs_explosion(1, 0, 3, 12);
    EXPECT_STREQ(interface_string(9), " ");
    set_room({"wW"});
    push(0, 0, {{1, 0}});
    EXPECT_EQ(layer(0, 1, 0), CODE_EMPTY) << "the piece is eaten without level play";
    EXPECT_EQ(calls, "");
}

// Which sound each event plays, as level play hears it through the table: the pick-up by the
// kind of piece, a magic block let go, bites, the last bite, a blast and sliding ice stopping.
TEST_F(Hooks, SoundCues)
{
    struct Case {
        const char *what;
        Rows room;
        std::vector<std::vector<std::pair<int, int>>> snakes;
        std::vector<std::pair<int, int>> path; // the piece at the first cell, dragged on
        const char *sounds;
    } cases[] = {
        {"animal picked up and let go", {"w"}, {}, {{0, 0}}, "play 16;"},
        {"snake picked up and let go", {"@"}, {{{0, 0}}}, {{0, 0}}, "play 16;"},
        {"block picked up and let go", {"0"}, {}, {{0, 0}}, "play 9;"},
        {"chocolate picked up and let go", {"W"}, {}, {{0, 0}}, "play 9;"},
        {"turkish block picked up and let go", {"T"}, {}, {{0, 0}}, "play 9;"},
        {"ice picked up and let go", {"i#"}, {}, {{0, 0}}, "play 24;"},
        {"magic block picked up and let go", {"*"}, {}, {{0, 0}}, "play 25;stop 25;play 26;"},
        {"three bites, the last its own",
         {"wWWW"},
         {},
         {{0, 0}, {1, 0}},
         "play 16;play 20;play 20;stop 20;play 21;"},
        {"one bite is the last", {"wW"}, {}, {{0, 0}, {1, 0}}, "play 16;stop 20;play 21;"},
        {"turkish blast", {"tT"}, {}, {{0, 0}, {1, 0}}, "play 16;play 27;"},
        {"sliding ice stops", {"i..#"}, {}, {{0, 0}, {1, 0}}, "play 24;play 28;"},
    };
    for (const Case &c : cases) {
        set_room(c.room, c.snakes);
        rec_start();
        calls.clear();
        press(c.path[0].first, c.path[0].second);
        for (size_t i = 1; i < c.path.size(); i++) drag(c.path[i].first, c.path[i].second);
        release();
        rules_settle();
        std::string sounds;
        for (size_t at = 0; at < calls.size();) {
            size_t end = calls.find(';', at) + 1;
            std::string call = calls.substr(at, end - at);
            if (call.rfind("crumbs", 0) != 0) sounds += call;
            at = end;
        }
        EXPECT_EQ(sounds, c.sounds) << c.what;
    }
}

} // namespace
