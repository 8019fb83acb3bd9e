// roomtool: makes room text from a drawn grid, solves rooms, checks a room set and packs it.
//
//   roomtool make GRID ROOM      grid sketch to room text (groups and snake links filled in)
//   roomtool solve ROOM [--max-states N] [--max-seconds S]
//   roomtool check DIR           every NN.txt in DIR solves in exactly the moves of NN.solution
//   roomtool pack DIR POD        the rooms of DIR, in order, as a pod of 30 x 30 room bitmaps
//
// A grid sketch is room text's grid without spaces: 15 lines of 15 cell characters, with the
// snake head drawn as 'X' and its body as '@' (a path from the head), after optional
// "Title:", "Author:", "Difficulty:", "Wall:" and "Floor:" lines.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ruko.h"
#include "game/editor/solver.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"
#include "game/rules/roomtext.h"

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
        else if (field("Difficulty:", v)) p->difficulty = std::clamp(std::atoi(v.c_str()) - 1, 0, 4);
        else if (field("Wall:", v)) p->wall = std::atoi(v.c_str());
        else if (field("Floor:", v)) p->floor = std::atoi(v.c_str());
        else if (!line.empty()) {
            if (line.size() != 15) return fail(in, number, "a grid row is 15 cells");
            grid.push_back(line);
        }
    }
    if (grid.size() != 15) return fail(in, number, "the grid has 15 rows");
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            char c = grid[y][x];
            int code = c == 'X' ? CODE_SNAKE : ascii_to_code(c);
            if (code < 0) return fail(in, 0, std::string("unknown cell character '") + c + "'");
            layer_put(p, 0, x, y, code);
        }
    // Every separate block, magic or ice piece gets its own group number.
    int group = 1;
    std::vector<int> seen(225, 0);
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            int code = layer_get(p, 0, x, y);
            if (code < CODE_BLOCK || code > CODE_ICE || seen[y * 15 + x]) continue;
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[y * 15 + x] = 1;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                layer_put(p, 1, cx, cy, group);
                for (int d = 1; d <= 4; d++) {
                    int nx = cx + dir_dx[d], ny = cy + dir_dy[d];
                    if (in_grid(nx, ny) && !seen[ny * 15 + nx] && layer_get(p, 0, nx, ny) == code) {
                        seen[ny * 15 + nx] = 1;
                        stack.push_back({nx, ny});
                    }
                }
            }
            group++;
        }
    // Snakes: from each head along its body; layer1 points toward the head, layer2 toward the tail.
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            if (grid[y][x] != 'X') continue;
            int cx = x, cy = y, from = 0;
            std::vector<int> used(225, 0);
            used[cy * 15 + cx] = 1;
            for (;;) {
                int next = 0;
                for (int d = 1; d <= 4; d++) {
                    int nx = cx + dir_dx[d], ny = cy + dir_dy[d];
                    if (in_grid(nx, ny) && grid[ny][nx] == '@' && !used[ny * 15 + nx]) {
                        if (next) return fail(in, 0, "a snake body forks");
                        next = d;
                    }
                }
                layer_put(p, 1, cx, cy, from);
                if (!next) {
                    layer_put(p, 2, cx, cy, 0);
                    break;
                }
                layer_put(p, 2, cx, cy, next);
                cx += dir_dx[next];
                cy += dir_dy[next];
                used[cy * 15 + cx] = 1;
                grid[cy][cx] = 'x'; // taken by this snake
                from = other_dir[next];
            }
        }
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++)
            if (grid[y][x] == '@') return fail(in, y + 1, "a snake segment that no head reaches");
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

static int solve(const std::string &path, const solver_options &o)
{
    struct puzzle *p = create_puzzle(15, 15);
    if (!load(path, p)) return fail(path, 0, "not a room");
    solver_result r = solve_room(p, o);
    if (r.status == SOLVER_SOLVED)
        std::printf("%s\nmoves %d states %lld seconds %.3f\n", r.recording.c_str(), r.moves, (long long)r.states,
                    r.seconds);
    else if (r.status == SOLVER_UNSOLVABLE)
        std::printf("unsolvable\nstates %lld seconds %.3f\n", (long long)r.states, r.seconds);
    else
        std::printf("not solved within the limits\nstates %lld seconds %.3f\n", (long long)r.states, r.seconds);
    destroy_puzzle(p);
    return r.status == SOLVER_SOLVED ? 0 : 3;
}

static std::vector<std::string> room_files(const std::string &dir)
{
    std::vector<std::string> files;
    for (auto &e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.size() == 6 && name.substr(2) == ".txt" && std::isdigit((unsigned char)name[0])) files.push_back(e.path().string());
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

static int check(const std::string &dir, const solver_options &o)
{
    int bad = 0;
    struct puzzle *p = create_puzzle(15, 15);
    double total = 0;
    long long states = 0;
    for (const std::string &f : room_files(dir)) {
        if (!load(f, p)) {
            bad += fail(f, 0, "not a room");
            continue;
        }
        std::string sol = stored_solution(f);
        int replayed = replay_entries(p, sol);
        bool ok = replayed >= 0 && room_is_solved();
        solver_result r = solve_room(p, o);
        total += r.seconds;
        states += r.states;
        std::printf("%s  %-32s stored %2d  shortest %2d  states %7lld  %s\n", fs::path(f).filename().c_str(),
                    p->title, replayed, r.status == SOLVER_SOLVED ? r.moves : -1, (long long)r.states,
                    !ok ? "STORED SOLUTION FAILS" : r.status != SOLVER_SOLVED ? "NOT SOLVED"
                    : r.moves != replayed ? "NOT SHORTEST" : "ok");
        if (!ok || r.status != SOLVER_SOLVED || r.moves != replayed) bad++;
    }
    std::printf("%lld states in %.2f s\n", states, total);
    destroy_puzzle(p);
    return bad ? 1 : 0;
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

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: roomtool make GRID ROOM | solve ROOM | check DIR | pack DIR POD\n");
        return 2;
    }
    solver_options o;
    for (int i = 3; i + 1 < argc; i++) {
        if (!std::strcmp(argv[i], "--max-states")) o.max_states = std::atoll(argv[i + 1]);
        if (!std::strcmp(argv[i], "--max-seconds")) o.max_seconds = std::atof(argv[i + 1]);
    }
    rules_init();
    std::string cmd = argv[1];
    int r = 2;
    if (cmd == "make" && argc >= 4) r = make_room(argv[2], argv[3]);
    else if (cmd == "solve") r = solve(argv[2], o);
    else if (cmd == "check") r = check(argv[2], o);
    else if (cmd == "pack" && argc >= 4) r = pack(argv[2], argv[3]);
    rules_exit();
    return r;
}
