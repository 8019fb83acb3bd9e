// Key states and the typed-key buffer, the engine's own keys, cursor-key repeat on a fake clock,
// mouse scaling, key names and joystick bounds.
#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>

#include "core_fixture.h"
#include "engine/core/config.h"
#include "engine/core/input.h"
#include "engine/core/main.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/video.h"

namespace {
// Keeps its value from one test to the next, so a test that uses the fake clock sets it before
// calling in.
int fake_now = 0;
int fake_clock()
{
    return fake_now;
}
} // namespace

// Key states, the typed-key buffer and the repeat state are globals of the engine. Keys and buffer
// are reset at both ends of a test, because tests leave keys down and characters unread.
class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruko_keys_init();
        rukokey_buffer_pos = 0;
        cursor_key_down_t = cursor_key_down = 0;
        saved_clock = ruko_time_source;
        ruko_time_source = fake_clock;
    }
    void TearDown() override
    {
        ruko_time_source = saved_clock;
        ruko_keys_init();
        rukokey_buffer_pos = 0;
    }
    // The clock found at set-up. Tests that start the whole engine put it back themselves, since
    // the fake one stands still until a test moves it.
    int (*saved_clock)() = nullptr;
};

TEST_F(Input, FullBufferDropsCharactersButKeepsKeyStates)
{
    for (int i = 0; i < 32; i++) ruko_input_key_down('a', 'a' + (i % 26), 0);
    EXPECT_EQ(rukokey_buffer_pos, 32);
    // The 33rd character is dropped while the state of its key is still set; key code and
    // character are separate arguments, here z and Z.
    ruko_input_key_down('z', 'Z', KMOD_LSHIFT);
    EXPECT_EQ(rukokey_buffer_pos, 32);
    EXPECT_EQ(rukokey[SDLK_z], 1);
    EXPECT_EQ(rukokey_buffer[31], 'a' + 31 % 26);
    ruko_input_key_up('z');
    EXPECT_EQ(ruko_get_key_state('z'), 0);
}

TEST_F(Input, KeysWithoutCharactersAndCodesOutOfRange)
{
    ruko_input_key_down(SDLK_LEFT, 0, 0);
    EXPECT_EQ(rukokey_buffer_pos, 0);
    EXPECT_EQ(ruko_get_key_state(SDLK_LEFT), 1);
    // A code beyond the state table sets no state, yet its character still goes into the buffer.
    ruko_input_key_down(600, 'x', 0);
    EXPECT_EQ(rukokey_buffer_pos, 1);
    for (int code : {512, 600, -1, 100000}) EXPECT_EQ(ruko_get_key_state(code), 0);
    ruko_input_key_up(600);
    ruko_input_key_up(-5);
}

TEST_F(Input, ReadKeyTakesTheOldestFirst)
{
    ruko_input_key_down('a', 'a', 0);
    ruko_input_key_down('b', 'b', 0);
    EXPECT_TRUE(ruko_keypressed());
    EXPECT_EQ(ruko_readkey(), 97);
    EXPECT_EQ(ruko_readkey(), 98);
    EXPECT_FALSE(ruko_keypressed());
}

TEST_F(Input, AnyKeyDownIgnoresCapsLock)
{
    EXPECT_EQ(ruko_get_any_key_down(), 0);
    rukokey[SDLK_CAPSLOCK] = 1;
    EXPECT_EQ(ruko_get_any_key_down(), 0);
    rukokey[SDLK_LSHIFT] = 1;
    EXPECT_EQ(ruko_get_any_key_down(), 304);
    rukokey[SDLK_SPACE] = 1;
    // Space (32) wins over left shift (304), which is still down: the lower code is reported.
    EXPECT_EQ(ruko_get_any_key_down(), 32);
    rukokey[311] = 1; // beyond the named codes
    rukokey[SDLK_SPACE] = rukokey[SDLK_LSHIFT] = 0;
    EXPECT_EQ(ruko_get_any_key_down(), 0);
}

