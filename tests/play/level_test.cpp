// Level play end to end: the game started on a built-in room, driven by an input script.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ruko.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path &p)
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
};

// Start-up rests 600 ms (36 frames) before the room opens; scripts start after that.
constexpr int ROOM_OPEN = 100;

// Runs the game with a fresh home folder; returns its exit status.
GameRun run_game(const std::string &name, const std::string &args, const std::string &script)
{
    GameRun r;
    r.home = fs::path(QM_BINARY_DIR) / "test-homes" / name;
    fs::remove_all(r.home);
    fs::create_directories(r.home / "Desktop");
    fs::path script_path = r.home / "input.script";
    std::ofstream(script_path) << script;
    // The time limit turns a game that never leaves into a failure instead of a stuck run.
    std::string cmd = "cd '" + std::string(QM_BINARY_DIR) + "/bin' && HOME='" + r.home.string() +
                      "' XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 ./quillmoor " + args +
                      " --script '" + script_path.string() + "' --timedemo > '" + (r.home / "out.txt").string() +
                      "' 2>&1";
    int s = std::system(cmd.c_str());
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    std::string out = read_file(r.home / "out.txt");
    size_t at = out.find("timedemo: ");
    if (at != std::string::npos) r.frames = std::atoi(out.c_str() + at + 10);
    return r;
}

// The stored solution of a built-in room: the first line of its solution file.
std::string stored_solution(int room)
{
    char name[64];
    std::snprintf(name, sizeof name, "/data/rooms/easy/%02d.solution", room);
    std::string text = read_file(std::string(QM_SOURCE_DIR) + name);
    return text.substr(0, text.find('\n'));
}

int hex(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c - 'a' + 10;
}

// Mouse drags that play "M" entries as a player would: press on the piece, drag in a straight
// line (across, then down), release. Returns the frame after the last event.
int drags_for(const std::string &entries, int frame, std::string &script)
{
    for (size_t i = 0; i + 4 < entries.size() + 1 && i < entries.size(); i += 5) {
        if (entries[i] != 'M') break;
        int x = hex(entries[i + 1]) * 32 + 16, y = hex(entries[i + 2]) * 32 + 16;
        int tx = hex(entries[i + 3]) * 32 + 16, ty = hex(entries[i + 4]) * 32 + 16;
        script += std::to_string(frame) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n";
        script += std::to_string(++frame) + " down\n";
        while (x != tx || y != ty) {
            if (x != tx) x += x < tx ? std::min(8, tx - x) : -std::min(8, x - tx);
            else y += y < ty ? std::min(8, ty - y) : -std::min(8, y - ty);
            script += std::to_string(++frame) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n";
        }
        script += std::to_string(++frame) + " up\n";
        frame += 2;
    }
    return frame;
}

struct Picture {
    ruko_bitmap *bmp = nullptr;
    explicit Picture(const fs::path &p) { bmp = ruko_load_tga(p.c_str(), 0); }
    ~Picture() { ruko_destroy_bitmap(bmp); }
};

// Share of pixels in the rectangle that differ between two pictures.
double changed(const Picture &a, const Picture &b, int x1, int y1, int x2, int y2)
{
    int n = 0, d = 0;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++, n++) d += ruko_getpixel(a.bmp, x, y) != ruko_getpixel(b.bmp, x, y);
    return n ? double(d) / n : 0;
}

TEST(Level, SolveTheFirstRoomWithTheMouse)
{
    std::string solution = stored_solution(1);
    ASSERT_FALSE(solution.empty());
    std::string script = "0 move 600 470\n" + std::to_string(ROOM_OPEN) + " snap before.tga\n";
    int frame = drags_for(solution, ROOM_OPEN + 1, script);
    script += std::to_string(frame + 2) + " snap moved.tga\n";
    script += std::to_string(frame + 200) + " snap solved.tga\n";
    // Leave by the continue button once it has risen into place.
    script += std::to_string(frame + 210) + " move 320 430\n";
    script += std::to_string(frame + 212) + " down\n" + std::to_string(frame + 214) + " up\n";
    script += std::to_string(frame + 2000) + " snap never.tga\n";
    GameRun r = run_game("solve", "--room 1 1", script);
    ASSERT_EQ(r.status, 0) << read_file(r.home / "out.txt");

    fs::path bin = fs::path(QM_BINARY_DIR) / "bin";
    EXPECT_LT(r.frames, frame + 1000) << "the continue button did not leave the room";
    Picture before(bin / "before.tga"), moved(bin / "moved.tga"), solved(bin / "solved.tga");
    ASSERT_TRUE(before.bmp && moved.bmp && solved.bmp);
    EXPECT_EQ(before.bmp->w, 640);
    // The move counter (Moves: 0 -> Moves: 1) changed; the banner and the continue button appeared.
    EXPECT_GT(changed(before, moved, 520, 95, 600, 110), 0.01);
    EXPECT_GT(changed(before, solved, 200, 215, 440, 265), 0.5);
    EXPECT_GT(changed(before, solved, 262, 422, 378, 438), 0.3);

    // The solution is kept as the player's best, and the statistics counted the move and bites.
    std::istringstream lines(read_file(r.data() / "player1.txt"));
    std::vector<std::string> l;
    for (std::string s; std::getline(lines, s);) l.push_back(s);
    ASSERT_GE(l.size(), 121u);
    EXPECT_EQ(l[0], solution);
    int moves = 0, undos = 0, restarts = 0, seconds = 0, eaten = 0;
    ASSERT_EQ(std::sscanf(l[120].c_str(), "%d %d %d %d %d", &moves, &undos, &restarts, &seconds, &eaten), 5);
    EXPECT_GE(moves, 1);
    EXPECT_GE(eaten, 1);
    for (const char *f : {"before.tga", "moved.tga", "solved.tga"}) fs::remove(bin / f);
}

TEST(Level, LeavingAsksFirstUnlessEscape)
{
    struct Case {
        const char *name;
        const char *events; // after the room has opened
        bool stays;         // the room is still open when the script ends
    };
    Case cases[] = {
        // The leave button (500, 260) of an unsolved room asks first.
        {"leave button", "+0 move 560 270\n+10 down\n+2 up\n", true},
        // Yes (500, 290) after the leave button leaves.
        {"leave and yes", "+0 move 560 270\n+10 down\n+2 up\n+8 move 520 300\n+2 down\n+2 up\n", false},
        // Escape leaves at once.
        {"escape", "+10 key 27\n+1 keyup 27\n", false},
        // Space leaves only a solved room.
        {"space", "+10 key 32\n+1 keyup 32\n", true},
    };
    for (const Case &c : cases) {
        std::string script = std::to_string(ROOM_OPEN) + " move 300 300\n" + c.events + "+600 snap last.tga\n";
        GameRun r = run_game("leave", "--room 1 1", script);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.frames > ROOM_OPEN + 600, c.stays) << c.name << ": " << r.frames << " frames";
    }
    fs::remove(fs::path(QM_BINARY_DIR) / "bin" / "last.tga");
}

TEST(Level, ScreenshotsAreNumbered)
{
    GameRun r = run_game("shots", "--room 1 1",
                         std::to_string(ROOM_OPEN) + " key 112\n+1 keyup 112\n+10 key 112\n+1 keyup 112\n+10 key 112\n+10 keyup 112\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(r.home / "Desktop" / "Quillmoor Easy 1.tga"));
    EXPECT_TRUE(fs::exists(r.home / "Desktop" / "Quillmoor Easy 1 (2).tga"));
    EXPECT_TRUE(fs::exists(r.home / "Desktop" / "Quillmoor Easy 1 (3).tga"));
}

} // namespace
