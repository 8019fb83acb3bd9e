// The title screen end to end: the game started at its logo, driven by input scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/ruko.h"
#include "game/play/instructions.h"
#include "game/play/startup.h"
#include "game/play/title.h"
#include "game/rules/recording.h"
#include "tests/play/game_run.h"

namespace fs = std::filesystem;

namespace {

// The level tests' helpers for files, stored solutions and mouse drags.
using play_test::drags_for;
using play_test::lines_of;
using play_test::read_file;
using play_test::stored_solution;

// A key during the logo ends it; the title is up well before this frame.
constexpr int TITLE = 90;
// Long enough for a menu slide (40 ticks) to finish.
constexpr int SLIDE = 40;
// A last event far away: a run that ends before it was ended by the game itself.
constexpr int FAR = 5000;

const char *const SKIP_LOGO = "0 move 600 470\n30 key 32\n31 keyup 32\n";

// The game's settings after a first run in English.
const char *const SETTINGS =
    "current_set 0\ncurrent_player 0\nbutton_room 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \n"
    "path \nshow_black_line 1\nlanguage en\n";

struct GameRun {
    fs::path home;
    int status = -1;
    int frames = -1;
    fs::path data() const { return home / ".local/share/Quillmoor"; }
    fs::path shot(const std::string &name) const { return home / (name + ".tga"); }
};

// Runs the game with a fresh home folder holding the given files of its data folder.
GameRun run_game(const std::string &name, const std::string &script,
                 const std::map<std::string, std::string> &files = {})
{
    GameRun r;
    r.home = fs::path(QM_BINARY_DIR) / "test-homes" / ("title-" + name);
    fs::remove_all(r.home);
    fs::create_directories(r.home / "Desktop");
    fs::create_directories(r.data());
    for (const auto &[file, text] : files) std::ofstream(r.data() / file, std::ios::binary) << text;
    std::string body = script;
    // Snapshots land in the home folder.
    for (size_t at = body.find(" snap "); at != std::string::npos; at = body.find(" snap ", at + 1))
        body.insert(at + 6, r.home.string() + "/");
    fs::path script_path = r.home / "input.script";
    std::ofstream(script_path) << SKIP_LOGO << body << FAR << " snap "
                               << (r.home / "never.tga").string() << "\n";
    std::string cmd = "cd '" + std::string(QM_BINARY_DIR) + "/bin' && HOME='" + r.home.string() +
                      "' XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_VIDEODRIVER=dummy "
                      "SDL_AUDIODRIVER=dummy QM_SCREEN_SHAKE=0 ./quillmoor --script '" +
                      script_path.string() + "' --timedemo > '" + (r.home / "out.txt").string() +
                      "' 2>&1";
    int s = std::system(cmd.c_str());
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    std::string out = read_file(r.home / "out.txt");
    size_t at = out.find("timedemo: ");
    if (at != std::string::npos) r.frames = std::atoi(out.c_str() + at + 10);
    return r;
}

std::string click(int frame, int x, int y)
{
    return std::to_string(frame) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(frame + 2) + " down\n" + std::to_string(frame + 4) + " up\n";
}

std::string key(int frame, int code)
{
    return std::to_string(frame) + " key " + std::to_string(code) + "\n" +
           std::to_string(frame + 1) + " keyup " + std::to_string(code) + "\n";
}

std::string snap(int frame, const std::string &name)
{
    return std::to_string(frame) + " snap " + name + ".tga\n";
}

struct Picture {
    ruko_bitmap *bmp = nullptr;
    explicit Picture(const fs::path &p) { bmp = ruko_load_tga(p.c_str(), 0); }
    ~Picture() { ruko_destroy_bitmap(bmp); }
    int at(int x, int y) const { return ruko_getpixel(bmp, x, y); }
};

double changed(const Picture &a, const Picture &b, int x1, int y1, int x2, int y2)
{
    int n = 0, d = 0;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++, n++) d += a.at(x, y) != b.at(x, y);
    return n ? double(d) / n : 0;
}

