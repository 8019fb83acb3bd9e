// Breadth-first room solver. Each move is one recording entry: a piece picked up and dragged
// anywhere it can go, an ice block given a direction, or a snake crawling any number of steps.
// Pieces are pushed by the rules' own move_piece and move_snake; moves that eat or explode
// are built by replaying their entry, so every solution replays exactly.
#include "game/solver/solver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "engine/ruko.h"
#include "game/rules/eater.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"

namespace {

constexpr int N = PUZZLE_SIZE;
constexpr int CELLS = N * N;
using layers = std::array<uint8_t, 3 * CELLS>;

// The room's layers are unpadded 15 x 15 blocks, so a state moves in three copies.
void save_room(layers &l)
{
    for (int k = 0; k < 3; k++) std::memcpy(&l[k * CELLS], puzzle->layer[k]->data, CELLS);
}

void load_room(const layers &l)
{
    for (int k = 0; k < 3; k++) std::memcpy(puzzle->layer[k]->data, &l[k * CELLS], CELLS);
    std::memset(puzzle->layer[3]->data, 0, CELLS);
}

// The state key: the cell codes, snake links, and block, magic and ice group numbers
// renumbered in order of first appearance, so rooms that differ only in numbering (two
// equal pieces that swapped places) are one state. Links elsewhere play no part.
uint64_t key_of(const layers &l)
{
    alignas(8) uint8_t canon[2 * CELLS + 2] = {};
    std::memcpy(canon, l.data(), CELLS);
    uint8_t remap[3][256];
    std::memset(remap, 0, sizeof remap);
    uint8_t next = 1;
    uint8_t *links = canon + CELLS;
    for (int i = 0; i < CELLS; i++) {
        int c = l[i];
        if (c == CODE_SNAKE) {
            links[i] = static_cast<uint8_t>(l[CELLS + i] | l[2 * CELLS + i] << 4);
        } else if (is_grouped(c)) {
            uint8_t &m = remap[c - CODE_BLOCK][l[CELLS + i]];
            if (!m) m = next++;
            links[i] = m;
        }
    }
    // Four independent lanes over the 452 bytes keep the multiplies from waiting on each other.
    uint64_t h[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                     0x27D4EB2F165667C5ull};
    constexpr int words = (2 * CELLS + 2) / 8;
    for (int w = 0; w < words; w++) {
        uint64_t v;
        std::memcpy(&v, canon + 8 * w, 8);
        uint64_t &x = h[w & 3];
        x = (x ^ v) * 0xff51afd7ed558ccdull;
        x ^= x >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, canon + 8 * words, sizeof canon - 8 * words);
    uint64_t r = h[0] ^ (h[1] * 0x9E3779B97F4A7C15ull) ^ (h[2] * 0xC2B2AE3D27D4EB4Full) ^
                 (h[3] * 0x165667B19E3779F9ull) ^ tail;
    r ^= r >> 33;
    r *= 0xc4ceb9fe1a85ec53ull;
    r ^= r >> 33;
    return r;
}

bool solved(const layers &l)
{
    for (int i = 0; i < CELLS; i++)
        if (is_chocolate(l[i])) return false;
    return true;
}

std::string entry_m(int x, int y, int x2, int y2)
{
    return {'M', int_to_hex(x), int_to_hex(y), int_to_hex(x2), int_to_hex(y2)};
}

// The recording holds just this entry while a piece is pushed about, so the rules'
// rewrites of its destination stay inside it.
void begin_entry(int x, int y)
{
    rec.len = rec.moves = rec.max_moves = 0;
    if (rec.buf) rec.buf[0] = 0;
    for (int c : {'M', int_to_hex(x), int_to_hex(y), int_to_hex(x), int_to_hex(y)}) rec_add_code(c);
}

// Applies one entry to the global room by the recording's replay.
void apply_entry(const std::string &entry)
{
    rec.len = rec.moves = rec.max_moves = 0;
    if (rec.buf) rec.buf[0] = 0;
    for (char c : entry) rec_add_code(c);
    rec_execute(0);
}

struct successor {
    std::string entry;
    layers room;
    uint64_t key;
};

struct generator {
    std::vector<successor> *out = nullptr;
    const layers *base = nullptr;
    bool check = false;
    int64_t mismatches = 0;
    uint8_t piece[CELLS] = {}; // the cells of the piece being moved, as found in the base room

