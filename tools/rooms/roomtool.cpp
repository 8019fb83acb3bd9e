// roomtool: makes room text from a drawn grid, solves rooms, checks a room set and packs it.
//
//   roomtool make GRID ROOM      grid sketch to room text (groups and snake links filled in)
//   roomtool solve ROOM [--measures] [--max-states N] [--max-seconds S] [--max-megabytes M]
//                       [--max-moves N] [--hold KEYS]   (KEYS: pieces never taken up, as in
//                       ideas.txt)
//   roomtool solution DIR        writes NN.solution beside every NN.txt: a shortest solution
//   roomtool check DIR           every NN.txt in DIR solves in exactly the moves of NN.solution
//   roomtool judge ROOM          shortest length, score, and a piece that plays no part, if any;
//                                every measure, open cells and the random-walk failure rate
//   roomtool verify DIR [--rooms N] [--moves LO-HI] [--open LEAST-MEDIAN]
//                                check, and the rules a built-in set keeps (see verify_set)
//   roomtool verify-all ROOT [--partial]  the easy, medium and hard sets of ROOT by their own
//                                rules and the rules across them (see verify_all); with
//                                --partial, sets still being made are held to what they have
//   roomtool pieces DIR...       every room with a piece that plays no part, taken away or
//                                turned into wall (the shortest length stays the same)
//   --measure-states N           (solve, judge, verify) map whole spaces of up to N states for
//                                the dead ends and the trap rate (40000 by default, which the
//                                Easy set's scores were made with; the solver takes 1000000)
//   roomtool pack DIR POD        the rooms of DIR, in order, as a pod of 30 x 30 room bitmaps
//   roomtool pack-solutions DIR POD  the first line of each room's NN.solution, in the same
//                                order, as embedded text files (the hints' stored answers)
//
// A grid sketch is room text's grid without spaces: 15 lines of 15 cell characters, with the
// snake head drawn as 'X' and its body as '@' (a path from the head), and blocks that touch
// but are separate pieces drawn with the digits 1 to 9, after optional
// "Title:", "Author:", "Difficulty:", "Wall:" and "Floor:" lines.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/ruko.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "game/rules/roomrows.h"
#include "game/rules/roomtext.h"
#include "game/solver/solver.h"

namespace fs = std::filesystem;

static std::string read_text(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

static int fail(const std::string &where, int line, const std::string &why)
{
    std::fprintf(stderr, "%s:%d: %s\n", where.c_str(), line, why.c_str());
    return 1;
}

static int make_room(const std::string &in, const std::string &out)
{
    std::string text = read_text(in);
    if (text.empty()) return fail(in, 0, "cannot read");
    struct puzzle *p = create_puzzle(15, 15);
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> grid;
    int number = 0;
    auto field = [&](const char *key, std::string &value) {
        size_t n = std::strlen(key);
        if (line.compare(0, n, key) != 0) return false;
        value = line.substr(n);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        return true;
    };
    while (std::getline(lines, line)) {
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string v;
        if (field("Title:", v)) std::snprintf(p->title, sizeof p->title, "%s", v.c_str());
        else if (field("Author:", v)) std::snprintf(p->author, sizeof p->author, "%s", v.c_str());
        else if (field("Difficulty:", v))
            p->difficulty = std::clamp(std::atoi(v.c_str()) - 1, 0, 4);
        else if (field("Wall:", v)) p->wall = std::atoi(v.c_str());
        else if (field("Floor:", v)) p->floor = std::atoi(v.c_str());
        else if (!line.empty()) {
            if (line.size() != 15) return fail(in, number, "a grid row is 15 cells");
            grid.push_back(line);
        }
    }
    if (grid.size() != 15) return fail(in, number, "the grid has 15 rows");
    int row = 0;
    std::string fault = room_from_rows(p, grid, '.', {}, &row);
    if (!fault.empty()) return fail(in, row, fault);
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++)
            if (grid[y][x] == '@' && layer_get(p, 1, x, y) == 0)
                return fail(in, y + 1, "a snake segment that no head reaches");
    p->validated = 1;
    int r = save_room(p, out.c_str());
    destroy_puzzle(p);
    if (r) return fail(out, 0, "cannot write");
    return 0;
}

static bool load(const std::string &path, struct puzzle *p)
{
    return load_room(p, path.c_str()) == 0;
}

static void print_measures(const solver_result &r)
{
    const solver_measures &m = r.measures;
    std::printf("switches %d counterintuitive %d subtasks %d", m.switches, m.counterintuitive,
                m.subtasks);
    if (m.dead_states >= 0)
        std::printf(" dead %lld trap %.2f", (long long)m.dead_states, m.trap_rate);
    std::printf(" score %.2f\n", m.score);
}

static std::vector<char> key_cells(const struct puzzle *room, const std::string &keys);