// The archive and the language tables, read here to draw what the game should have drawn.
struct Archive {
    cpod *pods[256] = {};
    Archive()
    {
        cpod_set_init(pods);
        ruko_load_pod_set((std::string(QM_BINARY_DIR) + "/bin/brix.dat").c_str(), pods);
    }
    ~Archive() { cpod_set_clear(pods); }
    ruko_bitmap *bitmap(int pod, int item)
    {
        return static_cast<ruko_bitmap *>(cpod_get_item(pods[pod], item, CPOD_BITMAP));
    }
    std::string text(int language, const char *key, int line)
    {
        auto *f = static_cast<ruko_file *>(cpod_get_item(pods[POD_LANGUAGES], language, CPOD_FILE));
        if (!f) return "";
        f->pos = 0;
        struct stable *t = ruko_load_stable_from_file(f);
        std::string s = ruko_sts(t, key, line);
        ruko_destroy_stable(t);
        return s;
    }
};

Archive &archive()
{
    static Archive a;
    return a;
}

// Pixels of a drawing that the picture does not show: 0 means the picture holds it exactly.
// The drawing is made on an empty page; its untouched (0) pixels are not compared.
template <typename Draw> int missing(const Picture &shot, int &drawn, Draw draw)
{
    ruko_bitmap *page = ruko_create_bitmap(640, 480, 8);
    ruko_clear_bitmap(page);
    draw(page);
    int miss = 0;
    drawn = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            int c = ruko_getpixel(page, x, y);
            if (c == 0) continue;
            drawn++;
            miss += shot.at(x, y) != c;
        }
    ruko_destroy_bitmap(page);
    return miss;
}

int missing_text(const Picture &shot, const std::string &text, int font, int x, int y, int flags,
                 int colour)
{
    int drawn = 0;
    int miss = missing(shot, drawn, [&](ruko_bitmap *page) {
        ruko_draw_text_ex(page, text.c_str(), archive().pods[font], x, y, flags,
                          static_cast<uint32_t>(colour));
    });
    EXPECT_GT(drawn, 0) << "\"" << text << "\" draws nothing";
    return miss;
}

// The light of a room window: the colour at its centre.
int window_light(const Picture &shot, int room)
{
    return shot.at(window_position[room][0] + 1 - 1, window_position[room][1] + 2 - 2);
}

std::string config_value(const GameRun &r, const std::string &key)
{
    for (const std::string &l : lines_of(read_file(r.data() / "config.txt")))
        if (l.rfind(key + " ", 0) == 0 || l == key)
            return l.size() > key.size() ? l.substr(key.size() + 1) : "";
    return "<missing>";
}

// A player file: the given rooms of the Easy set solved, and the Easy counters.
std::string player_file(const std::map<int, std::string> &solved,
                        const std::string &easy_counters = "0 0 0 0 0 ")
{
    std::string text;
    for (int i = 0; i < 120; i++) {
        auto it = solved.find(i);
        text += (it != solved.end() ? it->second : "") + "\n";
    }
    text += easy_counters + "\n0 0 0 0 0 \n0 0 0 0 0 \n";
    return text;
}

// Buttons by their centres.
const int MENU_PLAY[2] = {420, 220}, MENU_HOW[2] = {420, 245};
const int PREV_ROOM[2] = {350, 280}, NEXT_ROOM[2] = {490, 280};
const int NEXT_PLAYER[2] = {490, 340}, PREV_PLAYER[2] = {350, 340}, PLAY_ROOM[2] = {420, 280};
const int GERMAN[2] = {420, 295}, LANGUAGE_BACK[2] = {420, 345};
const int NEXT_PAGE[2] = {308, 405}, PAGE_DONE[2] = {512, 400};

