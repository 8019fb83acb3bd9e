// Breadth-first room solver. Each move is one recording entry: a piece picked up and dragged
// anywhere it can go, an ice block given a direction, or a snake crawling any number of steps.
// Pieces are pushed by the rules' own move_piece and move_snake; moves that eat or explode
// are built by replaying their entry, so every solution replays exactly.
#include "game/solver/solver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/ruko.h"
#include "game/rules/eater.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"

namespace {

constexpr int N = PUZZLE_SIZE;
constexpr int CELLS = N * N;
using layers = std::array<uint8_t, 3 * CELLS>;

// The room's layers are unpadded 15 x 15 blocks, so a state moves in three copies.
void save_room(layers &l)
{
    for (int k = 0; k < 3; k++) std::memcpy(&l[k * CELLS], puzzle->layer[k]->data, CELLS);
}

void load_room(const layers &l)
{
    for (int k = 0; k < 3; k++) std::memcpy(puzzle->layer[k]->data, &l[k * CELLS], CELLS);
    std::memset(puzzle->layer[3]->data, 0, CELLS);
}

// The state key: the cell codes, snake links, and block, magic and ice group numbers
// renumbered in order of first appearance, so rooms that differ only in numbering (two
// equal pieces that swapped places) are one state. Links elsewhere play no part.
uint64_t key_of(const layers &l)
{
    alignas(8) uint8_t canon[2 * CELLS + 2] = {};
    std::memcpy(canon, l.data(), CELLS);
    uint8_t remap[3][256];
    std::memset(remap, 0, sizeof remap);
    uint8_t next = 1;
    uint8_t *links = canon + CELLS;
    for (int i = 0; i < CELLS; i++) {
        int c = l[i];
        if (c == CODE_SNAKE) {
            links[i] = static_cast<uint8_t>(l[CELLS + i] | l[2 * CELLS + i] << 4);
        } else if (is_grouped(c)) {
            uint8_t &m = remap[c - CODE_BLOCK][l[CELLS + i]];
            if (!m) m = next++;
            links[i] = m;
        }
    }
    // Four independent lanes over the 452 bytes keep the multiplies from waiting on each other.
    uint64_t h[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                     0x27D4EB2F165667C5ull};
    constexpr int words = (2 * CELLS + 2) / 8;
    for (int w = 0; w < words; w++) {
        uint64_t v;
        std::memcpy(&v, canon + 8 * w, 8);
        uint64_t &x = h[w & 3];
        x = (x ^ v) * 0xff51afd7ed558ccdull;
        x ^= x >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, canon + 8 * words, sizeof canon - 8 * words);
    uint64_t r = h[0] ^ (h[1] * 0x9E3779B97F4A7C15ull) ^ (h[2] * 0xC2B2AE3D27D4EB4Full) ^
                 (h[3] * 0x165667B19E3779F9ull) ^ tail;
    r ^= r >> 33;
    r *= 0xc4ceb9fe1a85ec53ull;
    r ^= r >> 33;
    return r;
}

bool solved(const layers &l)
{
    for (int i = 0; i < CELLS; i++)
        if (is_chocolate(l[i])) return false;
    return true;
}

std::string entry_m(int x, int y, int x2, int y2)
{
    return {'M', int_to_hex(x), int_to_hex(y), int_to_hex(x2), int_to_hex(y2)};
}

// The recording holds just this entry while a piece is pushed about, so the rules'
// rewrites of its destination stay inside it.
void begin_entry(int x, int y)
{
    rec.len = rec.moves = rec.max_moves = 0;
    if (rec.buf) rec.buf[0] = 0;
    for (int c : {'M', int_to_hex(x), int_to_hex(y), int_to_hex(x), int_to_hex(y)}) rec_add_code(c);
}

// Applies one entry to the global room by the recording's replay.
void apply_entry(const std::string &entry)
{
    rec.len = rec.moves = rec.max_moves = 0;
    if (rec.buf) rec.buf[0] = 0;
    for (char c : entry) rec_add_code(c);
    rec_execute(0);
}

struct successor {
    std::string entry;
    layers room;
    uint64_t key;
};

struct generator {
    std::vector<successor> *out = nullptr;
    const layers *base = nullptr;
    bool check = false;
    int64_t mismatches = 0;
    uint8_t piece[CELLS] = {}; // the cells of the piece being moved, as found in the base room

    void emit(std::string entry, const layers &room, uint64_t key = 0)
    {
        if (check) {
            layers replayed;
            load_room(*base);
            apply_entry(entry);
            save_room(replayed);
            if (replayed != room) mismatches++;
        }
        out->push_back({std::move(entry), room, key ? key : key_of(room)});
    }

    // The room as replay leaves it after the entry, from the base room.
    void emit_by_replay(std::string entry)
    {
        layers room;
        load_room(*base);
        apply_entry(entry);
        save_room(room);
        out->push_back({std::move(entry), room, key_of(room)});
    }

    void ice_moves(int x, int y)
    {
        static const int dxs[4] = {1, -1, 0, 0}, dys[4] = {0, 0, 1, -1};
        for (int d = 0; d < 4; d++) {
            load_room(*base);
            std::memcpy(move_bmp->data, piece, CELLS);
            move_type = CODE_ICE;
            begin_entry(x, y);
            int steps = 0;
            while (move_piece(dxs[d], dys[d]) == 1) steps++;
            move_type = 0;
            if (steps == 0) continue;
            layers room;
            save_room(room);
            emit(entry_m(x, y, x + steps * dxs[d], y + steps * dys[d]), room);
        }
    }

