// Scripted input on a virtual clock, and the timedemo figures.
#include "engine/core/script.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/main.h"
#include "engine/files/image.h"

#include "engine/gfx/bitmap.h"

// Turns a text script into a list of events ordered by frame and plays them to the engine in place
// of live input. The start functions parse the whole text first; start_events then resets the
// playback state and points ruko_time_source at ruko_script_time. From there each ruko_script_pump
// call delivers the events that are due and advances the frame counter, from which the clock is
// computed. Playback normally ends in script_quit, which shuts the engine down and ends the
// process, while ruko_script_stop only drops the events and gives the old clock back.
int ruko_script_active = 0;
int ruko_timedemo = 0;
int ruko_script_frame = 0;
int ruko_script_end_quits = 1;

static std::vector<ruko_script_event> script_events;
// Index of the first event not yet delivered.
static size_t script_next = 0;
// The pointer and button state left by the events so far; in the mask 1 is left and 2 is right.
static int script_mouse_x = 0, script_mouse_y = 0, script_buttons = 0;
static bool script_finished = false;
static std::chrono::steady_clock::time_point script_started;
// The clock that was in use before the script, for ruko_script_stop to put back.
static int (*saved_time_source)() = nullptr;

// Accepts a word only when all of it is a decimal number, so "12x" fails. The range check also
// rejects the limit values strtol returns on overflow; value is unchanged on failure.
static bool parse_int(const std::string &word, int &value)
{
    if (word.empty()) return false;
    char *end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    if (*end != 0 || v < -1000000000L || v > 1000000000L) return false;
    value = static_cast<int>(v);
    return true;
}

// On failure events still holds the lines read before the bad one, so callers must not use it
// then.
bool ruko_script_parse(const std::string &text, std::vector<ruko_script_event> &events,
                       std::string &error)
{
    events.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    int last_frame = 0;
    while (std::getline(in, line)) {
        number++;
        // The line is quoted in error messages, and a carriage return from a Windows file would
        // spoil them.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Cuts at the first '#' even inside a word, so a file name or a typed character cannot
        // contain one. Without a '#' the whole line is kept.
        size_t hash = line.find('#');
        std::string body = line.substr(0, hash);
        std::istringstream words(body);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;

        auto fail = [&](const char *why) {
            error = "script line " + std::to_string(number) + ": " + why + ": " + line;
            return false;
        };
        ruko_script_event ev{};
        int frame = 0;
        if (w[0][0] == '+') {
            if (!parse_int(w[0].substr(1), frame) || frame < 0) return fail("bad frame");
            // After a line at frame 10, "+5" means frame 15; on the first line it counts from 0.
            frame += last_frame;
        } else if (!parse_int(w[0], frame) || frame < 0) {
            return fail("bad frame");
        }
        // Equal frames are allowed, and their events run in script order. The pump relies on this
        // ordering, as it looks only at the next event.
        if (frame < last_frame) return fail("frame goes backwards");
        if (w.size() < 2) return fail("missing event");
        ev.frame = frame;
        const std::string &cmd = w[1];
        size_t args = w.size() - 2;
        if (cmd == "move") {
            if (args != 2 || !parse_int(w[2], ev.a) || !parse_int(w[3], ev.b))
                return fail("move takes X Y");
            ev.kind = SCRIPT_MOVE;
        } else if (cmd == "down" || cmd == "up") {
            ev.kind = cmd == "down" ? SCRIPT_DOWN : SCRIPT_UP;
            ev.a = 1;
            if (args > 1) return fail("too many words");
            if (args == 1) {
                if (w[2] == "left") ev.a = 1;
                else if (w[2] == "right") ev.a = 2;
                else return fail("button is left or right");
            }
        } else if (cmd == "key") {
            // The word count is tested first, so w[2] is read only when it exists.
            if (args < 1 || args > 2 || !parse_int(w[2], ev.a) || ev.a < 0 || ev.a > 511)
                return fail("key takes CODE [CHAR]");
            ev.kind = SCRIPT_KEY;
            // Printable keys and Backspace, Tab, Return, Escape and Delete type their own code.
            ev.b = (ev.a >= 32 && ev.a <= 127) || ev.a == 8 || ev.a == 9 || ev.a == 13 || ev.a == 27
                       ? ev.a
                       : 0;
            if (args == 2) {
                // A lone digit is read as a number, not as a character: "key 97 A" types 65, but
                // "key 97 7" types code 7. Typing the digit 7 needs 55.
                if (w[3].size() == 1 && !(w[3][0] >= '0' && w[3][0] <= '9'))
                    ev.b = static_cast<unsigned char>(w[3][0]);
                else if (!parse_int(w[3], ev.b) || ev.b < 0 || ev.b > 65535)
                    return fail("bad typed character");
            }
        } else if (cmd == "keyup") {
            if (args != 1 || !parse_int(w[2], ev.a) || ev.a < 0 || ev.a > 511)
                return fail("keyup takes CODE");
            ev.kind = SCRIPT_KEYUP;
        } else if (cmd == "close") {
            if (args != 0) return fail("too many words");
            ev.kind = SCRIPT_CLOSE;
        } else if (cmd == "snap") {
            if (args != 1) return fail("snap takes FILE");
            ev.kind = SCRIPT_SNAP;
            ev.file = w[2];
        } else {
            return fail("unknown event");
        }
        last_frame = frame;
        events.push_back(ev);
    }
    return true;
}

