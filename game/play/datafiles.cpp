// The folders the game reads its archive and pages from.
#include "game/play/datafiles.h"

#include <filesystem>
#include <system_error>

#include "engine/ruko.h"

namespace fs = std::filesystem;

// Locates installed files by building a list of existing folders on the first call, then trying
// each in order for the wanted name. Candidates and results go through the same normalisation, so
// folders can be compared as plain strings. An empty string means that no folder or file was
// found.
std::string program_folder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return "";
    return exe.parent_path().string();
}

static std::string normal(const fs::path &p)
{
    // Works on the text alone, so symbolic links stay unresolved. The loop below keeps a lone "/".
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

const std::vector<std::string> &data_folders()
{
    static std::vector<std::string> folders;
    static bool made = false;
    if (made) return folders;
    // Set before the search, so even an empty list is final and folders created later go
    // unnoticed.
    made = true;
    std::vector<std::string> all;
    // Beside the program as it was started (the build's bin folder holds the archive).
    char beside[1024];
    ruko_prefix_with_program_path("", beside);
    if (beside[0]) all.push_back(beside);
#ifdef QM_DATA_FROM_BIN
    // An installed tree: <prefix>/games/quillmoor reads <prefix>/share/games/quillmoor.
    std::string own = program_folder();
    if (!own.empty()) all.push_back((fs::path(own) / QM_DATA_FROM_BIN).string());
#endif
#ifdef QM_DATA_DIR
    all.push_back(QM_DATA_DIR);
#endif
    for (const std::string &f : all) {
        std::error_code ec;
        fs::path abs = fs::absolute(f, ec);
        std::string n = normal(ec ? fs::path(f) : abs);
        // An error also yields false, which skips an unreadable folder like a missing one.
        if (!fs::is_directory(n, ec)) continue;
        bool seen = false;
        for (const std::string &k : folders) seen = seen || k == n;
        if (!seen) folders.push_back(n);
    }
    return folders;
}

std::string find_data_file(const char *name)
{
    if (!name || !*name) return "";
    for (const std::string &f : data_folders()) {
        std::string path = normal(fs::path(f) / name);
        if (ruko_file_exists(path.c_str())) return path;
    }
    return "";
}
