// Indexed pictures as PNG files for the previews.
#pragma once
#include <string>

#include "palette.h"
#include "raster.h"

namespace picgen {

// Writes the picture scaled by an integer factor; returns false when the file cannot be written.
// With transparent0, index 0 is written as see-through (icons).
bool write_png(const std::string &path, const Pic &pic, const Palette &pal, int zoom = 1,
               bool transparent0 = false);

} // namespace picgen
