// The game's shared state: the archive, the language, the selection, the level and the effects.
#pragma once
#include <cstdint>

struct cpod;
struct cmusic;
struct ruko_bitmap;
struct guie;
struct stable;
struct ruko_file;

// --- start-up and data (startup.cpp) ---
extern cpod *gfx_pod[256];
extern struct stable *stable;
extern int32_t language_code;
extern int32_t current_set;
extern int32_t current_player;
extern int32_t current_room;
extern int32_t button_room[15];
extern char loadsave_path[512];
extern int32_t show_black_line;
extern int32_t first_execution;
extern int32_t brix_config_loaded;
extern cmusic *title_music, *comp_music;

// Object pools of equal records (the eater pool belongs to the rules).
extern cpod *sparkle, *crumb, *balloon, *flag;

#define LANG_CODE(a, b) (((a) << 8) | (b))

int SDL_main(int argc, char **argv);
void brix_init();
void brix_exit();
void brix_load_config(const char *line);
void brix_save_config(ruko_file *out);
void brix_init_config();
void load_language_table();
void load_all_pods();
void pod_init();
void pod_exit();
// Looks a text up in the current language; a missing key or line gives " ".
const char *brix_text(const char *key, int line);
// The room the player starts (set, room) from the command line, or -1.
extern int start_set, start_room;

// --- colour tables (colours.cpp) ---
extern uint8_t dark_col[256], dark_col2[256], dark_col3[256];
extern uint8_t mid_col[65536];
extern uint8_t balloon_col[8 * 256];
void gfx_init();
void gfx_exit();
void gfx_set_palette(uint8_t *pal);
void gfx_calculate_dark_col(uint8_t *pal);
uint8_t *game_palette(int item);
void shrink_bmp(ruko_bitmap *bmp);
void shrink_bmp75(ruko_bitmap *bmp);

// --- level play (level.cpp) ---
extern int32_t menu_option;
extern int32_t menu_mode;
extern int32_t room_was_solved;
extern int32_t finished_level_count;
extern int32_t game_ticks;
extern int32_t show_message_count;
extern char message_string[256];
extern int32_t last_room;
extern int32_t showing_info;
extern int32_t modifier_key_down;
extern int32_t current_source;
extern int32_t show_room_t;
extern int32_t instructions_page;
extern const char *set_name[3];

void do_level();
void load_internal_puzzle(int room, int set);
void level_init();
void brix_generate_ingame_interface();
void process_keys();
void check_finished_level();
void process_finished_level();
void show_message(const char *text);
void play_sound(int n);
void stop_sound(int n);
void take_tga_screen_shot();
void save_screen_shot();
void process_common_menu_option();
void select_current_room(int r);
void empty_level_pools();
// Lets the title screen and the editor run with sounds on or off etc. (level.cpp)
void do_shuffle();

// --- animation and effects (effects.cpp) ---
struct sparkle_rec {
    int32_t x, y, dx, dy, ax, ay, kind, age, lifetime, flutter, colour;
};
struct crumb_rec {
    int32_t x, y, dx, dy, sprite, frame, age, lifetime;
};
struct balloon_rec {
    int32_t x, y, sway, dx, dy, sway_speed, colour, touched;
    int32_t ribbon[16][2];
    int32_t slot;
};
extern int32_t frame_pile;
void move_all();
int get_num_frames();
void make_confetti(int x, int y);
void make_confetti_explosion(int n);
void make_magic_sparkle(int x, int y, int a, int b);
void make_magic_sparkles();
void make_crumbs_explosion(int cx, int cy, int count, int sprite);
void make_balloon(int x, int y);
void move_balloons();
void move_ribbon(balloon_rec *b);
void draw_balloons(ruko_bitmap *target, int layer);
void move_sparkles_and_crumbs();

// --- board rendering and the frame (board.cpp, frame.cpp) ---
extern ruko_bitmap *floor_bmp, *background_bmp;
extern const int32_t wall_bmp_offset[8];
extern const int32_t rainbow_col[8];
void draw_init();
void draw_exit();
void draw_puzzle_state(ruko_bitmap *target);
void draw_wall(ruko_bitmap *target, int pod, int item_base, int x, int y);
void draw_wall_piece(ruko_bitmap *target, int pod, int item_base, int x, int y, int px, int py,
                     int dx, int dy);
void draw_frame();
void draw_sparkles(ruko_bitmap *target);
void vhand_button(guie *e, int x, int y, int buttons, int message);
// The bitmap item of a pod in the archive, or null.
ruko_bitmap *pod_bitmap(int pod, int item);

// --- instruction pages (instructions.cpp) ---
void instructions_enter();
void draw_instructions();
void draw_instructions(ruko_bitmap *target);
void draw_instructions_frame(ruko_bitmap *target);
// The picture number of a code's third character: '0'-'9' 0-9, 'a'-'z' 10-35, else 0.
int picture_code_number(int c);

// --- title screen and room selection (title*.cpp) ---
extern int32_t title_state, last_title_state;
extern int32_t transition_t, transition_t_max;
extern int32_t twilight_t, light_display_t;
extern int32_t last_room_loaded, next_room, all_rooms_solved;
extern int32_t shooting_star_offset;
// The community page's address from config.txt; empty means the page installed with the game.
extern char community_page[512];
extern const int32_t window_position[40][2];
void do_title();
void title_init();
void generate_interface();
void set_button_positions();
void change_state(int s);
int get_transition_t(int s);
void title_keys();
void title_move();
void title_draw();
void calculate_next_room();
int find_next_unsolved(int r);
void load_current_room();
void draw_flags();
void draw_shooting_stars();
void draw_options_header();
void vhand_room_window(guie *e, int x, int y, int buttons, int message);
void vhand_room_preview(guie *e, int x, int y, int buttons, int message);
// The game's config lines of the title screen; 1 when the line was one of them.
int title_load_config(const char *line);
void title_save_config(ruko_file *out);
// The address command 17 opens: the configured one, else the installed page of the language.
void community_page_address(char *out, int size);
// The room editor's loop; a stand-in until the editor exists.
void do_maped();

// --- opening logo (logo.cpp) ---
// The studio mark, at most 7.5 seconds; a key or a click ends it.
void do_opening_logo();
