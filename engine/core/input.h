// Keyboard, mouse and joystick state read each frame.
#pragma once
#include <cstdint>

struct _SDL_Joystick;

enum { RUKO_KEY_BUFFER_SIZE = 32, RUKO_MAX_JOYSTICKS = 8 };

extern uint8_t rukokey[512];                     // 1 while the key of that SDL key code is held
extern int rukokey_buffer[RUKO_KEY_BUFFER_SIZE]; // typed characters, or -1 cursor-key ticks
extern int rukokey_buffer_pos;                   // entries in the buffer
extern int last_mouse_x, last_mouse_y;
extern int ruko_joysticks;
extern int ruko_joystick_axis[RUKO_MAX_JOYSTICKS][16];
extern int ruko_joystick_button[RUKO_MAX_JOYSTICKS][32];
extern _SDL_Joystick *sdl_joystick[RUKO_MAX_JOYSTICKS];
extern int ruko_joystick_inited;
// Names by key code 0 to 310; null where a code has no name.
extern const char *ruko_key_name[311];

void ruko_keys_init();
void ruko_keys_exit();
int ruko_get_key_state(int code);
// 1 once for every time key CODE went down since the last call (then cleared); for keys that
// type no character, such as F1.
int ruko_take_key_hit(int code);
void ruko_clear_key_hits();
int ruko_keypressed();
// The oldest buffered key; pumps messages while the buffer is empty.
int ruko_readkey();
// Lowest held key code 0..310 but Caps Lock; 0 when none.
int ruko_get_any_key_down();
// Adds an entry when the buffer has room; 1 when it was added.
int ruko_key_buffer_add(int value);

// Position in back-page pixels, buttons 1 left + 2 right; any pointer may be null.
void ruko_get_mouse(int *x, int *y, int *buttons);
// Converts a window position to back-page pixels.
void ruko_scale_mouse(int wx, int wy, int *x, int *y);
void ruko_get_keys();
void ruko_get_mouse_deltas(int *dx, int *dy);
void ruko_set_mouse(int x, int y);

void ruko_joystick_init();
void ruko_joystick_exit();
int ruko_count_joysticks();
_SDL_Joystick *ruko_get_sdl_joystick(int index);
int ruko_count_joystick_buttons(int index);
void ruko_get_joystick(int index, int *x, int *y, int *buttons);
void ruko_get_joystick_axes(int index, int axis_a, int axis_b, int *va, int *vb);

// The pump's handling of one device event, split out so it can be driven without a window.
void ruko_input_key_down(int code, int unicode, int modifiers);
void ruko_input_key_up(int code);
void ruko_input_joystick_axis(int joystick, int axis, int value);
void ruko_input_joystick_button(int joystick, int button, int pressed);
// The cursor-key repeat step of the pump.
void ruko_input_cursor_repeat();
