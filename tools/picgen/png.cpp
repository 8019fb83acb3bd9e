// Indexed pictures as PNG files, scaled by whole numbers for the previews.
#include "png.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "tools/common/bytes.h"
#include "tools/common/png.h"

namespace picgen {

namespace {
// Puts a tRNS chunk that makes index 0 see-through in front of the first IDAT chunk.
bool add_transparent_index0(std::vector<uint8_t> &png)
{
    // The first chunk starts after the 8-byte PNG signature.
    size_t at = 8;
    while (at + 8 <= png.size()) {
        uint32_t len = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 |
                       uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
            std::vector<uint8_t> chunk;
            // The chunk is 13 bytes: length 1, the type, one alpha byte of 0 for palette entry 0,
            // and a CRC over type and data but not length. Entries without an alpha byte stay
            // opaque.
            tool_put32_be(chunk, 1);
            const uint8_t body[] = {'t', 'R', 'N', 'S', 0};
            chunk.insert(chunk.end(), body, body + sizeof body);
            tool_put32_be(chunk, uint32_t(crc32(0, body, sizeof body)));
            png.insert(png.begin() + long(at), chunk.begin(), chunk.end());
            return true;
        }
        // Length, type and CRC take 12 bytes around the data.
        at += 12 + size_t(len);
    }
    return false;
}
} // namespace

bool write_png(const std::string &path, const Pic &pic, const Palette &pal, int zoom,
               bool transparent0)
{
    if (zoom < 1) zoom = 1;
    const int w = pic.w * zoom, h = pic.h * zoom;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(w) * h);
    // Dividing by zoom repeats pixels without blending, so the output holds only indexes from the
    // picture.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(pic.at(x / zoom, y / zoom));
    // The opaque picture goes straight to disk; the see-through one is built in memory first so
    // the extra chunk can be inserted.
    if (!transparent0) return tool_write_png_indexed(path, w, h, pixels, pal.rgb.data());
    std::vector<uint8_t> png = tool_png_indexed(w, h, pixels.data(), pal.rgb.data());
    if (png.empty() || !add_transparent_index0(png)) return false;
    return tool_write_file(path, png);
}

} // namespace picgen
