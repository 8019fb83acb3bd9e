// The level state the rules share with level play.
#include "game/rules/level_state.h"

int32_t menu_option = 0;
int32_t show_message_count = 0;
char message_string[256];
int32_t game_ticks = 0;
int32_t room_was_solved = 0;
int32_t current_source = 1;
int32_t current_set = 0;
int32_t current_player = 0;
int32_t current_room = 0;
