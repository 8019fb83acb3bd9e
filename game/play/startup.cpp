// The game's entry, start-up and shutdown, the data archive, the language and its settings.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/ruko.h"
#include "game/play/board.h"
#include "game/play/colours.h"
#include "game/play/datafiles.h"
#include "game/play/effects.h"
#include "game/play/level.h"
#include "game/play/logo.h"
#include "game/play/startup.h"
#include "game/play/title.h"
#include "game/play/title_community.h"
#include "game/rules/level_state.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"

// Brings the game up, runs it and takes it down. SDL_main registers the exit and settings
// callbacks with the engine, then brix_init builds the screen, the pools, the archive, the
// language table, the music and the 120 rooms before one room or the title screen runs. Nearly
// everything after that is found as a (pod, item) pair in gfx_pod, so load_all_pods has to succeed
// before the language, music, pointer or rooms can be fetched. Settings are parsed one line at a
// time and written back in the same form. brix_exit saves the player's progress before it frees
// what brix_init made.
cpod *gfx_pod[256];
struct stable *stable = nullptr;
int32_t language_code = LANG_CODE('e', 'n');
int32_t button_room[15];
char loadsave_path[512];
int32_t show_black_line = 1;
int32_t screen_shake = 1;
int32_t max_fps = -1;
int32_t first_execution = 0;
int32_t brix_config_loaded = 0;
cmusic *title_music = nullptr, *comp_music = nullptr;
// Both count from 0, unlike the command line: "--room 1 5" gives 0 and 4.
int start_set = -1, start_room = -1;

// Pairs pod_init with pod_exit: a second call of either in a row returns at once, so the pools are
// neither created nor destroyed twice.
static int pod_inited = 0;

// Reads the table at the time of the call, so after load_language_table the next frame already
// shows the new language.
const char *brix_text(const char *key, int line)
{
    return ruko_sts(stable, key, line);
}

// The conversions of a table text used as a format: only %d (with "-0 +" flags and a width of
// at most two digits), at most ints of them; "%%" is a percent sign.
static bool format_is_safe(const char *text, int ints)
{
    // Counts the "%d" conversions found so far. With ints 2 the text "%d of %d" passes; with ints
    // 1 it fails at the second conversion.
    int used = 0;
    for (const char *c = text; *c; c++) {
        if (*c != '%') continue;
        // Both signs of "%%" are skipped together, otherwise the second would be taken for the
        // start of a conversion.
        if (c[1] == '%') {
            c++;
            continue;
        }
        c++;
        while (*c == '-' || *c == '0' || *c == ' ' || *c == '+') c++;
        for (int digits = 0; *c >= '0' && *c <= '9'; c++)
            if (++digits > 2) return false;
        // A percent sign at the very end leaves c on the closing zero, which is not 'd', so the
        // function returns before the loop could step past the end of the text.
        if (*c != 'd' || ++used > ints) return false;
    }
    return true;
}

// A null text becomes "", so the result can be handed to printf without a test.
const char *brix_format(const char *key, int line, int ints)
{
    const char *text = brix_text(key, line);
    if (!text || format_is_safe(text, ints)) return text ? text : "";
    // Shown as written: every percent sign doubled, so nothing is taken from the arguments.
    static char copies[4][512];
    // Picks one of four buffers in turn. A returned copy stays intact through the next three texts
    // that need copying; the fourth after it overwrites the same buffer.
    static int next = 0;
    char *out = copies[next++ % 4];
    size_t n = 0;
    // Each pass may write two characters, and one place must remain for the closing zero. The last
    // pass starts with n at 509 at most, so n ends at 511 or less, and a doubled percent sign is
    // never cut in half. Longer texts are shortened.
    for (const char *c = text; *c && n + 2 < sizeof copies[0]; c++) {
        if (*c == '%') out[n++] = '%';
        out[n++] = *c;
    }
    out[n] = 0;
    ruko_debugf("brix_format: %s line %d is not a safe format; shown as text\n", key, line);
    return out;
}

// Used by brix_init when no settings line was taken. Setting first_execution makes do_title open
// on the language menu. The language and the room-file folder are not reset here and keep their
// initial values.
void brix_init_config()
{
    first_execution = 1;
    ruko_debug("brix_init_config: Setting default configuration.\n");
    cconfig.sound_on = 1;
    cconfig.force_32 = ruko_is_force_32_fast();
    cconfig.sound_volume = 256;
    cconfig.music_volume = 192;
    show_black_line = 1;
    screen_shake = 1;
    max_fps = -1;
    current_player = 0;
    current_set = 0;
    for (auto &r : button_room) r = 0;
}

