// Room text: writing and reading "[code]" blocks byte for byte, the validation hash,
// and the room folder helpers.
#include "game/rules/roomtext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/core/system.h"
#include "engine/files/file.h"
#include "game/rules/player.h"
#include "game/rules/puzzle.h"
#include "game/rules/recording.h"

// Pairs with cell_codes by index: the character at position i stands for the code at position i,
// so both tables must change together and the lookup loops must cover their length. For example
// 'W' sits at index 8, and cell_codes[8] is 12.
static const char cell_chars[] = ".#wfdst@WFDSTi*0";
static const int cell_codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 22, 21, 20};
static const char hyphens[] = "-----------------------------";

// Returns -1 for a character outside the table. The reader relies on this to step over spaces,
// line ends and the hyphen line between cells.
int ascii_to_code(int c)
{
    for (int i = 0; i < 16; i++)
        if (c != 0 && cell_chars[i] == c) return cell_codes[i];
    return -1;
}

int code_to_ascii(int code)
{
    for (int i = 0; i < 16; i++)
        if (cell_codes[i] == code) return cell_chars[i];
    return '?';
}

// Hashes only layer 0, so group numbers, links, title and author can change without affecting
// validation. The result depends on cell order, since each step mixes in the hash so far.
uint32_t generate_validation_hash(struct puzzle *p)
{
    uint32_t h = 0;
    if (!p) return 1;
    // With h at 0, the first cell's product is 0 whatever its code. The second pass begins with
    // the carried hash, so that cell counts too.
    for (int pass = 0; pass < 2; pass++)
        for (uint32_t y = 0; y < PUZZLE_SIZE; y++)
            for (uint32_t x = 0; x < PUZZLE_SIZE; x++) {
                // Both c and x get 1 added before multiplying; otherwise an empty cell or the
                // first column would zero the product. The arithmetic wraps at 32 bits.
                uint32_t c = static_cast<uint32_t>(layer_get(p, 0, x, y));
                uint32_t w = (x + 1) * (HASH_BASE + HASH_STEP * y);
                uint32_t t = ((c + 1) * w * h) ^ HASH_MASK;
                h = t ^ (t >> 16);
            }
    // Zero is reserved for rooms that are not validated, so a hash of 0 becomes 1.
    return h ? h : 1;
}

// Writes 0 to 62 as one character. Larger values take three: the marker 63, the low six bits, then
// the rest. 100 becomes 63, 36, 1, read back as 36 + 64 * 1. The value 63 needs the long form as
// well, because alone it would be taken for the marker.
static void put_int6_value(std::string &s, int v)
{
    if (v >= 0 && v <= 62) {
        s += static_cast<char>(ruko_int6_to_ascii(v));
    } else {
        s += static_cast<char>(ruko_int6_to_ascii(63));
        s += static_cast<char>(ruko_int6_to_ascii(v % 64));
        s += static_cast<char>(ruko_int6_to_ascii(v / 64));
    }
}

// Also updates p->validation, so writing a room modifies it. The cell grid and the group values
// carry no coordinates; their order alone ties them to cells.
char *room_to_text(struct puzzle *p)
{
    if (!p) return nullptr;
    p->validation = p->validated ? generate_validation_hash(p) : 0;
    std::string s;
    char line[600];
    s += "[code]\n";
    snprintf(line, sizeof line, "Title: %s\n", p->title);
    s += line;
    snprintf(line, sizeof line, "Author: %s\n", p->author);
    s += line;
    snprintf(line, sizeof line, "Difficulty: %d\nWall: %d\nFloor: %d\nValidation: %x\n",
             p->difficulty + 1, p->wall, p->floor, p->validation);
    s += line;
    s += hyphens;
    s += '\n';
    for (int y = 0; y < PUZZLE_SIZE; y++) {
        for (int x = 0; x < PUZZLE_SIZE; x++) {
            s += static_cast<char>(code_to_ascii(layer_get(p, 0, x, y)));
            s += ' ';
        }
        s += '\n';
    }
    s += hyphens;
    s += '\n';
    int on_line = 0;
    for (int y = 0; y < PUZZLE_SIZE; y++)
        for (int x = 0; x < PUZZLE_SIZE; x++) {
            int c = layer_get(p, 0, x, y);
            if (!has_links(c)) continue;
            // A snake cell packs both links into one number, each raised by 1. Links 2 and 3 give
            // 3 + 8 * 4 = 35, which the reader splits into 35 % 8 - 1 and 35 / 8 - 1.
            int v = c == 7 ? (layer_get(p, 1, x, y) + 1) + 8 * (layer_get(p, 2, x, y) + 1)
                           : layer_get(p, 1, x, y);
            if (on_line == 0) s += "Groups: ";
            put_int6_value(s, v);
            // Counts values, not characters, so an escaped value still counts once. The label is
            // written only when another value follows, so a room without linked cells gets no
            // "Groups: " label.
            if (++on_line == 40) {
                s += "   \n";
                on_line = 0;
            }
        }
    s += "    \n";
    s += hyphens;
    s += '\n';
    s += "[/code]\n";
    return strdup(s.c_str());
}

