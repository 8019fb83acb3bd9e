// Shared helpers of the core tests.
#include "core_fixture.h"

#include <ftw.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

std::string make_scratch_folder(const char *tag)
{
    std::string tmpl = std::string(QM_BINARY_DIR) + "/scratch-core-" + tag + "-XXXXXX";
    // mkdtemp writes the unique ending over the six X characters, so tmpl itself becomes the real
    // path.
    char *made = mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr);
    return tmpl;
}

void remove_folder(const std::string &path)
{
    // FTW_DEPTH visits a folder after its contents, since remove fails on one that is not empty;
    // FTW_PHYS removes a link, not what it points to.
    nftw(
        path.c_str(),
        [](const char *p, const struct stat *, int, struct FTW *) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// A file that cannot be opened reads as an empty string.
std::string read_whole_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_whole_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

log_capture::log_capture()
    : saved_file(ruko_debug_file), saved_indentation(ruko_debug_indentation), stream(std::tmpfile())
{
    ruko_debug_file = stream;
    ruko_debug_indentation = 0;
}

log_capture::~log_capture()
{
    // The log gets its old stream back before the temporary one is closed.
    ruko_debug_file = saved_file;
    ruko_debug_indentation = saved_indentation;
    std::fclose(stream);
}

std::string log_capture::text()
{
    std::fflush(stream);
    long end = std::ftell(stream);
    std::string s((size_t)end, '\0');
    std::rewind(stream);
    size_t got = std::fread(s.data(), 1, s.size(), stream);
    s.resize(got);
    // Back to the end, so that logging after a call to text() appends instead of overwriting.
    std::fseek(stream, 0, SEEK_END);
    return s;
}

env_override::env_override(const char *n, const char *value) : name(n)
{
    const char *v = std::getenv(n);
    had = v != nullptr;
    // Copied at once, since setenv may invalidate the pointer from getenv.
    if (had) old = v;
    if (value) setenv(n, value, 1);
    else unsetenv(n);
}

env_override::~env_override()
{
    if (had) setenv(name.c_str(), old.c_str(), 1);
    else unsetenv(name.c_str());
}

// The media library keeps a few small blocks of its own for good (they show up even in a bare
// SDL_Init / SDL_SetVideoMode / SDL_Quit program); they are not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libSDL2-2.0.so\nleak:libSDL-1.2.so\n";
}
