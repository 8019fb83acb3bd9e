// A small PNG encoder for 8-bit indexed pictures (zlib does the compression).
#include "png.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace picgen {

namespace {
void put32(std::vector<uint8_t> &v, uint32_t x)
{
    v.push_back(uint8_t(x >> 24));
    v.push_back(uint8_t(x >> 16));
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}
void chunk(std::vector<uint8_t> &out, const char *id, const std::vector<uint8_t> &data)
{
    put32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(id, id + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}
} // namespace

bool write_png(const std::string &path, const Pic &pic, const Palette &pal, int zoom)
{
    if (zoom < 1) zoom = 1;
    int w = pic.w * zoom, h = pic.h * zoom;
    std::vector<uint8_t> raw;
    raw.reserve(size_t(h) * (w + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) raw.push_back(pic.at(x / zoom, y / zoom));
    }
    uLongf clen = compressBound(uLong(raw.size()));
    std::vector<uint8_t> comp(clen);
    if (compress2(comp.data(), &clen, raw.data(), uLong(raw.size()), 9) != Z_OK) return false;
    comp.resize(clen);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, uint32_t(w));
    put32(ihdr, uint32_t(h));
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    chunk(out, "PLTE", std::vector<uint8_t>(pal.rgb.begin(), pal.rgb.end()));
    chunk(out, "IDAT", comp);
    chunk(out, "IEND", {});
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace picgen
