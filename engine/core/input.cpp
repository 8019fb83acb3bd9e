// Key states, the typed-key buffer with cursor-key repeat, the mouse in back-page pixels,
// joysticks.
#include "engine/core/input.h"
#include "engine/core/script.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/config.h"
#include "engine/core/log.h"
#include "engine/core/main.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/video.h"

// Holds the current state of keyboard, mouse and joysticks for the game to poll. The event pump
// passes key and joystick events to the ruko_input_ functions, which update the arrays below,
// while the mouse position is fetched afresh on each request. Typed characters also go into a
// queue that ruko_readkey empties from the front, running the pump itself while it waits. Joystick
// events count only between ruko_joystick_init and ruko_joystick_exit, since the joystick count is
// zero outside that span.
uint8_t rukokey[512];
// Keys that went down since the program last asked (keys that type nothing, such as F1).
static uint8_t key_hits[512];
int rukokey_buffer[RUKO_KEY_BUFFER_SIZE];
int rukokey_buffer_pos = 0;
int last_mouse_x = 0, last_mouse_y = 0;
int ruko_joysticks = 0;
int ruko_joystick_axis[RUKO_MAX_JOYSTICKS][16];
int ruko_joystick_button[RUKO_MAX_JOYSTICKS][32];
_SDL_Joystick *sdl_joystick[RUKO_MAX_JOYSTICKS];
int ruko_joystick_inited = 0;

const char *ruko_key_name[311];

// The names built here live in static arrays because ruko_key_name keeps pointers to them. Those
// arrays start zeroed, so writing one character into single leaves a terminated string.
static void build_key_names()
{
    static char single[128][2];
    static char function_names[15][4];
    static char keypad[10][4];
    const char **n = ruko_key_name;
    n[8] = "BACKSPACE";
    n[9] = "TAB";
    n[10] = n[11] = "";
    n[12] = "CLEAR";
    n[13] = "RETURN";
    n[19] = "PAUSE";
    n[27] = "ESC";
    n[32] = "SPACE";
    for (int c = 33; c <= 96; c++) {
        // Code 37 and the capital letters 65 to 90 keep a null name; letter keys are named under
        // their lower-case codes, so 97 gives "A".
        if (c == 37 || (c >= 65 && c <= 90)) continue;
        single[c][0] = (char)c;
        n[c] = single[c];
    }
    for (int c = 97; c <= 122; c++) {
        single[c][0] = (char)(c - 32);
        n[c] = single[c];
    }
    n[127] = "DEL";
    for (int i = 0; i < 10; i++) {
        std::snprintf(keypad[i], sizeof keypad[i], "KP%d", i);
        n[256 + i] = keypad[i];
    }
    n[266] = ".";
    const char *pad[] = {"KP_DIVIDE", "KP_MULTIPLY", "KP_MINUS",
                         "KP_PLUS",   "KP_ENTER",    "KP_EQUALS"};
    for (int i = 0; i < 6; i++) n[267 + i] = pad[i];
    const char *cursor[] = {"UP",   "DOWN", "RIGHT",  "LEFT",    "INSERT",
                            "HOME", "END",  "PAGEUP", "PAGEDOWN"};
    for (int i = 0; i < 9; i++) n[273 + i] = cursor[i];
    for (int i = 0; i < 15; i++) {
        std::snprintf(function_names[i], sizeof function_names[i], "F%d", i + 1);
        n[282 + i] = function_names[i];
    }
    const char *mods[] = {"NUMLOCK", "CAPSLOCK", "SCROLLOCK", "RSHIFT", "LSHIFT", "RCTRL",
                          "LCTRL",   "RALT",     "LALT",      "RMETA",  "LMETA"};
    for (int i = 0; i < 11; i++) n[300 + i] = mods[i];
}

// Initialising this flag fills the name table before main runs, so names can be looked up without
// ruko_keys_init.
static const bool key_names_built = (build_key_names(), true);

void ruko_keys_init()
{
    (void)key_names_built;
    std::memset(rukokey, 0, sizeof rukokey);
    std::memset(key_hits, 0, sizeof key_hits);
}

