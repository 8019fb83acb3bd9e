// Player solutions and statistics: the player file, the keep-best rule and set totals.
#include "game/rules/player.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "engine/core/log.h"
#include "engine/core/system.h"
#include "engine/files/file.h"
#include "game/rules/level_state.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"

// Keeps one player's room solutions and the counters of five players, and carries them to and from
// one text file per player. The 120 slots are three sets of 40 rooms and belong to the current
// player alone, so load_player_solutions must run after a change of player and before the next
// save. load_level_solution hands a room's stored solution to the recorder and notes its length,
// which store_solution_if_best later takes as the mark to beat.
char *player_solution[120];
struct player_stats player_stats[5][3];
const char *const player_solutions_file[5] = {"player1.txt", "player2.txt", "player3.txt",
                                              "player4.txt", "player5.txt"};
// Set when a player's file exists but can't be read. Saving is then refused, so the unread file
// isn't replaced by empty progress.
int player_file_unreadable[5];
char player_file_problem[160];

static int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

struct player_stats *current_player_stats()
{
    return &player_stats[clamp(current_player, 0, 4)][clamp(current_set, 0, 2)];
}

void player_stat_step(int32_t *counter)
{
    // The counter stops at the largest value instead of overflowing.
    if (counter && *counter < INT32_MAX) ++*counter;
}

// Gives the contents in a malloc'ed buffer that the caller frees, or null with the reason in
// *error. Both length and error may be null.
char *read_whole_file(const char *path, int max, int *length, bool frisky, int *error)
{
    int dummy;
    if (!error) error = &dummy;
    // Cleared first, so an open that fails without setting errno is taken as a missing file and
    // not reported with a stale code.
    errno = 0;
    ruko_file *f = frisky ? ruko_fopen_frisky(path, "rb") : ruko_fopen(path, "rb");
    if (!f) {
        *error = errno ? errno : ENOENT;
        if (*error != ENOENT)
            ruko_debugf("read_whole_file: cannot open %s: %s\n", path, strerror(*error));
        return nullptr;
    }
    std::string data;
    char chunk[65536];
    int n;
    while ((n = ruko_fread(chunk, 1, sizeof chunk, f)) > 0) {
        data.append(chunk, n);
        // Checked after each chunk, so a file that is too large is given up early. A file of
        // exactly max bytes is still accepted.
        if (static_cast<long>(data.size()) > max) {
            ruko_fclose(f);
            ruko_debugf("read_whole_file: %s is larger than %d bytes; not read\n", path, max);
            *error = EFBIG;
            return nullptr;
        }
    }
    // A read of nothing can mean the end or a failure. After a failure the part already read is
    // dropped, so half a file never passes for a whole one.
    if (int err = ruko_ferror(f)) {
        ruko_fclose(f);
        ruko_debugf("read_whole_file: cannot read %s: %s\n", path, strerror(err));
        *error = err;
        return nullptr;
    }
    *error = 0;
    ruko_fclose(f);
    if (length) *length = static_cast<int>(data.size());
    char *text = static_cast<char *>(malloc(data.size() + 1));
    memcpy(text, data.data(), data.size());
    // The closing zero lets callers use the buffer as a C string; length doesn't count it.
    text[data.size()] = 0;
    return text;
}

static void problem(const char *name, const char *what)
{
    snprintf(player_file_problem, sizeof player_file_problem, "%s %s", name, what);
    ruko_debugf("%s\n", player_file_problem);
}

// Returns 0 when all went well, else 1 with the text for the player in player_file_problem.
int save_player_solutions()
{
    int who = clamp(current_player, 0, 4);
    const char *name = player_solutions_file[who];
    if (player_file_unreadable[who]) {
        problem(name, "could not be read: progress is not saved");
        return 1;
    }
    ruko_file *f = ruko_fopen_frisky_replace(name);
    if (!f) {
        problem(name, "could not be saved: progress is not saved");
        ruko_debugf("save_player_solutions: %s\n", strerror(errno));
        return 1;
    }
    // An empty slot still writes its line end, because the line's position is what ties a solution
    // to its room. Set 1, room 5 is slot 45 and so the 46th line.
    for (auto *s : player_solution) {
        if (s) ruko_fwrite(s, 1, static_cast<int>(strlen(s)), f);
        ruko_fprintf(f, "\n");
    }
    for (auto &st : player_stats[clamp(current_player, 0, 4)])
        ruko_fprintf(f, "%d %d %d %d %d \n", st.moves_made, st.undos, st.restarts, st.seconds,
                     st.eaten);
    int closed = ruko_fclose(f);
    if (closed < 0) {
        problem(name, "could not be saved: the old file is kept");
        return 1;
    }
    // Here the new file is in place, unlike after a negative result, but the caller is still told.
    if (closed > 0) {
        problem(name, "saved, but its folder could not be synced");
        return 1;
    }
    return 0;
}