    // Every placement the held piece can be dragged to, one push at a time from placements
    // already found; the rules make every push, and a placement's room is kept so the next
    // push starts from it by a copy instead of a push back.
    void piece_moves(int x, int y, int code)
    {
        static const int dxs[4] = {1, -1, 0, 0}, dys[4] = {0, 0, 1, -1};
        bool seen[2 * N][2 * N] = {};
        std::vector<std::pair<int, int>> consumed;
        struct placement {
            int ox, oy;
            layers room;
            uint8_t marks[CELLS];
        };
        std::vector<placement> found(1);
        found[0].ox = found[0].oy = 0;
        found[0].room = *base;
        std::memcpy(found[0].marks, piece, CELLS);
        seen[N][N] = true;
        begin_entry(x, y);
        if (code == CODE_MAGIC) {
            load_room(*base);
            std::memcpy(move_bmp->data, piece, CELLS);
            emit_held(x, y, 0, 0, code);
        }
        for (size_t at = 0; at < found.size(); at++) {
            for (int d = 0; d < 4; d++) {
                const placement &from = found[at];
                int ox = from.ox + dxs[d], oy = from.oy + dys[d];
                if (ox < -N + 1 || ox > N - 1 || oy < -N + 1 || oy > N - 1 || seen[oy + N][ox + N])
                    continue;
                load_room(from.room);
                if (surely_blocked(from.ox, from.oy, dxs[d], dys[d], code)) continue;
                std::memcpy(move_bmp->data, from.marks, CELLS);
                move_type = code;
                if (!move_piece(dxs[d], dys[d])) continue;
                if (move_type == 0) {
                    // Eaten or exploded on the way: the entry ends on the cell it reached.
                    clear_eaters();
                    if (std::find(consumed.begin(), consumed.end(), std::make_pair(ox, oy)) ==
                        consumed.end())
                        consumed.push_back({ox, oy});
                    continue;
                }
                seen[oy + N][ox + N] = true;
                placement next;
                next.ox = ox;
                next.oy = oy;
                save_room(next.room);
                std::memcpy(next.marks, move_bmp->data, CELLS);
                emit_held(x, y, ox, oy, code);
                found.push_back(std::move(next));
            }
        }
        move_type = 0;
        for (auto [ox, oy] : consumed) emit_by_replay(entry_m(x, y, x + ox, y + oy));
    }

    // A quick look before asking the rules: true only when a cell the held piece (standing
    // at offset ox, oy from its start) would step into is off the grid or taken by another
    // piece that is not its food. move_piece decides every other case.
    bool surely_blocked(int ox, int oy, int dx, int dy, int code) const
    {
        const uint8_t *cells = puzzle->layer[0]->data;
        for (int i = 0; i < CELLS; i++) {
            if (!piece[i]) continue;
            int tx = i % N + ox + dx, ty = i / N + oy + dy;
            if (tx < 0 || tx >= N || ty < 0 || ty >= N) return true;
            int c = cells[ty * N + tx];
            if (c == CODE_EMPTY) continue;
            int sx = tx - ox, sy = ty - oy; // the start cell that would stand here now
            if (sx >= 0 && sx < N && sy >= 0 && sy < N && piece[sy * N + sx]) continue;
            if (is_animal(code) && c == food_of(code)) continue;
            return true;
        }
        return false;
    }

    // The room as it stands with the held piece let go (a magic block sets into wall).
    void emit_held(int x, int y, int ox, int oy, int code)
    {
        layers room;
        save_room(room);
        if (code == CODE_MAGIC)
            for (int i = 0; i < CELLS; i++)
                if (move_bmp->data[i]) room[i] = CODE_WALL;
        emit(entry_m(x, y, x + ox, y + oy), room);
    }

    void snake_moves(int x, int y)
    {
        static const int dxs[4] = {-1, 1, 0, 0}, dys[4] = {0, 0, -1, 1};
        static const char letters[4] = {'l', 'r', 'u', 'd'};
        struct crawl {
            int hx, hy;
            std::string steps;
            layers room;
        };
        std::deque<crawl> queue{{x, y, "", *base}};
        std::unordered_set<uint64_t> seen{key_of(*base)};
        std::string head = {'S', int_to_hex(x), int_to_hex(y)};
        while (!queue.empty()) {
            crawl c = std::move(queue.front());
            queue.pop_front();
            for (int d = 0; d < 4; d++) {
                load_room(c.room);
                snake_x = c.hx;
                snake_y = c.hy;
                if (!move_snake(dxs[d], dys[d], 1)) continue;
                crawl next{snake_x, snake_y, c.steps + letters[d], {}};
                save_room(next.room);
                uint64_t k = key_of(next.room);
                if (!seen.insert(k).second) continue;
                emit(head + next.steps, next.room, k);
                queue.push_back(std::move(next));
            }
        }
    }

    void all(const layers &s, std::vector<successor> &o)
    {
        out = &o;
        base = &s;
        o.clear();
        bool taken[CELLS] = {};
        for (int i = 0; i < CELLS; i++) {
            int code = s[i];
            if (code == CODE_EMPTY || code == CODE_WALL || taken[i]) continue;
            int x = i % N, y = i / N;
            load_room(s);
            find_group(group_bmp, x, y);
            std::memcpy(piece, group_bmp->data, CELLS);
            for (int j = 0; j < CELLS; j++)
                if (piece[j]) taken[j] = true;
            if (code == CODE_SNAKE)
                snake_moves(snake_head_x, snake_head_y); // a snake is picked up by its head only
            else if (code == CODE_ICE) ice_moves(x, y);
            else piece_moves(x, y, code);
        }
    }
};

// A state as stored: which of the room's open cells hold something, their codes (four bits
// each while the room has at most sixteen kinds of cell), the canonical group number of each
// block, magic and ice cell, and the two link bytes of each snake cell. Cells that are wall in
// the start room and no blast can reach are left out. Two rooms are one
// state exactly when their encodings are equal, byte for byte.
struct codec {
    int open[CELLS];
    int count = 0;
    bool nibbles = true;
    uint8_t nibble_of[256];
    uint8_t code_of[256];
    layers fixed{}; // the fixed walls, everything else empty
    uint32_t stamp[3][256] = {};
    uint8_t canon[3][256] = {};
    uint32_t generation = 0;

    explicit codec(const layers &start)
    {
        bool blasts = false, turkish = false;
        for (int i = 0; i < CELLS; i++) {
            blasts |= start[i] == CODE_ANIMAL_T;
            turkish |= start[i] == CODE_TURKISH;
        }
        // A blast clears the cells round a turkish block, which stands on an open cell; each
        // blast uses one block, so k blocks open walls at most k cells (diagonals counted) away
        // from the cells open at the start.
        bool opens[CELLS];
        int blocks = 0;
        for (int i = 0; i < CELLS; i++) {
            opens[i] = start[i] != CODE_WALL;
            blocks += start[i] == CODE_TURKISH;
        }
        for (int round = 0; blasts && turkish && round < blocks; round++) {
            bool grown[CELLS];
            for (int i = 0; i < CELLS; i++) {
                grown[i] = opens[i];
                for (int dy = -1; dy <= 1 && !grown[i]; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        int x = i % N + dx, y = i / N + dy;
                        if (in_grid(x, y) && opens[y * N + x]) grown[i] = true;
                    }
            }
            std::memcpy(opens, grown, sizeof opens);
        }
        bool seen[256] = {};
        seen[CODE_EMPTY] = seen[CODE_WALL] = true;
        for (int i = 0; i < CELLS; i++) {
            seen[start[i]] = true;
            if (!opens[i]) fixed[i] = CODE_WALL;
            else open[count++] = i;
        }
        int kinds = 0;
        std::memset(nibble_of, 0, sizeof nibble_of);
        for (int c = 0; c < 256; c++)
            if (seen[c]) {
                nibble_of[c] = static_cast<uint8_t>(kinds);
                code_of[kinds++] = static_cast<uint8_t>(c);
            }
        nibbles = kinds <= 16;
    }