// With `keys`, the pieces they name are never taken up (see the ideas file).
static int solve(const std::string &path, solver_options o, const std::string &keys)
{
    struct puzzle *p = create_puzzle(15, 15);
    if (!load(path, p)) {
        destroy_puzzle(p);
        return fail(path, 0, "not a room");
    }
    if (!keys.empty()) {
        o.frozen = key_cells(p, keys);
        if (o.frozen.empty()) {
            destroy_puzzle(p);
            return fail(path, 0, "the pieces to hold name no piece of the room");
        }
    }
    solver_result r = solve_room(p, o);
    if (r.status == SOLVER_SOLVED) {
        std::printf("%s\nmoves %d states %lld seconds %.3f\n", r.recording.c_str(), r.moves,
                    (long long)r.states, r.seconds);
        print_measures(r);
        if (o.check_successors)
            std::printf("successors that differ from their replay: %lld\n",
                        (long long)r.mismatches);
    } else if (r.status == SOLVER_UNSOLVABLE || r.status == SOLVER_LONGER) {
        std::printf("%s\nstates %lld seconds %.3f\n",
                    r.status == SOLVER_LONGER ? "no solution within the moves allowed"
                                              : "unsolvable",
                    (long long)r.states, r.seconds);
    } else {
        std::printf("not solved within the limits\nstates %lld seconds %.3f\n", (long long)r.states,
                    r.seconds);
    }
    std::printf("memory %.1f MB, %.1f bytes a state\n", r.megabytes,
                r.states ? r.megabytes * 1048576.0 / static_cast<double>(r.states) : 0.0);
    destroy_puzzle(p);
    return r.status == SOLVER_SOLVED ? 0 : 3;
}

static std::vector<std::string> room_files(const std::string &dir)
{
    std::vector<std::string> files;
    for (auto &e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.size() == 6 && name.substr(2) == ".txt" && std::isdigit((unsigned char)name[0]))
            files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A solution file: the recording entries on the first line, "moves N" after.
static std::string stored_solution(const std::string &room)
{
    std::string text = read_text(room.substr(0, room.size() - 4) + ".solution");
    return text.substr(0, text.find('\n'));
}

// Runs job(i) for every room i on all cores, one room per thread at a time; each thread has
// its own rules state (room, work maps, recording).
template <class Job> static void for_each_room(size_t rooms, const char *what, Job job)
{
    size_t threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, std::max<size_t>(rooms, 1));
    std::printf("%s %zu rooms on %zu threads, one room per thread\n", what, rooms, threads);
    std::fflush(stdout);
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; t++)
        workers.emplace_back([&] {
            rules_init();
            rules_headless = 1;
            for (size_t i; (i = next++) < rooms;) job(i);
            rules_exit();
        });
    for (std::thread &w : workers) w.join();
}

static int check(const std::string &dir, const solver_options &o)
{
    struct checked {
        bool room = false, ok = false;
        int replayed = 0;
        std::string title;
        solver_result r;
    };
    std::vector<std::string> files = room_files(dir);
    std::vector<checked> out(files.size());
    auto started = std::chrono::steady_clock::now();
    for_each_room(files.size(), "checking", [&](size_t i) {
        struct puzzle *p = create_puzzle(15, 15);
        checked &c = out[i];
        c.room = load(files[i], p);
        if (c.room) {
            c.title = p->title;
            c.replayed = replay_entries(p, stored_solution(files[i]));
            c.ok = c.replayed >= 0 && room_is_solved();
            c.r = solve_room(p, o);
        }
        destroy_puzzle(p);
    });
    int bad = 0;
    double total = 0;
    long long states = 0;
    for (size_t i = 0; i < files.size(); i++) {
        const std::string &f = files[i];
        const checked &c = out[i];
        if (!c.room) {
            bad += fail(f, 0, "not a room");
            continue;
        }
        const solver_result &r = c.r;
        total += r.seconds;
        states += r.states;
        std::printf("%s  %-32s stored %2d  shortest %2d  states %7lld  %s\n",
                    fs::path(f).filename().c_str(), c.title.c_str(), c.replayed,
                    r.status == SOLVER_SOLVED ? r.moves : -1, (long long)r.states,
                    !c.ok                       ? "STORED SOLUTION FAILS"
                    : r.status != SOLVER_SOLVED ? "NOT SOLVED"
                    : r.moves != c.replayed     ? "NOT SHORTEST"
                                                : "ok");
        if (!c.ok || r.status != SOLVER_SOLVED || r.moves != c.replayed) bad++;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%lld states in %.2f s (%.2f s of solver time)\n", states, wall, total);
    return bad ? 1 : 0;
}

static int write_solutions(const std::string &dir, const solver_options &o)
{
    int bad = 0;
    struct puzzle *p = create_puzzle(15, 15);
    for (const std::string &f : room_files(dir)) {
        if (!load(f, p)) {
            bad += fail(f, 0, "not a room");
            continue;
        }
        solver_result r = solve_room(p, o);
        if (r.status != SOLVER_SOLVED) {
            bad +=
                fail(f, 0,
                     r.status == SOLVER_UNSOLVABLE ? "unsolvable" : "not solved within the limits");
            continue;
        }
        std::string out = f.substr(0, f.size() - 4) + ".solution";
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file << r.recording << "\nmoves " << r.moves << "\n";
        if (!file) bad += fail(out, 0, "cannot write");
    }
    destroy_puzzle(p);
    return bad ? 1 : 0;
}

// The room's cell codes under one of the eight turns and mirrorings, with the four eating
// kinds renamed in order of first appearance: equal strings are the same room to a player.
static std::string shape_of(const struct puzzle *p, int transform)
{
    std::string out;
    int kinds[4] = {-1, -1, -1, -1}, next = 0;
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            int u = transform & 1 ? 14 - x : x, v = transform & 2 ? 14 - y : y;
            if (transform & 4) std::swap(u, v);
            int c = layer_get(p, 0, u, v);
            int kind = is_chocolate_eater(c) ? c - CODE_ANIMAL_W
                       : is_chocolate(c)     ? c - CODE_CHOC_W
                                             : -1;
            if (kind >= 0) {
                if (kinds[kind] < 0) kinds[kind] = next++;
                c = (is_chocolate(c) ? CODE_CHOC_W : CODE_ANIMAL_W) + kinds[kind];
            }
            out += static_cast<char>('A' + c);
        }
    return out;
}