int ruko_take_key_hit(int code)
{
    // The hit is a flag, not a count: two presses between calls are reported once.
    if (code < 0 || code >= 512 || !key_hits[code]) return 0;
    key_hits[code] = 0;
    return 1;
}

void ruko_clear_key_hits()
{
    std::memset(key_hits, 0, sizeof key_hits);
}

void ruko_keys_exit() {}

int ruko_get_key_state(int code)
{
    return code >= 0 && code < 512 ? rukokey[code] : 0;
}

int ruko_keypressed()
{
    return rukokey_buffer_pos > 0;
}

int ruko_key_buffer_add(int value)
{
    // A full buffer drops the new entry and keeps the older ones.
    if (rukokey_buffer_pos >= RUKO_KEY_BUFFER_SIZE) return 0;
    rukokey_buffer[rukokey_buffer_pos++] = value;
    return 1;
}

int ruko_readkey()
{
    while (rukokey_buffer_pos == 0) ruko_handle_messages();
    // The oldest entry is at index 0, so the rest move down one place; with a single entry the
    // move is zero bytes long.
    int key = rukokey_buffer[0];
    std::memmove(rukokey_buffer, rukokey_buffer + 1,
                 (size_t)(rukokey_buffer_pos - 1) * sizeof(int));
    rukokey_buffer_pos--;
    return key;
}

int ruko_get_any_key_down()
{
    // Caps Lock is skipped because SDL 1.2 reports it as held for as long as the lock is on.
    for (int code = 0; code <= 310; code++)
        if (rukokey[code] && code != SDLK_CAPSLOCK) return code;
    return 0;
}

void ruko_scale_mouse(int wx, int wy, int *x, int *y)
{
    int sw = ruko_screen ? ruko_screen->w : 0, sh = ruko_screen ? ruko_screen->h : 0;
    int rw = ruko_screen_real_width, rh = ruko_screen_real_height;
    // With no page or no window size there is nothing to scale by, and the window position is
    // passed through unchanged.
    if (sw <= 0 || sh <= 0 || rw <= 0 || rh <= 0) {
        if (x) *x = wx;
        if (y) *y = wy;
        return;
    }
    // OpenGL draws the page letterboxed into the window: the pointer is mapped through the same
    // box, and held to the picture over the bars. Software windows fill the window, so the box
    // is the whole window there.
    int qx = 0, qy = 0, qw = rw, qh = rh;
    if (use_opengl) ruko_gl_letterbox(sw, sh, rw, rh, &qx, &qy, &qw, &qh);
    if (qw <= 0 || qh <= 0) {
        qx = qy = 0;
        qw = rw;
        qh = rh;
    }
    // The product is taken in 64 bits and the result held to 0..page-1. With a 480-pixel box
    // starting at 80 and a page 320 wide, window x 320 gives 240 * 320 / 480 = 160, while x 40,
    // over the left bar, gives 0.
    auto map = [](int v, int at, int size, int page) {
        int64_t p = (int64_t)(v - at) * page / size;
        return (int)(p < 0 ? 0 : p > page - 1 ? page - 1 : p);
    };
    if (x) *x = use_opengl ? map(wx, qx, qw, sw) : (int)((int64_t)wx * sw / rw);
    if (y) *y = use_opengl ? map(wy, qy, qh, sh) : (int)((int64_t)wy * sh / rh);
}

void ruko_get_mouse(int *x, int *y, int *buttons)
{
    // While a script runs, its own pointer replaces the real mouse.
    if (ruko_script_active) {
        ruko_script_mouse(x, y, buttons);
        return;
    }
    int wx = 0, wy = 0;
    Uint8 state = SDL_GetMouseState(&wx, &wy);
    ruko_scale_mouse(wx, wy, x, y);
    // SDL numbers the right button 3 and the middle one 2; the middle button is not reported.
    if (buttons) *buttons = ((state & SDL_BUTTON(1)) ? 1 : 0) + ((state & SDL_BUTTON(3)) ? 2 : 0);
}

void ruko_get_keys()
{
    // ruko_handle_messages calls this after pumping, so ruko_get_mouse_deltas measures movement
    // since the last pump. Reading the deltas does not move this base.
    ruko_get_mouse(&last_mouse_x, &last_mouse_y, nullptr);
}

