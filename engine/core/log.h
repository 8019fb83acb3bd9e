// The sectioned log, log.txt.
#pragma once
#include <atomic>
#include <cstdio>

struct ruko_file;

extern ruko_file *ruko_debug_file0;  // the open log stream, or null
extern FILE *ruko_debug_file;        // its disk stream; null means logging is off
extern int ruko_debug_indentation;   // current section depth, never below 0
extern char ruko_debug_string[1024]; // scratch line that engine code formats a log entry into
// Live engine objects, written to the log at exit; atomic, since a solver thread makes its own.
extern std::atomic<int> ruko_items_created;

// Writes one log entry and flushes. A leading '<' closes a section before the entry,
// a leading '>' opens one after it; callers supply their own line feeds.
void ruko_debug(const char *text);

// Formats into ruko_debug_string (cut to fit) and logs it.
void ruko_debugf(const char *format, ...) __attribute__((format(printf, 1, 2)));