int save_room(struct puzzle *p, const char *path)
{
    if (!p || !path) return 1;
    ruko_file *f = ruko_fopen_replace(path);
    if (!f) return 1;
    char *text = room_to_text(p);
    ruko_fwrite(text, 1, static_cast<int>(strlen(text)), f);
    free(text);
    int closed = ruko_fclose(f);
    if (closed < 0) {
        ruko_debugf("save_room: could not replace %s; the old file is kept\n", path);
        return 1;
    }
    // The new file is in place; only its folder's sync failed (logged by ruko_fclose).
    if (closed > 0) ruko_debugf("save_room: %s saved, its folder not synced\n", path);
    return 0;
}

// Copies the text between from and to, where to is the start of the next key's line, so the line
// break must be trimmed off. At most size - 1 bytes are kept, leaving space for the terminator.
static void copy_field(char *dst, int size, const char *from, const char *to)
{
    int n = static_cast<int>(to - from);
    while (n > 0 && (from[n - 1] == '\r' || from[n - 1] == '\n')) n--;
    if (n > size - 1) n = size - 1;
    // Trimmed again after the cut, so the field reads back the same once it is written.
    while (n > 0 && (from[n - 1] == '\r' || from[n - 1] == '\n')) n--;
    memcpy(dst, from, n);
    dst[n] = 0;
}

// Leaves *field untouched when no number is found. Huge values are clamped to a billion either
// way, so they fit 32 bits.
static bool parse_int(int32_t *field, const char *text)
{
    char *end;
    long v = strtol(text, &end, 10);
    if (end == text) return false;
    if (v > 1000000000L) v = 1000000000L;
    if (v < -1000000000L) v = -1000000000L;
    *field = static_cast<int32_t>(v);
    return true;
}

// The first key at the start of a line after from.
static const char *key_at_line_start(const char *from, const char *key)
{
    for (const char *line = strchr(from, '\n'); line; line = strchr(line + 1, '\n'))
        if (strncmp(line + 1, key, strlen(key)) == 0) return line + 1;
    return nullptr;
}

