// Player solutions and statistics: the player file, the keep-best rule and set totals.
#include "game/rules/player.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/core/system.h"
#include "engine/files/file.h"
#include "game/rules/level_state.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"

char *player_solution[120];
struct player_stats player_stats[5][3];
const char *const player_solutions_file[5] = {"player1.txt", "player2.txt", "player3.txt",
                                              "player4.txt", "player5.txt"};

static int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

struct player_stats *current_player_stats()
{
    return &player_stats[clamp(current_player, 0, 4)][clamp(current_set, 0, 2)];
}

char *read_whole_file(const char *path, int max, int *length, bool frisky)
{
    ruko_file *f = frisky ? ruko_fopen_frisky(path, "rb") : ruko_fopen(path, "rb");
    if (!f) return nullptr;
    std::string data;
    char chunk[65536];
    int n;
    while ((n = ruko_fread(chunk, 1, sizeof chunk, f)) > 0) {
        data.append(chunk, n);
        if (static_cast<long>(data.size()) > max) {
            ruko_fclose(f);
            ruko_debugf("read_whole_file: %s is larger than %d bytes; not read\n", path, max);
            return nullptr;
        }
    }
    ruko_fclose(f);
    if (length) *length = static_cast<int>(data.size());
    char *text = static_cast<char *>(malloc(data.size() + 1));
    memcpy(text, data.data(), data.size());
    text[data.size()] = 0;
    return text;
}

int save_player_solutions()
{
    const char *name = player_solutions_file[clamp(current_player, 0, 4)];
    ruko_file *f = ruko_fopen_frisky_replace(name);
    if (!f) {
        ruko_debugf("save_player_solutions: cannot write %s\n", name);
        return 1;
    }
    for (auto *s : player_solution) {
        if (s) ruko_fwrite(s, 1, static_cast<int>(strlen(s)), f);
        ruko_fprintf(f, "\n");
    }
    for (auto &st : player_stats[clamp(current_player, 0, 4)])
        ruko_fprintf(f, "%d %d %d %d %d \n", st.moves_made, st.undos, st.restarts, st.seconds,
                     st.eaten);
    if (ruko_fclose(f)) {
        ruko_debugf("save_player_solutions: could not replace %s; the old file is kept\n", name);
        return 1;
    }
    return 0;
}

void read_player_text(const char *text, int length)
{
    int pos = 0;
    // One line without its line end; a line of any length is read whole.
    auto next_line = [&](std::string &line) {
        line.clear();
        if (pos >= length) return false;
        int end = pos;
        while (end < length && text[end] != '\n') end++;
        line.assign(text + pos, end - pos);
        pos = end < length ? end + 1 : end;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        return true;
    };
    std::string line;
    for (auto &s : player_solution) {
        if (!next_line(line)) break;
        // Stored text ends at a zero byte, as every reader of it expects.
        line.resize(strlen(line.c_str()));
        if (line.size() > 1) s = strdup(line.c_str());
    }
    auto &stats = player_stats[clamp(current_player, 0, 4)];
    for (auto &st : stats) st = {};
    for (auto &st : stats) {
        if (!next_line(line)) break;
        sscanf(line.c_str(), "%d %d %d %d %d", &st.moves_made, &st.undos, &st.restarts, &st.seconds,
               &st.eaten);
    }
}

void load_player_solutions()
{
    for (auto &s : player_solution) {
        free(s);
        s = nullptr;
    }
    int length = 0;
    char *text =
        read_whole_file(player_solutions_file[clamp(current_player, 0, 4)], 1 << 30, &length, true);
    if (!text) return;
    read_player_text(text, length);
    free(text);
}

static void safe_name_part(const char *from, std::string &out)
{
    // A room's title comes from outside the game; it must not lead the file elsewhere.
    for (const char *c = from; *c; c++) {
        unsigned char u = static_cast<unsigned char>(*c);
        out += (u < 32 || u == '/' || u == '\\' || u == ':' || u == 127) ? '_' : *c;
    }
    if (!out.empty() && out[0] == '.') out[0] = '_';
}

void level_solution_filename(const struct puzzle *p, char *out, int size)
{
    if (p->filename[0]) {
        snprintf(out, size, "%s_solution.txt", p->filename);
        return;
    }
    std::string name;
    safe_name_part(p->title, name);
    name += "_solution.txt";
    if (ruko_file_exists(name.c_str())) name = "clipboard_solution.txt";
    snprintf(out, size, "%s", name.c_str());
}

int load_level_solution()
{
    rec_start();
    if (current_source == 2) {
        char name[1100];
        level_solution_filename(puzzle, name, sizeof name);
        if (rec_load(name) != 0) rec_start();
    } else {
        int idx = clamp(current_set, 0, 2) * 40 + clamp(current_room, 0, 39);
        if (player_solution[idx]) rec_load_from_string(player_solution[idx]);
    }
    rec_set_old_max_moves(rec_get_max_moves());
    return rec_get_max_moves();
}

int store_solution_if_best(int idx)
{
    if (idx < 0 || idx >= 120) return 0;
    if (rec_get_old_max_moves() != 0 && rec_get_max_moves() >= rec_get_old_max_moves()) return 0;
    rec_save_to_string(&player_solution[idx]);
    // The stored solution is now the one to beat, also for a second solve in this visit.
    rec_set_old_max_moves(rec_get_max_moves());
    return 1;
}

int get_total_score()
{
    int total = 0;
    int set = clamp(current_set, 0, 2);
    for (int r = 0; r < 40; r++) total += rec_count_moves(player_solution[set * 40 + r]);
    return total;
}
