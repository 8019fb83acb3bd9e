// The title screen: its sliding menu, the castle's room windows, flags, stars and celebrations,
// and the commands it shares with level play.
#pragma once
#include <cstdint>

struct guie;

extern int32_t title_state, last_title_state;
extern int32_t transition_t, transition_t_max;
extern int32_t twilight_t, light_display_t;
extern int32_t last_room_loaded, next_room, all_rooms_solved;
extern int32_t shooting_star_offset;
// The centres of the 40 room windows on the title picture.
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
// True when the archive holds rooms of the set (0..2). The set arrows step over the sets that
// hold none, so a set shows up by itself once its rooms are in the archive.
bool set_has_rooms(int set);
// The set step (-1 or 1) moves from set to, skipping sets without rooms; set itself when no
// other set has any.
int next_set_with_rooms(int set, int step);
int find_next_unsolved(int r);
void select_current_room(int r);
void load_current_room();
void draw_flags();
void draw_shooting_stars();
void draw_options_header();
void vhand_room_window(guie *e, int x, int y, int buttons, int message);
void vhand_room_preview(guie *e, int x, int y, int buttons, int message);
// The commands of the title screen and level play alike: volumes, screen, community page,
// instruction pages.
void process_common_menu_option();
// A short message over the title screen for a few seconds.
void show_title_message(const char *text);