static std::string canonical_shape(const struct puzzle *p)
{
    std::string best = shape_of(p, 0);
    for (int t = 1; t < 8; t++) best = std::min(best, shape_of(p, t));
    return best;
}

// Two separate pieces of one code sharing a group number would merge when pushed together.
static std::string shared_group_number(const struct puzzle *p)
{
    std::vector<int> seen(225, 0);
    std::vector<int> pieces(3 * 256, 0);
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            int c = layer_get(p, 0, x, y), g = layer_get(p, 1, x, y);
            if (!is_grouped(c) || seen[y * 15 + x]) continue;
            if (g == 0)
                return "a piece at " + std::to_string(x) + "," + std::to_string(y) +
                       " has group number 0";
            if (++pieces[(c - CODE_BLOCK) * 256 + g] > 1)
                return "group number " + std::to_string(g) + " is shared by two separate pieces";
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[y * 15 + x] = 1;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                for (int d = 1; d <= 4; d++) {
                    int nx = cx + dir_dx[d], ny = cy + dir_dy[d];
                    if (in_grid(nx, ny) && !seen[ny * 15 + nx] && layer_get(p, 0, nx, ny) == c &&
                        layer_get(p, 1, nx, ny) == g) {
                        seen[ny * 15 + nx] = 1;
                        stack.push_back({nx, ny});
                    }
                }
            }
        }
    return {};
}

// The cells of animals that a snake eats along the solution without their having moved.
static std::vector<int> eaten_by_snakes(const struct puzzle *room, const std::string &solution)
{
    std::vector<int> eaten(225, 0), moved(225, 0);
    for (const std::string &e : split_entries(solution)) {
        int x = hex_to_int(e[1]), y = hex_to_int(e[2]);
        if (e[0] == 'M' && in_grid(x, y)) moved[y * 15 + x] = 1;
        if (e[0] != 'S') continue;
        for (size_t k = 3; k < e.size(); k++) {
            const char *d = std::strchr(snake_code, e[k]);
            if (!d) break;
            x += dir_dx[d - snake_code];
            y += dir_dy[d - snake_code];
            int c = layer_get(room, 0, x, y);
            if (in_grid(x, y) && is_animal(c) && !moved[y * 15 + x]) eaten[y * 15 + x] = 1;
        }
    }
    return eaten;
}

// Every piece but the walls plays a part: without it the room is unsolvable, or its
// shortest solution is shorter (the piece was in the way) or longer (it was a tool).
// Only solutions of at most the room's own length matter, so each search stops there.
// Two exceptions: an animal that a snake eats on its way (a crawl is one move whether it
// eats or not, so such an animal never changes the length), and the animals of a kind
// whose last chocolate (or t's last turkish block) is taken away, which go with it: left
// behind without food they are just obstacles, and parking one can cost what eating would.
// Returns the cell of a piece that plays no part, or an empty text.
// With walled, the piece is turned into wall instead of taken away (what eats it does not
// matter then: a wall is never eaten), which finds the pieces that only fill a cell. With
// strict, an animal that a snake eats on its way is weighed too: eaten in passing, it plays
// no part in the room's idea.
static std::string idle_piece(const struct puzzle *room, int moves, const std::string &solution,
                              const solver_options &o, bool walled = false, bool strict = false)
{
    struct puzzle *q = create_puzzle(15, 15);
    std::vector<int> done(225, 0), eaten = eaten_by_snakes(room, solution);
    std::string found;
    solver_options bounded = o;
    bounded.max_moves = moves;
    for (int y = 0; y < 15 && found.empty(); y++)
        for (int x = 0; x < 15 && found.empty(); x++) {
            int c = layer_get(room, 0, x, y);
            if (c == CODE_EMPTY || c == CODE_WALL || done[y * 15 + x]) continue;
            copy_puzzle(puzzle, room);
            find_group(group_bmp, x, y);
            copy_puzzle(q, room);
            for (int j = 0; j < 15; j++)
                for (int i = 0; i < 15; i++)
                    if (ruko_getpixel(group_bmp, i, j)) {
                        done[j * 15 + i] = 1;
                        for (int l = 0; l < 3; l++) layer_put(q, l, i, j, 0);
                        if (walled) layer_put(q, 0, i, j, CODE_WALL);
                    }
            if (eaten[y * 15 + x] && !walled && !strict) continue;
            if (is_chocolate(c) || c == CODE_TURKISH) {
                bool more = false;
                for (int i = 0; i < 225; i++) more |= layer_get(q, 0, i % 15, i / 15) == c;
                if (!more)
                    for (int i = 0; i < 225; i++)
                        if (layer_get(q, 0, i % 15, i / 15) == eater_of(c))
                            for (int l = 0; l < 3; l++) layer_put(q, l, i % 15, i / 15, 0);
            }
            solver_result r = solve_room(q, bounded);
            std::string cell = std::to_string(x) + "," + std::to_string(y);
            if (r.status == SOLVER_LIMITS)
                found = "without the piece at " + cell + " the solver runs out";
            else if (r.status == SOLVER_SOLVED && r.moves == moves)
                found = "the piece at " + cell +
                        (walled ? " plays no part (as wall it costs nothing)" : " plays no part");
        }
    destroy_puzzle(q);
    return found;
}

