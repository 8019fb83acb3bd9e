// Hints and dead ends: a thread solves the room as it stands; the frame looks for its answer.
#include "game/play/hint.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/script.h"
#include "engine/ruko.h"
#include "game/play/colours.h"
#include "game/play/effects.h"
#include "game/play/startup.h"
#include "game/rules/eater.h"
#include "game/rules/moves.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "game/rules/level_state.h"
#include "game/solver/solve.h"

namespace {

// Bounds of one study: a hint on an Easy room from anywhere takes well under a second.
double study_seconds = 8.0;
int64_t study_megabytes = 384;
// Game ticks a hint stays on the board (85 a second).
constexpr int HINT_TICKS = 340;
// Frames a scripted run waits before it takes an answer, so that scripted runs are the same
// every time whatever the machine's speed.
constexpr int SCRIPT_ANSWER_FRAMES = 20;

// A study on a thread of its own: the solver keeps its own rules state there, and searches a
// copy of the room made on the game's thread.
struct study {
    std::thread worker;
    std::atomic<bool> cancel{false}, done{false};
    hint_answer answer;
    struct puzzle *room = nullptr;
    std::string for_recording; // the recording the study is about
    int started_frame = 0;
    Uint32 started_ms = 0;
};
study *running = nullptr;

std::string studied;        // the recording the last answer is about
bool studied_valid = false; // there is a last answer
hint_answer last_answer;    // its answer
bool want_hint = false;     // the player asked; show the answer when it comes
std::string wanted_for;     // for this recording
int shown_ticks = 0;        // the hint on the board
int shown_from = -1;        // game_ticks when it was shown
std::string shown_for;      // the recording the shown hint is about
std::string shown_entry;    // and its entry
int hint_x = 0, hint_y = 0, hint_tx = 0, hint_ty = 0;
std::string hint_snake; // the steps of a snake hint
int last_ticks = 0;

std::string recording_so_far()
{
    if (!rec.buf || rec.len <= 0) return "";
    return std::string(rec.buf, size_t(rec.len));
}

bool settled()
{
    return move_type == 0 && !(slide_ice >= 1 && slide_ice <= 4) && (!eater || eater->count == 0);
}

bool room_solved_now()
{
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++) {
            int c = getp(x, y);
            if (c >= CODE_CHOC_W && c <= CODE_CHOC_S) return false;
        }
    return true;
}

// Ends the study: asks it to stop (it notices soon) and joins its thread.
void finish_study()
{
    if (!running) return;
    if (running->worker.joinable()) running->worker.join();
    destroy_puzzle(running->room);
    delete running;
    running = nullptr;
}

void stop_study()
{
    if (!running) return;
    running->cancel = true;
    finish_study();
}

// The first entry of a recording text.
std::string first_entry(const std::string &entries)
{
    if (entries.empty()) return "";
    size_t next = entries.find_first_of("MS", 1);
    return entries.substr(0, next);
}

void show_entry(const std::string &entry)
{
    if (entry.size() < 3) return;
    hint_x = hex_to_int(entry[1]);
    hint_y = hex_to_int(entry[2]);
    if (entry[0] == 'M' && entry.size() >= 5) {
        hint_tx = hex_to_int(entry[3]);
        hint_ty = hex_to_int(entry[4]);
        hint_snake.clear();
    } else {
        hint_snake = entry.substr(3);
        hint_tx = hint_x;
        hint_ty = hint_y;
        for (char c : hint_snake) {
            hint_tx += c == 'r' ? 1 : c == 'l' ? -1 : 0;
            hint_ty += c == 'd' ? 1 : c == 'u' ? -1 : 0;
        }
    }
    shown_ticks = HINT_TICKS;
    shown_from = game_ticks;
    shown_for = recording_so_far();
    shown_entry = entry;
}

// The hints file: one line "player set room count" for every room a hint was used in.
void count_hint()
{
    if (current_source != 1) return;
    char path[1024];
    ruko_prefix_with_appdata_path("hints.txt", path);
    std::vector<std::string> lines;
    bool found = false;
    if (FILE *f = std::fopen(path, "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, f)) {
            int p, s, r, n;
            if (std::sscanf(line, "%d %d %d %d", &p, &s, &r, &n) != 4) continue;
            if (p == current_player && s == current_set && r == current_room) {
                n++;
                found = true;
            }
            char out[128];
            std::snprintf(out, sizeof out, "%d %d %d %d\n", p, s, r, n);
            lines.push_back(out);
        }
        std::fclose(f);
    }
    if (!found) {
        char out[128];
        std::snprintf(out, sizeof out, "%d %d %d 1\n", current_player, current_set, current_room);
        lines.push_back(out);
    }
    ruko_file *f = ruko_fopen_frisky_replace("hints.txt");
    if (!f) return;
    for (const std::string &l : lines) ruko_fwrite(l.data(), 1, int(l.size()), f);
    if (ruko_fclose(f)) ruko_debug("hints: could not write hints.txt\n");
}

