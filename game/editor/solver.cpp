// Breadth-first room solver. Each move is one recording entry: a piece picked up and dragged
// anywhere it can go, an ice block given a direction, or a snake crawling any number of steps.
// Successor rooms are made by replaying the entry, so every solution replays exactly.
#include "game/editor/solver.h"

#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/ruko.h"
#include "game/rules/eater.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"

namespace {

constexpr int N = PUZZLE_SIZE;
constexpr int CELLS = N * N;
using layers = std::array<uint8_t, 3 * CELLS>;

// Flattens layers 0 to 2 of the global room: cell (x, y) of layer k lands at k * CELLS + y * N +
// x. The first CELLS bytes are therefore the piece codes, which key_of and solved rely on.
layers save_room()
{
    layers l{};
    for (int k = 0; k < 3; k++)
        for (int y = 0; y < N; y++) std::memcpy(&l[k * CELLS + y * N], puzzle->layer[k]->line[y], N);
    return l;
}

void load_room(const layers &l)
{
    for (int k = 0; k < 3; k++)
        for (int y = 0; y < N; y++) std::memcpy(puzzle->layer[k]->line[y], &l[k * CELLS + y * N], N);
    // Layer 3 is not part of a saved state, so it is cleared to keep one trial's leftovers out of
    // the next.
    for (int y = 0; y < N; y++) std::memset(puzzle->layer[3]->line[y], 0, N);
}

// The state key: the three layers with block, magic and ice group numbers renumbered in
// order of first appearance, so rooms that differ only in numbering are one state.
uint64_t key_of(const layers &l)
{
    // Zero means "not numbered yet", so new numbers start at 1. Block groups 7, 7, 3 met in that
    // order become 1, 1, 2, the same as groups 4, 4, 9 would.
    uint8_t remap[3][256] = {};
    uint8_t next = 1;
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    for (int i = 0; i < CELLS; i++) mix(l[i]);
    for (int i = 0; i < CELLS; i++) {
        uint8_t code = l[i], g = l[CELLS + i];
        // Only these codes are renumbered. For the others layer 1 goes in unchanged, because there
        // it can carry meaning, such as a snake cell's direction.
        if (code >= CODE_BLOCK && code <= CODE_ICE) {
            uint8_t &m = remap[code - CODE_BLOCK][g];
            if (!m) m = next++;
            g = m;
        }
        mix(g);
    }
    for (int i = 0; i < CELLS; i++) mix(l[2 * CELLS + i]);
    // A final avalanche keeps nearby keys apart in the hash table.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// Looks at the codes only; a room with none of these pieces counts as solved from the start.
bool solved(const layers &l)
{
    for (int i = 0; i < CELLS; i++)
        if (l[i] >= CODE_CHOC_W && l[i] <= CODE_CHOC_S) return false;
    return true;
}

void entry_m(std::string &s, int x, int y, int x2, int y2)
{
    s = {'M', int_to_hex(x), int_to_hex(y), int_to_hex(x2), int_to_hex(y2)};
}

// The recording holds just this entry while a move is tried, so the rules' rewrites of
// its destination stay inside it.
void begin_entry(int x, int y)
{
    rec.len = rec.moves = rec.max_moves = 0;
    if (rec.buf) rec.buf[0] = 0;
    for (int c : {'M', int_to_hex(x), int_to_hex(y), int_to_hex(x), int_to_hex(y)}) rec_add_code(c);
}

// Applies one entry to the room in the global puzzle by the recording's replay.
void apply_entry(const std::string &entry)
{
    rec.len = rec.moves = rec.max_moves = 0;
    if (rec.buf) rec.buf[0] = 0;
    for (char c : entry) rec_add_code(c);
    // The entry was written at position 0 of an emptied recording, so the replay starts there.
    rec_execute(0);
}

struct successor {
    std::string entry;
    layers room;
};

void piece_moves(const layers &s, int x, int y, int code, std::vector<successor> &out)
{
    // Starts again from s, because the trial pushes have changed the global room. The successor is
    // what the replay makes of the entry, not what the trial left behind.
    auto emit = [&](int x2, int y2) {
        successor n;
        entry_m(n.entry, x, y, x2, y2);
        load_room(s);
        apply_entry(n.entry);
        n.room = save_room();
        out.push_back(std::move(n));
    };
    static const int dxs[4] = {1, -1, 0, 0}, dys[4] = {0, 0, 1, -1};

    if (code == CODE_ICE) {
        // One entry at most for each direction. The steps are the pushes after which the block was
        // still held: three to the right from (2, 5) give the destination (5, 5).
        for (int d = 0; d < 4; d++) {
            load_room(s);
            find_group(move_bmp, x, y);
            move_type = code;
            begin_entry(x, y);
            int steps = 0;
            while (move_piece(dxs[d], dys[d]) == 1 && move_type) steps++;
            move_type = 0;
            if (steps > 0) emit(x + steps * dxs[d], y + steps * dys[d]);
        }
        return;
    }

    // Every placement the held piece can be dragged to, by single pushes.
    struct held {
        // The offset from the pickup cell, with the room and the held cells at that point. The
        // marks are kept apart because move_bmp is not one of the room's layers.
        int ox, oy;
        layers room;
        std::array<uint8_t, CELLS> marks;
    };
    auto save_marks = [] {
        std::array<uint8_t, CELLS> m{};
        for (int j = 0; j < N; j++) std::memcpy(&m[j * N], move_bmp->line[j], N);
        return m;
    };
    load_room(s);
    find_group(move_bmp, x, y);
    std::deque<held> queue{{0, 0, s, save_marks()}};
    std::unordered_set<int> seen{0};
    std::unordered_set<int> consumed;
    while (!queue.empty()) {
        held h = std::move(queue.front());
        queue.pop_front();
        for (int d = 0; d < 4; d++) {
            // Room and marks go back together before each push, since the previous direction may
            // have changed both.
            load_room(h.room);
            for (int j = 0; j < N; j++) std::memcpy(move_bmp->line[j], &h.marks[j * N], N);
            move_type = code;
            begin_entry(x + h.ox, y + h.oy);
            int moved = move_piece(dxs[d], dys[d]);
            clear_eaters();
            if (!moved) continue;
            int ox = h.ox + dxs[d], oy = h.oy + dys[d];
            // No held piece after a successful push means it is gone. Such offsets have their own
            // set, because another path may bring the piece there whole. Nothing is queued, as
            // there is nothing left to push.
            if (move_type == 0) {
                // Eaten or exploded on the way: the entry ends on the cell it reached.
                if (consumed.insert((oy + 32) * 64 + ox + 32).second) emit(x + ox, y + oy);
                continue;
            }
            move_type = 0;
            // Offsets are packed into one number, shifted by 32 so that negative ones stay
            // distinct: (-1, 2) gives 34 * 64 + 31 = 2207. An offset already reached is not
            // explored again.
            if (!seen.insert((oy + 32) * 64 + ox + 32).second) continue;
            emit(x + ox, y + oy);
            queue.push_back({ox, oy, save_room(), save_marks()});
        }
    }
    move_type = 0;
}

// Searches crawls breadth first, one step at a time, and emits each new room as a single entry. A
// head at (3, 4) going left, left, up gives S, the two coordinates, then "llu".
void snake_moves(const layers &s, int x, int y, std::vector<successor> &out)
{
    static const int dxs[4] = {-1, 1, 0, 0}, dys[4] = {0, 0, -1, 1};
    static const char letters[4] = {'l', 'r', 'u', 'd'};
    struct crawl {
        int hx, hy;
        std::string steps;
        layers room;
    };
    std::deque<crawl> queue{{x, y, "", s}};
    // Keyed by the whole room, not the head's cell, as the body may lie differently behind the
    // same head. The starting room is included, so crawling back to it makes no entry.
    std::unordered_set<uint64_t> seen{key_of(s)};
    while (!queue.empty()) {
        crawl c = std::move(queue.front());
        queue.pop_front();
        for (int d = 0; d < 4; d++) {
            load_room(c.room);
            // move_snake takes the head from these globals and leaves its new cell in them, which
            // the next crawl starts from.
            snake_x = c.hx;
            snake_y = c.hy;
            if (!move_snake(dxs[d], dys[d], 1)) continue;
            layers after = save_room();
            if (!seen.insert(key_of(after)).second) continue;
            crawl next{snake_x, snake_y, c.steps + letters[d], after};
            successor n;
            n.entry = {'S', int_to_hex(x), int_to_hex(y)};
            n.entry += next.steps;
            n.room = after;
            out.push_back(std::move(n));
            queue.push_back(std::move(next));
        }
    }
}

// Lists the rooms one entry away from s. Every cell of a piece is marked as taken when its first
// cell is met, so a piece of several cells is tried once.
void successors(const layers &s, std::vector<successor> &out)
{
    out.clear();
    bool taken[CELLS] = {};
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
            int code = s[y * N + x];
            if (code == CODE_EMPTY || code == CODE_WALL || taken[y * N + x]) continue;
            // The moves of the piece before left the global room changed, and find_group must see
            // s.
            load_room(s);
            find_group(group_bmp, x, y);
            for (int j = 0; j < N; j++)
                for (int i = 0; i < N; i++)
                    if (group_bmp->line[j][i]) taken[j * N + i] = true;
            if (code == CODE_SNAKE) {
                // A snake is picked up by its head only.
                int hx = snake_head_x, hy = snake_head_y;
                snake_moves(s, hx, hy, out);
            } else {
                piece_moves(s, x, y, code, out);
            }
        }
}

} // namespace