void ruko_get_mouse_deltas(int *dx, int *dy)
{
    int x, y;
    ruko_get_mouse(&x, &y, nullptr);
    if (dx) *dx = x - last_mouse_x;
    if (dy) *dy = y - last_mouse_y;
}

void ruko_set_mouse(int x, int y)
{
    const Uint8 all = SDL_APPMOUSEFOCUS | SDL_APPINPUTFOCUS | SDL_APPACTIVE;
    // The pointer is moved only in full screen, and only when the program has mouse focus,
    // keyboard focus and is active, all at once.
    if (ruko_screen_mode != RUKO_MODE_FULLSCREEN || (SDL_GetAppState() & all) != all) return;
    SDL_WarpMouse((Uint16)x, (Uint16)y);
}

void ruko_input_key_down(int code, int unicode, int modifiers)
{
    bool added = unicode != 0 && ruko_key_buffer_add(unicode);
    if (code >= 0 && code < 512) rukokey[code] = key_hits[code] = 1;
    // Keys the engine itself takes must leave no character behind for the game.
    auto take_back = [&] {
        // Only a character that was really added is removed; if the buffer was full, the last
        // entry is an older key and must stay.
        if (added) rukokey_buffer_pos--;
    };
    if (code == SDLK_RETURN && (modifiers & KMOD_ALT)) {
        ruko_toggle_fullscreen();
        take_back();
        return;
    }
    // F11 is the desktop's full-screen key.
    if (code == SDLK_F11) {
        ruko_toggle_fullscreen();
        // Clearing the hit keeps ruko_take_key_hit from reporting F11 to the game; rukokey still
        // shows it held until release.
        key_hits[code] = 0;
        return;
    }
    // The modifiers are read from the held-key table, so they must have gone down in an earlier
    // event.
    bool command =
        rukokey[SDLK_LMETA] || rukokey[SDLK_RMETA] || rukokey[SDLK_LCTRL] || rukokey[SDLK_RCTRL];
    if ((code == 'q' || code == 'Q') && command && !cconfig.no_quit_keys) {
        // ruko_exit saves the settings and closes the engine before the process ends.
        ruko_exit();
        std::exit(0);
    }
    if ((code == 'f' || code == 'F') && command) {
        ruko_toggle_fullscreen();
        take_back();
    }
}

void ruko_input_key_up(int code)
{
    // key_hits is left alone, so a key pressed and released between two polls is still reported by
    // ruko_take_key_hit.
    if (code >= 0 && code < 512) rukokey[code] = 0;
}

void ruko_input_joystick_axis(int joystick, int axis, int value)
{
    if (joystick < 0 || joystick >= ruko_joysticks || axis < 0 || axis > 15) return;
    ruko_joystick_axis[joystick][axis] = value;
}

void ruko_input_joystick_button(int joystick, int button, int pressed)
{
    if (joystick < 0 || joystick >= ruko_joysticks || button < 0 || button > 31) return;
    ruko_joystick_button[joystick][button] = pressed ? 1 : 0;
}

void ruko_input_cursor_repeat()
{
    // These are the arrows, Home, End, Page Up and Page Down; 277, Insert, is left out.
    static const int cursor_keys[] = {273, 274, 275, 276, 278, 279, 280, 281};
    bool held = false;
    for (int k : cursor_keys) held |= rukokey[k] != 0;
    // Resetting both values on release makes the next press tick at once.
    if (!held) {
        cursor_key_down_t = 0;
        cursor_key_down = 0;
        return;
    }
    int now = ruko_get_time();
    // For a key first seen at 1000, a tick is added and the stamp becomes 1200. At 1050 the signed
    // difference is -150, so nothing happens; the next tick comes once the clock passes 1250, and
    // later ones need more than 50 ms since the last.
    if ((int)((unsigned)now - (unsigned)cursor_key_down_t) > 50) cursor_key_down = 0;
    else if (cursor_key_down) return;
    // The first tick holds the next one back 200 ms longer, like a keyboard's own repeat delay.
    cursor_key_down_t = cursor_key_down_t == 0 ? (int)((unsigned)now + 200u) : now;
    // The -1 says only that some cursor key is held; rukokey tells which.
    ruko_key_buffer_add(-1);
    cursor_key_down = 1;
}

