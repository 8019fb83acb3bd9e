// Writing the picture pods as pod files through the engine's pod writer.
#pragma once
#include <string>

#include "art.h"

namespace picgen {

// Writes podNNN.pod for every pod made; slots the game does not name get 1 x 1 filler bitmaps.
void write_pod_files(const Art &art, const std::string &dir);

} // namespace picgen
