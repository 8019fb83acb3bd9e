// The game's entry, start-up and shutdown, the data archive, the language and the game's
// settings in config.txt. The settings shared with the rules (stable, current_set,
// current_player, current_room) and interface_string are declared in game/rules/standins.h.
#pragma once
#include <cstdint>

struct cpod;
struct cmusic;
struct ruko_file;

// The data archive: everything the game draws, plays or reads is (pod, item) in it.
extern cpod *gfx_pod[256];

// Two letters of a language as one code, e.g. LANG_CODE('e', 'n').
#define LANG_CODE(a, b) (((a) << 8) | (b))
extern int32_t language_code;

// The selected room of each player (five) in each set (three): player x 3 + set.
extern int32_t button_room[15];
// The folder of the last room file loaded or saved, with its trailing separator.
extern char loadsave_path[512];
extern int32_t show_black_line;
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
void load_all_pods();
void pod_init();
void pod_exit();
// Looks a text up in the current language; a missing key or line gives " ".
const char *brix_text(const char *key, int line);
