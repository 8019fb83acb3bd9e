// Player solutions, statistics and player files.
#pragma once
#include <cstdint>

struct puzzle;

struct player_stats {
    int32_t moves_made;
    int32_t undos;
    int32_t restarts;
    int32_t seconds;
    int32_t eaten;
};

// The stored line of each room (set * 40 + room), as the player file holds it; null for none.
extern char *player_solution[120];
extern struct player_stats player_stats[5][3];
extern const char *const player_solutions_file[5];

// The counters of the current player and set (indices kept in range).
struct player_stats *current_player_stats();
// Adds one to a counter, stopping at the largest int.
void player_stat_step(int32_t *counter);
// 0 on success; 1 when the file could not be written (the old file stays, or the new one is
// in place but its folder could not be synced; the log says which), and always 1 for a player
// whose file could not be read this run. A failure also sets player_file_problem.
int save_player_solutions();
// A missing file is a new, empty profile. A file that exists but cannot be read leaves the
// profile empty and read-only until the game ends (its file is never written over), and
// sets player_file_problem.
void load_player_solutions();
// Set for the rest of the run when a player's file could not be read.
extern int player_file_unreadable[5];
// The last trouble with a player file, for the screens to show; empty when none.
extern char player_file_problem[160];
// Reads a player file's text into the tables (used by load_player_solutions).
void read_player_text(const char *text, int length);
int load_level_solution();
// Name of the solution file of a room played from the editor, into out (512 bytes).
void level_solution_filename(const struct puzzle *p, char *out, int size);
// True when room index idx's stored line reads as a recording: well-formed entries, at least
// one move. Other lines are kept and written back as they were, but do not count as solved.
bool player_room_solved(int idx);
int get_total_score();
// Keep-best rule: stores the recording as the solution of room index idx when
// it is the first or shorter than the stored one. Returns 1 when stored.
int store_solution_if_best(int idx);
// Reads a whole file into a fresh zero-terminated block (free it); null when it cannot
// be opened, cannot be read (both logged, except a file that is not there) or is larger
// than max bytes (logged). error, when given, receives 0 or the errno value (ENOENT: not
// there; EFBIG: too large).
char *read_whole_file(const char *path, int max, int *length, bool frisky, int *error = nullptr);