// Ignores the length, so text must end in a zero byte. On a failure past the null check p is
// already changed: its first three layers are cleared and some fields may be replaced.
int load_room_from_text(struct puzzle *p, const char *text, int)
{
    if (!p || !text) return 1;
    for (int l = 0; l < 3; l++)
        for (int y = 0; y < PUZZLE_SIZE; y++)
            for (int x = 0; x < PUZZLE_SIZE; x++) layer_put(p, l, x, y, 0);

    static const char *const keys[7] = {
        "Title: ", "Author: ", "Difficulty: ", "Wall: ", "Floor: ", "Validation: ", hyphens};
    // Each key after the title starts a line after the one before it, so a title or an author
    // that holds a key's words reads back as written.
    const char *at[7];
    at[0] = strstr(text, keys[0]);
    for (int k = 1; k < 7; k++) at[k] = at[k - 1] ? key_at_line_start(at[k - 1], keys[k]) : nullptr;
    for (int k = 0; k < 6; k++) {
        if (!at[k] || !at[k + 1]) return 1;
        const char *from = at[k] + strlen(keys[k]);
        if (at[k + 1] < from) return 1;
        char field[256];
        if (k == 0) {
            copy_field(p->title, sizeof p->title, from, at[k + 1]);
            continue;
        }
        if (k == 1) {
            copy_field(p->author, sizeof p->author, from, at[k + 1]);
            continue;
        }
        copy_field(field, sizeof field, from, at[k + 1]);
        if (k == 2) {
            int32_t d = 0;
            // The file counts difficulty from 1 and the room from 0, limited to 0 to 4: 3 loads as
            // 2, and 9 as 4.
            if (parse_int(&d, field)) p->difficulty = d <= 0 ? 0 : d >= 5 ? 4 : d - 1;
        } else if (k == 3) {
            parse_int(&p->wall, field);
        } else if (k == 4) {
            parse_int(&p->floor, field);
        } else {
            char *end;
            unsigned long v = strtoul(field, &end, 16);
            if (end != field) p->validation = static_cast<uint32_t>(v);
        }
    }

    const char *c = at[6];
    int filled = 0;
    for (; *c && filled < PUZZLE_SIZE * PUZZLE_SIZE; c++) {
        int code = ascii_to_code(static_cast<unsigned char>(*c));
        if (code < 0) continue;
        // Cells fill in reading order whatever the line breaks: with 15 columns, the cell numbered
        // 17 lands at x 2, y 1.
        layer_put(p, 0, filled % PUZZLE_SIZE, filled / PUZZLE_SIZE, code);
        filled++;
    }
    if (filled < PUZZLE_SIZE * PUZZLE_SIZE) return 1;

    // Runs on across all "Groups: " lines, since each value belongs to the next cell in reading
    // order that has links.
    int cursor = 0;
    const char *pos = c;
    while ((pos = strstr(pos, "Groups: ")) != nullptr) {
        pos += strlen("Groups: ");
        const char *next = strstr(pos, "Groups:");
        const char *stop = next ? next : strstr(pos, hyphens);
        while (*pos && *pos != ' ' && *pos != '\r' && *pos != '\n' && pos != stop) {
            int v = ruko_ascii_to_int6(static_cast<unsigned char>(*pos++));
            if (v == 63) {
                int low = *pos ? ruko_ascii_to_int6(static_cast<unsigned char>(*pos++)) : 0;
                int high = *pos ? ruko_ascii_to_int6(static_cast<unsigned char>(*pos++)) : 0;
                v = low + 64 * high;
            }
            while (cursor < PUZZLE_SIZE * PUZZLE_SIZE &&
                   !has_links(layer_get(p, 0, cursor % PUZZLE_SIZE, cursor / PUZZLE_SIZE)))
                cursor++;
            // Surplus values are still consumed, which lets the loop reach the end of the line,
            // but they change nothing.
            if (cursor >= PUZZLE_SIZE * PUZZLE_SIZE) continue;
            int x = cursor % PUZZLE_SIZE, y = cursor / PUZZLE_SIZE;
            if (layer_get(p, 0, x, y) == 7) {
                layer_put(p, 1, x, y, (v % 8) - 1);
                layer_put(p, 2, x, y, (v / 8) - 1);
            } else {
                layer_put(p, 1, x, y, v & 255);
            }
            cursor++;
        }
    }
    p->validated = generate_validation_hash(p) == p->validation ? 1 : 0;
    return 0;
}

int load_room(struct puzzle *p, const char *path)
{
    if (!p || !path) return 1;
    int length = 0;
    char *text = read_whole_file(path, RULES_MAX_TEXT_FILE, &length, false);
    if (!text) return 1;
    int r = load_room_from_text(p, text, length);
    free(text);
    return r;
}

static bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// The buffer at path must hold 512 bytes. A program folder "/A/G.app/Contents/MacOS/" loses its
// trailing separator in the first cut and three names in the rest, giving "/A/rooms/".
void get_macosx_default_room_path(char *path)
{
    char folder[512];
    ruko_prefix_with_program_path("", folder);
    for (int cut = 0; cut < 4; cut++) {
        char *last = nullptr;
        for (char *c = folder; *c; c++)
            if (is_separator(*c)) last = c;
        if (!last) break;
        *last = 0;
    }
    std::string result = std::string(folder) + "/rooms/";
    if (result.size() > 511) result.resize(511);
    memcpy(path, result.c_str(), result.size() + 1);
}

// Needs a buffer of 1024 bytes, as a separator may be added to a path of up to 1022 characters.
void fix_path_string(char *path)
{
    size_t n = strlen(path);
    if (n == 0) {
        strcpy(path, "/");
        return;
    }
    if (!is_separator(path[n - 1]) && n < 1023) {
        path[n] = '/';
        path[n + 1] = 0;
    }
}

// Removes the last character first, so a trailing separator does not stop the loop: "/a/b/" and
// "/a/b" both become "/a/". The separator or colon before the removed part stays.
void strip_last_part(char *path)
{
    size_t n = strlen(path);
    if (n <= 1) return;
    path[--n] = 0;
    while (n > 0 && !is_separator(path[n - 1]) && path[n - 1] != ':') path[--n] = 0;
}
