// Byte writers for the tools' file formats: little-endian numbers (RIFF, XM), big-endian ones
// (PNG), fixed-width text fields, and writing a finished buffer to a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Appends the low byte, the low 16 bits or all 32 bits of v, least significant byte first.
void tool_put8(std::vector<uint8_t> &b, unsigned v);
void tool_put16(std::vector<uint8_t> &b, unsigned v);
void tool_put32(std::vector<uint8_t> &b, uint32_t v);
// Appends v most significant byte first.
void tool_put32_be(std::vector<uint8_t> &b, uint32_t v);
// Appends exactly n bytes: the start of s, padded with zero bytes.
void tool_put_text(std::vector<uint8_t> &b, const std::string &s, size_t n);

// Writes the bytes to a new file at path; false when it cannot be written completely.
bool tool_write_file(const std::string &path, const std::vector<uint8_t> &bytes);
