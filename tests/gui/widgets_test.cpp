// The scroll box's geometry, paging, dragging and buttons, and the text field's keys and states.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ruko.h"
#include "engine/core/script.h"

namespace {

class Widgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruko_gui_init();
        ruko_gui_clear();
        lmb = 0;
        ruko_script_end_quits = 0;
    }
    void TearDown() override
    {
        ruko_script_stop();
        ruko_gui_exit();
    }
    void run(const std::string &script, int frames)
    {
        ASSERT_EQ(ruko_script_start_text(script, 1), 0);
        for (int f = 0; f < frames; f++) {
            ruko_script_pump();
            ruko_process_gui();
        }
    }
    // A box at (100, 0), 200 wide and 190 high: bar x 284..299, track y 16..173 (158 high),
    // up button y 0..15, down button y 174..189.
    guie *box(int content)
    {
        int index = ruko_gui_add_scroll_box(nullptr, 100, 0, 200, 190, nullptr, content, 1, 2, 3);
        return ruko_get_gui_element(index);
    }
};

TEST_F(Widgets, ScrollBoxLayout)
{
    guie *b = box(380);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, GUI_TYPE_SCROLLBOX);
    EXPECT_EQ(b->w, 184);
    guie *up = ruko_get_gui_element(1), *down = ruko_get_gui_element(2),
         *bar = ruko_get_gui_element(3);
    EXPECT_EQ(up->type, GUI_TYPE_SCROLLBUTTON);
    EXPECT_EQ(up->data[0], 0);
    EXPECT_EQ(down->data[0], 1);
    EXPECT_EQ(down->y, 174);
    EXPECT_EQ(bar->type, GUI_TYPE_SCROLLBAR);
    EXPECT_EQ(bar->y, 16);
    EXPECT_EQ(bar->h, 158);
}

TEST_F(Widgets, ShortContentNeverScrolls)
{
    guie *b = box(95);
    // A page down on the track, the down button held, and a drag: the offset stays 0.
    run("0 move 290 100\n1 down\n2 up\n"
        "3 move 290 180\n4 down\n10 up\n"
        "11 move 290 20\n12 down\n13 move 290 150\n14 up\n",
        15);
    EXPECT_EQ(b->data[0], 0);
}

TEST_F(Widgets, PagingAndDragging)
{
    guie *b = box(380);
    guie *bar = ruko_get_gui_element(3);
    // The thumb is 79 long at the top of the track; a press below it pages down to the range,
    // which puts the thumb at the bottom of the track (t = 79).
    run("0 move 290 150\n1 down\n2 up\n", 3);
    EXPECT_EQ(b->data[0], 190);
    // A press above the thumb pages up and stops at 0.
    ruko_script_stop();
    run("0 move 290 20\n1 down\n2 up\n", 3);
    EXPECT_EQ(b->data[0], 0);
    // Grab the thumb 40 pixels into it and drag it to track y 80:
    // O = (80 - 40 + 1) * 190 / 79 = 98.
    ruko_script_stop();
    run("0 move 290 56\n1 down\n2 move 290 96\n3 up\n", 4);
    EXPECT_EQ(b->data[0], 98);
    EXPECT_EQ(bar->data[0], 0); // no longer dragging
}

TEST_F(Widgets, HoldingTheDownButton)
{
    struct Case {
        int content;
        int passes;
        int offset;
    };
    // 8 on the press (press and held in one pass), then 4 a pass; limited to the range.
    Case cases[] = {{1000, 10, 44}, {1000, 1, 8}, {220, 10, 30}};
    for (const Case &c : cases) {
        SetUp();
        guie *b = box(c.content);
        std::string script = "0 move 290 180\n1 down\n" + std::to_string(1 + c.passes) + " up\n";
        run(script, 2 + c.passes);
        EXPECT_EQ(b->data[0], c.offset) << c.content << " " << c.passes;
        TearDown();
    }
}

void type(const char *keys)
{
    for (const char *k = keys; *k; k++) ruko_gui_key_event(static_cast<unsigned char>(*k));
}

TEST_F(Widgets, TextFieldKeysAndStates)
{
    char buffer[8] = "old";
    int f = ruko_gui_add_text_field(nullptr, 0, 0, 100, 10, buffer, nullptr, 3);
    guie *e = ruko_get_gui_element(f);
    EXPECT_STREQ(buffer, "");
    type("abcd");
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(e->data[0], 3);
    type("\b");
    EXPECT_STREQ(buffer, "ab");
    type("\x01\x7f");
    EXPECT_STREQ(buffer, "a");
    type("\r");
    EXPECT_EQ(e->data[2], 1);
    type("xyz");
    EXPECT_STREQ(buffer, "a");

    char other[8];
    int g = ruko_gui_add_text_field(nullptr, 0, 20, 100, 10, other, nullptr, 5);
    EXPECT_EQ(g, f); // the finished field is reused
    type("hi\x1b");
    EXPECT_STREQ(other, "hi");
    EXPECT_EQ(e->data[2], 2);
}

TEST_F(Widgets, SecondTextFieldFinishesTheFirst)
{
    char one[8], two[8];
    int a = ruko_gui_add_text_field(nullptr, 0, 0, 100, 10, one, nullptr, 5);
    type("ab");
    int b = ruko_gui_add_text_field(nullptr, 0, 20, 100, 10, two, nullptr, 5);
    EXPECT_NE(a, b);
    EXPECT_EQ(ruko_get_gui_element(a)->data[2], 1);
    type("cd");
    EXPECT_STREQ(one, "ab");
    EXPECT_STREQ(two, "cd");
}

} // namespace