// A counter from the file: a number from 0 up to the largest int, else 0.
static int32_t read_counter(const char *&p)
{
    char *end = nullptr;
    long long v = strtoll(p, &end, 10);
    // With no number here p stays put, so the counters after it become 0 too. "12 -3 x 7" gives
    // 12, 0, 0, 0, 0.
    if (end == p) return 0;
    p = end;
    return v < 0 ? 0 : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// Expects the slots to be null, as load_player_solutions leaves them, since a filled line
// overwrites the pointer without freeing it. A text that ends early leaves the remaining slots
// alone.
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
        // Any line is kept as it is and written back; only a recording counts as solved.
        if (!line.empty()) s = strdup(line.c_str());
    }
    auto &stats = player_stats[clamp(current_player, 0, 4)];
    // Reset first, so that counter lines absent from the text count as 0.
    for (auto &st : stats) st = {};
    for (auto &st : stats) {
        if (!next_line(line)) break;
        const char *p = line.c_str();
        // The order must match the one save_player_solutions writes.
        for (int32_t *c : {&st.moves_made, &st.undos, &st.restarts, &st.seconds, &st.eaten})
            *c = read_counter(p);
    }
}

void load_player_solutions()
{
    for (auto &s : player_solution) {
        free(s);
        s = nullptr;
    }
    int length = 0, error = 0;
    int who = clamp(current_player, 0, 4);
    const char *name = player_solutions_file[who];
    char *text = read_whole_file(name, 1 << 30, &length, true, &error);
    if (!text) {
        if (error == ENOENT) return; // a new player
        for (auto &st : player_stats[who]) st = {};
        player_file_unreadable[who] = 1;
        problem(name, "could not be read: progress is not saved");
        return;
    }
    read_player_text(text, length);
    free(text);
}

static void safe_name_part(const char *from, std::string &out)
{
    // A room's title comes from outside the game; it must not lead the file elsewhere.
    for (const char *c = from; *c; c++) {
        // Taken as unsigned so that bytes above 127, which may be negative as plain char, aren't
        // treated as control characters. "a/b:c" becomes "a_b_c", and "../x" ends up as "_._x"
        // once the leading dot is replaced.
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
        // A failed load may leave part of a recording behind, so the recorder is started again.
        if (rec_load(name) != 0) rec_start();
    } else {
        // Set 2, room 7 gives 2 * 40 + 7 = 87; clamping keeps the index within the 120 slots.
        int idx = clamp(current_set, 0, 2) * 40 + clamp(current_room, 0, 39);
        if (player_room_solved(idx)) rec_load_from_string(player_solution[idx]);
    }
    rec_set_old_max_moves(rec_get_max_moves());
    return rec_get_max_moves();
}

int store_solution_if_best(int idx)
{
    if (idx < 0 || idx >= 120) return 0;
    // An old length of 0 means there is nothing to beat. Equal length keeps the old solution:
    // against 12 moves, 12 is turned down and 11 is stored.
    if (rec_get_old_max_moves() != 0 && rec_get_max_moves() >= rec_get_old_max_moves()) return 0;
    rec_save_to_string(&player_solution[idx]);
    // The stored solution is now the one to beat, also for a second solve in this visit.
    rec_set_old_max_moves(rec_get_max_moves());
    return 1;
}

bool player_room_solved(int idx)
{
    if (idx < 0 || idx >= 120 || !player_solution[idx]) return false;
    const char *s = player_solution[idx];
    // A line kept from the file may be any text, so it must both contain moves and be a valid
    // recording.
    return rec_count_moves(s) > 0 && rec_text_is_valid(s, static_cast<int>(strlen(s)));
}

int get_total_score()
{
    int total = 0;
    int set = clamp(current_set, 0, 2);
    // Rooms without a valid solution add nothing to the set's total of moves.
    for (int r = 0; r < 40; r++)
        if (player_room_solved(set * 40 + r))
            total += rec_count_moves(player_solution[set * 40 + r]);
    return total;
}