// A set's ideas file: one line per room, "NN | key pieces | the idea it teaches", where a
// key piece is a cell "x,y" (the piece standing there) or a room character (every piece of
// that code). Lines starting with '#' are comments.
struct room_idea {
    std::string keys, idea;
};

static std::vector<room_idea> read_ideas(const std::string &dir)
{
    std::vector<room_idea> ideas;
    std::istringstream lines(read_text(dir + "/ideas.txt"));
    std::string line;
    auto trim = [](std::string t) {
        size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
        return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
    };
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t a = line.find('|'), b = a == std::string::npos ? a : line.find('|', a + 1);
        if (b == std::string::npos) continue;
        size_t n = static_cast<size_t>(std::atoi(line.c_str()));
        if (n < 1 || n > 255) continue;
        if (ideas.size() < n) ideas.resize(n);
        ideas[n - 1] = {trim(line.substr(a + 1, b - a - 1)), trim(line.substr(b + 1))};
    }
    return ideas;
}

// The cells of the key pieces, or an empty map when a key names nothing in the room.
static std::vector<char> key_cells(const struct puzzle *room, const std::string &keys)
{
    std::vector<char> frozen(225, 0);
    std::istringstream tokens(keys);
    std::string t;
    int named = 0;
    copy_puzzle(puzzle, room);
    while (tokens >> t) {
        named++;
        int x = -1, y = -1;
        if (t.size() == 1) {
            int code = ascii_to_code(t[0]);
            bool hit = false;
            for (int i = 0; i < 225; i++)
                if (layer_get(room, 0, i % 15, i / 15) == code)
                    frozen[static_cast<size_t>(i)] = hit = 1;
            if (!hit) return {};
            continue;
        }
        if (std::sscanf(t.c_str(), "%d,%d", &x, &y) != 2 || !in_grid(x, y)) return {};
        int c = layer_get(room, 0, x, y);
        if (c == CODE_EMPTY || c == CODE_WALL) return {};
        find_group(group_bmp, x, y);
        for (int i = 0; i < 225; i++)
            if (ruko_getpixel(group_bmp, i % 15, i / 15)) frozen[static_cast<size_t>(i)] = 1;
    }
    return named ? frozen : std::vector<char>();
}

// No solution at most two moves longer than the shortest leaves the key pieces where they
// stand. Returns what is wrong, or an empty text.
static std::string key_skipped(const struct puzzle *room, int moves, const std::string &keys,
                               const solver_options &o)
{
    solver_options held = o;
    held.frozen = key_cells(room, keys);
    if (held.frozen.empty()) return "its key pieces \"" + keys + "\" name no piece of the room";
    held.max_moves = moves + 2;
    solver_result r = solve_room(room, held);
    if (r.status == SOLVER_SOLVED)
        return "a solution of " + std::to_string(r.moves) +
               " moves never takes up its key pieces " + keys;
    if (r.status == SOLVER_LIMITS)
        return "the solver runs out looking for a solution without its key pieces";
    return {};
}

// The rules a built-in set keeps, as far as a program can tell them: stored shortest
// solutions, one group number per piece, every piece needed, an idea of its own whose key
// pieces no slightly longer solution can leave alone, no room twice, all the
// wall and floor styles used, shortest solutions from 1 to 8..12 (or each within the set's
// range), rooms of at least so many open cells, and a difficulty score that rises with at
// most one easier breather in any five rooms in a row.
struct set_rules {
    int expected = 40;
    int least_moves = 0, most_moves = 0; // 0: the first room takes 1 move, the last 8 to 12
    int least_open = 0, median_open = 0; // open (non-wall) cells of each room, of the median
    // A set still being made: fewer rooms than expected is reported, not a fault, and the
    // rules only a whole set can keep (every style, the median, the correlation, the last
    // room's length) wait until it is whole.
    bool partial = false;
};

// What one set's check leaves for the checks across sets: per room, in order.
struct set_figures {
    std::vector<std::string> names, titles, shapes;
    std::vector<double> scores;
};

// Spearman's rank correlation of the values with their positions 1, 2, 3...; ties share
// their mean rank.
static double rank_correlation(const std::vector<double> &values)
{
    size_t n = values.size();
    if (n < 2) return 1;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return values[a] < values[b]; });
    std::vector<double> rank(n);
    for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j + 1 < n && values[order[j + 1]] == values[order[i]]) j++;
        for (size_t k = i; k <= j; k++) rank[order[k]] = (static_cast<double>(i + j) / 2) + 1;
        i = j + 1;
    }
    double mean = (static_cast<double>(n) + 1) / 2, sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < n; i++) {
        double x = static_cast<double>(i + 1) - mean, y = rank[i] - mean;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    return syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
}

