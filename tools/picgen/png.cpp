// Indexed pictures as PNG files, scaled by whole numbers for the previews.
#include "png.h"

#include <vector>

#include "tools/common/png.h"

namespace picgen {

bool write_png(const std::string &path, const Pic &pic, const Palette &pal, int zoom)
{
    if (zoom < 1) zoom = 1;
    const int w = pic.w * zoom, h = pic.h * zoom;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(pic.at(x / zoom, y / zoom));
    return tool_write_png_indexed(path, w, h, pixels, pal.rgb.data());
}

} // namespace picgen
