// Fuzzes the pods.txt list reader: "index path" lines, comments, indices out of range, names
// of files that are not pods. The list goes through a file, as the game reads it; the paths
// it names are left to what the fuzzer makes of them (missing files are the usual case).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/files/container.h"
#include "engine/files/pod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string path;
    if (path.empty()) path = "/tmp/fuzz_pods_list." + std::to_string(getpid()) + ".txt";
    if (size > 1 << 14) return 0;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    static cpod *set[256];
    int r = ruko_load_pod_set_from_text_file(path.c_str(), set);
    if (r != 0 && r != 1) __builtin_trap();
    cpod_set_clear(set);
    return 0;
}
