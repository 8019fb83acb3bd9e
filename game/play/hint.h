// Hints and dead ends in level play. The current room is studied away from the frame: the
// solver runs in a child process with bounded time and memory (the solver works on the rules'
// globals, which the game is using), and the frame only looks whether the answer is there.
#pragma once
#include <cstdint>
#include <string>

struct ruko_bitmap;

// The command of the Hint button (level play) and its text table.
enum { MENU_HINT = 40 };

// A room starts or ends: stops any study and forgets its answers.
void hint_reset();
// The Hint button or H: the next move of a shortest solution from here, shown on the board.
void hint_request();
// Once a frame: starts a study when the room settled after a change, takes finished answers.
void hint_update();
// The hint's piece outlined and an arrow to where it goes; the dead-end text in the panel.
void draw_hint(ruko_bitmap *target);
// 1 while a hint shows on the board, with its piece's cell and where it goes.
int hint_shown(int *x, int *y, int *tx, int *ty);
// 1 while a study runs.
int hint_busy();
// The bounds of a study (states kept, seconds); the tests make them small.
void hint_set_bounds(int64_t max_states, double max_seconds);
// 1 while the last study proved that the room can no longer be solved from here.
int hint_dead_end();

// The study itself, for the tests: the entries of a shortest solution from the current room
// and what the solver said (a SOLVER_ status); a bound of states and seconds.
struct hint_answer {
    int status = -1;
    std::string recording;
};
hint_answer study_room_now(int64_t max_states, double max_seconds);
// The stored shortest solution of a built-in room (pods 33-35), empty when there is none.
std::string stored_room_solution(int set, int room);
// The next entry of the stored solution when the recording so far is a start of it.
std::string stored_next_move(int set, int room, const std::string &so_far);
// The study run: "quillmoor --hint-study STATES SECONDS" reads a room text on standard input
// and prints the solver's status and a shortest solution's entries.
int hint_study_main(int argc, char **argv);
// Hints used, from the game's own file beside the player files ("hints.txt").
int hints_used(int player, int set, int room);
