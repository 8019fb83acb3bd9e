// Linked into every test program: no test plays through the real sound device unless the
// environment names a driver. (ctest sets SDL_VIDEODRIVER=dummy for the discovered tests; the
// window tests under Xvfb clear it.)
#include <cstdlib>

namespace {
struct Headless {
    Headless() { setenv("SDL_AUDIODRIVER", "dummy", 0); }
} headless;
} // namespace
