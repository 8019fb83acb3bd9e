// The community page: its address setting in config.txt and the page installed with the game.
#pragma once

struct ruko_file;

// The community page's address from config.txt; empty means the page installed with the game.
extern char community_page[512];

// The game's config lines of the title screen; 1 when the line was one of them.
int title_load_config(const char *line);
void title_save_config(ruko_file *out);
// The address the community command opens: the configured one, else the installed page of
// the language.
void community_page_address(char *out, int size);
