// Minimal PNG encoder: one IHDR, PLTE, a single zlib IDAT and IEND.
#include "tools/podbuild/png.h"

#include <zlib.h>

#include <cstdio>

namespace {

// PNG integers are stored most significant byte first, so the value is shifted out byte by byte
// whatever the host's order: 1300 (0x0514) goes out as 00 00 05 14.
void put32(std::vector<uint8_t> &v, uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x >> 24));
    v.push_back(static_cast<uint8_t>(x >> 16));
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}

void chunk(std::vector<uint8_t> &out, const char *id, const std::vector<uint8_t> &data)
{
    put32(out, static_cast<uint32_t>(data.size()));
    // The length field counts the data alone, while the CRC covers the id and the data but not the
    // length, so start is taken between the two.
    size_t start = out.size();
    out.insert(out.end(), id, id + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

} // namespace

bool write_png_indexed(const std::string &path, int w, int h, const std::vector<uint8_t> &pixels,
                       const uint8_t *palette)
{
    if (w <= 0 || h <= 0 || pixels.size() < static_cast<size_t>(w) * h) return false;
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(w));
    put32(ihdr, static_cast<uint32_t>(h));
    ihdr.insert(ihdr.end(),
                {8, 3, 0, 0, 0}); // 8 bits, paletted, deflate, no filter set, no interlace
    chunk(out, "IHDR", ihdr);
    chunk(out, "PLTE", std::vector<uint8_t>(palette, palette + 768));

    std::vector<uint8_t> raw;
    // Each row carries one filter byte before its w pixels, hence w + 1.
    raw.reserve(static_cast<size_t>(w + 1) * h);
    for (int y = 0; y < h; ++y) {
        raw.push_back(0); // filter type none
        raw.insert(raw.end(), pixels.begin() + static_cast<long>(y) * w,
                   pixels.begin() + static_cast<long>(y + 1) * w);
    }
    // compressBound gives the worst case, so a single compress2 call is enough. That call replaces
    // zlen with the real size, and the resize below keeps the unused tail out of IDAT.
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(zlen);
    if (compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    z.resize(zlen);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});

    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose flushes what is still buffered, so its failure counts too; it stands first so that
    // the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}