TEST_F(Input, CursorKeyRepeatSchedule)
{
    // Makes one repeat call at time t and returns how many ticks it put in the buffer. The whole
    // test adds 15, below the limit of 32, so a full buffer does not distort the counts.
    auto at = [](int t) {
        fake_now = t;
        int before = rukokey_buffer_pos;
        ruko_input_cursor_repeat();
        return rukokey_buffer_pos - before;
    };
    EXPECT_EQ(at(1000), 0); // nothing held
    rukokey[SDLK_LEFT] = 1;
    EXPECT_EQ(at(1000), 1); // at once
    EXPECT_EQ(rukokey_buffer[0], -1);
    EXPECT_EQ(at(1016), 0);
    EXPECT_EQ(at(1250), 0);
    EXPECT_EQ(at(1251), 1); // about 251 ms after the first
    // Slow frames: one tick per frame.
    EXPECT_EQ(at(1351), 1);
    EXPECT_EQ(at(1451), 1);
    // Very fast frames: one tick every 51 ms (1502, 1553, ... 1961).
    int ticks = 0;
    // Starts right after the tick at 1451. A gap has to exceed 50 ms, and ten gaps of 51 ms end at
    // 1961, the loop's last step.
    for (int t = 1452; t <= 1451 + 510; t++) ticks += at(t);
    EXPECT_EQ(ticks, 10);
    // Releasing every cursor key restarts the schedule.
    rukokey[SDLK_LEFT] = 0;
    EXPECT_EQ(at(2000), 0);
    EXPECT_EQ(cursor_key_down_t, 0);
    rukokey[SDLK_PAGEDOWN] = 1;
    // A tick comes at once, though the last one at 1961 was just 40 ms earlier, because the
    // release cleared the start time.
    EXPECT_EQ(at(2001), 1);
    rukokey[SDLK_PAGEDOWN] = 0;
    rukokey[SDLK_INSERT] = 1; // not a cursor key
    EXPECT_EQ(at(3000), 0);
}

TEST_F(Input, CursorTicksStopAtAFullBuffer)
{
    rukokey[SDLK_UP] = 1;
    rukokey_buffer_pos = 32;
    fake_now = 500;
    ruko_input_cursor_repeat();
    EXPECT_EQ(rukokey_buffer_pos, 32);
    EXPECT_EQ(cursor_key_down, 1);
}

// In OpenGL the page is letterboxed into the window (16:9 windows get bars left and right,
// taller ones above and below): the pointer maps through the same box and stays on the page.
TEST_F(Input, OpenGLPointerMapsThroughTheLetterbox)
{
    // The screen size and mode are shared globals, put back by hand at the end. The checks in
    // between are EXPECT ones, which carry on after a mismatch, so the restoring lines are still
    // reached.
    int saved_w = ruko_screen->w, saved_h = ruko_screen->h;
    int saved_rw = ruko_screen_real_width, saved_rh = ruko_screen_real_height;
    int saved_gl = use_opengl;
    ruko_screen->w = 640;
    ruko_screen->h = 480;
    use_opengl = 1;
    // Columns are window size, pointer and expected page position. At 1280 x 720 the picture is
    // 720 * 640 / 480 = 960 wide and starts at (1280 - 960) / 2 = 160, so x 640 gives (640 - 160)
    // * 640 / 960 = 320. Over the left bar x is held at 0. At 800 x 800 the picture is 600 high,
    // and y 699 gives (699 - 100) * 480 / 600 = 479, rounded down.
    struct {
        int real_w, real_h, wx, wy, x, y;
    } cases[] = {
        // 16:9, picture 960 x 720 from x 160
        {1280, 720, 160, 0, 0, 0},
        {1280, 720, 640, 360, 320, 240},
        {1280, 720, 1119, 719, 639, 479},
        {1280, 720, 100, 300, 0, 200},    // over the left bar
        {1280, 720, 1200, 300, 639, 200}, // over the right bar
        {1920, 1080, 240, 540, 0, 240},
        {1920, 1080, 1679, 1079, 639, 479},
        // 4:3: the whole window
        {640, 480, 123, 456, 123, 456},
        {1024, 768, 512, 384, 320, 240},
        {1024, 768, 1023, 767, 639, 479},
        // taller than 4:3: picture 800 x 600 from y 100
        {800, 800, 400, 100, 320, 0},
        {800, 800, 400, 50, 320, 0},
        {800, 800, 0, 699, 0, 479},
    };
    for (auto &c : cases) {
        ruko_screen_real_width = c.real_w;
        ruko_screen_real_height = c.real_h;
        int x = -1, y = -1;
        ruko_scale_mouse(c.wx, c.wy, &x, &y);
        EXPECT_EQ(x, c.x) << c.real_w << "x" << c.real_h << " at " << c.wx << "," << c.wy;
        EXPECT_EQ(y, c.y) << c.real_w << "x" << c.real_h << " at " << c.wx << "," << c.wy;
    }
    use_opengl = saved_gl;
    ruko_screen->w = saved_w;
    ruko_screen->h = saved_h;
    ruko_screen_real_width = saved_rw;
    ruko_screen_real_height = saved_rh;
}