    // Largest encoding: length, bitmap, a byte per code, a group byte per cell, two link bytes.
    static constexpr size_t max_size = 2 + (CELLS + 7) / 8 + CELLS * 3;

    // Writes the encoding of l to out and returns its size; chocolate counts the chocolate.
    size_t encode(const layers &l, uint8_t *out, int &chocolate)
    {
        // First the bitmap and the list of filled cells, without a branch per cell.
        int filled[CELLS], n = 0;
        uint8_t *bits = out + 2;
        unsigned byte = 0;
        for (int k = 0; k < count; k++) {
            int i = open[k];
            unsigned full = l[static_cast<size_t>(i)] != 0;
            byte |= full << (k & 7);
            filled[n] = i;
            n += static_cast<int>(full);
            if ((k & 7) == 7) {
                bits[k >> 3] = static_cast<uint8_t>(byte);
                byte = 0;
            }
        }
        if (count & 7) bits[count >> 3] = static_cast<uint8_t>(byte);
        uint8_t *p = bits + (static_cast<size_t>(count) + 7) / 8;
        chocolate = 0;
        bool linked = false;
        if (nibbles) {
            for (int k = 0; k < n; k += 2) {
                int a = l[static_cast<size_t>(filled[k])];
                int b = k + 1 < n ? l[static_cast<size_t>(filled[k + 1])] : 0;
                *p++ = static_cast<uint8_t>(nibble_of[a] | (k + 1 < n ? nibble_of[b] << 4 : 0));
                chocolate += is_chocolate(a) + is_chocolate(b);
                linked |= has_links(a) || has_links(b);
            }
        } else {
            for (int k = 0; k < n; k++) {
                int a = l[static_cast<size_t>(filled[k])];
                *p++ = static_cast<uint8_t>(a);
                chocolate += is_chocolate(a);
                linked |= has_links(a);
            }
        }
        if (linked) {
            generation++;
            uint8_t next = 1;
            for (int k = 0; k < n; k++) {
                size_t i = static_cast<size_t>(filled[k]);
                int c = l[i];
                if (!is_grouped(c)) continue;
                int kind = c - CODE_BLOCK, g = l[CELLS + i];
                if (stamp[kind][g] != generation) {
                    stamp[kind][g] = generation;
                    canon[kind][g] = next++;
                }
                *p++ = canon[kind][g];
            }
            for (int k = 0; k < n; k++) {
                size_t i = static_cast<size_t>(filled[k]);
                if (l[i] != CODE_SNAKE) continue;
                *p++ = l[CELLS + i];
                *p++ = l[2 * CELLS + i];
            }
        }
        size_t size = static_cast<size_t>(p - out);
        out[0] = static_cast<uint8_t>(size & 0xff);
        out[1] = static_cast<uint8_t>(size >> 8);
        return size;
    }

    void decode(const uint8_t *in, layers &l) const
    {
        l = fixed;
        size_t bitmap = (static_cast<size_t>(count) + 7) / 8;
        const uint8_t *bits = in + 2, *p = bits + bitmap;
        int filled[CELLS], n = 0;
        for (int k = 0; k < count; k++)
            if (bits[k >> 3] & (1 << (k & 7))) filled[n++] = open[k];
        if (nibbles) {
            for (int k = 0; k < n; k++) {
                int v = (p[k >> 1] >> ((k & 1) * 4)) & 15;
                l[static_cast<size_t>(filled[k])] = code_of[v];
            }
            p += (n + 1) / 2;
        } else {
            for (int k = 0; k < n; k++) l[static_cast<size_t>(filled[k])] = *p++;
        }
        for (int k = 0; k < n; k++) {
            size_t i = static_cast<size_t>(filled[k]);
            if (is_grouped(l[i])) l[CELLS + i] = *p++;
        }
        for (int k = 0; k < n; k++) {
            size_t i = static_cast<size_t>(filled[k]);
            if (l[i] == CODE_SNAKE) {
                l[CELLS + i] = *p++;
                l[2 * CELLS + i] = *p++;
            }
        }
    }
};

size_t encoded_size(const uint8_t *e)
{
    return static_cast<size_t>(e[0] | e[1] << 8);
}

uint64_t hash_bytes(const uint8_t *e, size_t n)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t v;
        std::memcpy(&v, e + k, 8);
        h = (h ^ v) * 0xff51afd7ed558ccdull;
        h ^= h >> 29;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, e + k, n - k);
    h = (h ^ tail) * 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 32;
    return h;
}

// Every state seen: encodings back to back in blocks of a megabyte (no encoding spans two),
// the parent of each state, and an open-addressing table of state numbers.
struct state_store {
    static constexpr uint32_t block_bits = 20;
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    uint32_t used = 1u << block_bits; // bytes used in the last block
    std::vector<uint32_t> where, parent;
    std::vector<uint32_t> table; // state number + 1, 0 for an empty slot
    size_t mask = 0;