    void emit(std::string entry, const layers &room, uint64_t key = 0)
    {
        if (check) {
            layers replayed;
            load_room(*base);
            apply_entry(entry);
            save_room(replayed);
            if (replayed != room) mismatches++;
        }
        out->push_back({std::move(entry), room, key ? key : key_of(room)});
    }

    // The room as replay leaves it after the entry, from the base room.
    void emit_by_replay(std::string entry)
    {
        layers room;
        load_room(*base);
        apply_entry(entry);
        save_room(room);
        out->push_back({std::move(entry), room, key_of(room)});
    }

    void ice_moves(int x, int y)
    {
        static const int dxs[4] = {1, -1, 0, 0}, dys[4] = {0, 0, 1, -1};
        for (int d = 0; d < 4; d++) {
            load_room(*base);
            std::memcpy(move_bmp->data, piece, CELLS);
            move_type = CODE_ICE;
            begin_entry(x, y);
            int steps = 0;
            while (move_piece(dxs[d], dys[d]) == 1) steps++;
            move_type = 0;
            if (steps == 0) continue;
            layers room;
            save_room(room);
            emit(entry_m(x, y, x + steps * dxs[d], y + steps * dys[d]), room);
        }
    }

    // Every placement the held piece can be dragged to, one push at a time from placements
    // already found; the rules make every push, and a placement's room is kept so the next
    // push starts from it by a copy instead of a push back.
    void piece_moves(int x, int y, int code)
    {
        static const int dxs[4] = {1, -1, 0, 0}, dys[4] = {0, 0, 1, -1};
        bool seen[2 * N][2 * N] = {};
        std::vector<std::pair<int, int>> consumed;
        struct placement {
            int ox, oy;
            layers room;
            uint8_t marks[CELLS];
        };
        std::vector<placement> found(1);
        found[0].ox = found[0].oy = 0;
        found[0].room = *base;
        std::memcpy(found[0].marks, piece, CELLS);
        seen[N][N] = true;
        begin_entry(x, y);
        if (code == CODE_MAGIC) {
            load_room(*base);
            std::memcpy(move_bmp->data, piece, CELLS);
            emit_held(x, y, 0, 0, code);
        }
        for (size_t at = 0; at < found.size(); at++) {
            for (int d = 0; d < 4; d++) {
                const placement &from = found[at];
                int ox = from.ox + dxs[d], oy = from.oy + dys[d];
                if (ox < -N + 1 || ox > N - 1 || oy < -N + 1 || oy > N - 1 || seen[oy + N][ox + N])
                    continue;
                load_room(from.room);
                if (surely_blocked(from.ox, from.oy, dxs[d], dys[d], code)) continue;
                std::memcpy(move_bmp->data, from.marks, CELLS);
                move_type = code;
                if (!move_piece(dxs[d], dys[d])) continue;
                if (move_type == 0) {
                    // Eaten or exploded on the way: the entry ends on the cell it reached.
                    clear_eaters();
                    if (std::find(consumed.begin(), consumed.end(), std::make_pair(ox, oy)) ==
                        consumed.end())
                        consumed.push_back({ox, oy});
                    continue;
                }
                seen[oy + N][ox + N] = true;
                placement next;
                next.ox = ox;
                next.oy = oy;
                save_room(next.room);
                std::memcpy(next.marks, move_bmp->data, CELLS);
                emit_held(x, y, ox, oy, code);
                found.push_back(std::move(next));
            }
        }
        move_type = 0;
        for (auto [ox, oy] : consumed) emit_by_replay(entry_m(x, y, x + ox, y + oy));
    }