static int start_events(std::vector<ruko_script_event> events, int timedemo);

// The file is read and parsed completely before any playback state changes, so a bad script leaves
// the engine as it was.
int ruko_script_start(const char *path, int timedemo)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "quillmoor: cannot read script %s\n", path);
        return 1;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    std::string error;
    std::vector<ruko_script_event> events;
    if (!ruko_script_parse(ss.str(), events, error)) {
        std::fprintf(stderr, "quillmoor: %s: %s\n", path, error.c_str());
        return 1;
    }
    return start_events(std::move(events), timedemo);
}

int ruko_script_start_text(const std::string &text, int timedemo)
{
    std::string error;
    std::vector<ruko_script_event> events;
    if (!ruko_script_parse(text, events, error)) {
        std::fprintf(stderr, "quillmoor: %s\n", error.c_str());
        return 1;
    }
    return start_events(std::move(events), timedemo);
}

static int start_events(std::vector<ruko_script_event> events, int timedemo)
{
    script_events = std::move(events);
    script_next = 0;
    script_mouse_x = script_mouse_y = script_buttons = 0;
    script_finished = false;
    ruko_script_frame = 0;
    ruko_script_active = 1;
    ruko_timedemo = timedemo;
    // A second start while a script runs must not save the script's own clock, or stopping could
    // never return to the real one.
    if (ruko_time_source != ruko_script_time) saved_time_source = ruko_time_source;
    ruko_time_source = ruko_script_time;
    script_started = std::chrono::steady_clock::now();
    return 0;
}

// Closes the gaps in argv as it goes: "game --script a.txt -x" becomes "game -x" with a count of
// 2. A repeated --script replaces the earlier one.
int ruko_script_parse_args(int *argc, char **argv)
{
    const char *script = nullptr;
    int timedemo = 0;
    int out = 1;
    for (int i = 1; i < *argc; i++) {
        if (std::strcmp(argv[i], "--script") == 0) {
            if (i + 1 >= *argc) {
                std::fprintf(stderr, "quillmoor: --script needs a file\n");
                return 1;
            }
            script = argv[++i];
        } else if (std::strcmp(argv[i], "--timedemo") == 0) {
            timedemo = 1;
        } else {
            argv[out++] = argv[i];
        }
    }
    *argc = out;
    // Keeps the list ended by a null pointer, as main receives it. The array therefore needs a
    // slot at argv[argc].
    argv[out] = nullptr;
    if (timedemo && !script) {
        std::fprintf(stderr, "quillmoor: --timedemo needs --script FILE\n");
        return 1;
    }
    return script ? ruko_script_start(script, timedemo) : 0;
}

