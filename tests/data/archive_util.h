// Shared helpers of the data tests: the built archive, loaded once, and text measuring.
#pragma once
#include <string>

#include "engine/files/container.h"

// The pod set of <build>/bin/brix.dat, loaded on first use and kept for the whole run.
cpod **built_archive();
// Width of a Latin-1 text in an archive font, measured by the game's own text code
// with the default spacing.
int text_width(int font_pod, const std::string &text);
std::string source_path(const std::string &relative);
std::string binary_path(const std::string &relative);
