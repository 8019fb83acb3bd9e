// Paletted PNG pictures, for the previews of what the tools make.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The whole file of a w x h picture of palette indices, row by row, with a 256-entry RGB
// palette (768 bytes): one IHDR, PLTE, a single IDAT at zlib level 9, IEND. Empty when the size
// is not positive or zlib fails.
std::vector<uint8_t> tool_png_indexed(int w, int h, const uint8_t *pixels, const uint8_t *palette);

// Writes that picture; false when it cannot be made or written.
bool tool_write_png_indexed(const std::string &path, int w, int h, const uint8_t *pixels,
                            const uint8_t *palette);
// The same from a buffer, refused when it holds fewer than w x h indices.
bool tool_write_png_indexed(const std::string &path, int w, int h,
                            const std::vector<uint8_t> &pixels, const uint8_t *palette);