    state_store()
    {
        table.assign(1 << 16, 0);
        mask = table.size() - 1;
    }
    size_t size() const { return where.size(); }
    const uint8_t *at(size_t id) const
    {
        uint32_t w = where[id];
        return blocks[w >> block_bits].get() + (w & ((1u << block_bits) - 1));
    }
    size_t bytes() const
    {
        return blocks.size() * (size_t{1} << block_bits) + where.capacity() * 4 +
               parent.capacity() * 4 + table.capacity() * 4;
    }
    void grow()
    {
        std::vector<uint32_t> bigger(table.size() * 2, 0);
        size_t m = bigger.size() - 1;
        for (size_t id = 0; id < where.size(); id++) {
            const uint8_t *e = at(id);
            size_t s = hash_bytes(e, encoded_size(e)) & m;
            while (bigger[s]) s = (s + 1) & m;
            bigger[s] = static_cast<uint32_t>(id + 1);
        }
        table.swap(bigger);
        mask = m;
    }
    // The state number of the encoding, added with the given parent when it is new.
    uint32_t find_or_add(const uint8_t *e, uint64_t hash, uint32_t from, bool &added)
    {
        size_t n = encoded_size(e);
        size_t s = hash & mask;
        while (uint32_t v = table[s]) {
            const uint8_t *o = at(v - 1);
            if (encoded_size(o) == n && std::memcmp(o, e, n) == 0) {
                added = false;
                return v - 1;
            }
            s = (s + 1) & mask;
        }
        if (used + n > (1u << block_bits)) {
            blocks.emplace_back(new uint8_t[size_t{1} << block_bits]);
            used = 0;
        }
        uint32_t id = static_cast<uint32_t>(where.size());
        std::memcpy(blocks.back().get() + used, e, n);
        where.push_back(static_cast<uint32_t>((blocks.size() - 1) << block_bits) | used);
        used += static_cast<uint32_t>(n);
        parent.push_back(from);
        table[s] = id + 1;
        added = true;
        if (where.size() * 10 > table.size() * 7) grow();
        return id;
    }
};

// The successors of one room as the search takes them: each one's entry and encoding.
struct move_list {
    struct item {
        uint32_t entry_at, entry_len, code_at;
        uint64_t hash;
        int chocolate;
    };
    std::vector<item> items;
    std::string entries;
    // Encodings back to back; grown by hand so that room for one more is never zero-filled.
    std::unique_ptr<uint8_t[]> codes_block;
    size_t codes_used = 0, codes_cap = 0;
    uint8_t *room_for_one()
    {
        if (codes_used + codec::max_size > codes_cap) {
            size_t cap = std::max<size_t>(codes_cap * 2, 64 * codec::max_size);
            std::unique_ptr<uint8_t[]> bigger(new uint8_t[cap]);
            if (codes_used) std::memcpy(bigger.get(), codes_block.get(), codes_used);
            codes_block = std::move(bigger);
            codes_cap = cap;
        }
        return codes_block.get() + codes_used;
    }
    void clear()
    {
        items.clear();
        entries.clear();
        codes_used = 0;
    }
    std::string entry(size_t k) const
    {
        return entries.substr(items[k].entry_at, items[k].entry_len);
    }
    const uint8_t *code(size_t k) const { return codes_block.get() + items[k].code_at; }
};

// Moves made straight on the layers, in the order the rules' generator finds them. A drag
// only asks the rules where something happens (an animal reaching its food: eating or a
// blast); pushes, slides, magic blocks setting and snake crawls follow the rules' own steps.
struct fast_generator {
    codec *enc = nullptr;
    move_list *out = nullptr;
    const layers *base = nullptr;
    layers work{};
    uint8_t piece[CELLS] = {};
    int cells[CELLS];
    int count = 0;

    void emit(const char *entry, size_t len, const layers &room)
    {
        uint8_t *code = out->room_for_one();
        size_t at = out->codes_used;
        int chocolate = 0;
        size_t n = enc->encode(room, code, chocolate);
        out->codes_used += n;
        out->items.push_back({static_cast<uint32_t>(out->entries.size()),
                              static_cast<uint32_t>(len), static_cast<uint32_t>(at),
                              hash_bytes(code, n), chocolate});
        out->entries.append(entry, len);
    }
    void emit_m(int x, int y, int x2, int y2, const layers &room)
    {
        char e[5] = {'M', int_to_hex(x), int_to_hex(y), int_to_hex(x2), int_to_hex(y2)};
        emit(e, 5, room);
    }

