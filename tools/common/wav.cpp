// 16-bit mono WAV files, for listening to what the tools make.
#include "tools/common/wav.h"

#include "tools/common/bytes.h"

std::vector<uint8_t> tool_wav_bytes(const int16_t *samples, size_t n, int rate)
{
    std::vector<uint8_t> b;
    b.reserve(44 + n * 2);
    const uint32_t data = uint32_t(n * 2);
    tool_put_text(b, "RIFF", 4);
    // The RIFF size leaves out its own id and size field, 8 bytes: 100 samples give 200 data
    // bytes, 236 here and a 244-byte file.
    tool_put32(b, 36 + data);
    tool_put_text(b, "WAVEfmt ", 8);
    tool_put32(b, 16);
    tool_put16(b, 1); // PCM
    tool_put16(b, 1); // mono
    tool_put32(b, uint32_t(rate));
    tool_put32(b, uint32_t(rate) * 2); // bytes per second
    tool_put16(b, 2);                  // bytes per sample frame
    tool_put16(b, 16);
    tool_put_text(b, "data", 4);
    tool_put32(b, data);
    // The cast keeps the bit pattern of negative samples, so -2 becomes 0xFFFE and is stored as FE
    // FF.
    for (size_t i = 0; i < n; i++) tool_put16(b, uint16_t(samples[i]));
    return b;
}

bool tool_write_wav(const std::string &path, const int16_t *samples, size_t n, int rate)
{
    return tool_write_file(path, tool_wav_bytes(samples, n, rate));
}

bool tool_write_wav(const std::string &path, const std::vector<int16_t> &samples, int rate)
{
    // An empty vector gives just the 44 header bytes; its data pointer is not read then.
    return tool_write_wav(path, samples.data(), samples.size(), rate);
}
