// The game's entry, start-up and shutdown, the data archive, the language and the game's
// settings in config.txt. The settings shared with the rules (current_set, current_player,
// current_room) are declared in game/rules/level_state.h.
#pragma once
#include <cstdint>

struct cpod;
struct cmusic;
struct ruko_file;
struct stable;

// The data archive: everything the game draws, plays or reads is (pod, item) in it.
extern cpod *gfx_pod[256];
// The strings of the current language.
extern struct stable *stable;

// The pods of the archive.
enum {
    POD_PALETTES = 0,
    POD_PLAY = 1, // the pointer, the side panel of level play, the held group's outline
    POD_ANIMALS = 2,
    POD_FLOORS = 3,
    POD_CHOCOLATE = 4, // chocolate, its shadows and crumbs
    POD_SPARKLES = 5,
    POD_BLOCKS = 6, // blocks, magic blocks, ice blocks and the turkish block
    POD_SNAKES = 7,
    POD_WALLS = 8,
    POD_BALLOONS = 9, // balloons and the banner after a solution
    POD_TITLE = 10,   // the title screen and the buttons
    POD_INSTRUCTIONS = 11,
    POD_SOUNDS = 12,
    POD_LOGO = 15, // the opening logo: the mark, its writing frames (16) and the quill (17)
    POD_LOGO_WRITING = 16,
    POD_LOGO_QUILL = 17,
    POD_EDITOR = 20,
    POD_LANGUAGES = 28,
    POD_MUSIC = 29,
    POD_ROOMS = 30, // the Easy set; Medium and Hard follow
    POD_FONT = 100,
    POD_FONT_SMALL = 101, // small texts, and labels too wide for the main font
    POD_FONT_EDITOR = 102,
};

// 1 when a blast shakes the board (the option for players who dislike motion), 0 when not.
extern int32_t screen_shake;

// Two letters of a language as one code, e.g. LANG_CODE('e', 'n').
#define LANG_CODE(a, b) (((a) << 8) | (b))
extern int32_t language_code;

// The selected room of each player (five) in each set (three): player x 3 + set.
extern int32_t button_room[15];
// The folder of the last room file loaded or saved, with its trailing separator.
extern char loadsave_path[512];
extern int32_t show_black_line;
// The frame-rate cap of config.txt: -1 the display's refresh, 0 none, else frames a second.
extern int32_t max_fps;
// 1 when no game settings were read: the title screen then opens on the language menu.
extern int32_t first_execution;
extern int32_t brix_config_loaded;
extern cmusic *title_music, *comp_music;
// The room the player starts (set, room) from the command line, or -1.
extern int start_set, start_room;

int SDL_main(int argc, char **argv);
void brix_init();
void brix_exit();
void brix_init_config();
void brix_load_config(const char *line);
void brix_save_config(ruko_file *out);
void load_language_table();
// The first needed pod (by the game's list) that the set lacks or holds too few items in; -1
// when the set has everything.
int archive_lacks(cpod **set);
void load_all_pods();
void pod_init();
void pod_exit();
// Looks a text up in the current language; a missing key or line gives " ".
const char *brix_text(const char *key, int line);
// A table text to be used as a printf format with ints int arguments: the text itself when
// its only conversions are at most ints "%d"s, else the text with its percent signs doubled
// (a translation can then never read arguments it was not given).
const char *brix_format(const char *key, int line, int ints);