TEST(Title, FirstRunChoosesTheLanguageThenTheMainMenu)
{
    std::string s = snap(TITLE, "first") + click(TITLE + 5, GERMAN[0], GERMAN[1]) +
                    "+30 move 600 470\n" + snap(TITLE + 40, "german") +
                    click(TITLE + 45, LANGUAGE_BACK[0], LANGUAGE_BACK[1]) + "+2 move 600 470\n" +
                    snap(TITLE + 50 + SLIDE, "menu") + key(TITLE + 55 + SLIDE, 27);
    GameRun r = run_game("first", s);
    ASSERT_EQ(r.status, 0) << read_file(r.home / "out.txt");
    // Escape quits only from the main menu: the back button went there.
    EXPECT_LT(r.frames, FAR) << "Escape did not quit";

    Picture first(r.shot("first")), german(r.shot("german")), menu(r.shot("menu"));
    ASSERT_TRUE(first.bmp && german.bmp && menu.bmp);
    // The language heading sits 25 pixels above the English button, in the language of the moment.
    std::string heading_en = archive().text(0, "INTERFACE", 20),
                heading_de = archive().text(2, "INTERFACE", 20);
    ASSERT_NE(heading_en, heading_de);
    EXPECT_EQ(missing_text(first, heading_en, POD_FONT, 420, 210, 2, 0), 0);
    EXPECT_EQ(missing_text(german, heading_de, POD_FONT, 420, 210, 2, 0), 0);
    // In the main menu the language buttons have slid away.
    EXPECT_GT(changed(german, menu, 360, 305, 480, 355), 0.3);

    EXPECT_EQ(config_value(r, "language"), "de");
    EXPECT_EQ(config_value(r, "current_set"), "0");
    EXPECT_EQ(config_value(r, "current_player"), "0");
    EXPECT_EQ(config_value(r, "button_room"), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ");
    EXPECT_EQ(config_value(r, "show_black_line"), "1");
    EXPECT_EQ(config_value(r, "community_page"), "");
}

TEST(Title, RoomArrowsGoRound)
{
    struct Case {
        const char *name;
        int start; // the selected room (0-based) in config.txt
        std::vector<const int *> presses;
        int expected;
    };
    const Case cases[] = {
        {"previous on room 1", 0, {PREV_ROOM}, 39},
        {"next on room 40", 39, {NEXT_ROOM}, 0},
        {"next then previous", 5, {NEXT_ROOM, NEXT_ROOM, PREV_ROOM}, 6},
    };
    for (const Case &c : cases) {
        std::string settings = SETTINGS;
        settings.replace(settings.find("button_room 0"), 13,
                         "button_room " + std::to_string(c.start));
        std::string s = click(TITLE, MENU_PLAY[0], MENU_PLAY[1]);
        int f = TITLE + SLIDE;
        for (const int *p : c.presses) {
            s += click(f, p[0], p[1]);
            f += 10;
        }
        s += key(f, 27) + key(f + SLIDE, 27);
        GameRun r = run_game("arrows", s, {{"config.txt", settings}});
        ASSERT_EQ(r.status, 0) << c.name;
        EXPECT_LT(r.frames, FAR) << c.name;
        std::string rooms = config_value(r, "button_room");
        EXPECT_EQ(std::atoi(rooms.c_str()), c.expected) << c.name << ": " << rooms;
    }
}

TEST(Title, PointingAtAWindowPreviewsItsRoom)
{
    // Window 3 overlaps window 4, which lies above it: the nearer one still takes the pointer.
    int wx = window_position[2][0] + 1, wy = window_position[2][1] + 2;
    std::string s = click(TITLE, MENU_PLAY[0], MENU_PLAY[1]) + "+5 move 600 470\n" +
                    snap(TITLE + SLIDE + 20, "selected") + std::to_string(TITLE + SLIDE + 25) +
                    " move " + std::to_string(wx) + " " + std::to_string(wy) + "\n" +
                    snap(TITLE + SLIDE + 30, "pointed") + std::to_string(TITLE + SLIDE + 35) +
                    " move 600 470\n" + snap(TITLE + SLIDE + 40, "away") +
                    key(TITLE + SLIDE + 45, 27) + key(TITLE + 2 * SLIDE + 45, 27);
    GameRun r = run_game("preview", s, {{"config.txt", SETTINGS}});
    ASSERT_EQ(r.status, 0);
    EXPECT_LT(r.frames, FAR);
    Picture selected(r.shot("selected")), pointed(r.shot("pointed")), away(r.shot("away"));
    ASSERT_TRUE(selected.bmp && pointed.bmp && away.bmp);
    // The preview and its caption: room 3 while the pointer is on its window, room 1 again after.
    EXPECT_GT(changed(selected, pointed, 360, 130, 480, 250), 0.05);
    EXPECT_EQ(changed(selected, away, 360, 85, 480, 250), 0.0);
    auto caption = [](int room) {
        char text[64];
        std::snprintf(text, sizeof text, archive().text(0, "INTERFACE", 13).c_str(), room);
        return std::string(text);
    };
    int drawn = 0;
    auto room_caption = [&](const Picture &p, int room) {
        return missing(p, drawn, [&](ruko_bitmap *page) {
            ruko_draw_text_phat(page, caption(room).c_str(), archive().pods[POD_FONT], 420, 90, 3,
                                0, 15);
        });
    };
    EXPECT_EQ(room_caption(pointed, 3), 0);
    EXPECT_EQ(room_caption(away, 1), 0);
    // The pointed window is lit while the pointer is on it.
    EXPECT_EQ(window_light(pointed, 2), 47);
    EXPECT_NE(window_light(pointed, 3), 47);
}

TEST(Title, SolvingARoomFromTheMapLightsItsWindow)
{
    std::string solution = stored_solution(1);
    ASSERT_FALSE(solution.empty());
    std::string s =
        click(TITLE, MENU_PLAY[0], MENU_PLAY[1]) + click(TITLE + SLIDE, PLAY_ROOM[0], PLAY_ROOM[1]);
    int f = drags_for(solution, TITLE + SLIDE + 60, s);
    // The continue button rises into place; after it the map shows again.
    s += click(f + 210, 320, 430) + "+2 move 600 470\n";
    // Late enough that the balloons and confetti rising from the window have cleared its light.
    s += snap(f + 1200, "back") + key(f + 1205, 27) + key(f + 1205 + SLIDE, 27);
    GameRun r = run_game("solve", s, {{"config.txt", SETTINGS}});
    ASSERT_EQ(r.status, 0);
    EXPECT_LT(r.frames, FAR) << "did not come back to the title";
    Picture back(r.shot("back"));
    ASSERT_TRUE(back.bmp);
    EXPECT_EQ(window_light(back, 0), 47) << "the solved room's window is lit";
    EXPECT_NE(window_light(back, 2), 47);
    // The selection moved on to the next unsolved room.
    EXPECT_EQ(std::atoi(config_value(r, "button_room").c_str()), 1);
    std::vector<std::string> l = lines_of(read_file(r.data() / "player1.txt"));
    ASSERT_GE(l.size(), 1u);
    EXPECT_EQ(l[0], solution);
}

TEST(Title, PlayersKeepTheirOwnSolutions)
{
    const std::string a = stored_solution(1), b = stored_solution(2);
    ASSERT_FALSE(a.empty() || b.empty());
    std::map<std::string, std::string> files = {
        {"config.txt", SETTINGS},
        {"player1.txt", player_file({{0, a}, {1, b}})},
        {"player2.txt", player_file({{5, a}})},
    };
    // The lighting sweep takes 120 ticks (about 85 frames) after each change.
    int f = TITLE + SLIDE + 100;
    std::string s = click(TITLE, MENU_PLAY[0], MENU_PLAY[1]) + "+5 move 600 470\n" +
                    snap(f, "player1") + click(f + 5, NEXT_PLAYER[0], NEXT_PLAYER[1]) +
                    "+2 move 600 470\n" + snap(f + 110, "player2") +
                    click(f + 115, PREV_PLAYER[0], PREV_PLAYER[1]) + "+2 move 600 470\n" +
                    // Shift-D forgets the displayed room: room 1, the selection.
                    std::to_string(f + 230) + " key 304\n" + key(f + 232, 100) +
                    std::to_string(f + 235) + " keyup 304\n" + snap(f + 240, "forgotten") +
                    key(f + 245, 27) + key(f + 245 + SLIDE, 27);
    GameRun r = run_game("players", s, files);
    ASSERT_EQ(r.status, 0);
    Picture p1(r.shot("player1")), p2(r.shot("player2")), forgotten(r.shot("forgotten"));
    ASSERT_TRUE(p1.bmp && p2.bmp && forgotten.bmp);
    EXPECT_EQ(window_light(p1, 0), 47);
    EXPECT_EQ(window_light(p1, 1), 47);
    EXPECT_NE(window_light(p1, 5), 47);
    EXPECT_NE(window_light(p2, 0), 47);
    EXPECT_EQ(window_light(p2, 5), 47);
    EXPECT_NE(window_light(forgotten, 0), 47);
    EXPECT_EQ(window_light(forgotten, 1), 47);

    std::vector<std::string> l1 = lines_of(read_file(r.data() / "player1.txt"));
    std::vector<std::string> l2 = lines_of(read_file(r.data() / "player2.txt"));
    ASSERT_GE(l1.size(), 121u);
    ASSERT_GE(l2.size(), 121u);
    EXPECT_EQ(l1[0], "") << "Shift-D forgot room 1";
    EXPECT_EQ(l1[1], b);
    EXPECT_EQ(l2[5], a);
}

// Progress on the castle: on the main menu only the solved rooms' windows are lit, with warm
// light round them; in the room map the lit windows glow too and an arrow in the cycling colour
// bobs over the next room to play.
TEST(Title, TheCastleShowsWhichRoomsAreSolved)
{
    std::map<int, std::string> five;
    for (int r = 0; r < 5; r++) five[r] = stored_solution(r + 1);
    // Lines that are not recordings are kept but light nothing.
    five[5] = "garbage line";
    five[6] = "M0";
    five[7] = "Sxx";
    std::string s = snap(TITLE + 60, "menu") + click(TITLE + 62, MENU_PLAY[0], MENU_PLAY[1]) +
                    "+2 move 600 470\n" + snap(TITLE + SLIDE + 160, "map") +
                    key(TITLE + SLIDE + 165, 27) + key(TITLE + 2 * SLIDE + 170, 27);
    GameRun none = run_game("castle-none", s, {{"config.txt", SETTINGS}});
    GameRun some =
        run_game("castle-five", s, {{"config.txt", SETTINGS}, {"player1.txt", player_file(five)}});
    ASSERT_EQ(none.status, 0);
    ASSERT_EQ(some.status, 0);
    Picture dark(none.shot("menu")), menu(some.shot("menu")), map(some.shot("map"));
    ASSERT_TRUE(dark.bmp && menu.bmp && map.bmp);
    auto glows = [](const Picture &p, int room) {
        int wx = window_position[room][0], wy = window_position[room][1];
        return p.at(wx - 1, wy + 2) == 97 && p.at(wx + 2, wy + 2) == 97;
    };
    for (int r = 0; r < 40; r++) {
        EXPECT_NE(window_light(dark, r), 47) << "room " << r + 1 << " lit before it is solved";
        EXPECT_FALSE(glows(dark, r)) << "room " << r + 1;
        EXPECT_EQ(window_light(menu, r) == 47, r < 5) << "room " << r + 1 << " on the menu";
        EXPECT_EQ(glows(menu, r), r < 5) << "room " << r + 1 << " on the menu";
        if (r < 5) { EXPECT_TRUE(glows(map, r)) << "room " << r + 1 << " in the map"; }
    }
    // The arrow over room 6's window: cycling colours with a dark rim.
    int wx = window_position[5][0], wy = window_position[5][1], arrow = 0;
    for (int y = wy - 17; y < wy - 6; y++)
        for (int x = wx - 4; x <= wx + 5; x++)
            for (int c : {69, 45, 79, 127, 66, 64, 60, 68}) arrow += map.at(x, y) == c;
    EXPECT_GE(arrow, 12);
}

// Holding the top flag shows the player's totals on a panel beside it: the heading, the
// counters' names on the left and their figures right-aligned in one column, and the set's
// rooms solved of 40 in words and as a bar of a cell per room.
TEST(Title, TheTopFlagShowsThePlayersCounters)
{
    // moves, undos, restarts, seconds, eaten of the Easy set; rooms 1, 2 and 7 solved.
    std::map<int, std::string> solved = {
        {0, stored_solution(1)}, {1, stored_solution(2)}, {6, stored_solution(7)}};
    std::map<std::string, std::string> files = {
        {"config.txt", SETTINGS}, {"player1.txt", player_file(solved, "11 22 33 3725 44 ")}};
    std::string s = std::to_string(TITLE) + " move 186 92\n" + std::to_string(TITLE + 2) +
                    " down\n" + snap(TITLE + 10, "flag") + std::to_string(TITLE + 12) + " up\n" +
                    snap(TITLE + 20, "letgo") + key(TITLE + 25, 27);
    GameRun r = run_game("flag", s, files);
    ASSERT_EQ(r.status, 0);
    EXPECT_LT(r.frames, FAR);
    Picture flag(r.shot("flag")), let_go(r.shot("letgo"));
    ASSERT_TRUE(flag.bmp && let_go.bmp);
    const int px = 206, py = 8; // the panel's top left
    // The panel is there while the flag is held, and gone after.
    EXPECT_GT(changed(flag, let_go, px, py, px + 260, py + 158), 0.5);
    auto label = [](int line) { return archive().text(0, "PLAYER_TOTALS", line); };
    const std::string figures[6] = {"44", "11", "22", "33", "1:02:05", std::to_string(3)};
    int score = 0;
    for (int room : {1, 2, 7}) score += rec_count_moves(stored_solution(room).c_str());
    for (int i = 0; i < 6; i++) {
        int y = py + 36 + 13 * i;
        std::string figure = i == 5 ? std::to_string(score) : figures[i];
        EXPECT_EQ(missing_text(flag, label(i + 1), POD_FONT, px + 20, y, RUKO_TEXT_COLOUR, 44), 0)
            << label(i + 1);
        EXPECT_EQ(missing_text(flag, figure, POD_FONT, px + 240, y,
                               RUKO_TEXT_COLOUR | RUKO_TEXT_RIGHT, 15),
                  0)
            << figure;
    }
    char progress[128];
    std::snprintf(progress, sizeof progress, label(7).c_str(), 3, 40);
    EXPECT_EQ(missing_text(flag, progress, POD_FONT, px + 130, py + 116,
                           RUKO_TEXT_COLOUR | RUKO_TEXT_CENTRE, 106),
              0);
    for (int room = 0; room < 40; room++)
        EXPECT_EQ(flag.at(px + 30 + 5 * room + 1, py + 135) == 47, solved.count(room) == 1)
            << "room " << room + 1 << " in the bar";
}

TEST(Title, InstructionPages)
{
    std::string s =
        click(TITLE, MENU_HOW[0], MENU_HOW[1]) + "+5 move 600 470\n" + snap(TITLE + 20, "page1");
    int f = TITLE + 25;
    for (int page = 2; page <= 7; page++) {
        s += click(f, NEXT_PAGE[0], NEXT_PAGE[1]) + "+5 move 600 470\n" +
             snap(f + 10, "page" + std::to_string(page));
        f += 15;
    }
    // Once more where the next button was: the last page stays.
    s += click(f, NEXT_PAGE[0], NEXT_PAGE[1]) + "+5 move 600 470\n" + snap(f + 10, "after");
    // Done closes the pages; Escape then quits from the main menu.
    s += click(f + 15, PAGE_DONE[0], PAGE_DONE[1]) + key(f + 30, 27);
    GameRun r = run_game("pages", s, {{"config.txt", SETTINGS}});
    ASSERT_EQ(r.status, 0);
    EXPECT_LT(r.frames, FAR);
    Picture page1(r.shot("page1")), page2(r.shot("page2")), page6(r.shot("page6")),
        page7(r.shot("page7")), after(r.shot("after"));
    ASSERT_TRUE(page1.bmp && page2.bmp && page6.bmp && page7.bmp && after.bmp);

    // No previous button on page 1, no next button on page 7.
    EXPECT_GT(changed(page1, page2, 178, 395, 198, 415), 0.3);
    EXPECT_EQ(changed(page6, page7, 178, 395, 198, 415), 0.0);
    EXPECT_GT(changed(page6, page7, 298, 395, 318, 415), 0.3);
    char counter[64];
    std::snprintf(counter, sizeof counter, archive().text(0, "INSTRUCTIONS_EXTRA", 0).c_str(), 7,
                  7);
    EXPECT_EQ(missing_text(after, counter, POD_FONT_SMALL, 248, 400, 3, 32), 0);
    EXPECT_EQ(changed(page7, after, 40, 40, 440, 440), 0.0);

    // A line holding only a picture code shows that picture centred on x 248.
    for (int n = 1; n <= 20; n++) {
        std::string line = archive().text(0, "INSTRUCTIONS_1", n);
        if (line.size() != 3 || line[0] != '&' || line[1] != 'C') continue;
        ruko_bitmap *pic = archive().bitmap(POD_INSTRUCTIONS, 8 + picture_code_number(line[2]));
        ASSERT_TRUE(pic);
        int y = 104 + 14 * (n - 1) + 6 - pic->h / 2;
        int drawn = 0;
        int miss = missing(page1, drawn, [&](ruko_bitmap *page) {
            ruko_draw_sprite(pic, page, 0, 0, 248 - pic->w / 2, y, pic->w, pic->h);
        });
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(miss, 0) << "line " << n << " " << line;
    }
}

// Leaving a room with the instruction pages open closes them: the map comes back as it does
// without them, and its buttons answer.
TEST(Title, LeavingARoomClosesTheInstructionPages)
{
    GameRun runs[2];
    for (int pages = 0; pages < 2; pages++) {
        std::string s = click(TITLE, MENU_PLAY[0], MENU_PLAY[1]) +
                        click(TITLE + SLIDE, PLAY_ROOM[0], PLAY_ROOM[1]) + "+2 move 600 470\n";
        int f = TITLE + SLIDE + 60;
        if (pages) s += key(f, 282);
        s += key(f + 30, 27) + snap(f + 200, "map");
        // Escape from the map, then from the main menu, quits.
        s += key(f + 205, 27) + key(f + 205 + SLIDE, 27);
        runs[pages] =
            run_game(pages ? "leave-pages" : "leave-plain", s, {{"config.txt", SETTINGS}});
        ASSERT_EQ(runs[pages].status, 0);
        EXPECT_LT(runs[pages].frames, FAR) << "pages " << pages << ": the game did not quit";
    }
    Picture plain(runs[0].shot("map")), after_pages(runs[1].shot("map"));
    ASSERT_TRUE(plain.bmp && after_pages.bmp);
    EXPECT_LT(changed(plain, after_pages, 40, 40, 440, 440), 0.05);
}

TEST(Title, PictureCodes)
{
    const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'p', 25}, {'z', 35},
                                          {'A', 0}, {'&', 0}, {' ', 0},  {'{', 0},  {'/', 0}};
    for (auto [c, n] : cases) EXPECT_EQ(picture_code_number(c), n) << c;
}

