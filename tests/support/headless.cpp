// Linked into every test program, so that one run by hand behaves as under ctest: no test opens
// a window or plays through the real sound device unless the environment names a driver. The
// window tests under Xvfb (QM_XVFB=1, see tests/gfx/CMakeLists.txt) keep the real video driver.
#include <cstdlib>

namespace {
struct Headless {
    Headless()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!std::getenv("QM_XVFB")) setenv("SDL_VIDEODRIVER", "dummy", 0);
    }
} headless;
} // namespace
