// Loading the built archive and measuring texts in its fonts, for the data tests.
#include "tests/data/archive_util.h"

#include "engine/files/pod.h"
#include "engine/gfx/bitmap.h"

std::string source_path(const std::string& relative) { return std::string(QM_SOURCE_DIR) + "/" + relative; }
std::string binary_path(const std::string& relative) { return std::string(QM_BINARY_DIR) + "/" + relative; }

cpod** built_archive() {
  static cpod* set[256];
  static bool loaded = false;
  if (!loaded) {
    cpod_set_init(set);
    ruko_load_pod_set(binary_path("bin/brix.dat").c_str(), set);
    loaded = true;
  }
  return set;
}

int text_width(int font_pod, const std::string& text) {
  cpod* font = built_archive()[font_pod];
  if (!font) return 1 << 20;
  bool full = font->count % 256 == 0;
  int w = 0, n = 0;
  for (unsigned char c : text) {
    int index = full ? c : c - 32;
    if (index < 0 || index >= (full ? 256 : 96)) continue;
    auto* g = static_cast<ruko_bitmap*>(cpod_get_item(font, index, CPOD_BITMAP));
    if (!g) continue;
    w += g->w + 1;
    ++n;
  }
  return w - 1;
}
