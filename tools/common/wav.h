// 16-bit mono WAV files, for listening to what the tools make.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The whole file: a RIFF header with one PCM format chunk and the samples as one data chunk.
std::vector<uint8_t> tool_wav_bytes(const int16_t *samples, size_t n, int rate);

// Writes n samples at rate Hz; false when the file cannot be written.
bool tool_write_wav(const std::string &path, const int16_t *samples, size_t n, int rate);
bool tool_write_wav(const std::string &path, const std::vector<int16_t> &samples, int rate);