void take_answer(const hint_answer &a, const std::string &about)
{
    studied = about;
    studied_valid = true;
    last_answer = a;
    if (want_hint && wanted_for == about) {
        want_hint = false;
        if (a.status == SOLVER_SOLVED && !a.recording.empty()) {
            show_entry(first_entry(a.recording));
            count_hint();
        }
    }
}

void start_study()
{
    stop_study();
    running = new study;
    running->room = create_puzzle(PUZZLE_SIZE, PUZZLE_SIZE);
    copy_puzzle(running->room, puzzle);
    running->for_recording = recording_so_far();
    running->started_frame = ruko_script_frame;
    running->started_ms = SDL_GetTicks();
    study *s = running;
    s->worker = std::thread([s] {
        solve_request request;
        request.room = s->room;
        request.max_seconds = study_seconds;
        request.max_megabytes = study_megabytes;
        request.cancel = &s->cancel;
        solve_answer a = solve_position(request);
        s->answer.status = a.status;
        s->answer.recording = a.recording;
        s->done = true;
    });
}

// Takes a finished study's answer; with wait, a scripted run waits for it (never longer than
// the study's bound and five seconds). True when an answer was taken.
bool poll_study(bool wait)
{
    if (!running) return false;
    while (!running->done) {
        if (!wait) return false;
        if (SDL_GetTicks() - running->started_ms > Uint32(study_seconds * 1000) + 5000) {
            stop_study();
            return false;
        }
        SDL_Delay(2);
    }
    hint_answer a = running->answer;
    std::string about = running->for_recording;
    finish_study();
    take_answer(a, about);
    return true;
}

} // namespace

std::string stored_room_solution(int set, int room)
{
    if (set < 0 || set > 2 || room < 0 || room > 39) return "";
    auto *f = static_cast<ruko_file *>(cpod_get_item(gfx_pod[33 + set], room, CPOD_FILE));
    if (!f || !f->data || f->size <= 0) return "";
    return std::string(reinterpret_cast<const char *>(f->data), size_t(f->size));
}

std::string stored_next_move(int set, int room, const std::string &so_far)
{
    std::string stored = stored_room_solution(set, room);
    if (stored.size() <= so_far.size() || stored.compare(0, so_far.size(), so_far) != 0) return "";
    // The recording must stop at an entry's end.
    char next = stored[so_far.size()];
    if (next != 'M' && next != 'S') return "";
    return first_entry(stored.substr(so_far.size()));
}

int hints_used(int player, int set, int room)
{
    char path[1024];
    ruko_prefix_with_appdata_path("hints.txt", path);
    FILE *f = std::fopen(path, "r");
    if (!f) return 0;
    int total = 0;
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
        int p, s, r, n;
        if (std::sscanf(line, "%d %d %d %d", &p, &s, &r, &n) == 4 && p == player && s == set &&
            r == room)
            total = n;
    }
    std::fclose(f);
    return total;
}

void hint_reset()
{
    stop_study();
    studied.clear();
    studied_valid = false;
    last_answer = hint_answer{};
    want_hint = false;
    shown_ticks = 0;
}

int hint_shown(int *x, int *y, int *tx, int *ty)
{
    if (shown_ticks <= 0) return 0;
    if (x) *x = hint_x;
    if (y) *y = hint_y;
    if (tx) *tx = hint_tx;
    if (ty) *ty = hint_ty;
    return 1;
}

int hint_busy()
{
    return running ? 1 : 0;
}

void hint_set_bounds(double max_seconds, int64_t max_megabytes)
{
    study_seconds = max_seconds;
    study_megabytes = max_megabytes;
}

int hint_dead_end()
{
    return studied_valid && last_answer.status == SOLVER_UNSOLVABLE && studied == recording_so_far()
               ? 1
               : 0;
}

// Hint pressed again while its hint shows: the move is made, replayed as redo replays it.
static void play_shown_hint()
{
    int moves = rec.moves;
    for (char c : shown_entry) rec_add_code(c);
    rec_wind_back(int(shown_entry.size()));
    rec.moves = moves;
    rec_redo();
    player_stat_step(&current_player_stats()->moves_made);
    move_was_made = 1;
    shown_ticks = 0;
}

void hint_request()
{
    if (!puzzle || room_solved_now()) return;
    std::string now = recording_so_far();
    if (shown_ticks > 0 && shown_for == now && !shown_entry.empty() && settled()) {
        play_shown_hint();
        return;
    }
    if (current_source == 1) {
        std::string next = stored_next_move(current_set, current_room, now);
        if (!next.empty() && settled()) {
            show_entry(next);
            count_hint();
            return;
        }
    }
    if (studied_valid && studied == now && last_answer.status >= 0) {
        want_hint = true;
        wanted_for = now;
        take_answer(last_answer, now);
        return;
    }
    want_hint = true;
    wanted_for = now;
}

