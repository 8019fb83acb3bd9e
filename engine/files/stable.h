// String tables: numbered lines of text looked up by key.
#pragma once
#include <cstdint>

struct ruko_file;

struct stable {
    int32_t nkeys;
    int32_t nlines;
    char **keys;         // in the order they were added
    char **lines;        // all lines of all keys, key after key
    int32_t *first_line; // index in lines of each key's first line
    int32_t key_room;    // allocated entries of keys and first_line
    int32_t line_room;   // allocated entries of lines
};

// What every missing key or line gives: one blank.
extern const char *const ruko_no_stable_string;

// A new empty table.
stable *ruko_create_stable();
// Reads the brace-and-quote table format from the stream's position to its end.
// Never null; the stream stays open at its end.
stable *ruko_load_stable_from_file(ruko_file *stream);
// Null when the file cannot be opened.
stable *ruko_load_stable(const char *path);
// Reads the "KEY: text" / "KEY:: word word" format; null when the file cannot be opened.
stable *ruko_load_stable_from_file_config(ruko_file *stream);
stable *ruko_load_stable_config(const char *path);
void ruko_destroy_stable(stable *table);

// The line's text, owned by the table, or ruko_no_stable_string. The first equal key wins.
const char *ruko_sts(stable *table, const char *key, int line);
// The number of lines of the key, 0 when it is missing.
int cdict_entries(stable *table, const char *key);
// Appends a key whose first line is the next line added; the same key as the most recent
// one adds nothing, so its lines simply continue.
void add_key(stable *table, const char *key);
// Appends a line to the most recently added key.
void stable_add_line(stable *table, const char *text, int length);