    // A quick look before asking the rules: true only when a cell the held piece (standing
    // at offset ox, oy from its start) would step into is off the grid or taken by another
    // piece that is not its food. move_piece decides every other case.
    bool surely_blocked(int ox, int oy, int dx, int dy, int code) const
    {
        const uint8_t *cells = puzzle->layer[0]->data;
        for (int i = 0; i < CELLS; i++) {
            if (!piece[i]) continue;
            int tx = i % N + ox + dx, ty = i / N + oy + dy;
            if (tx < 0 || tx >= N || ty < 0 || ty >= N) return true;
            int c = cells[ty * N + tx];
            if (c == CODE_EMPTY) continue;
            int sx = tx - ox, sy = ty - oy; // the start cell that would stand here now
            if (sx >= 0 && sx < N && sy >= 0 && sy < N && piece[sy * N + sx]) continue;
            if (is_animal(code) && c == food_of(code)) continue;
            return true;
        }
        return false;
    }

    // The room as it stands with the held piece let go (a magic block sets into wall).
    void emit_held(int x, int y, int ox, int oy, int code)
    {
        layers room;
        save_room(room);
        if (code == CODE_MAGIC)
            for (int i = 0; i < CELLS; i++)
                if (move_bmp->data[i]) room[i] = CODE_WALL;
        emit(entry_m(x, y, x + ox, y + oy), room);
    }

    void snake_moves(int x, int y)
    {
        static const int dxs[4] = {-1, 1, 0, 0}, dys[4] = {0, 0, -1, 1};
        static const char letters[4] = {'l', 'r', 'u', 'd'};
        struct crawl {
            int hx, hy;
            std::string steps;
            layers room;
        };
        std::deque<crawl> queue{{x, y, "", *base}};
        std::unordered_set<uint64_t> seen{key_of(*base)};
        std::string head = {'S', int_to_hex(x), int_to_hex(y)};
        while (!queue.empty()) {
            crawl c = std::move(queue.front());
            queue.pop_front();
            for (int d = 0; d < 4; d++) {
                load_room(c.room);
                snake_x = c.hx;
                snake_y = c.hy;
                if (!move_snake(dxs[d], dys[d], 1)) continue;
                crawl next{snake_x, snake_y, c.steps + letters[d], {}};
                save_room(next.room);
                uint64_t k = key_of(next.room);
                if (!seen.insert(k).second) continue;
                emit(head + next.steps, next.room, k);
                queue.push_back(std::move(next));
            }
        }
    }

    void all(const layers &s, std::vector<successor> &o)
    {
        out = &o;
        base = &s;
        o.clear();
        bool taken[CELLS] = {};
        for (int i = 0; i < CELLS; i++) {
            int code = s[i];
            if (code == CODE_EMPTY || code == CODE_WALL || taken[i]) continue;
            int x = i % N, y = i / N;
            load_room(s);
            find_group(group_bmp, x, y);
            std::memcpy(piece, group_bmp->data, CELLS);
            for (int j = 0; j < CELLS; j++)
                if (piece[j]) taken[j] = true;
            if (code == CODE_SNAKE)
                snake_moves(snake_head_x, snake_head_y); // a snake is picked up by its head only
            else if (code == CODE_ICE) ice_moves(x, y);
            else piece_moves(x, y, code);
        }
    }
};

struct node {
    int32_t parent;
    std::string entry;
};

double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

int manhattan_to(const layers &l, int x, int y, int code)
{
    int best = -1;
    for (int i = 0; i < CELLS; i++)
        if (l[i] == code) {
            int d = std::abs(i % N - x) + std::abs(i / N - y);
            if (best < 0 || d < best) best = d;
        }
    return best;
}

int count_food(const layers &l)
{
    int n = 0;
    for (int i = 0; i < CELLS; i++)
        if (is_chocolate(l[i]) || l[i] == CODE_TURKISH) n++;
    return n;
}

} // namespace

int room_is_solved()
{
    for (int i = 0; i < CELLS; i++)
        if (is_chocolate(puzzle->layer[0]->data[i])) return 0;
    return 1;
}

