// podpack: builds the archive brix.dat from a pods.txt list of pod files, through the game's own
// list reader and pod set writer. Usage: podpack <pods.txt> <brix.dat>
// Unlike the game, which shrugs off a pod that fails to load, the build stops there.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/files/container.h"
#include "engine/files/pod.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: podpack <pods.txt> <brix.dat>\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::fprintf(stderr, "podpack: %s: cannot be read\n", argv[1]);
        return 1;
    }
    std::vector<int> listed(256, 0); // source line of each listed pod
    std::string text;
    for (int n = 1; std::getline(list, text); ++n) {
        if (text.empty() || text[0] == '/') continue;
        // The game reads each line into 255 bytes; a longer one would name a cut-off path.
        if (text.size() > 250) {
            std::fprintf(stderr, "podpack: %s:%d: line longer than 250 characters\n", argv[1], n);
            return 1;
        }
        std::istringstream ls(text);
        int index;
        std::string path, extra;
        if (!(ls >> index >> path) || (ls >> extra)) {
            std::fprintf(stderr, "podpack: %s:%d: expected \"index path\"\n", argv[1], n);
            return 1;
        }
        if (index < 0 || index > 255) {
            std::fprintf(stderr, "podpack: %s:%d: pod index %d is outside 0 to 255\n", argv[1], n,
                         index);
            return 1;
        }
        if (listed[index]) {
            std::fprintf(stderr, "podpack: %s:%d: pod %d is already listed on line %d\n", argv[1],
                         n, index, listed[index]);
            return 1;
        }
        listed[index] = n;
    }

    cpod *set[256];
    cpod_set_init(set);
    if (ruko_load_pod_set_from_text_file(argv[1], set) != 0) {
        std::fprintf(stderr, "podpack: %s: cannot be read\n", argv[1]);
        return 1;
    }
    int status = 0;
    for (int i = 0; i < 256; ++i)
        if (listed[i] && !set[i]) {
            std::fprintf(stderr, "podpack: %s:%d: pod %d is missing, damaged or empty\n", argv[1],
                         listed[i], i);
            status = 1;
        }
    if (status == 0 && ruko_save_pod_set(argv[2], set) != 0) {
        std::fprintf(stderr, "podpack: cannot write %s\n", argv[2]);
        status = 1;
    }
    cpod_set_clear(set);
    return status;
}
