// Hints and dead ends in level play. The current room is studied away from the frame: the
// solver runs on a thread of its own with bounded time and memory, and the frame only looks
// whether the answer is there.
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
// The bounds of a study (seconds, megabytes); the tests make them small.
void hint_set_bounds(double max_seconds, int64_t max_megabytes);
// 1 while the last study proved that the room can no longer be solved from here.
int hint_dead_end();

// What a study answered: a SOLVER_ status and a shortest solution's entries.
struct hint_answer {
    int status = -1;
    std::string recording;
};
// The stored shortest solution of a built-in room (pods 33-35), empty when there is none.
std::string stored_room_solution(int set, int room);
// The next entry of the stored solution when the recording so far is a start of it.
std::string stored_next_move(int set, int room, const std::string &so_far);
// Hints used, from the game's own file beside the player files ("hints.txt").
int hints_used(int player, int set, int room);