    // The piece at i as find_group marks it: a chocolate piece by its kind, a block, magic or
    // ice piece by its kind and number, both joined side to side; anything else one cell.
    void find_piece(const layers &s, int i)
    {
        std::memset(piece, 0, sizeof piece);
        count = 0;
        int c = s[static_cast<size_t>(i)];
        bool grouped = is_chocolate(c) || is_grouped(c);
        int g = s[CELLS + static_cast<size_t>(i)];
        piece[i] = 1;
        cells[count++] = i;
        if (!grouped) return;
        for (int k = 0; k < count; k++) {
            int at = cells[k], x = at % N, y = at / N;
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int d = 0; d < 4; d++) {
                if (nx[d] < 0 || nx[d] >= N || ny[d] < 0 || ny[d] >= N) continue;
                int j = ny[d] * N + nx[d];
                if (piece[j] || s[static_cast<size_t>(j)] != c) continue;
                if (!is_chocolate(c) && s[CELLS + static_cast<size_t>(j)] != g) continue;
                piece[j] = 1;
                cells[count++] = j;
            }
        }
        std::sort(cells, cells + count);
    }

    // work = base without the piece.
    void lift()
    {
        work = *base;
        for (int k = 0; k < count; k++)
            for (int l = 0; l < 3; l++) work[static_cast<size_t>(l * CELLS + cells[k])] = 0;
    }
    bool fits(int ox, int oy) const
    {
        for (int k = 0; k < count; k++) {
            int x = cells[k] % N + ox, y = cells[k] / N + oy;
            if (x < 0 || x >= N || y < 0 || y >= N || work[static_cast<size_t>(y * N + x)])
                return false;
        }
        return true;
    }
    void place(int ox, int oy, int code)
    {
        for (int k = 0; k < count; k++) {
            size_t from = static_cast<size_t>(cells[k]);
            size_t to = static_cast<size_t>(cells[k] + oy * N + ox);
            for (int l = 0; l < 3; l++) work[l * CELLS + to] = (*base)[l * CELLS + from];
            if (code == CODE_MAGIC) work[to] = CODE_WALL;
        }
    }
    void unplace(int ox, int oy)
    {
        for (int k = 0; k < count; k++) {
            size_t to = static_cast<size_t>(cells[k] + oy * N + ox);
            for (int l = 0; l < 3; l++) work[l * CELLS + to] = 0;
        }
    }

    void ice_moves(int x, int y)
    {
        static const int dxs[4] = {1, -1, 0, 0}, dys[4] = {0, 0, 1, -1};
        lift();
        for (int d = 0; d < 4; d++) {
            int steps = 0;
            while (fits((steps + 1) * dxs[d], (steps + 1) * dys[d])) steps++;
            if (steps == 0) continue;
            place(steps * dxs[d], steps * dys[d], CODE_ICE);
            emit_m(x, y, x + steps * dxs[d], y + steps * dys[d], work);
            unplace(steps * dxs[d], steps * dys[d]);
        }
    }

    void piece_moves(int x, int y, int code)
    {
        static const int dxs[4] = {1, -1, 0, 0}, dys[4] = {0, 0, 1, -1};
        bool seen[2 * N][2 * N] = {};
        int queue[4 * N * N][2];
        int consumed[4 * N * N][2], eaten = 0;
        int head = 0, tail = 0;
        lift();
        bool animal = is_animal(code);
        int food = animal ? food_of(code) : -1;
        queue[tail][0] = queue[tail][1] = 0;
        tail++;
        seen[N][N] = true;
        if (code == CODE_MAGIC) {
            place(0, 0, code);
            emit_m(x, y, x, y, work);
            unplace(0, 0);
        }
        while (head < tail) {
            int fx = queue[head][0], fy = queue[head][1];
            head++;
            for (int d = 0; d < 4; d++) {
                int ox = fx + dxs[d], oy = fy + dys[d];
                if (ox < -N + 1 || ox > N - 1 || oy < -N + 1 || oy > N - 1 || seen[oy + N][ox + N])
                    continue;
                if (animal) {
                    // An animal is one cell: onto its food it eats (or blows up) and is gone.
                    int tx = x + ox, ty = y + oy;
                    if (tx >= 0 && tx < N && ty >= 0 && ty < N &&
                        work[static_cast<size_t>(ty * N + tx)] == food) {
                        bool known = false;
                        for (int k = 0; k < eaten; k++)
                            known |= consumed[k][0] == ox && consumed[k][1] == oy;
                        if (!known) {
                            consumed[eaten][0] = ox;
                            consumed[eaten][1] = oy;
                            eaten++;
                        }
                        continue;
                    }
                }
                if (!fits(ox, oy)) continue;
                seen[oy + N][ox + N] = true;
                queue[tail][0] = ox;
                queue[tail][1] = oy;
                tail++;
                place(ox, oy, code);
                emit_m(x, y, x + ox, y + oy, work);
                unplace(ox, oy);
            }
        }
        for (int k = 0; k < eaten; k++) {
            int x2 = x + consumed[k][0], y2 = y + consumed[k][1];
            char e[5] = {'M', int_to_hex(x), int_to_hex(y), int_to_hex(x2), int_to_hex(y2)};
            if (code == CODE_ANIMAL_T) {
                // Replay lifts t and blows up the turkish block it reached.
                layers room = *base;
                for (int l = 0; l < 3; l++) room[static_cast<size_t>(l * CELLS + y * N + x)] = 0;
                explode(room, x2, y2);
                emit(e, 5, room);
                continue;
            }
            // Replay eats at once: the animal and the whole chocolate piece are lifted.
            find_piece(*base, y2 * N + x2);
            layers room = *base;
            for (int l = 0; l < 3; l++) room[static_cast<size_t>(l * CELLS + y * N + x)] = 0;
            for (int c = 0; c < count; c++)
                for (int l = 0; l < 3; l++) room[static_cast<size_t>(l * CELLS + cells[c])] = 0;
            emit(e, 5, room);
        }
    }

    // do_turkish_explode on the layers: the chain of blasts, and after each one the block
    // groups numbered again by their joined parts and the snakes cut where they were hit.
    void explode(layers &l, int x, int y)
    {
        l[static_cast<size_t>(y * N + x)] = CODE_EMPTY;
        for (int j = y - 1; j <= y + 1; j++)
            for (int i = x - 1; i <= x + 1; i++) {
                if (!in_grid(i, j)) continue;
                if (l[static_cast<size_t>(j * N + i)] == CODE_TURKISH) explode(l, i, j);
                for (int k = 0; k < 3; k++) l[static_cast<size_t>(k * CELLS + j * N + i)] = 0;
            }
        number_groups(l);
        cut_snakes(l);
    }
    void number_groups(layers &l)
    {
        uint8_t number[CELLS] = {};
        int g = 1;
        for (int i = 0; i < CELLS; i++) {
            if (l[static_cast<size_t>(i)] < CODE_BLOCK || number[i]) continue;
            find_piece(l, i);
            for (int k = 0; k < count; k++) number[cells[k]] = static_cast<uint8_t>(g);
            g++;
        }
        for (int i = 0; i < CELLS; i++)
            if (number[i]) l[CELLS + static_cast<size_t>(i)] = number[i];
    }
    void cut_snakes(layers &l)
    {
        bool done[CELLS] = {};
        for (int i = 0; i < CELLS; i++) {
            if (l[static_cast<size_t>(i)] != CODE_SNAKE || done[i]) continue;
            if (++mark_gen == 0) {
                std::memset(mark, 0, sizeof mark);
                mark_gen = 1;
            }
            mark[i] = mark_gen;
            int hx, hy, tx, ty;
            walk(l, i % N, i / N, 1, hx, hy);
            walk(l, i % N, i / N, 2, tx, ty);
            l[CELLS + static_cast<size_t>(hy * N + hx)] = 0;
            l[2 * CELLS + static_cast<size_t>(ty * N + tx)] = 0;
            for (int j = 0; j < CELLS; j++)
                if (mark[j] == mark_gen) done[j] = true;
        }
    }

    // move_snake on the layers: the same walk to the head and tail, the same link updates.
    uint16_t mark[CELLS] = {};
    uint16_t mark_gen = 0;
    void walk(const layers &l, int x, int y, int layer, int &ex, int &ey)
    {
        ex = x;
        ey = y;
        for (int steps = 0; steps < CELLS; steps++) {
            if (l[static_cast<size_t>(y * N + x)] != CODE_SNAKE) return;
            int d = link_dir(l[static_cast<size_t>(layer * CELLS + y * N + x)]);
            if (!d) return;
            x += dir_dx[d];
            y += dir_dy[d];
            if (!in_grid(x, y) || mark[y * N + x] == mark_gen) return;
            mark[y * N + x] = mark_gen;
            if (l[static_cast<size_t>(y * N + x)] == CODE_SNAKE) {
                ex = x;
                ey = y;
            }
        }
    }
    bool snake_step(layers &l, int &sx, int &sy, int d)
    {
        auto at = [](int x, int y) { return static_cast<size_t>(y * N + x); };
        if (l[at(sx, sy)] != CODE_SNAKE) return false;
        if (++mark_gen == 0) {
            std::memset(mark, 0, sizeof mark);
            mark_gen = 1;
        }
        mark[sy * N + sx] = mark_gen;
        int hx, hy, tx, ty;
        walk(l, sx, sy, 1, hx, hy);
        walk(l, sx, sy, 2, tx, ty);
        int nx = hx + dir_dx[d], ny = hy + dir_dy[d];
        if (!in_grid(nx, ny)) return false;
        int target = l[at(nx, ny)];
        bool eating = is_animal(target);
        if (!(target == CODE_EMPTY || (nx == tx && ny == ty) || eating)) return false;
        bool single = hx == tx && hy == ty;
        if (!single) {
            int e = link_dir(l[CELLS + at(tx, ty)]);
            int ax = tx + dir_dx[e], ay = ty + dir_dy[e];
            if (in_grid(ax, ay)) l[2 * CELLS + at(ax, ay)] = 0;
        }
        for (int k = 0; k < 3; k++) l[k * CELLS + at(tx, ty)] = 0;
        l[at(nx, ny)] = CODE_SNAKE;
        l[CELLS + at(nx, ny)] = 0;
        l[2 * CELLS + at(nx, ny)] = static_cast<uint8_t>(single ? 0 : other_dir[d]);
        if (!single) l[CELLS + at(hx, hy)] = static_cast<uint8_t>(d);
        sx = nx;
        sy = ny;
        return true;
    }

    struct crawl {
        int hx, hy;
        std::string steps;
        layers room;
    };
    std::deque<crawl> crawls;
    std::unordered_set<std::string> crawled;
    std::vector<uint8_t> scratch = std::vector<uint8_t>(codec::max_size);

    std::string key(const layers &l)
    {
        int chocolate;
        size_t n = enc->encode(l, scratch.data(), chocolate);
        return std::string(reinterpret_cast<const char *>(scratch.data()), n);
    }

    void snake_moves(int x, int y)
    {
        static const int dirs[4] = {DIR_LEFT, DIR_RIGHT, DIR_UP, DIR_DOWN};
        static const char letters[4] = {'l', 'r', 'u', 'd'};
        crawls.clear();
        crawled.clear();
        crawls.push_back({x, y, "", *base});
        crawled.insert(key(*base));
        std::string head = {'S', int_to_hex(x), int_to_hex(y)};
        while (!crawls.empty()) {
            crawl c = std::move(crawls.front());
            crawls.pop_front();
            for (int d = 0; d < 4; d++) {
                crawl next{c.hx, c.hy, c.steps + letters[d], c.room};
                if (!snake_step(next.room, next.hx, next.hy, dirs[d])) continue;
                if (!crawled.insert(key(next.room)).second) continue;
                std::string entry = head + next.steps;
                emit(entry.data(), entry.size(), next.room);
                crawls.push_back(std::move(next));
            }
        }
    }

    // The head of the snake whose cell i is, found as find_group finds it.
    void snake_head(const layers &s, int i, int &hx, int &hy)
    {
        if (++mark_gen == 0) {
            std::memset(mark, 0, sizeof mark);
            mark_gen = 1;
        }
        std::memset(piece, 0, sizeof piece);
        int x = i % N, y = i / N, tx, ty;
        mark[i] = mark_gen;
        walk(s, x, y, 1, hx, hy);
        walk(s, x, y, 2, tx, ty);
        for (int j = 0; j < CELLS; j++)
            if (mark[j] == mark_gen) piece[j] = 1;
    }

    void all(const layers &s, move_list &o)
    {
        out = &o;
        base = &s;
        o.clear();
        bool taken[CELLS] = {};
        for (int i = 0; i < CELLS; i++) {
            int code = s[static_cast<size_t>(i)];
            if (code == CODE_EMPTY || code == CODE_WALL || taken[i]) continue;
            int x = i % N, y = i / N;
            if (code == CODE_SNAKE) {
                int hx, hy;
                snake_head(s, i, hx, hy);
                for (int j = 0; j < CELLS; j++)
                    if (piece[j]) taken[j] = true;
                snake_moves(hx, hy); // a snake is picked up by its head only
                continue;
            }
            find_piece(s, i);
            for (int k = 0; k < count; k++) taken[cells[k]] = true;
            if (code == CODE_ICE) ice_moves(x, y);
            else piece_moves(x, y, code);
        }
    }
};

