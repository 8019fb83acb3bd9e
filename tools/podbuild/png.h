// Writing paletted PNG pictures (previews of archive pictures and fonts).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes a w x h picture of palette indices with a 256-entry RGB palette (768 bytes).
// Returns false when the file cannot be written.
bool write_png_indexed(const std::string &path, int w, int h, const std::vector<uint8_t> &pixels,
                       const uint8_t *palette);