// The same test as solved(), but on the live global room.
int room_is_solved()
{
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
            int c = layer_get(puzzle, 0, x, y);
            if (c >= CODE_CHOC_W && c <= CODE_CHOC_S) return 0;
        }
    return 1;
}

// Leaves the global room as the entries made it. Returns how many were played, 0 for an empty
// string.
int replay_entries(const struct puzzle *room, const std::string &entries)
{
    copy_puzzle(puzzle, room);
    rec_load_from_string(entries.c_str());
    int pos = 0, count = 0;
    int length = static_cast<int>(entries.size());
    while (pos < length) {
        int next = rec_execute(pos);
        // An entry that does not advance the position ends the replay, which would otherwise loop
        // forever.
        if (next <= pos) return -1;
        pos = next;
        count++;
    }
    return count;
}

// Uses the global room and recording as its workspace and restores the room from its argument at
// the end, so the argument must be a separate puzzle, not the global one.
solver_result solve_room(const struct puzzle *room, const solver_options &options)
{
    auto started = std::chrono::steady_clock::now();
    solver_result result;
    copy_puzzle(puzzle, room);
    cancel_move();
    layers start = save_room();

    struct node {
        int32_t parent;
        std::string entry;
    };
    // A node keeps just its entry and its parent's index; the full layers live in the frontier
    // until the room is expanded. Node 0 is the start and has no entry.
    std::vector<node> nodes{{-1, ""}};
    std::unordered_map<uint64_t, int32_t> index{{key_of(start), 0}};
    std::deque<std::pair<int32_t, layers>> frontier{{0, start}};
    std::vector<successor> next;
    int goal = solved(start) ? 0 : -1;

    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    bool out_of_limits = false;
    // Rooms are expanded in the order they were found, so the first solved one has the fewest
    // entries.
    while (goal < 0 && !frontier.empty()) {
        auto [at, here] = std::move(frontier.front());
        frontier.pop_front();
        successors(here, next);
        for (successor &s : next) {
            uint64_t k = key_of(s.room);
            // A known room was reached earlier with no more entries, so the new way to it is
            // dropped.
            if (index.count(k)) continue;
            int32_t id = static_cast<int32_t>(nodes.size());
            index.emplace(k, id);
            nodes.push_back({at, std::move(s.entry)});
            if (solved(s.room)) {
                goal = id;
                break;
            }
            frontier.emplace_back(id, s.room);
        }
        // Checked once per expanded room, so the count can pass max_states by that room's
        // successors. A goal found in the same round still counts as solved.
        if (static_cast<int64_t>(nodes.size()) > options.max_states || elapsed() > options.max_seconds) {
            out_of_limits = goal < 0;
            break;
        }
    }

    result.states = static_cast<int64_t>(nodes.size());
    if (goal >= 0) {
        std::vector<const std::string *> path;
        // Walks from the goal to the start, so the entries come out last first and are joined in
        // reverse. With goal 9, parent 4 and then 0, the recording is entry 4 followed by entry 9,
        // two moves.
        for (int32_t i = goal; i > 0; i = nodes[static_cast<size_t>(i)].parent) path.push_back(&nodes[static_cast<size_t>(i)].entry);
        for (auto it = path.rbegin(); it != path.rend(); ++it) result.recording += **it;
        result.moves = static_cast<int>(path.size());
        result.status = SOLVER_SOLVED;
    } else {
        // Unsolvable is reported only when the frontier ran empty before a limit was met.
        result.status = out_of_limits ? SOLVER_LIMITS : SOLVER_UNSOLVABLE;
    }
    copy_puzzle(puzzle, room);
    rec_start();
    result.seconds = elapsed();
    return result;
}
