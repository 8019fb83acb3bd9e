// The process entry: hands the command line to the application's SDL_main.
#include <cstring>

int SDL_main(int argc, char **argv);

int main(int argc, char **argv)
{
    // A second argument starting with "-psn" is a desktop launcher's process tag, not ours.
    if (argc >= 2 && std::strncmp(argv[1], "-psn", 4) == 0) {
        for (int i = 1; i + 1 < argc; i++) argv[i] = argv[i + 1];
        argc--;
    }
    return SDL_main(argc, argv);
}