std::vector<std::string> split_entries(const std::string &entries)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < entries.size()) {
        char c = entries[i];
        size_t j = i + 1;
        if (c == 'M') {
            j = i + 5;
        } else if (c == 'S') {
            j = i + 3;
            while (j < entries.size() && std::strchr("lrud", entries[j])) j++;
        } else {
            return {};
        }
        if (j > entries.size()) return {};
        out.push_back(entries.substr(i, j - i));
        i = j;
    }
    return out;
}

int replay_entries(const struct puzzle *room, const std::string &entries)
{
    copy_puzzle(puzzle, room);
    cancel_move();
    rec_load_from_string(entries.c_str());
    int pos = 0, count = 0;
    int length = static_cast<int>(entries.size());
    while (pos < length) {
        int next = rec_execute(pos);
        if (next <= pos) return -1;
        pos = next;
        count++;
    }
    return count;
}

std::vector<std::string> room_moves(const struct puzzle *room)
{
    copy_puzzle(puzzle, room);
    cancel_move();
    layers s;
    save_room(s);
    std::vector<successor> next;
    generator g;
    g.all(s, next);
    std::vector<std::string> entries;
    for (auto &n : next) entries.push_back(n.entry);
    copy_puzzle(puzzle, room);
    rec_start();
    return entries;
}

double difficulty_score(int moves, int64_t states, const solver_measures &m)
{
    double trap = m.trap_rate > 0 ? m.trap_rate : 0;
    double breadth = states > 1 ? std::log10((double)states) : 0;
    double score = moves + 0.5 * m.switches + 1.5 * m.counterintuitive +
                   0.5 * std::max(0, m.subtasks - 1) + 4.0 * trap + 0.5 * breadth;
    // Kept to two decimals, so that searches cut off at the same size score alike.
    return std::round(score * 100) / 100;
}

void measure_solution(const struct puzzle *room, const std::string &entries, solver_measures &m)
{
    std::vector<std::string> list = split_entries(entries);
    m.switches = m.counterintuitive = m.subtasks = 0;
    copy_puzzle(puzzle, room);
    cancel_move();
    layers before, after;
    save_room(before);
    int last_x = -1, last_y = -1;
    auto coords = [](const std::string &e, int &x, int &y, int &x2, int &y2) {
        x = hex_to_int(e[1]);
        y = hex_to_int(e[2]);
        x2 = x;
        y2 = y;
        if (e[0] == 'M') {
            x2 = hex_to_int(e[3]);
            y2 = hex_to_int(e[4]);
        } else {
            for (size_t k = 3; k < e.size(); k++) {
                int d = static_cast<int>(std::strchr(snake_code, e[k]) - snake_code);
                x2 += dir_dx[d];
                y2 += dir_dy[d];
            }
        }
    };
    for (size_t i = 0; i < list.size(); i++) {
        int x, y, x2, y2;
        coords(list[i], x, y, x2, y2);
        if (i > 0 && (x != last_x || y != last_y)) m.switches++;
        last_x = x2;
        last_y = y2;
        int code = before[y * N + x];
        load_room(before);
        apply_entry(list[i]);
        save_room(after);
        if (is_animal(code) && code != CODE_SNAKE) {
            int food = food_of(code);
            int d0 = manhattan_to(before, x, y, food);
            int d1 = after[y2 * N + x2] == 0 && before[y2 * N + x2] == food
                         ? 0
                         : manhattan_to(after, x2, y2, food);
            if (d0 >= 0 && d1 > d0) m.counterintuitive++;
        } else {
            // Where this piece ends up: follow it through the later moves that take it up again.
            int fx = x2, fy = y2;
            for (size_t k = i + 1; k < list.size(); k++) {
                int a, b, a2, b2;
                coords(list[k], a, b, a2, b2);
                if (a == fx && b == fy) {
                    fx = a2;
                    fy = b2;
                }
            }
            if (std::abs(x2 - fx) + std::abs(y2 - fy) > std::abs(x - fx) + std::abs(y - fy))
                m.counterintuitive++;
        }
        if (count_food(after) < count_food(before)) m.subtasks++;
        before = after;
    }
    copy_puzzle(puzzle, room);
    rec_start();
}

