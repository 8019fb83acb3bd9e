// langgen: checks the four language sources and packs them, in Latin-1, as the embedded files of
// the language pod. Usage: langgen <output pod file> <en> <fr> <de> <es>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/container.h"
#include "engine/files/file.h"
#include "engine/files/pod.h"
#include "tools/podbuild/lang.h"

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: langgen <output pod> <en.txt> <fr.txt> <de.txt> <es.txt>\n");
        return 2;
    }
    std::vector<std::string> blocks; // must outlive the pod: its file items point into them
    blocks.reserve(4);
    for (int i = 2; i < 6; ++i) {
        std::string utf8, latin1, err;
        std::vector<table_entry> entries;
        if (!read_whole_file(argv[i], utf8)) {
            std::fprintf(stderr, "langgen: %s: cannot be read\n", argv[i]);
            return 1;
        }
        if (!convert_table_source(argv[i], utf8, latin1, entries, err)) {
            std::fprintf(stderr, "langgen: %s\n", err.c_str());
            return 1;
        }
        blocks.push_back(latin1);
    }
    cpod *pod = ruko_create_pod(4);
    std::snprintf(pod->name, sizeof pod->name, "languages");
    for (int i = 0; i < 4; ++i) {
        ruko_file *f = ruko_fopen_memory(blocks[i].data(), static_cast<int32_t>(blocks[i].size()));
        const char *base = std::strrchr(argv[i + 2], '/');
        std::snprintf(f->name, sizeof f->name, "%s", base ? base + 1 : argv[i + 2]);
        cpod_add_item(pod, CPOD_FILE, f);
    }
    int r = ruko_save_pod(argv[1], pod);
    ruko_destroy_pod(pod);
    if (r != 0) {
        std::fprintf(stderr, "langgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