static int open_cells(const struct puzzle *p)
{
    int n = 0;
    for (int i = 0; i < 225; i++) n += layer_get(p, 0, i % 15, i / 15) != CODE_WALL;
    return n;
}

static int verify_set(const std::string &dir, const solver_options &o, const set_rules &rules,
                      set_figures *figures = nullptr)
{
    int expected = rules.expected;
    std::vector<int> opens;
    std::vector<std::string> files = room_files(dir);
    int bad = 0;
    auto complain = [&](const std::string &where, const std::string &why) {
        bad += fail(where, 0, why);
    };
    bool whole = expected > 0 && static_cast<int>(files.size()) == expected;
    if (rules.partial && !whole && static_cast<int>(files.size()) < expected)
        std::printf("%s holds %zu of its %d rooms so far\n", dir.c_str(), files.size(), expected);
    else if (expected > 0 && !whole)
        complain(dir, "holds " + std::to_string(files.size()) + " rooms, not " +
                          std::to_string(expected));
    struct puzzle *p = create_puzzle(15, 15);
    std::vector<double> scores;
    std::vector<int> lengths;
    std::vector<std::string> shapes, titles;
    std::vector<int> walls(5, 0), floors(12, 0);
    solver_options measured = o;
    measured.measures = true;
    std::vector<room_idea> ideas = read_ideas(dir);
    // The searches of every room first, on all cores; then the set's rules in room order.
    struct searched {
        bool room = false, replays = false;
        int replayed = 0;
        solver_result r;
        std::string idle, skipped;
    };
    std::vector<searched> found(files.size());
    for_each_room(files.size(), "verifying", [&](size_t at) {
        struct puzzle *q = create_puzzle(15, 15);
        searched &s = found[at];
        s.room = load(files[at], q);
        if (s.room) {
            s.replayed = replay_entries(q, stored_solution(files[at]));
            s.replays = s.replayed >= 0 && room_is_solved();
            s.r = solve_room(q, measured);
            if (s.r.status == SOLVER_SOLVED) {
                s.idle = idle_piece(q, s.r.moves, s.r.recording, o);
                if (at < ideas.size() && !ideas[at].idea.empty())
                    s.skipped = key_skipped(q, s.r.moves, ideas[at].keys, o);
            }
        }
        destroy_puzzle(q);
    });
    std::printf("room title                            moves  score  switch counter subtasks dead  "
                "   trap  states\n");
    for (size_t at = 0; at < files.size(); at++) {
        const std::string &f = files[at];
        std::string name = fs::path(f).filename().string();
        if (!load(f, p)) {
            complain(f, "not a room");
            continue;
        }
        std::string why = shared_group_number(p);
        if (!why.empty()) complain(f, why);
        opens.push_back(open_cells(p));
        if (opens.back() < rules.least_open)
            complain(f, "has " + std::to_string(opens.back()) + " open cells, fewer than " +
                            std::to_string(rules.least_open));
        if (p->wall < 0 || p->wall > 4 || p->floor < 0 || p->floor > 11)
            complain(f, "wall or floor style out of range");
        else {
            walls[static_cast<size_t>(p->wall)]++;
            floors[static_cast<size_t>(p->floor)]++;
        }
        std::string title = p->title;
        if (title.empty()) complain(f, "has no title");
        for (size_t i = 0; i < titles.size(); i++)
            if (titles[i] == title) complain(f, "has the title of room " + std::to_string(i + 1));
        titles.push_back(title);
        std::string shape = canonical_shape(p);
        for (size_t i = 0; i < shapes.size(); i++)
            if (shapes[i] == shape)
                complain(f, "is room " + std::to_string(i + 1) +
                                " turned, mirrored or with kinds swapped");
        shapes.push_back(shape);

        int replayed = found[at].replayed;
        if (!found[at].replays) complain(f, "the stored solution does not solve the room");
        const solver_result &r = found[at].r;
        if (r.status != SOLVER_SOLVED) {
            complain(f, "the solver finds no solution");
            scores.push_back(0);
            lengths.push_back(0);
            continue;
        }
        if (r.moves != replayed) complain(f, "the stored solution is not a shortest one");
        if (rules.most_moves && (r.moves < rules.least_moves || r.moves > rules.most_moves))
            complain(f, "takes " + std::to_string(r.moves) + " moves, outside " +
                            std::to_string(rules.least_moves) + " to " +
                            std::to_string(rules.most_moves));
        why = found[at].idle;
        if (!why.empty()) complain(f, why);
        if (at >= ideas.size() || ideas[at].idea.empty()) {
            complain(f, "has no idea in ideas.txt");
        } else {
            for (size_t i = 0; i < at && i < ideas.size(); i++)
                if (ideas[i].idea == ideas[at].idea)
                    complain(f, "has the idea of room " + std::to_string(i + 1));
            why = found[at].skipped;
            if (!why.empty()) complain(f, why);
        }
        const solver_measures &m = r.measures;
        std::printf("%s %-32s %5d %6.2f %6d %7d %8d %6lld %6.2f %7lld\n", name.substr(0, 2).c_str(),
                    p->title, r.moves, m.score, m.switches, m.counterintuitive, m.subtasks,
                    (long long)m.dead_states, m.trap_rate, (long long)r.states);
        scores.push_back(m.score);
        lengths.push_back(r.moves);
        if (figures) {
            figures->names.push_back(name.substr(0, 2));
            figures->titles.push_back(title);
            figures->shapes.push_back(shape);
            figures->scores.push_back(m.score);
        }
    }
    destroy_puzzle(p);
    // A set still growing (--rooms below 40) need not use every style yet.
    if (expected >= 40 && static_cast<int>(files.size()) == expected) {
        for (size_t w = 0; w < walls.size(); w++)
            if (!walls[w]) complain(dir, "no room uses wall style " + std::to_string(w));
        for (size_t w = 0; w < floors.size(); w++)
            if (!floors[w]) complain(dir, "no room uses floor style " + std::to_string(w));
        if (!rules.most_moves && lengths.front() != 1)
            complain(dir, "the first room does not take one move");
        if (!rules.most_moves && (lengths.back() < 8 || lengths.back() > 12))
            complain(dir, "the last room does not take 8 to 12 moves");
    }
    if (!opens.empty()) {
        std::vector<int> sorted = opens;
        std::sort(sorted.begin(), sorted.end());
        int median = sorted[sorted.size() / 2];
        if (sorted.size() % 2 == 0) median = (median + sorted[sorted.size() / 2 - 1]) / 2;
        std::printf("open cells %d to %d, median %d\n", sorted.front(), sorted.back(), median);
        if (median < rules.median_open && (whole || !rules.partial))
            complain(dir, "the median room has " + std::to_string(median) +
                              " open cells, fewer than " + std::to_string(rules.median_open));
    }
    if (!scores.empty()) {
        double rho = rank_correlation(scores);
        std::printf("score rank correlation with room number %.3f over %zu rooms\n", rho,
                    scores.size());
        if (whole && rho < 0.8)
            complain(dir, "the score's rank correlation with room number is below 0.8");
    }
    std::vector<int> breather(scores.size(), 0);
    for (size_t i = 1; i < scores.size(); i++) breather[i] = scores[i] < scores[i - 1];
    for (size_t i = 0; i + 5 <= breather.size(); i++) {
        int n = 0;
        for (size_t k = i; k < i + 5; k++) n += breather[k];
        if (n > 1)
            complain(dir, "rooms " + std::to_string(i + 1) + " to " + std::to_string(i + 5) +
                              " get easier more than once");
    }
    return bad ? 1 : 0;
}