namespace {

// The search on this thread's rules state, made for it when the thread has none.
struct rules_for_search {
    bool made = !puzzle;
    int32_t headless = rules_headless;
    rules_for_search()
    {
        if (made) rules_init();
        rules_headless = 1;
    }
    ~rules_for_search()
    {
        rules_headless = headless;
        if (made) rules_exit();
    }
};

} // namespace

solver_result solve_room(const struct puzzle *room, const solver_options &options)
{
    auto started = std::chrono::steady_clock::now();
    rules_for_search rules;
    solver_result result;
    copy_puzzle(puzzle, room);
    cancel_move();
    clear_eaters();
    layers start;
    save_room(start);

    std::vector<node> nodes{{-1, ""}};
    std::unordered_map<uint64_t, int32_t> index{{key_of(start), 0}};
    index.reserve(1 << 18);
    struct open_room {
        int32_t id;
        int depth;
        layers room;
    };
    std::deque<open_room> frontier{{0, 0, start}};
    std::vector<successor> next;
    std::vector<int32_t> goals;
    // With measures: the whole graph, successors of node i at edges[first[i]..last[i]).
    std::vector<int64_t> first, last;
    std::vector<int32_t> edges;
    if (solved(start)) goals.push_back(0);
    generator gen;
    gen.check = options.check_successors;

    bool full = options.measures;
    int64_t cap = full ? std::min(options.max_states, options.measure_states) : options.max_states;
    bool out_of_limits = false, exhausted = true, bounded = false;
    int64_t expanded = 0;
    bool frozen = options.frozen.size() == CELLS;
    while ((full || goals.empty()) && !frontier.empty()) {
        auto [at, depth, here] = std::move(frontier.front());
        frontier.pop_front();
        if (options.max_moves > 0 && depth >= options.max_moves) {
            // Breadth first: every room still open is this deep, so nothing shorter is left.
            bounded = true;
            exhausted = false;
            break;
        }
        expanded++;
        if (full) {
            first.resize(nodes.size(), 0);
            last.resize(nodes.size(), 0);
            first[static_cast<size_t>(at)] = static_cast<int64_t>(edges.size());
        }
        gen.all(here, next);
        if (frozen)
            next.erase(
                std::remove_if(next.begin(), next.end(),
                               [&](const successor &s) {
                                   int x = hex_to_int(s.entry[1]), y = hex_to_int(s.entry[2]);
                                   return options.frozen[static_cast<size_t>(y * N + x)] != 0;
                               }),
                next.end());
        for (successor &s : next) {
            uint64_t k = s.key;
            auto found = index.find(k);
            if (found != index.end()) {
                if (full) edges.push_back(found->second);
                continue;
            }
            int32_t id = static_cast<int32_t>(nodes.size());
            index.emplace(k, id);
            nodes.push_back({at, std::move(s.entry)});
            if (full) edges.push_back(id);
            if (solved(s.room)) {
                goals.push_back(id);
                if (!full) break;
                continue; // nothing is played on from a solved room
            }
            frontier.push_back({id, depth + 1, s.room});
        }
        if (full) last[static_cast<size_t>(at)] = static_cast<int64_t>(edges.size());
        if ((expanded & 63) == 0 || static_cast<int64_t>(nodes.size()) > cap) {
            if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
                result.cancelled = true;
                exhausted = false;
                out_of_limits = goals.empty();
                break;
            }
            if (options.progress) options.progress(static_cast<int64_t>(nodes.size()));
            double mb = (static_cast<double>(frontier.size()) * (sizeof(layers) + 16) +
                         static_cast<double>(nodes.size()) * (sizeof(node) + 48) +
                         static_cast<double>(edges.size()) * 4) /
                        1048576.0;
            if (full && goals.empty() && static_cast<int64_t>(nodes.size()) > cap &&
                cap < options.max_states) {
                // Too big to map out whole: give up the dead ends and just look for a solution.
                full = false;
                cap = options.max_states;
            }
            if (static_cast<int64_t>(nodes.size()) > cap ||
                seconds_since(started) > options.max_seconds ||
                mb > static_cast<double>(options.max_megabytes)) {
                exhausted = false;
                out_of_limits = goals.empty();
                break;
            }
        }
    }
    frontier.clear();
    result.states = static_cast<int64_t>(nodes.size());
    result.mismatches = gen.mismatches;
    if (!goals.empty()) {
        int32_t goal =
            goals.front(); // the first goal found in breadth-first order is a nearest one
        std::vector<int32_t> path;
        for (int32_t i = goal; i > 0; i = nodes[static_cast<size_t>(i)].parent) path.push_back(i);
        std::reverse(path.begin(), path.end());
        for (int32_t i : path) result.recording += nodes[static_cast<size_t>(i)].entry;
        result.moves = static_cast<int>(path.size());
        result.status = SOLVER_SOLVED;

        if (full && exhausted) {
            // Nodes that can still reach a solved room, found backwards from the goals.
            size_t n = nodes.size();
            first.resize(n, 0);
            last.resize(n, 0);
            std::vector<int64_t> rfirst(n + 1, 0);
            for (int32_t e : edges) rfirst[static_cast<size_t>(e) + 1]++;
            for (size_t i = 0; i < n; i++) rfirst[i + 1] += rfirst[i];
            std::vector<int32_t> redges(edges.size());
            std::vector<int64_t> fill(rfirst.begin(), rfirst.end() - 1);
            for (size_t u = 0; u < n; u++)
                for (int64_t k = first[u]; k < last[u]; k++) {
                    size_t v = static_cast<size_t>(edges[static_cast<size_t>(k)]);
                    redges[static_cast<size_t>(fill[v]++)] = static_cast<int32_t>(u);
                }
            std::vector<char> alive(n, 0);
            std::vector<int32_t> queue(goals.begin(), goals.end());
            for (int32_t gl : goals) alive[static_cast<size_t>(gl)] = 1;
            for (size_t q = 0; q < queue.size(); q++) {
                size_t v = static_cast<size_t>(queue[q]);
                for (int64_t k = rfirst[v]; k < rfirst[v + 1]; k++) {
                    size_t u = static_cast<size_t>(redges[static_cast<size_t>(k)]);
                    if (!alive[u]) {
                        alive[u] = 1;
                        queue.push_back(static_cast<int32_t>(u));
                    }
                }
            }
            int64_t dead = 0;
            for (size_t i = 0; i < n; i++) dead += !alive[i];
            result.measures.dead_states = dead;
            // How easily a player walks into a dead end: along the solution, the share of
            // the moves open at each step that lead into one.
            double share = 0;
            int counted = 0;
            for (size_t p = 0; p < path.size(); p++) {
                size_t at = p == 0 ? 0 : static_cast<size_t>(path[p - 1]);
                int64_t total = last[at] - first[at], into = 0;
                for (int64_t k = first[at]; k < last[at]; k++)
                    into += !alive[static_cast<size_t>(edges[static_cast<size_t>(k)])];
                if (total) {
                    share += static_cast<double>(into) / static_cast<double>(total);
                    counted++;
                }
            }
            result.measures.trap_rate = counted ? share / counted : 0;
        }
    } else {
        result.status = out_of_limits ? SOLVER_LIMITS : bounded ? SOLVER_LONGER : SOLVER_UNSOLVABLE;
    }
    if (result.status == SOLVER_SOLVED) {
        solver_measures m = result.measures;
        measure_solution(room, result.recording, m);
        m.dead_states = result.measures.dead_states;
        m.trap_rate = result.measures.trap_rate;
        m.score = difficulty_score(result.moves, result.states, m);
        result.measures = m;
    }
    copy_puzzle(puzzle, room);
    cancel_move();
    rec_start();
    result.seconds = seconds_since(started);
    return result;
}
