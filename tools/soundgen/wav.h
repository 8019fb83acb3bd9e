// Writing 16-bit mono WAV files, for listening to what the build makes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// False when the file cannot be written.
bool write_wav(const std::string &path, const std::vector<int16_t> &samples, int rate);