// The three built-in sets of ROOT (easy, medium, hard), each by its own rules, and the rules
// across them: no room twice and no title twice in all of them, and each set's first room
// harder than the room before it, the last of the set before. With partial, a missing set
// or missing rooms are reported and every rule of one room, and every rule of the rooms made
// so far in order (the breathers, no repeats), is checked; the set's whole-set figures
// (median, correlation, styles) and the order between sets are reported only.
static int verify_all(const std::string &root, const solver_options &o, bool partial)
{
    struct built_in {
        const char *name;
        set_rules rules;
    };
    std::vector<built_in> sets = {{"easy", {}}, {"medium", {}}, {"hard", {}}};
    sets[1].rules.least_moves = 5;
    sets[1].rules.most_moves = 15;
    sets[1].rules.least_open = 25;
    sets[1].rules.median_open = 40;
    sets[2].rules.least_moves = 10;
    sets[2].rules.most_moves = 30;
    sets[2].rules.least_open = 25;
    sets[2].rules.median_open = 50;
    auto started = std::chrono::steady_clock::now();
    int bad = 0;
    std::vector<set_figures> figures(sets.size());
    std::vector<bool> present(sets.size(), false);
    for (size_t s = 0; s < sets.size(); s++) {
        std::string dir = root + "/" + sets[s].name;
        sets[s].rules.partial = partial;
        if (!fs::is_directory(dir)) {
            if (partial) std::printf("%s: no %s set yet\n", dir.c_str(), sets[s].name);
            else bad += fail(dir, 0, std::string("no ") + sets[s].name + " set");
            continue;
        }
        present[s] = true;
        std::printf("== %s\n", sets[s].name);
        bad += verify_set(dir, o, sets[s].rules, &figures[s]);
    }
    std::printf("== across the sets\n");
    auto where = [&](size_t s, size_t i) {
        return std::string(sets[s].name) + " " + figures[s].names[i];
    };
    for (size_t s = 0; s < sets.size(); s++)
        for (size_t i = 0; i < figures[s].titles.size(); i++)
            for (size_t t = 0; t < s; t++)
                for (size_t k = 0; k < figures[t].titles.size(); k++) {
                    if (figures[s].titles[i] == figures[t].titles[k])
                        bad += fail(root, 0, where(s, i) + " has the title of " + where(t, k));
                    if (figures[s].shapes[i] == figures[t].shapes[k])
                        bad += fail(root, 0,
                                    where(s, i) + " is " + where(t, k) +
                                        " turned, mirrored or with kinds swapped");
                }
    for (size_t s = 1; s < sets.size(); s++) {
        const set_figures &a = figures[s - 1], &b = figures[s];
        bool last = a.names.size() == 40 && a.names.back() == "40";
        if (!present[s] || b.scores.empty() || b.names.front() != "01" || !last) {
            std::printf("%s 01 against %s 40: not both there yet\n", sets[s].name,
                        sets[s - 1].name);
            continue;
        }
        std::printf("%s 01 scores %.2f, %s 40 %.2f\n", sets[s].name, b.scores.front(),
                    sets[s - 1].name, a.scores.back());
        // While sets are being made their scores may still be moved as a whole, so the
        // order between them is reported but held only once no set is partial.
        if (b.scores.front() <= a.scores.back() && partial)
            std::printf("not yet: %s is no harder than %s\n", where(s, 0).c_str(),
                        where(s - 1, 39).c_str());
        else if (b.scores.front() <= a.scores.back())
            bad += fail(root, 0, where(s, 0) + " is no harder than " + where(s - 1, 39));
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("the sets checked in %.1f s: %s\n", wall, bad ? "FAULTS" : "ok");
    return bad ? 1 : 0;
}

// The piece rule both ways (taken away, turned into wall) over every room of the sets,
// for finding weak rooms: one line per room that has a piece playing no part.
static int report_pieces(const std::vector<std::string> &dirs, const solver_options &o)
{
    std::vector<std::string> files;
    for (const std::string &d : dirs)
        for (const std::string &f : room_files(d)) files.push_back(f);
    std::vector<std::string> out(files.size());
    for_each_room(files.size(), "weighing the pieces of", [&](size_t i) {
        struct puzzle *q = create_puzzle(15, 15);
        if (!load(files[i], q)) out[i] = "not a room";
        else {
            solver_result r = solve_room(q, o);
            if (r.status != SOLVER_SOLVED) out[i] = "not solved";
            else {
                std::string a = idle_piece(q, r.moves, r.recording, o, false, true);
                std::string b = idle_piece(q, r.moves, r.recording, o, true);
                out[i] = a.empty() ? b : b.empty() || a == b ? a : a + "; " + b;
            }
        }
        destroy_puzzle(q);
    });
    int flagged = 0;
    for (size_t i = 0; i < files.size(); i++)
        if (!out[i].empty()) {
            flagged++;
            std::printf("%s: %s\n", files[i].c_str(), out[i].c_str());
        }
    std::printf("%d of %zu rooms have a piece that plays no part\n", flagged, files.size());
    return flagged ? 4 : 0;
}

// The share of random walks of `steps` moves that fail: they end where no move is left or the
// room can no longer be solved (a walk that solves the room on the way has not failed). Walks
// whose end the solver cannot decide within its limits are left out. Seeded, so repeatable.
static double random_walk_failure(const struct puzzle *room, int walks, int steps,
                                  const solver_options &o, int &decided)
{
    std::mt19937 random(12345);
    struct puzzle *q = create_puzzle(15, 15);
    solver_options quick = o;
    quick.measures = false;
    quick.max_states = std::min<int64_t>(o.max_states, 100000);
    quick.max_seconds = std::min(o.max_seconds, 0.5);
    int failed = 0;
    decided = 0;
    for (int w = 0; w < walks; w++) {
        copy_puzzle(q, room);
        bool solved = false, stuck = false;
        for (int k = 0; k < steps && !solved && !stuck; k++) {
            std::vector<std::string> moves = room_moves(q);
            if (moves.empty()) {
                stuck = true;
                break;
            }
            std::string m = moves[random() % moves.size()];
            if (replay_entries(q, m) < 0) break;
            solved = room_is_solved();
            copy_puzzle(q, puzzle);
        }
        if (solved) {
            decided++;
            continue;
        }
        if (stuck) {
            decided++, failed++;
            continue;
        }
        solver_result r = solve_room(q, quick);
        if (r.status == SOLVER_LIMITS) continue;
        decided++;
        failed += r.status != SOLVER_SOLVED;
    }
    destroy_puzzle(q);
    return decided ? static_cast<double>(failed) / decided : -1;
}

// One line about one room for room makers: its shortest length, its score and whether
// every piece plays a part.
static int judge(const std::string &path, const solver_options &o)
{
    struct puzzle *p = create_puzzle(15, 15);
    if (!load(path, p)) {
        destroy_puzzle(p);
        return fail(path, 0, "not a room");
    }
    // The same measures as verify, so the score printed here is the one the set is ordered by.
    solver_options measured = o;
    measured.measures = true;
    solver_result r = solve_room(p, measured);
    int code = 3;
    if (r.status == SOLVER_SOLVED) {
        std::string idle = idle_piece(p, r.moves, r.recording, o);
        std::printf("moves %d score %.2f states %lld idle %s\n", r.moves, r.measures.score,
                    (long long)r.states, idle.empty() ? "none" : idle.c_str());
        print_measures(r);
        const solver_measures &m = r.measures;
        std::printf("open cells %d", open_cells(p));
        if (m.dead_states >= 0 && r.states > 0)
            std::printf(" dead-end share %.3f",
                        static_cast<double>(m.dead_states) / static_cast<double>(r.states));
        else
            std::printf(" dead-end share unknown (more than %lld states)",
                        (long long)o.measure_states);
        int decided = 0;
        double failure = random_walk_failure(p, 100, 20, o, decided);
        std::printf(" random-walk failure %.2f (%d of 100 walks of 20 moves decided)\n", failure,
                    decided);
        code = idle.empty() ? 0 : 4;
    } else {
        std::printf("%s\n", r.status == SOLVER_UNSOLVABLE ? "unsolvable" : "limits");
    }
    destroy_puzzle(p);
    return code;
}

// The room bitmap of the archive: layer0 top left, layer1 bottom right, layer2 bottom left,
// the wall and floor styles at (15, 0) and (16, 0).
static ruko_bitmap *room_bitmap(struct puzzle *p)
{
    ruko_bitmap *b = ruko_create_bitmap(30, 30, 8);
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            ruko_putpixel(b, x, y, layer_get(p, 0, x, y));
            ruko_putpixel(b, x + 15, y + 15, layer_get(p, 1, x, y));
            ruko_putpixel(b, x, y + 15, layer_get(p, 2, x, y));
        }
    ruko_putpixel(b, 15, 0, p->wall);
    ruko_putpixel(b, 16, 0, p->floor);
    return b;
}

