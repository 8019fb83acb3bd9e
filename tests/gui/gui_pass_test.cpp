// The GUI pass, driven by scripted pointer events on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ruko.h"
#include "engine/core/script.h"

namespace {

struct Seen {
    int element;
    int message;
    bool operator==(const Seen &o) const { return element == o.element && message == o.message; }
};
std::vector<Seen> seen;

void recorder(guie *e, int, int, int, int message)
{
    if (message == GUI_HOVER || message == GUI_HELD) return; // the steady ones are checked apart
    seen.push_back({static_cast<int>(e->data[9]), message});
}

std::vector<int> held_count(2);
void counting(guie *e, int, int, int, int message)
{
    if (message == GUI_HELD) held_count[static_cast<size_t>(e->data[9])]++;
    recorder(e, 0, 0, 0, message);
}

class GuiPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruko_gui_init();
        ruko_gui_clear();
        lmb = 0;
        click1_x = click1_y = click1_t = 0;
        seen.clear();
        held_count.assign(2, 0);
        ruko_script_end_quits = 0;
    }
    void TearDown() override
    {
        ruko_script_stop();
        ruko_gui_exit();
    }
    int add(int x, int y, int w, int h, ruko_gui_handler handler = recorder)
    {
        int index = ruko_add_guie(nullptr, x, y, w, h, 0, handler);
        ruko_get_gui_element(index)->data[9] = index;
        return index;
    }
    // Runs the script through its last frame, one pump and one pass a frame.
    void run(const std::string &script, int frames)
    {
        ASSERT_EQ(ruko_script_start_text(script, 1), 0);
        for (int f = 0; f < frames; f++) {
            ruko_script_pump();
            ruko_process_gui();
        }
    }
};

TEST_F(GuiPass, OnlyTheTopElementTakesThePointer)
{
    int below = add(0, 0, 100, 100);
    int above = add(50, 50, 100, 100);
    run("0 move 10 10\n"
        "1 move 60 60\n"
        "2 down\n"
        "3 up\n",
        4);
    std::vector<Seen> want = {
        {below, GUI_ENTER}, // frame 0: only the lower one is under the pointer
        {above, GUI_ENTER},   {below, GUI_LEAVE}, // frame 1: the upper one covers it
        {above, GUI_PRESS},                       // frame 2
        {above, GUI_RELEASE}, {above, GUI_CLICK}, // frame 3: 16 ms later, same spot
    };
    EXPECT_EQ(seen, want);
}

TEST_F(GuiPass, PressDragOutAndRelease)
{
    struct Case {
        const char *name;
        std::string script;
        int frames;
        bool leaves;
        bool click;
    };
    // The element is at (100, 100), far from where the last press was. 30 frames are 500 ms,
    // and the click window is at most 499 ms; "far" is 20 pixels or more.
    std::vector<Case> cases = {
        {"quick, near", "0 move 110 110\n1 down\n2 move 125 110\n3 up\n", 4, true, true},
        {"quick, far", "0 move 110 110\n1 down\n2 move 140 110\n3 up\n", 4, true, false},
        {"slow, near", "0 move 110 110\n1 down\n31 up\n", 32, false, false},
        {"just in time", "0 move 110 110\n1 down\n30 up\n", 31, false, true},
    };
    for (const Case &c : cases) {
        SetUp();
        int e = add(100, 100, 20, 20, counting);
        run(c.script, c.frames);
        std::vector<Seen> want = {{e, GUI_ENTER}, {e, GUI_PRESS}};
        if (c.leaves) want.push_back({e, GUI_LEAVE}); // dragged off the element
        want.push_back({e, GUI_RELEASE});             // still comes to the pressed element
        if (c.click) want.push_back({e, GUI_CLICK});
        EXPECT_EQ(seen, want) << c.name;
        EXPECT_EQ(held_count[static_cast<size_t>(e)], c.frames - 2)
            << c.name; // every pass while down
        TearDown();
    }
}

