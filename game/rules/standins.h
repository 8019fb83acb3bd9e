// Level-play state and effect calls the rules use; the screens of level play own them.
#pragma once
#include <cstdint>

struct stable;

extern int32_t menu_option;
extern int32_t show_message_count;
extern char message_string[256];
extern int32_t game_ticks;
extern int32_t room_was_solved;
extern int32_t current_source;
extern int32_t current_set;
extern int32_t current_player;
extern int32_t current_room;
extern struct stable *stable;

void play_sound(int n);
void stop_sound(int n);
void make_crumbs_explosion(int cx, int cy, int count, int sprite);
void show_message(const char *text);
// A line of the "INTERFACE" strings of the current language.
const char *interface_string(int line);
