// Paletted PNG pictures; zlib does the compression and the chunk checksums.
#include "tools/common/png.h"

#include <zlib.h>

#include "tools/common/bytes.h"

namespace {

void chunk(std::vector<uint8_t> &out, const char *id, const std::vector<uint8_t> &data)
{
    tool_put32_be(out, uint32_t(data.size()));
    // Taken after the length is written, because a PNG chunk checksum covers the id and the data
    // but not the length.
    const size_t start = out.size();
    tool_put_text(out, id, 4);
    out.insert(out.end(), data.begin(), data.end());
    tool_put32_be(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

} // namespace

std::vector<uint8_t> tool_png_indexed(int w, int h, const uint8_t *pixels, const uint8_t *palette)
{
    if (w <= 0 || h <= 0 || !pixels || !palette) return {};
    std::vector<uint8_t> raw;
    raw.reserve(size_t(w + 1) * h);
    for (int y = 0; y < h; y++) {
        // Each row carries this extra byte in front, so a 4 x 2 picture makes 10 raw bytes, not 8.
        raw.push_back(0); // filter type none
        raw.insert(raw.end(), pixels + size_t(y) * w, pixels + size_t(y + 1) * w);
    }
    uLongf zlen = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(zlen);
    // zlen goes in as the capacity of z and comes back as the bytes used; the resize below drops
    // the unused tail, which would otherwise end up in the IDAT chunk.
    if (compress2(z.data(), &zlen, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
    z.resize(zlen);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    tool_put32_be(ihdr, uint32_t(w));
    tool_put32_be(ihdr, uint32_t(h));
    ihdr.insert(ihdr.end(),
                {8, 3, 0, 0, 0}); // 8 bits, paletted, deflate, no filter set, no interlace
    chunk(out, "IHDR", ihdr);
    // Reads 768 bytes whatever indices the picture uses, so a shorter palette must be padded by
    // the caller.
    chunk(out, "PLTE", std::vector<uint8_t>(palette, palette + 768));
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

bool tool_write_png_indexed(const std::string &path, int w, int h, const uint8_t *pixels,
                            const uint8_t *palette)
{
    std::vector<uint8_t> bytes = tool_png_indexed(w, h, pixels, palette);
    // An empty result means failure, and testing it first leaves a file already at path untouched.
    return !bytes.empty() && tool_write_file(path, bytes);
}

bool tool_write_png_indexed(const std::string &path, int w, int h,
                            const std::vector<uint8_t> &pixels, const uint8_t *palette)
{
    // The signs are tested before the product, since -1 x -1 converted to size_t multiplies to 1
    // and would pass the size comparison.
    if (w <= 0 || h <= 0 || pixels.size() < size_t(w) * h) return false;
    return tool_write_png_indexed(path, w, h, pixels.data(), palette);
}