// Matches key as a prefix, without asking for a space behind it. None of the keys tested in
// brix_load_config is a prefix of another, so at most one of its branches runs for a line.
static bool starts_with(const char *line, const char *key)
{
    return std::strncmp(line, key, std::strlen(key)) == 0;
}

// Parses one settings line per call, on a local copy of at most 255 characters. A null text counts
// as a blank line.
void brix_load_config(const char *text)
{
    char line[256];
    std::snprintf(line, sizeof line, "%s", text ? text : "");
    // A blank line (such as the end of a file of engine lines) is no game setting: the game
    // still starts as on its first run.
    if (line[std::strspn(line, " \t\r\n")] == 0) return;
    // The offset is the length of the key, here and in the branches below. When no number follows,
    // sscanf stores nothing and the setting keeps its value.
    if (starts_with(line, "current_player")) std::sscanf(line + 14, " %d", &current_player);
    if (starts_with(line, "current_set")) std::sscanf(line + 11, " %d", &current_set);
    if (starts_with(line, "show_black_line")) std::sscanf(line + 15, " %d", &show_black_line);
    if (starts_with(line, "screen_shake")) {
        std::sscanf(line + 12, " %d", &screen_shake);
        screen_shake = screen_shake != 0;
    }
    if (starts_with(line, "max_fps")) {
        std::sscanf(line + 7, " %d", &max_fps);
        if (max_fps < -1) max_fps = -1;
        if (max_fps > 1000) max_fps = 1000;
    }
    if (starts_with(line, "language")) {
        char a = 0, b = 0;
        // Both letters must be present or the language stays as it was. "language fr" gives 0x66
        // and 0x72, stored as 0x6672. The casts to unsigned char keep a negative char from
        // spreading its sign into the high byte.
        if (std::sscanf(line + 8, " %c%c", &a, &b) == 2)
            language_code = (static_cast<unsigned char>(a) << 8) | static_cast<unsigned char>(b);
    }
    if (starts_with(line, "button_room")) {
        int v[15];
        int n = std::sscanf(line + 11, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", &v[0], &v[1],
                            &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                            &v[12], &v[13], &v[14]);
        // Only the n values really read are stored, so a short line leaves the remaining rooms
        // alone. On an empty list sscanf returns a negative number and the loop does not run.
        for (int i = 0; i < n && i < 15; i++) button_room[i] = v[i];
    }
    if (starts_with(line, "path")) {
        const char *value = std::strlen(line) > 5 ? line + 5 : "";
        std::snprintf(loadsave_path, sizeof loadsave_path, "%s", value);
        // Keeps only the folder: the text is cut behind its last slash or backslash, so "path
        // /a/b/c.txt" leaves "/a/b/". The cut also drops a line break at the end. Without a
        // separator the folder becomes empty.
        char *cut = nullptr;
        for (char *c = loadsave_path; *c; c++)
            if (*c == '/' || *c == '\\') cut = c;
        if (cut) cut[1] = 0;
        else loadsave_path[0] = 0;
    }
    // Gets each line that is not blank, whether or not a key above matched it.
    title_load_config(line);
    // Only values the game can use, so that they are also written back that way.
    current_set = std::clamp(current_set, 0, 2);
    current_player = std::clamp(current_player, 0, 4);
    show_black_line = std::clamp(show_black_line, 0, 1);
    for (auto &r : button_room) r = std::clamp(r, 0, 39);
    // Tells brix_init to leave the values alone instead of setting the defaults, which would also
    // turn first_execution on.
    brix_config_loaded = 1;
}

// Writes one "key value" line per setting in the form brix_load_config reads, so a key changed
// here must change there too. title_save_config adds its own lines last.
void brix_save_config(ruko_file *out)
{
    char line[600];
    auto put = [&](const char *text) {
        ruko_fwrite(text, 1, static_cast<int>(std::strlen(text)), out);
    };
    std::snprintf(line, sizeof line, "current_set %d\n", current_set);
    put(line);
    std::snprintf(line, sizeof line, "current_player %d\n", current_player);
    put(line);
    put("button_room ");
    for (int r : button_room) {
        std::snprintf(line, sizeof line, "%d ", r);
        put(line);
    }
    put("\n");
    std::snprintf(line, sizeof line, "path %s\n", loadsave_path);
    put(line);
    std::snprintf(line, sizeof line, "show_black_line %d\n", show_black_line);
    put(line);
    // Undoes the packing of the loader: the high byte is the first letter, so 0x656E is written as
    // "en".
    std::snprintf(line, sizeof line, "language %c%c\n", (language_code >> 8) & 255,
                  language_code & 255);
    put(line);
    std::snprintf(line, sizeof line, "screen_shake %d\n", screen_shake);
    put(line);
    // The explanation behind the number does no harm on loading, since the loader's "%d" stops at
    // the first character that is not a digit.
    std::snprintf(line, sizeof line,
                  "max_fps %d // frames a second at most: -1 the display's refresh (60 when it "
                  "cannot be known), 0 no limit\n",
                  max_fps);
    put(line);
    title_save_config(out);
}

