// The community page: its address setting in config.txt and the page installed with the game.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/ruko.h"
#include "game/play/datafiles.h"
#include "game/play/startup.h"
#include "game/play/title_community.h"

char community_page[512] = "";

static const char KEY[] = "community_page";

int title_load_config(const char *line)
{
    if (!line || std::strncmp(line, KEY, sizeof KEY - 1) != 0) return 0;
    const char *value = line + sizeof KEY - 1;
    while (*value == ' ' || *value == '\t') value++;
    std::snprintf(community_page, sizeof community_page, "%s", value);
    // No longer than config.txt can give back once written as "community_page ADDRESS" (its
    // lines are read up to 254 characters), so a save and a load keep the same address.
    size_t n = std::strlen(community_page);
    const size_t most = 254 - (sizeof KEY - 1) - 1;
    if (n > most) community_page[n = most] = 0;
    // The reader hands lines over with their ends; an address has no trailing blanks. Trimmed
    // after the cut, which may itself end on a blank.
    while (n > 0 && (community_page[n - 1] == '\n' || community_page[n - 1] == '\r' ||
                     community_page[n - 1] == ' ' || community_page[n - 1] == '\t'))
        community_page[--n] = 0;
    return 1;
}

void title_save_config(ruko_file *out)
{
    char line[600];
    int n = std::snprintf(line, sizeof line, "%s %s\n", KEY, community_page);
    if (n > 0) ruko_fwrite(line, 1, static_cast<int>(std::strlen(line)), out);
}

// The installed page of the language code, beside the program or in a data folder.
static bool installed_page(const char *code, char *out, int size)
{
    char name[64];
    std::snprintf(name, sizeof name, "community/%s.html", code);
    std::string found = find_data_file(name);
    if (found.empty()) return false;
    std::snprintf(out, size, "%s", found.c_str());
    return true;
}

void community_page_address(char *out, int size)
{
    if (!out || size <= 0) return;
    if (community_page[0]) {
        std::snprintf(out, size, "%s", community_page);
        return;
    }
    char code[3] = {static_cast<char>((language_code >> 8) & 255),
                    static_cast<char>(language_code & 255), 0};
    bool letters = code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z';
    if ((letters && installed_page(code, out, size)) || installed_page("en", out, size)) return;
    std::snprintf(out, size, "community/en.html");
}
