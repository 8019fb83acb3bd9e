// The game's settings lines, its derived palettes and colour tables, and the preview shrinkers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ruko.h"
#include "game/play/colours.h"
#include "game/play/startup.h"
#include "game/rules/level_state.h"
#include "tests/play/game_archive.h"
#include "tests/play/game_run.h"

using namespace play_test;

namespace {

// ---- the game's lines in config.txt ----

struct Settings {
    int set, player, black_line, language, room0, room14;
    std::string path;
};

// The defaults of a first start (brix_init_config also measures the display, which needs video).
void defaults()
{
    current_set = current_player = 0;
    show_black_line = 1;
    for (int32_t &r : button_room) r = 0;
    language_code = LANG_CODE('e', 'n');
    loadsave_path[0] = 0;
}

Settings current()
{
    return {current_set,    current_player,  show_black_line, language_code,
            button_room[0], button_room[14], loadsave_path};
}

TEST(Settings, LinesAreReadClampedAndCut)
{
    const std::string long_folder = "/" + std::string(200, 'a') + "/";
    // The line is cut at 255 characters: the second folder's separator falls beyond the cut.
    const std::string long_line = "path " + long_folder + std::string(100, 'b') + "/room.txt";
    struct Case {
        std::string line;
        Settings want; // after the defaults
    };
    const int en = LANG_CODE('e', 'n');
    const Case cases[] = {
        {"current_set 1", {1, 0, 1, en, 0, 0, ""}},
        {"current_set 7", {2, 0, 1, en, 0, 0, ""}},
        {"current_set -1", {0, 0, 1, en, 0, 0, ""}},
        {"current_player 4", {0, 4, 1, en, 0, 0, ""}},
        {"current_player -3", {0, 0, 1, en, 0, 0, ""}},
        {"current_player 12", {0, 4, 1, en, 0, 0, ""}},
        {"show_black_line 0", {0, 0, 0, en, 0, 0, ""}},
        {"language de", {0, 0, 1, LANG_CODE('d', 'e'), 0, 0, ""}},
        {"language it", {0, 0, 1, LANG_CODE('i', 't'), 0, 0, ""}},
        {"button_room 5 1 2 3 4 5 6 7 8 9 10 11 12 13 39", {0, 0, 1, en, 5, 39, ""}},
        {"button_room 7 8", {0, 0, 1, en, 7, 0, ""}},
        {"path /home/someone/rooms/castle.txt", {0, 0, 1, en, 0, 0, "/home/someone/rooms/"}},
        {"path C:\\rooms\\castle.txt", {0, 0, 1, en, 0, 0, "C:\\rooms\\"}},
        {"path castle.txt", {0, 0, 1, en, 0, 0, ""}},
        {"path", {0, 0, 1, en, 0, 0, ""}},
        {long_line, {0, 0, 1, en, 0, 0, long_folder}},
        {"no_such_key 3", {0, 0, 1, en, 0, 0, ""}},
        // Only values the game can use: a room index past the set overflowed the side panel.
        {"show_black_line 5", {0, 0, 1, en, 0, 0, ""}},
        {"show_black_line -5", {0, 0, 0, en, 0, 0, ""}},
        {"button_room 2147483647 0 0 0 0 0 0 0 0 0 0 0 0 0 -2147483647", {0, 0, 1, en, 39, 0, ""}},
        {"button_room 40 1 2 3 4 5 6 7 8 9 10 11 12 13 -1", {0, 0, 1, en, 39, 0, ""}},
    };
    // The screen shake: on by default, off with 0, and any other number is on.
    const std::pair<const char *, int> shakes[] = {
        {"screen_shake 0", 0}, {"screen_shake 1", 1}, {"screen_shake 5", 1}, {"no_such_key", 1}};
    for (auto [line, want] : shakes) {
        screen_shake = 1;
        brix_load_config(line);
        EXPECT_EQ(screen_shake, want) << line;
    }
    screen_shake = 1;
    for (const Case &c : cases) {
        defaults();
        brix_config_loaded = 0;
        brix_load_config(c.line.c_str());
        Settings got = current();
        const std::string &l = c.line.size() > 40 ? c.line.substr(0, 40) + "..." : c.line;
        EXPECT_EQ(got.set, c.want.set) << l;
        EXPECT_EQ(got.player, c.want.player) << l;
        EXPECT_EQ(got.black_line, c.want.black_line) << l;
        EXPECT_EQ(got.language, c.want.language) << l;
        EXPECT_EQ(got.room0, c.want.room0) << l;
        EXPECT_EQ(got.room14, c.want.room14) << l;
        EXPECT_EQ(got.path, c.want.path) << l;
        EXPECT_EQ(brix_config_loaded, 1) << l;
    }
    // Blank lines are no game settings: a file of engine lines alone is still a first run.
    for (const char *blank : {"", " ", "\t \r"}) {
        brix_config_loaded = 0;
        brix_load_config(blank);
        EXPECT_EQ(brix_config_loaded, 0) << "[" << blank << "]";
    }
    defaults();
}

// A config.txt of engine lines alone (the way a player sets the window before the first run)
// still starts as a first run: the defaults are set and the title would ask for the language.
TEST(Settings, EngineLinesAloneAreAFirstRun)
{
    GameRun r = run_game("settings-engine-only", "--room 1 1", "0 move 600 470\n", "windowed 1\n");
    ASSERT_EQ(r.status, 0) << r.out();
    EXPECT_NE(r.log().find("brix_init_config: Setting default configuration."), std::string::npos)
        << r.log();
}

// Through the game itself: no config.txt gives the defaults; a file's odd values come back
// clamped, and an unknown language is played in English but kept as written.
TEST(Settings, WrittenBackByTheGame)
{
    GameRun fresh = run_game("settings-fresh", "--room 1 1", "0 move 600 470\n+60 move 600 460\n");
    ASSERT_EQ(fresh.status, 0) << fresh.out();
    std::string written = read_file(fresh.data() / "config.txt");
    for (const char *line :
         {"\ncurrent_set 0\n", "\ncurrent_player 0\n",
          "\nbutton_room 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \n", "\nshow_black_line 1\n",
          "\nlanguage en\n", "\nscreen_shake 1\n", "\nsound_volume 256", "\nmusic_volume 192"})
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
    EXPECT_NE(fresh.log().find("brix_init_config: Setting default configuration.\n"),
              std::string::npos);

    GameRun odd = run_game(
        "settings-odd", "--room 1 1", "0 move 600 470\n+60 move 600 460\n",
        "current_set 7\ncurrent_player -3\nlanguage it\npath /home/someone/rooms/castle.txt\n"
        "button_room 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\nscreen_shake 0\n");
    ASSERT_EQ(odd.status, 0) << odd.out();
    written = read_file(odd.data() / "config.txt");
    // (The room given on the command line sets current_set, so the file's 7 is not seen here.)
    for (const char *line :
         {"\ncurrent_player 0\n", "\nlanguage it\n", "\npath /home/someone/rooms/\n",
          "\nbutton_room 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 \n", "\nscreen_shake 0\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
    EXPECT_EQ(odd.log().find("brix_init_config"), std::string::npos);
}

// ---- palettes and colour tables ----

class Colours : public ::testing::Test {
protected:
    static cpod *stored[256]; // a second copy of the archive: the palettes as stored
    static void SetUpTestSuite()
    {
        if (!load_game_archive()) return;
        cpod_set_init(stored);
        std::string path = std::string(QM_BINARY_DIR) + "/bin/brix.dat";
        ruko_load_pod_set(path.c_str(), stored);
    }
    static void TearDownTestSuite() { cpod_set_clear(stored); }
    void SetUp() override
    {
        if (!load_game_archive() || !stored[0]) GTEST_SKIP() << "no built archive";
    }
    static const uint8_t *stored_palette(int item)
    {
        return static_cast<const uint8_t *>(cpod_get_item(stored[0], item, CPOD_PALETTE));
    }
};
cpod *Colours::stored[256];

long distance(const uint8_t *pal, int i, int r, int g, int b)
{
    long dr = pal[i * 3] - r, dg = pal[i * 3 + 1] - g, db = pal[i * 3 + 2] - b;
    return dr * dr + dg * dg + db * db;
}

// True when colour c of pal is as close to (r, g, b) as any colour of pal.
bool nearest(const uint8_t *pal, int c, int r, int g, int b)
{
    long d = distance(pal, c, r, g, b);
    for (int i = 0; i < 256; i++)
        if (distance(pal, i, r, g, b) < d) return false;
    return true;
}

TEST_F(Colours, DerivedPalettes)
{
    const uint8_t *p1 = stored_palette(1), *p2 = stored_palette(2), *p3s = stored_palette(3),
                  *p5 = stored_palette(5);
    ASSERT_TRUE(p1 && p2 && p3s && p5);
    const uint8_t *p3 = game_palette(3), *p6 = game_palette(6), *p7 = game_palette(7),
                  *p8 = game_palette(8);
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++) {
            int k = i * 3 + c;
            int game = i < 128 ? p1[k] : i < 252 ? p2[k] : p3s[k];
            ASSERT_EQ(p3[k], game) << "game palette colour " << i;
            ASSERT_EQ(p6[k], i < 128 ? p1[k] : p5[k]) << "editor palette colour " << i;
            bool upper = i >= 128 && i < 252;
            int dimmed = c == 2 ? 3 * game / 5 : game / 2;
            ASSERT_EQ(p7[k], upper ? dimmed : game) << "dimmed palette colour " << i;
            int s = (p3[i * 3] + p3[i * 3 + 1] + p3[i * 3 + 2]) / 2;
            int moon = c == 2 ? 30 * s / 256 + 40 : 20 * s / 256 + 20;
            ASSERT_EQ(p8[k], upper ? moon : game) << "moonlit palette colour " << i;
        }
}

TEST_F(Colours, DarkeningTablesOnGreyRamps)
{
    // Grey ramps in place of the archive's colours: the lower half from palette 1 (colour i is
    // grey 2i), the upper half from the game's palette 2 or the editor's palette 5 (colour i is
    // grey 255 - i), so every table entry can be written out by hand.
    struct Case {
        int colour, dark, dark2, dark3; // dark_col (3/4), dark_col2 (5/6), dark_col3 (1/2)
    };
    const Case cases[] = {
        {40, 30, 33, 20},     // grey 80: 60, 66, 40
        {100, 75, 83, 50},    // grey 200: 150, 166, 100
        {127, 95, 105, 63},   // grey 254: 190, 211, 127
        {155, 180, 172, 205}, // grey 100: 75, 83, 50
        {205, 218, 214, 230}, // grey 50: 37, 41, 25
        {251, 252, 252, 253}, // grey 4: 3, 3, 2 (the last four colours are the darkest)
    };
    for (auto [what, current, upper_item] :
         {std::tuple{"game", 3, 2}, std::tuple{"editor", 6, 5}}) {
        SCOPED_TRACE(what);
        uint8_t *lower = game_palette(1), *upper = game_palette(upper_item);
        std::vector<uint8_t> saved_lower(lower, lower + 768), saved_upper(upper, upper + 768);
        for (int i = 0; i < 256; i++)
            for (int c = 0; c < 3; c++) {
                lower[i * 3 + c] = uint8_t(std::min(2 * i, 255));
                upper[i * 3 + c] = uint8_t(255 - i);
            }
        gfx_calculate_dark_col(game_palette(current));
        for (const Case &c : cases) {
            EXPECT_EQ(dark_col[c.colour], c.dark) << "dark_col " << c.colour;
            EXPECT_EQ(dark_col2[c.colour], c.dark2) << "dark_col2 " << c.colour;
            EXPECT_EQ(dark_col3[c.colour], c.dark3) << "dark_col3 " << c.colour;
        }
        // Each table gives a darker shade (dark_col3 the darkest, dark_col2 the lightest) from
        // the colour's own half, and a brighter colour never gets a darker shade.
        auto grey = [&](int entry, int of) {
            return of < 128 ? lower[entry * 3] : upper[entry * 3];
        };
        for (int i = 1; i < 252; i++) {
            SCOPED_TRACE(i);
            EXPECT_LE(grey(dark_col3[i], i), grey(dark_col[i], i));
            EXPECT_LE(grey(dark_col[i], i), grey(dark_col2[i], i));
            EXPECT_LE(grey(dark_col2[i], i), grey(i, i));
            if (i != 128) {
                const int j = i < 128 ? i - 1 : i + 1; // the next darker grey of the same half
                EXPECT_LE(grey(dark_col[j], j), grey(dark_col[i], i));
                EXPECT_LE(grey(dark_col2[j], j), grey(dark_col2[i], i));
                EXPECT_LE(grey(dark_col3[j], j), grey(dark_col3[i], i));
            }
        }
        std::copy(saved_lower.begin(), saved_lower.end(), lower);
        std::copy(saved_upper.begin(), saved_upper.end(), upper);

        // With the archive's colours, 252 to 255 keep themselves in dark_col.
        gfx_calculate_dark_col(game_palette(current));
        for (int i = 252; i < 256; i++) EXPECT_EQ(dark_col[i], i);
    }
    gfx_calculate_dark_col(game_palette(3));
}

TEST_F(Colours, MixingTableCoversOnlyTheSharedHalf)
{
    const uint8_t *p1 = game_palette(1);
    for (int a = 0; a < 256; a++)
        for (int b = 0; b < 256; b++) {
            int m = mid_col[a * 256 + b];
            if (a >= 128 || b >= 128) {
                ASSERT_EQ(m, 0) << a << " with " << b;
                continue;
            }
            if ((a * 7 + b) % 5) continue; // a fifth of the pairs keeps this quick
            int r = (p1[a * 3] + p1[b * 3]) / 2, g = (p1[a * 3 + 1] + p1[b * 3 + 1]) / 2,
                bl = (p1[a * 3 + 2] + p1[b * 3 + 2]) / 2;
            ASSERT_TRUE(nearest(p1, m, r, g, bl)) << a << " with " << b << " gave " << m;
        }
}

TEST_F(Colours, BalloonRemapsTakeFiveEntriesFromTheChart)
{
    ruko_bitmap *chart = pod_bitmap(POD_BALLOONS, 2);
    ASSERT_TRUE(chart);
    const int entries[5] = {59, 60, 61, 63, 15};
    for (int k = 0; k < 8; k++)
        for (int i = 0; i < 256; i++) {
            int want = i;
            for (int j = 0; j < 5; j++)
                if (entries[j] == i) want = ruko_getpixel(chart, j, k);
            ASSERT_EQ(balloon_col[k * 256 + i], want) << "remap " << k << " entry " << i;
        }
}

// ---- shrinking previews ----

int mix(int a, int b)
{
    return mid_col[a * 256 + b];
}

// Two passes of halving a picture that is c in every pixel.
int shrunk_flat(int c)
{
    int once = mix(mix(c, c), mix(c, c));
    return mix(mix(once, once), mix(once, once));
}

TEST_F(Colours, ShrinkToAQuarterAtTheTopLeft)
{
    // Four quadrants of colours from the shared half become four 60 x 60 quadrants.
    const int q[4] = {20, 45, 70, 100};
    Bitmap b(480, 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 480; x++) ruko_putpixel(b.bmp, x, y, q[(y >= 240) * 2 + (x >= 240)]);
    shrink_bmp(b.bmp);
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 120; x++)
            ASSERT_EQ(b.at(x, y), shrunk_flat(q[(y >= 60) * 2 + (x >= 60)])) << x << "," << y;
    // Beyond the first pass's half the picture is as it was.
    EXPECT_EQ(b.at(300, 300), q[3]);
    EXPECT_EQ(b.at(250, 100), q[1]);

    // Colours of the upper half do not mix: they shrink to colour 0's mix.
    ruko_rectfill(b.bmp, 0, 0, 479, 479, 200);
    shrink_bmp(b.bmp);
    EXPECT_EQ(b.at(0, 0), shrunk_flat(0));
    EXPECT_EQ(b.at(119, 119), shrunk_flat(0));
    EXPECT_EQ(b.at(300, 300), 200);
}

TEST_F(Colours, ShrinkToThreeQuarters)
{
    const int c[4] = {11, 33, 66, 99};
    struct Case {
        const char *what;
        bool by_row; // stripes by row (else by column) number mod 4
    };
    for (const Case &k : {Case{"row stripes", true}, Case{"column stripes", false}}) {
        Bitmap b(480, 480);
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 480; x++) ruko_putpixel(b.bmp, x, y, c[(k.by_row ? y : x) % 4]);
        shrink_bmp75(b.bmp);
        for (int r = 0; r < 360; r++)
            for (int o = 0; o < 360; o++) {
                // Source of destination (o, r): rows 4(r/3) + 0 or 1 alone, or 2 and 3 mixed;
                // columns likewise by o mod 3.
                int jr = r % 3, jc = o % 3;
                auto at = [&](int row, int col) { return c[(k.by_row ? row : col) % 4]; };
                auto row_mix = [&](int row) {
                    return jc < 2 ? at(row, jc) : mix(at(row, 2), at(row, 3));
                };
                int want = jr < 2   ? row_mix(jr)
                           : jc < 2 ? mix(at(2, jc), at(3, jc))
                                    : mix(row_mix(2), row_mix(3));
                ASSERT_EQ(b.at(o, r), want) << k.what << " at " << o << "," << r;
            }
        EXPECT_EQ(b.at(400, 10), c[(k.by_row ? 10 : 400) % 4])
            << k.what << ": right of the result is untouched";
        EXPECT_EQ(b.at(10, 400), c[(k.by_row ? 400 : 10) % 4])
            << k.what << ": below the result is untouched";
    }
}

} // namespace