// Replaces the table of the previous language. Item 0 serves 'en' and also every code not listed
// below.
void load_language_table()
{
    if (stable) ruko_destroy_stable(stable);
    // Cleared at once, so the early return below does not leave a pointer to the destroyed table.
    stable = nullptr;
    int item = 0;
    if (language_code == LANG_CODE('f', 'r')) item = 1;
    else if (language_code == LANG_CODE('d', 'e')) item = 2;
    else if (language_code == LANG_CODE('e', 's')) item = 3;
    auto *f = static_cast<ruko_file *>(cpod_get_item(gfx_pod[POD_LANGUAGES], item, CPOD_FILE));
    if (!f) return;
    f->pos = 0; // rewind the embedded table (the engine's seek is relative)
    stable = ruko_load_stable_from_file(f);
}

// The pods the game cannot do without, and the least number of items each must hold. The
// Medium and Hard sets are still being filled, so only the Easy set must be whole.
static const struct {
    // The items count is a minimum that follows from fixed item numbers used elsewhere: the
    // pointer is item 2 of POD_PLAY, the languages are items 0 to 3, and the two pieces of music
    // are items 0 and 1. Raise it when code starts to use a higher item.
    int pod, items;
} needed_pods[] = {
    {POD_PALETTES, 1},  {POD_PLAY, 3},     {POD_ANIMALS, 1},    {POD_FLOORS, 1},
    {POD_CHOCOLATE, 1}, {POD_SPARKLES, 1}, {POD_BLOCKS, 1},     {POD_SNAKES, 1},
    {POD_WALLS, 1},     {POD_BALLOONS, 1}, {POD_TITLE, 4},      {POD_INSTRUCTIONS, 1},
    {POD_SOUNDS, 1},    {POD_EDITOR, 1},   {POD_LANGUAGES, 4},  {POD_MUSIC, 2},
    {POD_ROOMS, 40},    {POD_FONT, 1},     {POD_FONT_SMALL, 1}, {POD_FONT_EDITOR, 1},
};

// Pod 0 is a possible answer, so callers must test for a negative result, not for zero.
int archive_lacks(cpod **set)
{
    for (const auto &n : needed_pods)
        if (!set[n.pod] || set[n.pod]->count < n.items) return n.pod;
    return -1;
}

// Loads the archive at path and keeps it when it holds what the game needs; logs why not.
static bool load_usable_archive(const std::string &path)
{
    if (ruko_load_pod_set(path.c_str(), gfx_pod) != 0) return false;
    int lacking = archive_lacks(gfx_pod);
    if (lacking < 0) return true;
    ruko_debugf("load_all_pods: %s lacks pod %d; not used\n", path.c_str(), lacking);
    // Empties the set, so that nothing of the rejected archive is mixed with the next one tried.
    cpod_set_clear(gfx_pod);
    return false;
}

// Returns with gfx_pod filled, or ends in ruko_fatal_error. An archive that exists but is
// incomplete does not stop the search; the next place is tried.
void load_all_pods()
{
    // Beside the program, then the installed data folders, then the working folder: the
    // first archive that holds everything the game needs.
    std::string tried;
    std::vector<std::string> places;
    for (const std::string &folder : data_folders()) places.push_back(folder + "/brix.dat");
    places.push_back("brix.dat");
    for (const std::string &path : places) {
        // Missing files are listed too, so the fatal message names every place that was looked at.
        tried += (tried.empty() ? "" : ", ") + path;
        if (!ruko_file_exists(path.c_str())) continue;
        if (load_usable_archive(path)) {
            if (path == "brix.dat") ruko_debug("load_all_pods: brix.dat from the working folder\n");
            else ruko_debugf("load_all_pods: brix.dat from %s\n", path.c_str());
            return;
        }
    }
    tried += ", pods.txt";
    // Last resort: the set is built from the files listed in pods.txt and saved, so the next start
    // finds a brix.dat. A failed save is only logged, because the set in memory is complete.
    if (ruko_load_pod_set_from_text_file("pods.txt", gfx_pod) == 0) {
        int lacking = archive_lacks(gfx_pod);
        if (lacking < 0) {
            ruko_debug("load_all_pods: brix.dat built from pods.txt\n");
            if (ruko_save_pod_set("brix.dat", gfx_pod) != 0)
                ruko_debug("load_all_pods: could not write brix.dat\n");
            return;
        }
        // Never write an archive that the next start would take for a good one.
        ruko_debugf("load_all_pods: pods.txt lacks pod %d\n", lacking);
        cpod_set_clear(gfx_pod);
    }
    std::string message = "Could not load brix.dat (tried " + tried + ")";
    ruko_fatal_error(message.c_str());
}

