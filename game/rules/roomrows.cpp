// Rooms drawn as rows of cell characters.
#include "game/rules/roomrows.h"

#include "game/rules/puzzle.h"
#include "game/rules/roomtext.h"

namespace {

// Builds a room's layers from text rows, one character to a cell. Row sizes are checked before the
// room is touched; then the layers are cleared, the codes go into layer 0, and the links that the
// drawing implies are worked out. Grouped pieces get their numbers by flood fill, and snakes get
// theirs from the caller's lists or by walking from a drawn head. The two passes share layer 1 but
// write to different cells in a well-drawn room.
constexpr int N = PUZZLE_SIZE;

// The direction from cell a to its neighbour b; 0 when they do not touch.
int dir_to(std::pair<int, int> a, std::pair<int, int> b)
{
    for (int d = 1; d <= 4; d++)
        if (a.first + dir_dx[d] == b.first && a.second + dir_dy[d] == b.second) return d;
    return 0;
}

} // namespace

std::string room_from_rows(struct puzzle *p, const std::vector<std::string> &rows, char fill,
                           const std::vector<room_snake> &snakes, int *row)
{
    // Rows are reported counting from 1, and *row stays 0 on success. An empty string is the
    // success result, so each fault carries a text.
    auto fault = [&](const std::string &what, int at) {
        if (row) *row = at;
        return what;
    };
    if (row) *row = 0;
    if (rows.size() > N) return fault("more than 15 rows", 16);
    std::vector<std::string> g(N, std::string(N, fill));
    for (size_t y = 0; y < rows.size(); y++) {
        if (rows[y].size() > N) return fault("a row of more than 15 cells", y + 1);
        // A short row keeps the fill character on its right, and rows not given consist of it
        // entirely.
        g[y].replace(0, rows[y].size(), rows[y]);
    }
    for (int l = 0; l < 4; l++)
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++) layer_put(p, l, x, y, 0);
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
            char c = g[y][x];
            // The digits 1 to 9 all mean a plain block; they differ only so that touching blocks
            // can be told apart.
            int code = c == 'X' ? CODE_SNAKE : c >= '1' && c <= '9' ? CODE_BLOCK : ascii_to_code(c);
            if (code < 0) return fault(std::string("unknown cell character '") + c + "'", y + 1);
            layer_put(p, 0, x, y, code);
        }
    // Every separate block, magic or ice piece (its cells drawn alike) gets its own number.
    int group = 1;
    std::vector<char> seen(N * N, 0);
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
            if (!is_grouped(layer_get(p, 0, x, y)) || seen[y * N + x]) continue;
            std::vector<std::pair<int, int>> todo{{x, y}};
            seen[y * N + x] = 1;
            while (!todo.empty()) {
                auto [cx, cy] = todo.back();
                todo.pop_back();
                layer_put(p, 1, cx, cy, group);
                for (int d = 1; d <= 4; d++) {
                    int nx = cx + dir_dx[d], ny = cy + dir_dy[d];
                    // Characters are compared, not codes: the row "112" makes two pieces although
                    // all three cells are CODE_BLOCK. Marking a cell as it is pushed keeps it from
                    // being queued twice.
                    if (in_grid(nx, ny) && !seen[ny * N + nx] && g[ny][nx] == g[cy][cx]) {
                        seen[ny * N + nx] = 1;
                        todo.push_back({nx, ny});
                    }
                }
            }
            group++;
        }
    // Snakes: layer1 points toward the head, layer2 toward the tail.
    std::vector<char> linked(N * N, 0);
    for (const room_snake &s : snakes)
        for (size_t i = 0; i < s.size(); i++) {
            auto [x, y] = s[i];
            if (in_grid(x, y)) linked[y * N + x] = 1;
            // Lists run from head to tail. In (3,2), (4,2), (4,3) the middle cell gets 1 (left) in
            // layer 1 and 4 (down) in layer 2. Layer 0 is not written here, so the snake must be
            // drawn in the rows as well.
            layer_put(p, 1, x, y, i > 0 ? dir_to(s[i], s[i - 1]) : 0);
            layer_put(p, 2, x, y, i + 1 < s.size() ? dir_to(s[i], s[i + 1]) : 0);
        }
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
            // An X is a head. Cells linked from a list are skipped, so the walk does not overwrite
            // them.
            if (g[y][x] != 'X' || linked[y * N + x]) continue;
            int cx = x, cy = y, from = 0;
            linked[cy * N + cx] = 1;
            for (;;) {
                int next = 0;
                for (int d = 1; d <= 4; d++) {
                    int nx = cx + dir_dx[d], ny = cy + dir_dy[d];
                    if (in_grid(nx, ny) && g[ny][nx] == '@' && !linked[ny * N + nx]) {
                        // Two free body cells next to the same cell leave the path open, as when a
                        // snake coils back on itself or touches another. Such a snake has to come
                        // as a list. The room is already partly filled at this point.
                        if (next) return fault("a snake body forks", cy + 1);
                        next = d;
                    }
                }
                layer_put(p, 1, cx, cy, from);
                layer_put(p, 2, cx, cy, next);
                if (!next) break;
                cx += dir_dx[next];
                cy += dir_dy[next];
                linked[cy * N + cx] = 1;
                // The way back to the head is the opposite of the step just taken. "X@@" gives
                // layer 1 the values 0, 1, 1 and layer 2 the values 2, 2, 0.
                from = other_dir[next];
            }
        }
    return {};
}
