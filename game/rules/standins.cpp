// Weak stand-ins for level play's state and effects, so the rules link and run headless;
// the real definitions in game/play replace them at link time.
#include "game/rules/standins.h"

#include <cstdio>

#define STANDIN __attribute__((weak))

STANDIN int32_t menu_option;
STANDIN int32_t show_message_count;
STANDIN char message_string[256];
STANDIN int32_t game_ticks;
STANDIN int32_t room_was_solved;
STANDIN int32_t current_source = 1;
STANDIN int32_t current_set;
STANDIN int32_t current_player;
STANDIN int32_t current_room;
STANDIN struct stable *stable;

STANDIN void play_sound(int) {}
STANDIN void stop_sound(int) {}
STANDIN void make_crumbs_explosion(int, int, int, int) {}

STANDIN void show_message(const char *text)
{
    snprintf(message_string, sizeof message_string, "%s", text ? text : "");
    show_message_count = 300;
}

// A line of the "INTERFACE" strings of the current language.
STANDIN const char *interface_string(int)
{
    return " ";
}