// Must run before load_all_pods, as it prepares gfx_pod and creates the particle pools.
void pod_init()
{
    if (pod_inited) return;
    pod_inited = 1;
    cpod_set_init(gfx_pod);
    sparkle = ruko_create_pea_pod(4096, sizeof(sparkle_rec));
    crumb = ruko_create_pea_pod(2048, sizeof(crumb_rec));
    balloon = ruko_create_pea_pod(128, sizeof(balloon_rec));
    // title_init stores its flag_rec here: four 32-bit numbers, 16 of the 64 bytes in a slot. Nine
    // of the 16 slots are used.
    flag = ruko_create_pea_pod(16, 64);
    install_level_hooks();
    rules_init();
}

void pod_exit()
{
    if (!pod_inited) return;
    pod_inited = 0;
    rules_exit();
    // Goes through the addresses of the globals so that each is also set to null, which the
    // title's drawing code tests before it touches a pool.
    for (cpod **pool : {&sparkle, &crumb, &balloon, &flag}) {
        ruko_destroy_pod(*pool);
        *pool = nullptr;
    }
    cpod_set_clear(gfx_pod);
}

void brix_init()
{
    ruko_set_application_title("Quillmoor");
    ruko_init();
    // Has to follow ruko_init and come before the lines below, which already use max_fps and the
    // screen mode.
    if (!brix_config_loaded) brix_init_config();
    ruko_max_fps = max_fps;

    ruko_gfx_init();
    // windowed 0 means full screen, 2 the small window, and any other value the normal window.
    int flags = RUKO_SCREEN_ALWAYS | (cconfig.windowed == 0   ? RUKO_SCREEN_FULLSCREEN
                                      : cconfig.windowed == 2 ? RUKO_SCREEN_SMALL
                                                              : RUKO_SCREEN_WINDOW);
    ruko_set_screen(640, 480, 8, flags);

    pod_init();
    draw_init();
    ruko_sound_init(16);
    load_all_pods();
    // The archive cannot carry a sound's loop flag: the held magic block's shimmer loops.
    if (auto *shimmer =
            static_cast<csound *>(cpod_get_item(gfx_pod[POD_SOUNDS], SOUND_MAGIC_HOLD, CPOD_SOUND)))
        shimmer->loop = 1;

    load_language_table();

    title_music = ruko_create_music();
    comp_music = ruko_create_music();
    cmusic_load_from_file(
        title_music, static_cast<ruko_file *>(cpod_get_item(gfx_pod[POD_MUSIC], 0, CPOD_FILE)));
    cmusic_load_from_file(
        comp_music, static_cast<ruko_file *>(cpod_get_item(gfx_pod[POD_MUSIC], 1, CPOD_FILE)));

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (!temp_bmp) temp_bmp = ruko_create_bitmap(480, 480, 8); // room previews

    ruko_set_mouse_bmp(pod_bitmap(POD_PLAY, 2));
    ruko_set_mouse_focus(1, 1);

    gfx_init();
    gfx_set_palette(game_palette(3));

    // Three sets of 40 rooms: i = 85 is item 5 of pod POD_ROOMS + 2. A room without a bitmap keeps
    // the puzzle create_puzzle made, which happens when a later set is not filled yet.
    for (int i = 0; i < 120; i++) {
        if (!internal_puzzle[i]) internal_puzzle[i] = create_puzzle(15, 15);
        auto *bmp = static_cast<ruko_bitmap *>(
            cpod_get_item(gfx_pod[POD_ROOMS + i / 40], i % 40, CPOD_BITMAP));
        if (bmp) convert_bmp_to_puzzle(bmp, internal_puzzle[i]);
        // Old solutions are dropped before load_player_solutions fills the array; freeing a null
        // pointer does nothing.
        std::free(player_solution[i]);
        player_solution[i] = nullptr;
    }
    load_player_solutions();
    ruko_srand(ruko_get_time());
    rec_init();
}