TEST(Title, EasedSlidesRunBetweenTheEnds)
{
    title_state = 1;
    last_title_state = 0;
    transition_t_max = 80;
    int last_in = 65537, last_out = -1;
    for (transition_t = 80; transition_t >= 0; transition_t -= 2) {
        int in = get_transition_t(1), out = get_transition_t(0);
        EXPECT_LE(in, last_in);
        EXPECT_GE(out, last_out);
        EXPECT_EQ(get_transition_t(3), 65536);
        last_in = in;
        last_out = out;
    }
    transition_t = 80;
    EXPECT_EQ(get_transition_t(1), 65536);
    EXPECT_EQ(get_transition_t(0), 0);
    transition_t = 0;
    EXPECT_EQ(get_transition_t(1), 0);
    EXPECT_EQ(get_transition_t(0), 65536);
    transition_t = 40;
    EXPECT_EQ(get_transition_t(1), 32768);
}

} // namespace

namespace {

// The menus by keys alone: Down steps the focus through a state's buttons, Return presses the
// focused one: options, then language, then German; Escape goes back and quits.
TEST(Title, ArrowsAndReturnDriveTheMenus)
{
    const int DOWN = 274, RETURN = 13;
    std::string s;
    int f = TITLE;
    auto tap = [&](int code, int wait) {
        s += key(f, code);
        f += wait;
    };
    for (int i = 0; i < 4; i++) tap(DOWN, 3); // room map, instructions, editor, options
    s += snap(f, "focus");
    tap(RETURN, SLIDE + 5);                   // the options
    for (int i = 0; i < 4; i++) tap(DOWN, 3); // sound, music, window, language
    tap(RETURN, SLIDE + 5);                   // the languages
    for (int i = 0; i < 3; i++) tap(DOWN, 3); // English, French, German
    tap(RETURN, 10);
    tap(27, SLIDE + 5); // back to the main menu
    tap(27, 10);        // and quit
    GameRun r = run_game("keys-menus", s, {{"config.txt", SETTINGS}});
    ASSERT_EQ(r.status, 0);
    EXPECT_LT(r.frames, FAR) << "Escape did not quit";
    EXPECT_EQ(config_value(r, "language"), "de");
    Picture focus(r.shot("focus"));
    ASSERT_TRUE(focus.bmp);
    // The focus frame round the options button (360, 285 + 30 slide room: its place).
    int framed = 0;
    for (int x = 356; x < 484; x++) framed += ruko_getpixel(focus.bmp, x, 283) == 64;
    EXPECT_GT(framed, 0) << "no focus frame above the options button";
}

} // namespace