double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

int manhattan_to(const layers &l, int x, int y, int code)
{
    int best = -1;
    for (int i = 0; i < CELLS; i++)
        if (l[i] == code) {
            int d = std::abs(i % N - x) + std::abs(i / N - y);
            if (best < 0 || d < best) best = d;
        }
    return best;
}

int count_food(const layers &l)
{
    int n = 0;
    for (int i = 0; i < CELLS; i++)
        if (is_chocolate(l[i]) || l[i] == CODE_TURKISH) n++;
    return n;
}

} // namespace

int room_is_solved()
{
    for (int i = 0; i < CELLS; i++)
        if (is_chocolate(puzzle->layer[0]->data[i])) return 0;
    return 1;
}

std::vector<std::string> split_entries(const std::string &entries)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < entries.size()) {
        char c = entries[i];
        size_t j = i + 1;
        if (c == 'M') {
            j = i + 5;
        } else if (c == 'S') {
            j = i + 3;
            while (j < entries.size() && std::strchr("lrud", entries[j])) j++;
        } else {
            return {};
        }
        if (j > entries.size()) return {};
        out.push_back(entries.substr(i, j - i));
        i = j;
    }
    return out;
}

int replay_entries(const struct puzzle *room, const std::string &entries)
{
    copy_puzzle(puzzle, room);
    cancel_move();
    rec_load_from_string(entries.c_str());
    int pos = 0, count = 0;
    int length = static_cast<int>(entries.size());
    while (pos < length) {
        int next = rec_execute(pos);
        if (next <= pos) return -1;
        pos = next;
        count++;
    }
    return count;
}

std::vector<std::string> room_moves(const struct puzzle *room)
{
    copy_puzzle(puzzle, room);
    cancel_move();
    layers s;
    save_room(s);
    codec enc(s);
    move_list next;
    fast_generator g;
    g.enc = &enc;
    g.all(s, next);
    std::vector<std::string> entries;
    for (size_t k = 0; k < next.items.size(); k++) entries.push_back(next.entry(k));
    copy_puzzle(puzzle, room);
    rec_start();
    return entries;
}