TEST_F(GuiPass, DoublePressNeedsTimeAndPlace)
{
    struct Case {
        const char *name;
        const char *script;
        int frames;
        bool dbl;
    };
    std::vector<Case> cases = {
        {"300 ms apart, same spot", "0 move 150 150\n1 down\n2 up\n19 down\n20 up\n", 21, true},
        {"600 ms apart", "0 move 150 150\n1 down\n2 up\n37 down\n38 up\n", 39, false},
        {"19 pixels away", "0 move 150 150\n1 down\n2 up\n3 move 169 150\n4 down\n5 up\n", 6, true},
        {"20 pixels away", "0 move 150 150\n1 down\n2 up\n3 move 170 150\n4 down\n5 up\n", 6,
         false},
    };
    for (const Case &c : cases) {
        SetUp();
        int e = add(100, 100, 100, 100);
        run(c.script, c.frames);
        int presses = 0, doubles = 0;
        for (size_t i = 0; i < seen.size(); i++) {
            if (seen[i].message == GUI_PRESS) presses++;
            if (seen[i].message == GUI_DOUBLE) {
                doubles++;
                EXPECT_EQ(seen[i - 1], (Seen{e, GUI_PRESS})) << c.name; // 11 follows 4
            }
        }
        EXPECT_EQ(presses, 2) << c.name;
        EXPECT_EQ(doubles, c.dbl ? 1 : 0) << c.name;
        TearDown();
    }
}

TEST_F(GuiPass, HeldButtonMovingOntoAnElementDoesNotPressIt)
{
    int e = add(50, 50, 20, 20);
    run("0 move 0 0\n1 down\n2 move 55 55\n3 move 56 56\n4 up\n5 down\n", 6);
    std::vector<Seen> want = {{e, GUI_ENTER}, {e, GUI_PRESS}};
    EXPECT_EQ(seen, want);
}

TEST_F(GuiPass, NoPressAfterClearUntilTheButtonIsReleased)
{
    add(0, 0, 100, 100);
    run("0 move 10 10\n1 down\n", 2);
    ruko_gui_clear();
    seen.clear();
    int e = add(0, 0, 100, 100);
    ruko_script_stop();
    run("0 move 60 60\n0 down\n3 up\n4 down\n", 5); // away from the first press: no double
    std::vector<Seen> want = {{e, GUI_ENTER}, {e, GUI_PRESS}};
    EXPECT_EQ(seen, want);
}

TEST_F(GuiPass, IndexBoundsAndTypedBroadcasts)
{
    EXPECT_EQ(ruko_get_gui_element(1024), nullptr);
    EXPECT_EQ(ruko_get_gui_element(-1), nullptr);
    EXPECT_NE(ruko_get_gui_element(1023), nullptr);

    int a = ruko_add_guie(nullptr, 0, 0, 1, 1, 0, recorder);
    int b = ruko_add_guie(nullptr, 0, 0, 1, 1, GUI_TYPE_TEXTFIELD, recorder);
    int c = ruko_add_guie(nullptr, 0, 0, 1, 1, GUI_TYPE_SCROLLBOX, recorder);
    for (int i : {a, b, c}) ruko_get_gui_element(i)->data[9] = i;

    ruko_gui_broadcast(GUI_DRAW, 0);
    ruko_gui_broadcast(GUI_DRAW, GUI_TYPE_TEXTFIELD);
    ruko_gui_key_event('x');
    ruko_gui_message(-1, GUI_DRAW);
    ruko_gui_message(500, GUI_DRAW);
    std::vector<Seen> want = {
        {a, GUI_DRAW}, {b, GUI_DRAW}, {c, GUI_DRAW}, // all, bottom to top
        {b, GUI_DRAW},                               // only text fields
        {b, GUI_KEY},  {c, GUI_KEY},                 // keys go to kinds 4 and 7
    };
    EXPECT_EQ(seen, want);
}

TEST_F(GuiPass, FullPoolAddsNothing)
{
    for (int i = 0; i < RUKO_GUI_POOL_SIZE; i++) ruko_add_guie(nullptr, 0, 0, 1, 1, 0, nullptr);
    EXPECT_EQ(ruko_gui_num_elements(), RUKO_GUI_POOL_SIZE);
    EXPECT_EQ(ruko_add_guie(nullptr, 0, 0, 1, 1, 0, nullptr), 0);
    EXPECT_EQ(ruko_gui_num_elements(), RUKO_GUI_POOL_SIZE);
}

// A handler that clears the screen from inside the pass must not leave the pass
// working on records that no longer exist.
void clearing(guie *, int, int, int, int message)
{
    if (message == GUI_PRESS) ruko_gui_clear();
}

TEST_F(GuiPass, HandlerMayClearThePool)
{
    add(0, 0, 100, 100, clearing);
    add(0, 0, 50, 50, clearing);
    run("0 move 10 10\n1 down\n2 up\n", 3);
    EXPECT_EQ(ruko_gui_num_elements(), 0);
}

} // namespace