// The set arrows step over the sets whose pod holds no rooms, for archives without and with
// the Medium and Hard rooms.
TEST(TitleSets, ArrowsSkipSetsWithoutRooms)
{
    cpod *saved[3];
    for (int s = 0; s < 3; s++) saved[s] = gfx_pod[POD_ROOMS + s];
    auto with_rooms = [] {
        cpod *pod = ruko_create_pod(0);
        cpod_add_item(pod, CPOD_BITMAP, ruko_create_bitmap(30, 30, 8));
        return pod;
    };
    struct Case {
        const char *what;
        bool has[3];
        int from, step, to;
    } cases[] = {
        {"Easy only", {true, false, false}, 0, 1, 0},
        {"Easy only, back", {true, false, false}, 0, -1, 0},
        {"Easy and Hard", {true, false, true}, 0, 1, 2},
        {"Easy and Hard, on", {true, false, true}, 2, 1, 0},
        {"Easy and Hard, back", {true, false, true}, 0, -1, 2},
        {"all three", {true, true, true}, 0, 1, 1},
        {"all three, back", {true, true, true}, 0, -1, 2},
        {"all three, back from Medium", {true, true, true}, 1, -1, 0},
        {"an empty pod counts as none", {true, true, false}, 1, 1, 0},
    };
    for (const Case &c : cases) {
        for (int s = 0; s < 3; s++)
            gfx_pod[POD_ROOMS + s] = c.has[s] ? with_rooms()
                                     : s == 2 ? ruko_create_pod(0)
                                              : nullptr;
        for (int s = 0; s < 3; s++) EXPECT_EQ(set_has_rooms(s), c.has[s]) << c.what << " set " << s;
        EXPECT_EQ(next_set_with_rooms(c.from, c.step), c.to) << c.what;
        for (int s = 0; s < 3; s++) ruko_destroy_pod(gfx_pod[POD_ROOMS + s]);
    }
    for (int s = 0; s < 3; s++) gfx_pod[POD_ROOMS + s] = saved[s];
}
