// String tables: the brace-and-quote table format, the colon format and lookup by key.
#include "engine/files/stable.h"

#include <cstdlib>
#include <cstring>

#include "engine/files/file.h"
#include "engine/files/container.h"

// Turns text into string tables and answers lookups by key and line number. Both loaders read a
// stream line by line, hand keys to add_key through take_key and text to stable_add_line, and
// these append to growing arrays. A key stores just the index of its first line and ends where the
// next key begins, so a key must be added before its lines, and its lines before the next key.
const char *const ruko_no_stable_string = " ";

namespace {

constexpr int LINE_BUFFER = 1023;

bool is_key_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

char *copy_text(const char *text, int length)
{
    char *s = (char *)malloc((size_t)length + 1);
    memcpy(s, text, (size_t)length);
    s[length] = 0;
    return s;
}

// The first key character of the line, or null when a '/' or the end comes first.
const char *find_key(const char *p)
{
    for (; *p; p++) {
        if (*p == '/') return nullptr;
        if (is_key_char(*p)) return p;
    }
    return nullptr;
}

// Adds the run of key characters at p as a key; returns the character after it.
const char *take_key(stable *t, const char *p)
{
    const char *end = p;
    while (is_key_char(*end)) end++;
    // add_key needs a terminated string and makes its own copy, so this temporary one is freed
    // here.
    char *key = copy_text(p, (int)(end - p));
    add_key(t, key);
    free(key);
    return end;
}

// The quoted strings of one line inside an entry. Returns false when the line closes it.
bool read_entry_line(stable *t, const char *p)
{
    while (*p && *p != '/') {
        // This test comes before any string is taken, so a line that closes the entry adds none of
        // its strings.
        if (strchr(p, '}')) return false;
        const char *open = strchr(p, '"');
        if (!open) break;
        const char *close = strchr(open + 1, '"');
        // Without a closing quote the string runs to the end of the line, and the loop then stops.
        int length = close ? (int)(close - open - 1) : (int)strlen(open + 1);
        stable_add_line(t, open + 1, length);
        if (!close) break;
        p = close + 1;
    }
    return true;
}

int find_key_index(stable *t, const char *key)
{
    // A null table or key counts as a missing key, which lets ruko_sts and cdict_entries skip
    // their own null checks.
    if (!t || !key) return -1;
    for (int k = 0; k < t->nkeys; k++)
        if (strcmp(t->keys[k], key) == 0) return k;
    return -1;
}

int key_end(const stable *t, int k)
{
    return k + 1 < t->nkeys ? t->first_line[k + 1] : t->nlines;
}

} // namespace

stable *ruko_create_stable()
{
    ruko_items_created++;
    return (stable *)calloc(1, sizeof(stable));
}

void ruko_destroy_stable(stable *t)
{
    if (!t) return;
    for (int i = 0; i < t->nkeys; i++) free(t->keys[i]);
    for (int i = 0; i < t->nlines; i++) free(t->lines[i]);
    free(t->keys);
    free(t->lines);
    free(t->first_line);
    free(t);
    ruko_items_created--;
}

void add_key(stable *t, const char *key)
{
    if (!t || !key) return;
    // Just the last key is compared: adding A, B, A stores A twice, and lookups then find the
    // first.
    if (t->nkeys > 0 && strcmp(t->keys[t->nkeys - 1], key) == 0) return;
    if (t->nkeys == t->key_room) {
        // Room grows 0, 16, 48, 112; keys and first_line share key_room, so they must be resized
        // together.
        t->key_room = t->key_room * 2 + 16;
        t->keys = (char **)realloc(t->keys, (size_t)t->key_room * sizeof(char *));
        t->first_line = (int32_t *)realloc(t->first_line, (size_t)t->key_room * sizeof(int32_t));
    }
    t->keys[t->nkeys] = copy_text(key, (int)strlen(key));
    t->first_line[t->nkeys] = t->nlines;
    t->nkeys++;
}

void stable_add_line(stable *t, const char *text, int length)
{
    if (!t || !text || length < 0) return;
    if (t->nlines == t->line_room) {
        t->line_room = t->line_room * 2 + 32;
        t->lines = (char **)realloc(t->lines, (size_t)t->line_room * sizeof(char *));
    }
    // The text need not be terminated, since exactly length characters are copied and a terminator
    // is added.
    t->lines[t->nlines++] = copy_text(text, length);
}

stable *ruko_load_stable_from_file(ruko_file *f)
{
    stable *t = ruko_create_stable();
    char line[LINE_BUFFER + 1];
    bool inside = false;
    // Every line is read in full, also the last one of a stream that is already at its end.
    while (f && ruko_fgets_sensitive(line, LINE_BUFFER, f)) {
        if (!inside) {
            if (!line[0] || line[0] == '/') continue;
            const char *key = find_key(line);
            if (!key) continue;
            // The rest of the key's line is ignored; strings are read from the following lines on.
            take_key(t, key);
            inside = true;
        } else if (!read_entry_line(t, line)) {
            inside = false;
        }
    }
    return t;
}

stable *ruko_load_stable(const char *path)
{
    ruko_file *f = path ? ruko_fopen(path, "r") : nullptr;
    if (!f) return nullptr;
    stable *t = ruko_load_stable_from_file(f);
    // The table holds its own copies of the text, so the stream can be closed before the table is
    // returned.
    ruko_fclose(f);
    return t;
}

stable *ruko_load_stable_from_file_config(ruko_file *f)
{
    stable *t = ruko_create_stable();
    char line[LINE_BUFFER + 1];
    while (f && ruko_fgets_sensitive(line, LINE_BUFFER, f)) {
        if (!line[0] || line[0] == '/') continue;
        const char *p = find_key(line);
        if (!p) continue;
        p = take_key(t, p);
        // Must be tested before the loop below skips the colons. "KEY:: a b" gives the lines "a"
        // and "b", while "KEY: a b" gives the single line "a b".
        bool words = p[0] == ':' && p[1] == ':';
        while (is_blank(*p) || *p == ':') p++;
        // A key without text is kept and has no lines of its own yet.
        if (!*p) continue;
        if (!words) {
            stable_add_line(t, p, (int)strlen(p));
            continue;
        }
        while (*p) {
            const char *end = p;
            while (*end && !is_blank(*end)) end++;
            stable_add_line(t, p, (int)(end - p));
            p = end;
            while (is_blank(*p)) p++;
        }
    }
    return t;
}

stable *ruko_load_stable_config(const char *path)
{
    ruko_file *f = path ? ruko_fopen(path, "r") : nullptr;
    if (!f) return nullptr;
    stable *t = ruko_load_stable_from_file_config(f);
    ruko_fclose(f);
    return t;
}

const char *ruko_sts(stable *t, const char *key, int line)
{
    int k = find_key_index(t, key);
    if (k < 0 || line < 0) return ruko_no_stable_string;
    // The sum is made in 64 bits so that a huge line number fails the range test instead of
    // overflowing.
    int64_t i = int64_t(t->first_line[k]) + line;
    if (i >= key_end(t, k)) return ruko_no_stable_string;
    return t->lines[i];
}

int cdict_entries(stable *t, const char *key)
{
    int k = find_key_index(t, key);
    return k < 0 ? 0 : key_end(t, k) - t->first_line[k];
}
