// soundgen: makes the archive's sound effects and music from the recipes and scores under data/.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "recipe.h"
#include "score.h"
#include "wav.h"
#include "xm_writer.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: soundgen sounds [--wav DIR] RECIPE...\n"
               "       soundgen music [--xm DIR] SCORE...\n");
  return 2;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::string stem(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string mode = argv[1];
  std::string wav_dir, xm_dir;
  std::vector<std::string> inputs;
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--wav" && i + 1 < argc) wav_dir = argv[++i];
    else if (a == "--xm" && i + 1 < argc) xm_dir = argv[++i];
    else if (a.size() > 1 && a[0] == '-') return usage();
    else inputs.push_back(a);
  }
  if (inputs.empty()) return usage();
  std::string err;
  if (mode == "sounds") {
    for (const std::string& in : inputs) {
      sound_recipe r;
      if (!read_sound_recipe(in, r, err)) {
        std::fprintf(stderr, "soundgen: %s\n", err.c_str());
        return 1;
      }
      std::vector<int16_t> s = synth_render_16(r.p);
      std::printf("sound %2d %-28s %6zu samples  peak %6.1f dB  rms %6.1f dB\n", r.number, stem(in).c_str(),
                  s.size(), synth_peak_db(s), synth_rms_db(s));
      if (!wav_dir.empty() && !write_wav(wav_dir + "/" + stem(in) + ".wav", s, synth_rate)) {
        std::fprintf(stderr, "soundgen: cannot write into %s\n", wav_dir.c_str());
        return 1;
      }
    }
    return 0;
  }
  if (mode == "music") {
    for (const std::string& in : inputs) {
      xm_module m;
      if (!read_score(in, m, err)) {
        std::fprintf(stderr, "soundgen: %s\n", err.c_str());
        return 1;
      }
      std::vector<uint8_t> bytes = xm_write(m);
      std::printf("music %-20s %zu positions, %.1f s, %zu bytes\n", m.name.c_str(), m.order.size(),
                  xm_song_samples(m) / (double)synth_rate, bytes.size());
      if (!xm_dir.empty() && !write_file(xm_dir + "/" + stem(in) + ".xm", bytes)) {
        std::fprintf(stderr, "soundgen: cannot write into %s\n", xm_dir.c_str());
        return 1;
      }
    }
    return 0;
  }
  return usage();
}