void ruko_joystick_init()
{
    if (ruko_joystick_inited) {
        ruko_debug("ruko_joystick_init : already initialized\n");
        return;
    }
    ruko_debug(">ruko_joystick_init\n");
    std::memset(ruko_joystick_axis, 0, sizeof ruko_joystick_axis);
    std::memset(ruko_joystick_button, 0, sizeof ruko_joystick_button);
    int found = SDL_NumJoysticks();
    ruko_debugf("found %d joystick(s)\n", found);
    // The count is held to 0..RUKO_MAX_JOYSTICKS, so it can bound every loop and index check on
    // the fixed arrays.
    ruko_joysticks = found < 0 ? 0 : found > RUKO_MAX_JOYSTICKS ? RUKO_MAX_JOYSTICKS : found;
    for (int i = 0; i < ruko_joysticks; i++) {
        sdl_joystick[i] = SDL_JoystickOpen(i);
        const char *name = SDL_JoystickName(i);
        ruko_debugf("%d %s\n", i, name ? name : "");
        ruko_debugf("Number of Axes: %d\n", SDL_JoystickNumAxes(sdl_joystick[i]));
        ruko_debugf("Number of Buttons: %d\n", SDL_JoystickNumButtons(sdl_joystick[i]));
        ruko_debugf("Number of Balls: %d\n", SDL_JoystickNumBalls(sdl_joystick[i]));
    }
    ruko_joystick_inited = 1;
    ruko_debug("<ok\n");
}

void ruko_joystick_exit()
{
    // ruko_exit calls this whether or not joysticks were started, and does so before SDL_Quit.
    if (!ruko_joystick_inited) return;
    for (int i = 0; i < ruko_joysticks; i++) {
        if (sdl_joystick[i] && SDL_JoystickOpened(i)) SDL_JoystickClose(sdl_joystick[i]);
        sdl_joystick[i] = nullptr;
    }
    ruko_joysticks = 0;
    ruko_joystick_inited = 0;
}

int ruko_count_joysticks()
{
    return ruko_joysticks;
}

_SDL_Joystick *ruko_get_sdl_joystick(int index)
{
    // Checked against the array size rather than the count; slots with no open joystick hold null.
    return index >= 0 && index < RUKO_MAX_JOYSTICKS ? sdl_joystick[index] : nullptr;
}

int ruko_count_joystick_buttons(int index)
{
    if (!ruko_joystick_inited || index < 0 || index >= ruko_joysticks || !sdl_joystick[index])
        return 0;
    return SDL_JoystickNumButtons(sdl_joystick[index]);
}

void ruko_get_joystick(int index, int *x, int *y, int *buttons)
{
    // Before initialisation the outputs are left untouched, so callers should set them first;
    // afterwards an invalid index writes zeros.
    if (!ruko_joystick_inited) return;
    bool valid = index >= 0 && index < ruko_joysticks;
    if (x) *x = valid ? ruko_joystick_axis[index][0] : 0;
    if (y) *y = valid ? ruko_joystick_axis[index][1] : 0;
    if (buttons) {
        // Button b sets bit b, so buttons 0 and 3 held together give 1 + 8 = 9.
        int mask = 0;
        if (valid)
            for (int b = 0; b < 32; b++)
                if (ruko_joystick_button[index][b]) mask |= (int)(1u << b);
        *buttons = mask;
    }
}

void ruko_get_joystick_axes(int index, int axis_a, int axis_b, int *va, int *vb)
{
    if (!ruko_joystick_inited) return;
    bool valid = index >= 0 && index < ruko_joysticks;
    // Each axis is checked on its own: one out of range yields 0 without affecting the other.
    if (va) *va = valid && axis_a >= 0 && axis_a < 16 ? ruko_joystick_axis[index][axis_a] : 0;
    if (vb) *vb = valid && axis_b >= 0 && axis_b < 16 ? ruko_joystick_axis[index][axis_b] : 0;
}