static int pack(const std::string &dir, const std::string &out)
{
    cpod *pod = ruko_create_pod(40);
    struct puzzle *p = create_puzzle(15, 15);
    int bad = 0;
    for (const std::string &f : room_files(dir)) {
        if (!load(f, p)) {
            bad += fail(f, 0, "not a room");
            continue;
        }
        cpod_add_item(pod, CPOD_BITMAP, room_bitmap(p));
    }
    destroy_puzzle(p);
    if (!bad && ruko_save_pod(out.c_str(), pod) != 0) bad += fail(out, 0, "cannot write");
    ruko_destroy_pod(pod);
    return bad ? 1 : 0;
}

static int pack_solutions(const std::string &dir, const std::string &out)
{
    cpod *pod = ruko_create_pod(40);
    std::snprintf(pod->name, sizeof pod->name, "solutions");
    std::vector<std::string> texts;
    for (const std::string &f : room_files(dir)) {
        std::string text = read_text(f.substr(0, f.size() - 4) + ".solution");
        texts.push_back(text.substr(0, text.find('\n')));
    }
    for (const std::string &t : texts) {
        ruko_file *file = ruko_fopen_memory(t.data(), static_cast<int32_t>(t.size()));
        cpod_add_item(pod, CPOD_FILE, file);
    }
    int r = ruko_save_pod(out.c_str(), pod);
    ruko_destroy_pod(pod);
    if (r != 0) return fail(out, 0, "cannot write"), 1;
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: roomtool make GRID ROOM | solve ROOM | solution DIR | check "
                             "DIR | verify DIR [--rooms N]"
                             " | pack DIR POD\n");
        return 2;
    }
    solver_options o;
    set_rules rules;
    std::string hold;
    bool partial = false;
    for (int i = 3; i < argc; i++)
        if (!std::strcmp(argv[i], "--measures")) o.measures = true;
        else if (!std::strcmp(argv[i], "--check-successors")) o.check_successors = true;
        else if (!std::strcmp(argv[i], "--partial")) partial = true;
    for (int i = 3; i + 1 < argc; i++) {
        if (!std::strcmp(argv[i], "--rooms")) rules.expected = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--moves"))
            std::sscanf(argv[i + 1], "%d-%d", &rules.least_moves, &rules.most_moves);
        if (!std::strcmp(argv[i], "--open"))
            std::sscanf(argv[i + 1], "%d-%d", &rules.least_open, &rules.median_open);
        if (!std::strcmp(argv[i], "--max-megabytes")) o.max_megabytes = std::atoll(argv[i + 1]);
        if (!std::strcmp(argv[i], "--max-states")) o.max_states = std::atoll(argv[i + 1]);
        if (!std::strcmp(argv[i], "--measure-states")) o.measure_states = std::atoll(argv[i + 1]);
        if (!std::strcmp(argv[i], "--max-seconds")) o.max_seconds = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--max-moves")) o.max_moves = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--hold")) hold = argv[i + 1];
    }
    rules_init();
    std::string cmd = argv[1];
    int r = 2;
    if (cmd == "make" && argc >= 4) r = make_room(argv[2], argv[3]);
    else if (cmd == "solve") r = solve(argv[2], o, hold);
    else if (cmd == "check") r = check(argv[2], o);
    else if (cmd == "solution") r = write_solutions(argv[2], o);
    else if (cmd == "judge") r = judge(argv[2], o);
    else if (cmd == "verify") r = verify_set(argv[2], o, rules);
    else if (cmd == "verify-all") r = verify_all(argv[2], o, partial);
    else if (cmd == "pieces") {
        std::vector<std::string> dirs;
        for (int i = 2; i < argc && argv[i][0] != '-'; i++) dirs.push_back(argv[i]);
        r = report_pieces(dirs, o);
    } else if (cmd == "pack" && argc >= 4) r = pack(argv[2], argv[3]);
    else if (cmd == "pack-solutions" && argc >= 4) r = pack_solutions(argv[2], argv[3]);
    rules_exit();
    return r;
}
