// Byte writers for the tools' file formats.
#include "tools/common/bytes.h"

#include <cstdio>

void tool_put8(std::vector<uint8_t> &b, unsigned v)
{
    b.push_back(uint8_t(v));
}

void tool_put16(std::vector<uint8_t> &b, unsigned v)
{
    // The cast keeps the low eight bits, so 0x1234 is appended as 34 12.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void tool_put32(std::vector<uint8_t> &b, uint32_t v)
{
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}

void tool_put32_be(std::vector<uint8_t> &b, uint32_t v)
{
    for (int i = 3; i >= 0; i--) b.push_back(uint8_t(v >> (8 * i)));
}

void tool_put_text(std::vector<uint8_t> &b, const std::string &s, size_t n)
{
    // A text of n or more characters fills the field with no zero byte after it.
    for (size_t i = 0; i < n; i++) b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

bool tool_write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first so that it runs even after a short write; a failure while flushing
    // buffered data also gives false.
    return std::fclose(f) == 0 && ok;
}