// Registered with the engine as the exit function. The solutions must be saved before the loop
// below frees them, and pod_exit comes after the steps that still draw or use the archive.
void brix_exit()
{
    rec_exit();
    // Whoever started the game learns of lost progress, as the screen is gone by now.
    if (save_player_solutions() != 0) std::fprintf(stderr, "Quillmoor: %s\n", player_file_problem);
    for (int i = 0; i < 120; i++) {
        destroy_puzzle(internal_puzzle[i]);
        // Set to null because brix_init creates a puzzle only where it finds none.
        internal_puzzle[i] = nullptr;
        std::free(player_solution[i]);
        player_solution[i] = nullptr;
    }
    gfx_exit();
    ruko_destroy_bitmap(temp_bmp);
    temp_bmp = nullptr;
    if (ruko_screen) ruko_clear_bitmap(ruko_screen);
    ruko_rest(100);
    draw_exit();
    pod_exit();
    ruko_destroy_music(title_music);
    ruko_destroy_music(comp_music);
    title_music = comp_music = nullptr;
    if (stable) ruko_destroy_stable(stable);
    stable = nullptr;
}

#ifndef QM_VERSION
#define QM_VERSION "0.2"
#endif

static const char usage_text[] =
    "Usage: quillmoor [OPTION]...\n"
    "A puzzle game: push the animals onto the chocolate of their kind.\n"
    "\n"
    "  --room SET ROOM    play one built-in room (set 1-3, room 1-40), then quit\n"
    "  --script FILE      take mouse, keys and window events from FILE, on a virtual clock\n"
    "  --timedemo         with --script: run the frames as fast as they go and print the figures\n"
    "  --help             show this help and quit\n"
    "  --version          show the version and quit\n"
    "\n"
    "Settings, the log and the players' files live in $XDG_DATA_HOME/Quillmoor\n"
    "(by default ~/.local/share/Quillmoor). See quillmoor(6) for the keys.\n";

// --help and --version answer on standard output and end the run before anything starts;
// returns 1 when one of them was given.
static int answer_info_options(int argc, char **argv)
{
    // Starts at 1 to skip the program's name. The first matching option wins and other arguments
    // are passed over.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage_text, stdout);
            return 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Quillmoor %s\n", QM_VERSION);
            return 1;
        }
    }
    return 0;
}

// The callbacks are registered before brix_init, so the engine already has them when ruko_init
// runs.
int SDL_main(int argc, char **argv)
{
    if (answer_info_options(argc, argv)) return 0;
    // The bound makes sure two values follow "--room". "--room 2 7" gives set 1 and room 6. A
    // value that is not a number reads as 0 and so becomes -1, the same as not given.
    for (int i = 1; i + 2 < argc; i++) {
        if (std::strcmp(argv[i], "--room") == 0 && i + 2 < argc) {
            start_set = std::atoi(argv[i + 1]) - 1;
            start_room = std::atoi(argv[i + 2]) - 1;
            break;
        }
    }
    ruko_force_frisky();
    ruko_set_exit_func(brix_exit);
    ruko_set_load_config_func(brix_load_config);
    ruko_set_save_config_func(brix_save_config);
    ruko_set_argv0(argc > 0 ? argv[0] : "quillmoor");
    std::snprintf(ruko_debug_string, sizeof ruko_debug_string, "argv0 %s\n", ruko_argv0);
    ruko_debug(ruko_debug_string);
    brix_init();

    if (start_room >= 0 || start_set >= 0) {
        // A tester's shortcut: that one room, then quit.
        ruko_rest(600);
        // A number out of range falls back to 0: "--room 9 7" plays room 7 of the first set.
        current_set = start_set >= 0 && start_set <= 2 ? start_set : 0;
        current_room = start_room >= 0 && start_room <= 39 ? start_room : 0;
        load_internal_puzzle(current_room, current_set);
        do_level();
    } else {
        ruko_rest(300);
        do_opening_logo();
        ruko_rest(300);
        do_title();
    }

    cmusic_stop(title_music, 500);
    ruko_fade_palette_down(ruko_palette, 16);
    if (ruko_screen) ruko_clear_bitmap(ruko_screen);
    ruko_rest(100);
    ruko_exit();
    return 0;
}

// The engine's generic loop wants these; the game drives its own loops instead.
void ruko_main_init() {}
void ruko_main_update() {}
void ruko_main_draw() {}
void ruko_main_exit() {}
