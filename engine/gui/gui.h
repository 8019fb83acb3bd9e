// GUI elements and the message pass: every clickable or drawn object of a screen.
#pragma once
#include <cstdint>

struct ruko_bitmap;

struct cpod;
struct guie;

// A handler receives (element, x, y, buttons, message); its result is unused.
typedef void (*ruko_gui_handler)(guie *e, int x, int y, int buttons, int message);

// Element kinds.
enum {
    GUI_TYPE_PLAIN = 0,
    GUI_TYPE_TEXTFIELD = 4,
    GUI_TYPE_SCROLLBAR = 5,
    GUI_TYPE_SCROLLBUTTON = 6,
    GUI_TYPE_SCROLLBOX = 7,
};

// Element flags.
enum {
    GUI_FLAG_OVER = 1,    // the pointer is over the element
    GUI_FLAG_PRESSED = 2, // the element is pressed
};

// Message codes; the numbers are fixed.
enum {
    GUI_ENTER = 1,
    GUI_LEAVE = 2,
    GUI_HOVER = 3,
    GUI_PRESS = 4,
    GUI_HELD = 5,
    GUI_RELEASE = 6,
    GUI_DRAW = 7,
    GUI_KEY = 9,
    GUI_DOUBLE = 11,
    GUI_CLICK = 12,
    GUI_APP_ENTER = 222, // the room editor's Enter key
};

struct guie {
    int32_t type;
    int32_t x, y;
    int32_t w, h;
    int32_t flags;
    ruko_bitmap *bmp;
    ruko_gui_handler handler;
    intptr_t data[10]; // an int32 or a pointer each; their meaning belongs to the handler
};

#define RUKO_GUI_POOL_SIZE 1024

extern cpod *ruko_gui;         // the pea pod of elements
extern int lmb;                // button state at the end of the previous pass
extern int click1_x, click1_y; // where the most recent press on an element was
extern int click1_t;           // and when (milliseconds)

void ruko_gui_init();
void ruko_gui_exit();

// Adds an element on top of the others; returns its index, or 0 when the pool is full.
int ruko_add_guie(ruko_bitmap *bmp, int x, int y, int w, int h, int type, ruko_gui_handler handler);
void ruko_delete_guie(int index);
// Removes every element; a button still down counts as held from before, not as a new press.
void ruko_gui_clear();
guie *ruko_get_gui_element(int index);
int ruko_gui_num_elements();
int ruko_gui_cursor_element();

// One pass of mouse tracking. Called by the event pump under the re-entrancy guard.
void ruko_process_gui();
void ruko_gui_broadcast(int message, int type);
void ruko_gui_message(int index, int message);
void ruko_gui_message_ex(int index, int message, int a, int b, int c);
void ruko_gui_key_event(int key);
