// Checking and converting the language sources: UTF-8 string tables to the Latin-1 the game reads.
#pragma once
#include <string>
#include <vector>

struct table_entry {
    std::string key;
    int line = 0;                   // source line of the key
    std::vector<std::string> lines; // Latin-1 texts in order
};

// Parses a string-table source (UTF-8) strictly: every line must be a comment, a key, a brace
// or quoted texts, a key appears once, a text holds no closing brace and ends on its line, every
// character is printable Latin-1. On success fills latin1 (the whole file converted, ready to
// embed) and entries. On failure returns false with "name:line: reason" in err.
bool convert_table_source(const std::string &name, const std::string &utf8, std::string &latin1,
                          std::vector<table_entry> &entries, std::string &err);

// The printf conversions of a text in order ("d", "s", "02d"...); "%%" is not one.
// Returns false when a '%' starts nothing the game's formats may use.
bool format_conversions(const std::string &text, std::vector<std::string> &out);

// Reads a whole file; false when it cannot be opened.
bool read_whole_file(const std::string &path, std::string &out);