int64_t check_moves_against_rules(const struct puzzle *room, int steps, uint32_t seed)
{
    copy_puzzle(puzzle, room);
    cancel_move();
    layers here;
    save_room(here);
    codec enc(here);
    fast_generator fast;
    fast.enc = &enc;
    generator rules;
    move_list mine;
    std::vector<successor> theirs;
    std::vector<uint8_t> code(codec::max_size);
    int64_t differ = 0;
    uint32_t r = seed ? seed : 1;
    for (int step = 0; step < steps; step++) {
        fast.all(here, mine);
        rules.all(here, theirs);
        bool same = mine.items.size() == theirs.size();
        for (size_t k = 0; same && k < theirs.size(); k++) {
            int chocolate;
            size_t n = enc.encode(theirs[k].room, code.data(), chocolate);
            same = theirs[k].entry == mine.entry(k) && n == encoded_size(mine.code(k)) &&
                   std::memcmp(code.data(), mine.code(k), n) == 0;
        }
        differ += !same;
        if (theirs.empty() || solved(here)) {
            // A dead or solved room: start the walk again.
            copy_puzzle(puzzle, room);
            save_room(here);
            continue;
        }
        r = r * 1664525u + 1013904223u;
        here = theirs[(r >> 8) % theirs.size()].room;
    }
    copy_puzzle(puzzle, room);
    rec_start();
    return differ;
}

double difficulty_score(int moves, int64_t states, const solver_measures &m)
{
    double trap = m.trap_rate > 0 ? m.trap_rate : 0;
    double breadth = states > 1 ? std::log10((double)states) : 0;
    double score = moves + 0.5 * m.switches + 1.5 * m.counterintuitive +
                   0.5 * std::max(0, m.subtasks - 1) + 4.0 * trap + 0.5 * breadth;
    // Kept to two decimals, so that searches cut off at the same size score alike.
    return std::round(score * 100) / 100;
}

void measure_solution(const struct puzzle *room, const std::string &entries, solver_measures &m)
{
    std::vector<std::string> list = split_entries(entries);
    m.switches = m.counterintuitive = m.subtasks = 0;
    copy_puzzle(puzzle, room);
    cancel_move();
    layers before, after;
    save_room(before);
    int last_x = -1, last_y = -1;
    auto coords = [](const std::string &e, int &x, int &y, int &x2, int &y2) {
        x = hex_to_int(e[1]);
        y = hex_to_int(e[2]);
        x2 = x;
        y2 = y;
        if (e[0] == 'M') {
            x2 = hex_to_int(e[3]);
            y2 = hex_to_int(e[4]);
        } else {
            for (size_t k = 3; k < e.size(); k++) {
                int d = static_cast<int>(std::strchr(snake_code, e[k]) - snake_code);
                x2 += dir_dx[d];
                y2 += dir_dy[d];
            }
        }
    };
    for (size_t i = 0; i < list.size(); i++) {
        int x, y, x2, y2;
        coords(list[i], x, y, x2, y2);
        if (i > 0 && (x != last_x || y != last_y)) m.switches++;
        last_x = x2;
        last_y = y2;
        int code = before[y * N + x];
        load_room(before);
        apply_entry(list[i]);
        save_room(after);
        if (is_animal(code) && code != CODE_SNAKE) {
            int food = food_of(code);
            int d0 = manhattan_to(before, x, y, food);
            int d1 = after[y2 * N + x2] == 0 && before[y2 * N + x2] == food
                         ? 0
                         : manhattan_to(after, x2, y2, food);
            if (d0 >= 0 && d1 > d0) m.counterintuitive++;
        } else {
            // Where this piece ends up: follow it through the later moves that take it up again.
            int fx = x2, fy = y2;
            for (size_t k = i + 1; k < list.size(); k++) {
                int a, b, a2, b2;
                coords(list[k], a, b, a2, b2);
                if (a == fx && b == fy) {
                    fx = a2;
                    fy = b2;
                }
            }
            if (std::abs(x2 - fx) + std::abs(y2 - fy) > std::abs(x - fx) + std::abs(y - fy))
                m.counterintuitive++;
        }
        if (count_food(after) < count_food(before)) m.subtasks++;
        before = after;
    }
    copy_puzzle(puzzle, room);
    rec_start();
}

namespace {

// The search on this thread's rules state, made for it when the thread has none.
struct rules_for_search {
    bool made = !puzzle;
    int32_t headless = rules_headless;
    rules_for_search()
    {
        if (made) rules_init();
        rules_headless = 1;
    }
    ~rules_for_search()
    {
        rules_headless = headless;
        if (made) rules_exit();
    }
};

} // namespace