TEST_F(Input, MouseScalesToBackPagePixels)
{
    int saved_w = ruko_screen->w, saved_h = ruko_screen->h;
    int saved_rw = ruko_screen_real_width, saved_rh = ruko_screen_real_height;
    ruko_screen->w = 640;
    ruko_screen->h = 480;
    // These windows are 4:3 like the page, so no bars come into it: 959 * 640 / 960 is 639,
    // rounded down, and 100 in a 320-wide window becomes 200.
    struct {
        int real_w, real_h, wx, wy, x, y;
    } cases[] = {
        {960, 720, 959, 719, 639, 479},
        {960, 720, 0, 0, 0, 0},
        {320, 240, 100, 50, 200, 100},
        {640, 480, 123, 456, 123, 456},
    };
    for (auto &c : cases) {
        ruko_screen_real_width = c.real_w;
        ruko_screen_real_height = c.real_h;
        int x = -1, y = -1;
        ruko_scale_mouse(c.wx, c.wy, &x, &y);
        EXPECT_EQ(x, c.x) << c.real_w;
        EXPECT_EQ(y, c.y) << c.real_w;
    }
    ruko_screen_real_width = 0; // no display yet: unscaled
    int x = 0;
    // With a width of 0 there is nothing to divide by, so the position passes through. An output
    // the caller does not want may be null.
    ruko_scale_mouse(17, 0, &x, nullptr);
    EXPECT_EQ(x, 17);
    ruko_screen->w = saved_w;
    ruko_screen->h = saved_h;
    ruko_screen_real_width = saved_rw;
    ruko_screen_real_height = saved_rh;
}

TEST_F(Input, KeyNames)
{
    // The key code is the index. A letter key uses its lower-case code, so 97 is "A" and 65 has no
    // entry. Code 10 has an empty name while the codes checked last are null, so a user of the
    // table must allow for both.
    struct {
        int code;
        const char *name;
    } cases[] = {
        {8, "BACKSPACE"}, {13, "RETURN"}, {10, ""},          {27, "ESC"},     {32, "SPACE"},
        {33, "!"},        {36, "$"},      {38, "&"},         {64, "@"},       {91, "["},
        {96, "`"},        {97, "A"},      {122, "Z"},        {127, "DEL"},    {256, "KP0"},
        {265, "KP9"},     {266, "."},     {271, "KP_ENTER"}, {276, "LEFT"},   {281, "PAGEDOWN"},
        {282, "F1"},      {296, "F15"},   {300, "NUMLOCK"},  {304, "LSHIFT"}, {310, "LMETA"}};
    for (auto &c : cases) {
        ASSERT_NE(ruko_key_name[c.code], nullptr) << c.code;
        EXPECT_STREQ(ruko_key_name[c.code], c.name) << c.code;
    }
    for (int code : {0, 7, 37, 65, 90, 128, 255, 297, 299})
        EXPECT_EQ(ruko_key_name[code], nullptr) << code;
}

