// Running the game on a built-in room through an input script, and reading what it left behind.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "engine/ruko.h"

namespace play_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct GameRun {
    fs::path home;
    int status = -1;
    int frames = -1; // pump calls the run lasted, from the timedemo line
    fs::path data() const { return home / ".local/share/Quillmoor"; }
    std::string log() const { return read_file(data() / "log.txt"); }
    std::string out() const { return read_file(home / "out.txt"); }
    fs::path shot(const std::string &file) const { return home / file; } // a script's snap
};

// Start-up rests 600 ms (36 frames) before the room opens; scripts start after that.
constexpr int ROOM_OPEN = 100;

// Runs the game with a fresh home folder (HOME/<name>) and the given config.txt lines, if any.
// A player file (player1.txt) is written too when one is given. A blast does not shake the board
// unless the run asks for it (shake), so snapshots stay where the script expects them.
inline GameRun run_game(const std::string &name, const std::string &args, const std::string &script,
                        const std::string &config = "", const std::string &player = "",
                        bool shake = false)
{
    GameRun r;
    r.home = fs::path(QM_BINARY_DIR) / "test-homes" / name;
    fs::remove_all(r.home);
    fs::create_directories(r.home / "Desktop");
    if (!config.empty() || !player.empty()) fs::create_directories(r.data());
    if (!config.empty()) std::ofstream(r.data() / "config.txt") << config;
    if (!player.empty()) std::ofstream(r.data() / "player1.txt") << player;
    // Snapshots named without a folder land in the home folder, beside the run's other files.
    std::string body = script;
    for (size_t at = body.find(" snap "); at != std::string::npos; at = body.find(" snap ", at + 1))
        if (body.compare(at + 6, 1, "/") != 0) body.insert(at + 6, r.home.string() + "/");
    fs::path script_path = r.home / "input.script";
    std::ofstream(script_path) << body;
    // The time limit turns a game that never leaves into a failure instead of a stuck run.
    std::string cmd = "cd '" + std::string(QM_BINARY_DIR) + "/bin' && HOME='" + r.home.string() +
                      "' XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_VIDEODRIVER=dummy "
                      "SDL_AUDIODRIVER=dummy QM_SCREEN_SHAKE=" +
                      (shake ? "1" : "0") + " timeout 120 ./quillmoor " + args + " --script '" +
                      script_path.string() + "' --timedemo > '" + (r.home / "out.txt").string() +
                      "' 2>&1";
    int s = std::system(cmd.c_str());
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    std::string out = r.out();
    size_t at = out.find("timedemo: ");
    if (at != std::string::npos) r.frames = std::atoi(out.c_str() + at + 10);
    return r;
}

// The stored solution of an Easy room: the first line of its solution file.
inline std::string stored_solution(int room)
{
    char name[64];
    std::snprintf(name, sizeof name, "/data/rooms/easy/%02d.solution", room);
    std::string text = read_file(std::string(QM_SOURCE_DIR) + name);
    return text.substr(0, text.find('\n'));
}

// The cells of an Easy room as its room text draws them: 15 rows of 15 characters
// ('#' wall, '.' floor, letters for pieces); empty when the text cannot be read.
inline std::vector<std::string> room_grid(int room)
{
    char name[64];
    std::snprintf(name, sizeof name, "/data/rooms/easy/%02d.txt", room);
    std::istringstream in(read_file(std::string(QM_SOURCE_DIR) + name));
    std::vector<std::string> rows;
    bool inside = false;
    for (std::string line; std::getline(in, line) && rows.size() < 15;) {
        if (line.rfind("-----", 0) == 0) {
            if (inside) break;
            inside = true;
            continue;
        }
        if (!inside) continue;
        std::string row;
        for (size_t i = 0; i < line.size(); i += 2) row += line[i];
        if (row.size() != 15) return {};
        rows.push_back(row);
    }
    if (rows.size() != 15) rows.clear();
    return rows;
}

inline int hex(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c - 'a' + 10;
}