solver_result solve_room(const struct puzzle *room, const solver_options &options)
{
    auto started = std::chrono::steady_clock::now();
    rules_for_search rules;
    solver_result result;
    copy_puzzle(puzzle, room);
    cancel_move();
    clear_eaters();
    layers start;
    save_room(start);

    codec enc(start);
    state_store store;
    std::vector<uint8_t> code(codec::max_size);
    int chocolate = 0;
    size_t n0 = enc.encode(start, code.data(), chocolate);
    bool added = false;
    store.find_or_add(code.data(), hash_bytes(code.data(), n0), UINT32_MAX, added);
    std::vector<uint32_t> goals;
    if (chocolate == 0) goals.push_back(0);
    // With measures: the whole graph, the successors of state i at edges[first[i]..first[i+1]).
    std::vector<int64_t> first;
    std::vector<uint32_t> edges;
    fast_generator gen;
    gen.enc = &enc;
    generator reference;
    move_list next;
    std::vector<successor> replayed;

    bool full = options.measures;
    int64_t cap = full ? std::min(options.max_states, options.measure_states) : options.max_states;
    bool out_of_limits = false, exhausted = true, bounded = false;
    bool frozen = options.frozen.size() == CELLS;
    auto held = [&](const move_list &m, size_t k) {
        int x = hex_to_int(m.entries[m.items[k].entry_at + 1]);
        int y = hex_to_int(m.entries[m.items[k].entry_at + 2]);
        return options.frozen[static_cast<size_t>(y * N + x)] != 0;
    };
    size_t level_end = 1;
    int depth = 0;
    layers here;
    size_t at = 0;
    for (; (full || goals.empty()) && at < store.size(); at++) {
        if (at == level_end) {
            depth++;
            level_end = store.size();
        }
        if (options.max_moves > 0 && depth >= options.max_moves) {
            // Breadth first: every room still open is this deep, so nothing shorter is left.
            bounded = true;
            exhausted = false;
            break;
        }
        enc.decode(store.at(at), here);
        if (full) first.push_back(static_cast<int64_t>(edges.size()));
        if (at > 0 && solved(here)) continue; // nothing is played on from a solved room
        gen.all(here, next);
        if (options.check_successors) {
            // The rules' own moves from the same room: the same entries, the same rooms.
            reference.all(here, replayed);
            if (replayed.size() != next.items.size()) result.mismatches++;
            for (size_t k = 0; k < replayed.size() && k < next.items.size(); k++) {
                std::vector<uint8_t> c(codec::max_size);
                int ch;
                size_t n = enc.encode(replayed[k].room, c.data(), ch);
                if (replayed[k].entry != next.entry(k) || n != encoded_size(next.code(k)) ||
                    std::memcmp(c.data(), next.code(k), n) != 0)
                    result.mismatches++;
            }
        }
        for (size_t k = 0; k < next.items.size(); k++) {
            const move_list::item &s = next.items[k];
            if (frozen && held(next, k)) continue;
            uint32_t id = store.find_or_add(next.code(k), s.hash, static_cast<uint32_t>(at), added);
            if (full) edges.push_back(id);
            if (!added) continue;
            if (s.chocolate == 0) {
                goals.push_back(id);
                if (!full) break;
            }
        }
        if ((at & 63) == 0 || static_cast<int64_t>(store.size()) > cap) {
            if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
                result.cancelled = true;
                exhausted = false;
                out_of_limits = goals.empty();
                break;
            }
            if (options.progress) options.progress(static_cast<int64_t>(store.size()));
            double mb =
                static_cast<double>(store.bytes() + edges.capacity() * 4 + first.capacity() * 8) /
                1048576.0;
            if (full && goals.empty() && static_cast<int64_t>(store.size()) > cap &&
                cap < options.max_states) {
                // Too big to map out whole: give up the dead ends and just look for a solution.
                full = false;
                cap = options.max_states;
                std::vector<uint32_t>().swap(edges);
                std::vector<int64_t>().swap(first);
            }
            if (static_cast<int64_t>(store.size()) > cap ||
                seconds_since(started) > options.max_seconds ||
                mb > static_cast<double>(options.max_megabytes)) {
                exhausted = false;
                out_of_limits = goals.empty();
                break;
            }
        }
    }
    result.states = static_cast<int64_t>(store.size());
    result.megabytes =
        static_cast<double>(store.bytes() + edges.capacity() * 4 + first.capacity() * 8) /
        1048576.0;
    if (!goals.empty()) {
        // The first goal found in breadth-first order is a nearest one. Its entries are found
        // again from each parent: the first move from it that leads to the child's state.
        uint32_t goal = goals.front();
        std::vector<uint32_t> path;
        for (uint32_t i = goal; i != 0; i = store.parent[i]) path.push_back(i);
        std::reverse(path.begin(), path.end());
        uint32_t from = 0;
        for (uint32_t i : path) {
            enc.decode(store.at(from), here);
            gen.all(here, next);
            const uint8_t *want = store.at(i);
            size_t n = encoded_size(want);
            for (size_t k = 0; k < next.items.size(); k++)
                if (encoded_size(next.code(k)) == n && std::memcmp(next.code(k), want, n) == 0 &&
                    !(frozen && held(next, k))) {
                    result.recording += next.entry(k);
                    break;
                }
            from = i;
        }
        result.moves = static_cast<int>(path.size());
        result.status = SOLVER_SOLVED;

        if (full && exhausted) {
            // States that can still reach a solved room, found backwards from the goals.
            size_t n = store.size();
            first.resize(n + 1, static_cast<int64_t>(edges.size()));
            std::vector<int64_t> rfirst(n + 1, 0);
            for (uint32_t e : edges) rfirst[static_cast<size_t>(e) + 1]++;
            for (size_t i = 0; i < n; i++) rfirst[i + 1] += rfirst[i];
            std::vector<uint32_t> redges(edges.size());
            std::vector<int64_t> fill(rfirst.begin(), rfirst.end() - 1);
            for (size_t u = 0; u < n; u++)
                for (int64_t k = first[u]; k < first[u + 1]; k++) {
                    size_t v = edges[static_cast<size_t>(k)];
                    redges[static_cast<size_t>(fill[v]++)] = static_cast<uint32_t>(u);
                }
            std::vector<char> alive(n, 0);
            std::vector<uint32_t> queue(goals.begin(), goals.end());
            for (uint32_t gl : goals) alive[gl] = 1;
            for (size_t q = 0; q < queue.size(); q++) {
                size_t v = queue[q];
                for (int64_t k = rfirst[v]; k < rfirst[v + 1]; k++) {
                    size_t u = redges[static_cast<size_t>(k)];
                    if (!alive[u]) {
                        alive[u] = 1;
                        queue.push_back(static_cast<uint32_t>(u));
                    }
                }
            }
            int64_t dead = 0;
            for (size_t i = 0; i < n; i++) dead += !alive[i];
            result.measures.dead_states = dead;
            // How easily a player walks into a dead end: along the solution, the share of
            // the moves open at each step that lead into one.
            double share = 0;
            int counted = 0;
            for (size_t p = 0; p < path.size(); p++) {
                size_t u = p == 0 ? 0 : path[p - 1];
                int64_t total = first[u + 1] - first[u], into = 0;
                for (int64_t k = first[u]; k < first[u + 1]; k++)
                    into += !alive[edges[static_cast<size_t>(k)]];
                if (total) {
                    share += static_cast<double>(into) / static_cast<double>(total);
                    counted++;
                }
            }
            result.measures.trap_rate = counted ? share / counted : 0;
        }
    } else {
        result.status = out_of_limits ? SOLVER_LIMITS : bounded ? SOLVER_LONGER : SOLVER_UNSOLVABLE;
    }
    if (result.status == SOLVER_SOLVED) {
        solver_measures m = result.measures;
        measure_solution(room, result.recording, m);
        m.dead_states = result.measures.dead_states;
        m.trap_rate = result.measures.trap_rate;
        m.score = difficulty_score(result.moves, result.states, m);
        result.measures = m;
    }
    copy_puzzle(puzzle, room);
    cancel_move();
    rec_start();
    result.seconds = seconds_since(started);
    return result;
}