void hint_update()
{
    if (!puzzle) return;
    int dt = game_ticks - last_ticks;
    last_ticks = game_ticks;
    if (shown_ticks > 0) shown_ticks -= dt > 0 ? dt : 0;
    std::string now = recording_so_far();
    // A study or a hint about another state of the room goes.
    if (running && running->for_recording != now) stop_study();
    if (shown_ticks > 0 && shown_for != now) shown_ticks = 0;
    if (want_hint && wanted_for != now) want_hint = false;
    if (running) {
        bool wait = ruko_script_active &&
                    ruko_script_frame - running->started_frame >= SCRIPT_ANSWER_FRAMES;
        if (ruko_script_active && !wait) return;
        poll_study(wait);
        return;
    }
    // After every move the room is studied once it has settled: the answer tells a dead end,
    // and it is the hint when the player asks. The room at its start needs it only for a hint.
    if ((!studied_valid || studied != now) && settled() && !room_solved_now() &&
        (want_hint || !now.empty()))
        start_study();
}

void draw_hint(ruko_bitmap *target)
{
    if (!target || !puzzle) return;
    if (hint_dead_end()) {
        // The panel says so, under the move counter, and points at Undo.
        const char *line1 = brix_text("HINTS", 2), *line2 = brix_text("HINTS", 3);
        ruko_draw_text_phat(target, line1, gfx_pod[POD_FONT_SMALL], 560, 340, 3, 31, 64);
        ruko_draw_text_phat(target, line2, gfx_pod[POD_FONT_SMALL], 560, 354, 3, 31, 64);
    }
    if (shown_ticks <= 0) return;
    // Blinks for its last second.
    if (shown_ticks < 85 && (shown_ticks / 10) % 2) return;
    // The piece outlined with the held outline's pictures, cell by cell of its group.
    int c = getp(hint_x, hint_y);
    if (c != CODE_EMPTY && c != CODE_WALL && c != CODE_OUTSIDE) {
        static uint8_t cells[PUZZLE_SIZE * PUZZLE_SIZE];
        static uint8_t *lines[PUZZLE_SIZE];
        static ruko_bitmap map{};
        if (!map.line) {
            for (int y = 0; y < PUZZLE_SIZE; y++) lines[y] = cells + y * PUZZLE_SIZE;
            map.w = map.h = PUZZLE_SIZE;
            map.depth = 8;
            map.data = cells;
            map.line = lines;
            map.clip_x2 = map.clip_y2 = PUZZLE_SIZE;
        }
        int32_t hx = snake_head_x, hy = snake_head_y, tx = snake_tail_x, ty = snake_tail_y;
        find_group(&map, hint_x, hint_y);
        snake_head_x = hx, snake_head_y = hy, snake_tail_x = tx, snake_tail_y = ty;
        auto marked = [](int x, int y) {
            return x >= 0 && y >= 0 && x < PUZZLE_SIZE && y < PUZZLE_SIZE && lines[y][x];
        };
        static const int nx[4] = {-1, 1, 0, 0}, ny[4] = {0, 0, -1, 1};
        for (int y = 0; y < PUZZLE_SIZE; y++)
            for (int x = 0; x < PUZZLE_SIZE; x++) {
                if (!marked(x, y)) continue;
                for (int side = 0; side < 4; side++)
                    if (!marked(x + nx[side], y + ny[side]))
                        if (ruko_bitmap *edge = pod_bitmap(1, 16 + side))
                            ruko_draw_sprite(edge, target, 0, 0, x * 32, y * 32, 32, 32);
            }
    }
    // The arrow from the picked cell to where it goes, with a head at its end.
    int x1 = hint_x * 32 + 16, y1 = hint_y * 32 + 16, x2 = hint_tx * 32 + 16,
        y2 = hint_ty * 32 + 16;
    const int colour = 64, shade = 31;
    for (int o = -1; o <= 1; o++) {
        ruko_line(target, x1 + (x1 == x2 ? o : 0) + 1, y1 + (y1 == y2 ? o : 0) + 1,
                  x2 + (x1 == x2 ? o : 0) + 1, y2 + (y1 == y2 ? o : 0) + 1, shade);
        ruko_line(target, x1 + (x1 == x2 ? o : 0), y1 + (y1 == y2 ? o : 0), x2 + (x1 == x2 ? o : 0),
                  y2 + (y1 == y2 ? o : 0), colour);
    }
    int dx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0, dy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
    if (dx || dy) {
        for (int k = 0; k < 9; k++) {
            // Two strokes back from the tip, at right angles to each other.
            int bx = x2 - dx * k, by = y2 - dy * k;
            ruko_line(target, bx - dy * k, by - dx * k, bx + dy * k, by + dx * k, colour);
        }
    }
    ruko_rectfill(target, x1 - 3, y1 - 3, x1 + 3, y1 + 3, colour);
}