// Mouse drags that play "M" entries as a player would: press on the piece, drag in a straight
// line (across, then down), release. Returns the frame after the last event.
inline int drags_for(const std::string &entries, int frame, std::string &script)
{
    for (size_t i = 0; i + 5 <= entries.size(); i += 5) {
        if (entries[i] != 'M') break;
        int x = hex(entries[i + 1]) * 32 + 16, y = hex(entries[i + 2]) * 32 + 16;
        int tx = hex(entries[i + 3]) * 32 + 16, ty = hex(entries[i + 4]) * 32 + 16;
        script +=
            std::to_string(frame) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n";
        script += std::to_string(++frame) + " down\n";
        while (x != tx || y != ty) {
            if (x != tx) x += x < tx ? std::min(8, tx - x) : -std::min(8, x - tx);
            else y += y < ty ? std::min(8, ty - y) : -std::min(8, y - ty);
            script += std::to_string(++frame) + " move " + std::to_string(x) + " " +
                      std::to_string(y) + "\n";
        }
        script += std::to_string(++frame) + " up\n";
        frame += 2;
    }
    return frame;
}

// A click of the left (or right) button at (x, y), starting at frame; returns the frame after it.
inline int click(int x, int y, int frame, std::string &script, const char *button = "left")
{
    script += std::to_string(frame) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n";
    script += std::to_string(frame + 2) + " down " + button + "\n";
    script += std::to_string(frame + 4) + " up " + button + "\n";
    return frame + 6;
}

// A key typed and let go (the script types the key's own character where it has one).
inline int tap(int code, int frame, std::string &script)
{
    script += std::to_string(frame) + " key " + std::to_string(code) + "\n";
    script += std::to_string(frame + 1) + " keyup " + std::to_string(code) + "\n";
    return frame + 3;
}

inline std::string snap(int frame, const std::string &file)
{
    return std::to_string(frame) + " snap " + file + "\n";
}

// A snapshot the game wrote (GameRun::shot); it stays in the run's home folder for a look.
struct Picture {
    ruko_bitmap *bmp = nullptr;
    uint8_t palette[768] = {};
    fs::path path;
    explicit Picture(const fs::path &file) : path(file)
    {
        uint8_t *saved = ruko_tga_palette;
        ruko_tga_palette = palette;
        bmp = ruko_load_tga(path.c_str(), 0);
        ruko_tga_palette = saved;
    }
    ~Picture() { ruko_destroy_bitmap(bmp); }
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;
};

// Share of pixels in the rectangle [x1, x2) x [y1, y2) that differ between two pictures.
inline double changed(const Picture &a, const Picture &b, int x1, int y1, int x2, int y2)
{
    int n = 0, d = 0;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++, n++)
            d += ruko_getpixel(a.bmp, x, y) != ruko_getpixel(b.bmp, x, y);
    return n ? double(d) / n : 0;
}

// Share of the pixels of board cell (cx, cy) that differ between two pictures.
inline double cell_changed(const Picture &a, const Picture &b, int cx, int cy)
{
    return changed(a, b, cx * 32, cy * 32, cx * 32 + 32, cy * 32 + 32);
}

// The move counter's area in the side panel ("Moves: n" or "Moves: n of m").
inline double counter_changed(const Picture &a, const Picture &b)
{
    return changed(a, b, 500, 92, 620, 112);
}

// The player file's statistics line of the Easy set: moves, undos, restarts, seconds, eaten.
struct Stats {
    int moves = -1, undos = -1, restarts = -1, seconds = -1, eaten = -1;
};

inline std::vector<std::string> lines_of(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> l;
    for (std::string s; std::getline(in, s);) l.push_back(s);
    return l;
}

inline Stats easy_stats(const GameRun &r)
{
    Stats s;
    std::vector<std::string> l = lines_of(read_file(r.data() / "player1.txt"));
    if (l.size() > 120)
        std::sscanf(l[120].c_str(), "%d %d %d %d %d", &s.moves, &s.undos, &s.restarts, &s.seconds,
                    &s.eaten);
    return s;
}

} // namespace play_test
