// Writing 16-bit mono WAV files, for listening to what the build makes.
#include "wav.h"

#include <cstdio>

namespace {

// Builds the whole file in memory, a 44-byte header and then the samples, low byte first, and
// writes it in one call.
void put32(std::vector<uint8_t> &b, uint32_t v)
{
    for (int i = 0; i < 4; i++) b.push_back((v >> (8 * i)) & 0xff);
}
void put16(std::vector<uint8_t> &b, uint16_t v)
{
    b.push_back(v & 0xff);
    b.push_back(v >> 8);
}

} // namespace

bool write_wav(const std::string &path, const std::vector<int16_t> &samples, int rate)
{
    std::vector<uint8_t> b;
    uint32_t data = samples.size() * 2;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The size leaves out the 8 bytes up to its own end: 10 samples give 36 + 20 = 56.
    put32(b, 36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, 1); // mono
    put32(b, rate);
    put32(b, rate * 2);
    put16(b, 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, data);
    for (int16_t s : samples) put16(b, (uint16_t)s);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose comes first so that the file is closed even after a short write; its failure counts
    // because buffered bytes may be written only then.
    return std::fclose(f) == 0 && ok;
}
