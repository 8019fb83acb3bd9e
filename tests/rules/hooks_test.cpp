// The calls the rules make out to level play go through the installed table of hooks; with
// the empty table they do nothing.
#include <string>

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

} // namespace
