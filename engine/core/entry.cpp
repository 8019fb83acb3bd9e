// The process entry: hands the command line to the application's SDL_main.
#include <cstring>

#include "engine/core/script.h"

int SDL_main(int argc, char **argv);

int main(int argc, char **argv)
{
    // A second argument starting with "-psn" is a desktop launcher's process tag: the
    // application then sees only its own path.
    if (argc >= 2 && std::strncmp(argv[1], "-psn", 4) == 0) {
        argv[1] = nullptr;
        argc = 1;
    }
    // --script FILE and --timedemo drive the program from a recorded input script.
    if (ruko_script_parse_args(&argc, argv) != 0) return 2;
    return SDL_main(argc, argv);
}
