// Where the game's installed files are: beside the program, in the data folder relative to the
// program's own folder, in the folder compiled in at build time.
#pragma once
#include <string>
#include <vector>

// The folders to look in, in order, each ending without a separator; folders that do not exist
// are left out. The list is made once.
const std::vector<std::string> &data_folders();
// The first existing file NAME (such as "brix.dat" or "community/en.html") in those folders, as
// a normalised path; empty when there is none.
std::string find_data_file(const char *name);
// The real folder of the running program (through /proc/self/exe), empty when unknown.
std::string program_folder();
