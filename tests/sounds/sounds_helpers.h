// Shared helpers of the sound tests: paths, temporary sources, the game's player over a block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/xm.h"

std::string source_path(const std::string &relative);
std::string binary_path(const std::string &relative);
// Writes text to a fresh file under the test's temporary folder and returns its path.
std::string temp_source(const std::string &name, const std::string &text);
// Loads a module from bytes with the game's loader; null when refused.
xm_module *load_module(const std::vector<uint8_t> &bytes);
std::vector<std::string> recipe_files();
