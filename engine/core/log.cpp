// The sectioned log, log.txt: indentation by '>' and '<' entries, flushed per entry.
#include "engine/core/log.h"

#include <cstdarg>
#include <cstring>

ruko_file *ruko_debug_file0 = nullptr;
FILE *ruko_debug_file = nullptr;
int ruko_debug_indentation = 0;
char ruko_debug_string[1024];
std::atomic<int> ruko_items_created{0};

void ruko_debug(const char *text)
{
    if (!ruko_debug_file || !text) return;
    if (std::strlen(text) > 256) std::fputs("debug string is too long!\n", ruko_debug_file);
    if (text[0] == '<') {
        text++;
        if (ruko_debug_indentation > 0) ruko_debug_indentation--;
    }
    for (int i = 0; i < ruko_debug_indentation; i++) std::fputs("  ", ruko_debug_file);
    if (text[0] == '>') {
        text++;
        ruko_debug_indentation++;
    }
    std::fputs(text, ruko_debug_file);
    std::fflush(ruko_debug_file);
}

void ruko_debugf(const char *format, ...)
{
    // Format into a private copy first: callers may pass ruko_debug_string as an argument.
    char line[sizeof ruko_debug_string];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::memcpy(ruko_debug_string, line, sizeof line);
    ruko_debug(ruko_debug_string);
}
