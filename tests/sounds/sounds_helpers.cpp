// Shared helpers of the sound tests: paths, temporary sources, the game's player over a block.
#include "sounds_helpers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/files/file.h"

// QM_SOURCE_DIR comes from the build, so the tests find their data from any working directory.
std::string source_path(const std::string &relative)
{
    return std::string(QM_SOURCE_DIR) + "/" + relative;
}
std::string binary_path(const std::string &relative)
{
    return std::string(QM_BINARY_DIR) + "/" + relative;
}

// A second call with the same name overwrites the first file, so sources needed together need
// different names.
std::string temp_source(const std::string &name, const std::string &text)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "qm_sounds_test";
    std::filesystem::create_directories(dir);
    std::string path = (dir / name).string();
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // the path is returned.
    std::ofstream(path) << text;
    return path;
}

xm_module *load_module(const std::vector<uint8_t> &bytes)
{
    ruko_file *f = ruko_fopen_memory(bytes.data(), (int32_t)bytes.size());
    xm_module *m = ruko_load_xm_from_file(f);
    ruko_fclose(f);
    return m;
}

std::vector<std::string> recipe_files()
{
    std::vector<std::string> out;
    for (auto &e : std::filesystem::directory_iterator(source_path("data/sounds")))
        if (e.path().extension() == ".txt") out.push_back(e.path().string());
    // Directory iteration has no fixed order; sorting keeps runs alike.
    std::sort(out.begin(), out.end());
    return out;
}
