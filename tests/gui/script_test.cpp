// The input script reader, and the pump and clock following a script.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/ruko.h"
#include "engine/core/script.h"

namespace {

// Eleven script lines give nine events, since the comment line and the blank line produce none. A
// frame written with a plus counts from the event before it: "+2" after frame 0 gives 2, and "+0"
// then stays at 2.
TEST(Script, ReadsEveryEvent)
{
    std::vector<ruko_script_event> ev;
    std::string error;
    ASSERT_TRUE(ruko_script_parse("# comment\n"
                                  "0 move 10 20\r\n"
                                  "\n"
                                  "+2 down right   # trailing comment\n"
                                  "+0 up\n"
                                  "5 key 97\n"
                                  "5 key 273\n"
                                  "6 key 50 \"\n"
                                  "6 keyup 97\n"
                                  "9 snap out.tga\n"
                                  "10 close\n",
                                  ev, error))
        << error;
    ASSERT_EQ(ev.size(), 9u);
    EXPECT_EQ(ev[0].kind, SCRIPT_MOVE);
    EXPECT_EQ(ev[0].a, 10);
    EXPECT_EQ(ev[0].b, 20);
    EXPECT_EQ(ev[1].frame, 2);
    EXPECT_EQ(ev[1].a, 2); // the right button
    EXPECT_EQ(ev[2].frame, 2);
    EXPECT_EQ(ev[2].a, 1);
    EXPECT_EQ(ev[3].b, 'a'); // a printable code types itself
    EXPECT_EQ(ev[4].b, 0);   // a cursor key types nothing
    // The quoted character overrides the one the code would type: code 50 alone would be '2'.
    EXPECT_EQ(ev[5].b, '"');
    EXPECT_EQ(ev[7].file, "out.tga");
    EXPECT_EQ(ev[8].kind, SCRIPT_CLOSE);
}

TEST(Script, RefusesMalformedLinesNamingThem)
{
    struct Case {
        const char *text;
        const char *line;
    };
    Case cases[] = {
        {"0 move 1\n", "line 1"},      {"0 move 1 2\nx down\n", "line 2"},
        {"5 down\n3 up\n", "line 2"}, // backwards
        {"0 jump\n", "line 1"},        {"0 key 600\n", "line 1"},
        {"0 down middle\n", "line 1"}, {"\n\n0 snap\n", "line 3"},
        {"-1 up\n", "line 1"},         {"0\n", "line 1"},
    };
    for (const Case &c : cases) {
        std::vector<ruko_script_event> ev;
        std::string error;
        EXPECT_FALSE(ruko_script_parse(c.text, ev, error)) << c.text;
        EXPECT_NE(error.find(c.line), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(Script, DrivesThePumpMouseKeysAndClock)
{
    ruko_script_end_quits = 0;
    ruko_keys_init();
    // Emptying the buffer first means the key read below can only come from this script.
    rukokey_buffer_pos = 0;
    ASSERT_EQ(ruko_script_start_text("0 move 30 40\n1 down\n3 key 120\n4 keyup 120\n", 1), 0);
    EXPECT_EQ(ruko_get_time(), 0);
    int x = 0, y = 0, b = 0;
    // The first pump plays frame 0, so the pointer has moved but the button is still up.
    ruko_handle_system_messages();
    ruko_get_mouse(&x, &y, &b);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(b, 0);
    // Three more pumps play frames 1 to 3; frame 2 has no event, and the button stays down through
    // it.
    for (int i = 0; i < 3; i++) ruko_handle_system_messages();
    ruko_get_mouse(nullptr, nullptr, &b);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(ruko_get_key_state(120), 1);
    ASSERT_TRUE(ruko_keypressed());
    EXPECT_EQ(ruko_readkey(), 'x');
    ruko_handle_system_messages();
    EXPECT_EQ(ruko_get_key_state(120), 0);
    // The product is divided once, giving 83 ms; adding five truncated steps of 16 ms would give
    // 80.
    EXPECT_EQ(ruko_get_time(), 5 * 1000 / 60); // five pump calls of 1000/60 ms
    ruko_script_stop();
    ruko_script_end_quits = 1;
}

} // namespace

namespace {

// Draws a frame from what the script drives: the pointer, the buttons and the clock.
void draw_scene()
{
    int x = 0, y = 0, b = 0;
    ruko_get_mouse(&x, &y, &b);
    // The colour changes with the button and the clock, so a difference in either can show up in
    // the pixels, not just a difference in position.
    ruko_rectfill(ruko_back_page, x - 3, y - 3, x + 3, y + 3, 1 + b + (ruko_get_time() / 16) % 200);
}

std::string run_scene(const std::string &snap)
{
    // Removing an old snapshot first keeps a run that writes nothing from reading a stale file; it
    // returns an empty string instead.
    std::remove(snap.c_str());
    ruko_script_end_quits = 0;
    ruko_clear_bitmap(ruko_back_page);
    std::string script =
        "0 move 10 10\n5 down\n+1 move 300 200\n+20 move 500 400\n+2 up\n+3 snap " + snap + "\n";
    EXPECT_EQ(ruko_script_start_text(script, 1), 0);
    // The relative frames add up to 5, 6, 26, 28 and 31, so 40 passes go beyond the snap at frame
    // 31. The page is cleared only before the loop, so the squares of successive frames
    // accumulate.
    for (int frame = 0; frame < 40; frame++) {
        draw_scene();
        ruko_handle_system_messages();
    }
    ruko_script_stop();
    ruko_script_end_quits = 1;
    std::ifstream f(snap, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(Script, TheSameScriptGivesTheSameSnapshot)
{
    // The page is created, and later destroyed, only if none existed, so a page owned by other
    // code is left alone.
    bool made = !ruko_back_page;
    if (made) ruko_back_page = ruko_create_bitmap(640, 480, 8);
    // The snapshots go to a folder of the test's own, not the working folder.
    char folder[] = "/tmp/qm_script_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string shot_a = std::string(folder) + "/script_a.tga",
                      shot_b = std::string(folder) + "/script_b.tga";
    std::string a = run_scene(shot_a), b = run_scene(shot_b);
    // An 18-byte header, 256 palette entries of 3 bytes and one byte per pixel make 307986 bytes.
    // This check also stops two missing snapshots from passing as equal.
    EXPECT_EQ(a.size(), 18u + 768u + 640u * 480u);
    EXPECT_TRUE(a == b);
    std::remove(shot_a.c_str());
    std::remove(shot_b.c_str());
    // rmdir removes only an empty folder, so both snapshots have to go first.
    rmdir(folder);
    if (made) {
        ruko_destroy_bitmap(ruko_back_page);
        ruko_back_page = nullptr;
    }
}

} // namespace