TEST_F(Input, JoystickEventsOutsideTheOpenedRangeChangeNothing)
{
    // Pretends that two joysticks are open, so 0 and 1 are the valid indexes and events for 2 and
    // 8 must change nothing.
    int saved_count = ruko_joysticks, saved_inited = ruko_joystick_inited;
    ruko_joysticks = 2;
    ruko_joystick_inited = 1;
    ruko_input_joystick_axis(1, 15, -32768);
    ruko_input_joystick_axis(1, 0, 1234);
    ruko_input_joystick_axis(1, 1, -5);
    ruko_input_joystick_axis(2, 0, 99);
    ruko_input_joystick_axis(1, 16, 99);
    ruko_input_joystick_button(1, 31, 1);
    ruko_input_joystick_button(1, 3, 1);
    ruko_input_joystick_button(1, 32, 1);
    ruko_input_joystick_button(8, 0, 1);
    EXPECT_EQ(ruko_joystick_axis[1][15], -32768);
    EXPECT_EQ(ruko_joystick_axis[2][0], 0);
    int x = 7, y = 7, buttons = 7;
    ruko_get_joystick(1, &x, &y, &buttons);
    EXPECT_EQ(x, 1234);
    EXPECT_EQ(y, -5);
    // Buttons 31 and 3 set bits 31 and 3; the cast is there because bit 31 makes the int negative.
    EXPECT_EQ((unsigned)buttons, 0x80000008u);
    ruko_get_joystick(8, &x, &y, &buttons);
    // An index out of range clears the outputs, unlike a joystick system that is not started,
    // which leaves them alone below.
    EXPECT_EQ(x | y | buttons, 0);
    int va = 1, vb = 1;
    ruko_get_joystick_axes(1, 15, 40, &va, &vb);
    EXPECT_EQ(va, -32768);
    EXPECT_EQ(vb, 0);
    ruko_joystick_inited = 0;
    x = 55;
    ruko_get_joystick(1, &x, nullptr, nullptr); // not started: outputs untouched
    EXPECT_EQ(x, 55);
    std::memset(ruko_joystick_axis, 0, sizeof ruko_joystick_axis);
    std::memset(ruko_joystick_button, 0, sizeof ruko_joystick_button);
    ruko_joysticks = saved_count;
    ruko_joystick_inited = saved_inited;
}

// The engine's own keys act on a real (dummy) window and leave nothing in the buffer.
TEST_F(Input, FullScreenKeysToggleAndLeaveNoCharacter)
{
    // The scratch home receives the log and settings that the engine writes, so it is removed
    // after ruko_exit has finished with them.
    std::string home = make_scratch_folder("input");
    env_override h("HOME", home.c_str());
    ruko_time_source = saved_clock;
    ruko_init();
    ASSERT_EQ(ruko_set_screen(640, 480, 8, RUKO_SCREEN_ALWAYS | RUKO_SCREEN_WINDOW), 0);
    ASSERT_EQ(ruko_get_windowed(), 1);
    ruko_input_key_down(SDLK_RETURN, 13, KMOD_LALT);
    EXPECT_EQ(rukokey_buffer_pos, 0);
    EXPECT_EQ(ruko_get_windowed(), 0);
    ruko_input_key_up(SDLK_RETURN);
    ruko_input_key_down(SDLK_LCTRL, 0, KMOD_LCTRL);
    // 6 is the control code for Ctrl+F, F being the sixth letter; like the 13 of Alt+Enter it must
    // not reach the buffer.
    ruko_input_key_down('f', 6, KMOD_LCTRL);
    EXPECT_EQ(rukokey_buffer_pos, 0);
    EXPECT_EQ(ruko_get_windowed(), 1);
    ruko_input_key_up('f');
    ruko_input_key_up(SDLK_LCTRL);
    ruko_input_key_down(SDLK_RETURN, 13, 0);
    ruko_input_key_down('f', 'f', 0);
    EXPECT_EQ(rukokey_buffer_pos, 2);
    EXPECT_EQ(ruko_get_windowed(), 1);
    ruko_exit();
    remove_folder(home);
}

// Events taken from the media library's queue reach the key tables and the joystick bounds.
TEST_F(Input, PumpTurnsQueuedEventsIntoKeyStates)
{
    std::string home = make_scratch_folder("pump");
    env_override h("HOME", home.c_str());
    ruko_time_source = saved_clock;
    ruko_init();
    SDL_Event down{}, up{}, joy{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = SDLK_a;
    down.key.keysym.unicode = 'A';
    up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    joy.type = SDL_JOYAXISMOTION;
    joy.jaxis.which = 0; // no joystick is open
    joy.jaxis.axis = 1;
    joy.jaxis.value = 300;
    ASSERT_EQ(SDL_PushEvent(&down), 0);
    ASSERT_EQ(SDL_PushEvent(&joy), 0);
    EXPECT_EQ(ruko_handle_messages(), 0);
    EXPECT_EQ(rukokey[SDLK_a], 1);
    ASSERT_EQ(rukokey_buffer_pos, 1);
    // The state is filed under the key symbol, a, while the buffer takes the event's unicode
    // value, so the two differ here on purpose.
    EXPECT_EQ(rukokey_buffer[0], 'A');
    EXPECT_EQ(ruko_joystick_axis[0][1], 0);
    ASSERT_EQ(SDL_PushEvent(&up), 0);
    ruko_handle_system_messages();
    EXPECT_EQ(rukokey[SDLK_a], 0);
    ruko_exit();
    remove_folder(home);
}
