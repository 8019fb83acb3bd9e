// Scripted input: replays mouse, key and window events from a text file on a virtual clock.
//
// Script format, one event a line; '#' starts a comment, blank lines are skipped:
//   FRAME move X Y          pointer to (X, Y) in back-page pixels
//   FRAME down [left|right] a mouse button goes down (left when not named)
//   FRAME up [left|right]   and comes up
//   FRAME key CODE [CHAR]   key CODE (an SDL 1.2 key symbol) goes down, typing CHAR:
//                           a single character, or a number (0 types nothing); default: CODE
//                           itself for printable keys, Backspace, Tab, Return, Escape and
//                           Delete, else nothing (cursor keys, modifiers)
//   FRAME keyup CODE        key CODE comes up
//   FRAME close             the window's close button (an orderly quit)
//   FRAME snap FILE         the back page is written as a TGA picture to FILE
// FRAME is the number of the event pump call (0 is the first); "+N" means N frames after the
// previous line. Frames must not go backwards. Each pump call advances the virtual clock by
// 1000/60 ms. One frame after the last event the script ends with a close request.
#pragma once
#include <string>
#include <vector>

enum {
    SCRIPT_MOVE,
    SCRIPT_DOWN,
    SCRIPT_UP,
    SCRIPT_KEY,
    SCRIPT_KEYUP,
    SCRIPT_CLOSE,
    SCRIPT_SNAP,
};

struct ruko_script_event {
    int frame;
    int kind;
    int a, b;         // x and y, the button mask, or the key code and the typed character
    std::string file; // for snap
};

extern int ruko_script_active; // events come from the script, and the clock is virtual
extern int ruko_timedemo;      // frames run as fast as they can; the figures are printed at the end
extern int ruko_script_frame;  // pump calls so far
extern int ruko_script_end_quits; // 1: the end of the script is a close request (tests clear it)

// Parses a script. On a malformed line returns false and sets error to a message naming the line.
bool ruko_script_parse(const std::string &text, std::vector<ruko_script_event> &events,
                       std::string &error);
// Loads a script file and switches the engine to it; returns 0, or 1 with the reason on stderr.
int ruko_script_start(const char *path, int timedemo);
// The same from a text in memory (tests).
int ruko_script_start_text(const std::string &text, int timedemo);
// Takes --script FILE and --timedemo out of the argument list and starts the script; returns
// 0, or 1 when the options are wrong or the script cannot be read.
int ruko_script_parse_args(int *argc, char **argv);
void ruko_script_stop();

// The virtual time in milliseconds.
int ruko_script_time();
// One pump call: applies the events of the current frame, then advances the frame.
void ruko_script_pump();
// The scripted pointer, in back-page pixels, and its buttons.
void ruko_script_mouse(int *x, int *y, int *buttons);
// Prints and logs the timedemo figures (once); called on the way out.
void ruko_script_finish();