void ruko_script_stop()
{
    // A clock that someone else installed in the meantime is left in place.
    if (ruko_time_source == ruko_script_time && saved_time_source)
        ruko_time_source = saved_time_source;
    ruko_script_active = 0;
    ruko_timedemo = 0;
    script_events.clear();
    script_next = 0;
}

// Computed from the frame number each time, so rounding never adds up: frames 1, 2 and 3 give 16,
// 33 and 50. The product is 64-bit to hold large frame counts.
int ruko_script_time()
{
    // 1000/60 ms a frame, kept exact over long runs.
    return static_cast<int>((static_cast<long long>(ruko_script_frame) * 50) / 3);
}

void ruko_script_mouse(int *x, int *y, int *buttons)
{
    if (x) *x = script_mouse_x;
    if (y) *y = script_mouse_y;
    if (buttons) *buttons = script_buttons;
}

static void script_quit()
{
    // The shutdown's hooks rest and pump events: a script that runs out meanwhile must not
    // exit from inside the shutdown, or the settings are never written.
    if (!ruko_inited) return;
    // The figures are taken before the shutdown, so its time does not count in the frame rate.
    ruko_script_finish();
    if (ruko_system_active && ruko_screen) ruko_clear_bitmap(ruko_screen);
    ruko_exit();
    std::exit(0);
}

void ruko_script_pump()
{
    while (script_next < script_events.size() &&
           script_events[script_next].frame <= ruko_script_frame) {
        // The index moves on before the event is handled. A close event can pump again from within
        // the shutdown, and must not meet itself a second time.
        const ruko_script_event &ev = script_events[script_next++];
        switch (ev.kind) {
        case SCRIPT_MOVE:
            script_mouse_x = ev.a;
            script_mouse_y = ev.b;
            break;
        case SCRIPT_DOWN: script_buttons |= ev.a; break;
        case SCRIPT_UP: script_buttons &= ~ev.a; break;
        case SCRIPT_KEY: ruko_input_key_down(ev.a, ev.b, 0); break;
        case SCRIPT_KEYUP: ruko_input_key_up(ev.a); break;
        case SCRIPT_CLOSE: script_quit(); break;
        case SCRIPT_SNAP:
            // Saves the back page as it stands at this pump call. A failed write is logged and the
            // script goes on.
            if (ruko_save_tga(ev.file.c_str(), ruko_back_page, 0) != 0) {
                std::snprintf(ruko_debug_string, sizeof ruko_debug_string,
                              "script: cannot write %s\n", ev.file.c_str());
                ruko_debug(ruko_debug_string);
            }
            break;
        }
    }
    // With the last event at frame 10, the pump call for frame 11 quits, which leaves one frame
    // for that event to take effect. An empty script quits on the first call.
    if (ruko_script_end_quits && script_next >= script_events.size() &&
        (script_events.empty() || ruko_script_frame > script_events.back().frame))
        script_quit();
    // Advances only after the events, so their handlers read the time of their own frame.
    ruko_script_frame++;
    if (!ruko_timedemo) {
        // Without --timedemo a scripted run keeps to real time, so a person can watch it.
        auto due = script_started + std::chrono::milliseconds(ruko_script_time());
        std::this_thread::sleep_until(due);
    }
}

// Must run before ruko_script_stop, which clears both flags tested here. The count is of pump
// calls: 600 in 2 seconds print as 300.0 fps.
void ruko_script_finish()
{
    if (!ruko_script_active || script_finished || !ruko_timedemo) return;
    script_finished = true;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - script_started).count();
    double fps = seconds > 0 ? ruko_script_frame / seconds : 0.0;
    char line[160];
    std::snprintf(line, sizeof line, "timedemo: %d frames %.3f seconds %.1f fps\n",
                  ruko_script_frame, seconds, fps);
    std::fputs(line, stdout);
    // Flushed at once, so the line is out before the shutdown goes on.
    std::fflush(stdout);
    ruko_debug(line);
}
