// Tiny rooms for the solver tests, drawn as rows of room text characters.
#include "tiny_room.h"

#include "game/rules/puzzle.h"
#include "game/rules/roomtext.h"

struct puzzle *tiny_room(const std::vector<std::string> &rows)
{
    struct puzzle *p = create_puzzle(15, 15);
    std::vector<std::string> g(15, std::string(15, '#'));
    for (size_t y = 0; y < rows.size() && y < 15; y++)
        for (size_t x = 0; x < rows[y].size() && x < 15; x++) g[y][x] = rows[y][x];
    int group = 0;
    std::vector<int> seen(225, 0);
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            char c = g[y][x];
            int code = c == 'X' ? CODE_SNAKE : c >= '1' && c <= '9' ? CODE_BLOCK : ascii_to_code(c);
            layer_put(p, 0, x, y, code < 0 ? CODE_EMPTY : code);
        }
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            int code = layer_get(p, 0, x, y);
            if (code < CODE_BLOCK || code > CODE_ICE || seen[y * 15 + x]) continue;
            group++;
            std::vector<std::pair<int, int>> todo{{x, y}};
            seen[y * 15 + x] = 1;
            while (!todo.empty()) {
                auto [cx, cy] = todo.back();
                todo.pop_back();
                layer_put(p, 1, cx, cy, group);
                for (int d = 1; d <= 4; d++) {
                    int nx = cx + dir_dx[d], ny = cy + dir_dy[d];
                    if (in_grid(nx, ny) && !seen[ny * 15 + nx] && g[ny][nx] == g[cy][cx]) {
                        seen[ny * 15 + nx] = 1;
                        todo.push_back({nx, ny});
                    }
                }
            }
        }
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            if (g[y][x] != 'X') continue;
            int cx = x, cy = y, from = 0;
            for (;;) {
                int next = 0;
                for (int d = 1; d <= 4 && !next; d++) {
                    int nx = cx + dir_dx[d], ny = cy + dir_dy[d];
                    if (in_grid(nx, ny) && g[ny][nx] == '@') next = d;
                }
                layer_put(p, 1, cx, cy, from);
                layer_put(p, 2, cx, cy, next);
                if (!next) break;
                g[cy][cx] = 'x';
                cx += dir_dx[next];
                cy += dir_dy[next];
                g[cy][cx] = 'x';
                from = other_dir[next];
            }
        }
    return p;
}
