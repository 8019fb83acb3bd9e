// Fuzzes the string table reader: any text must load, every key and line must be
// reachable by lookup, and the table must release everything it made.
#include <cstdint>
#include <cstring>

#include "engine/files/container.h"
#include "engine/files/file.h"
#include "engine/files/stable.h"
#include "stable_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    int before = ruko_items_created;
    ruko_file *f = ruko_fopen_memory(data, (int32_t)size);
    stable *t = ruko_load_stable_from_file(f);
    if (!ruko_feof(f)) __builtin_trap();
    ruko_fclose(f);
    check_stable(t);
    ruko_destroy_stable(t);
    if (ruko_items_created != before) __builtin_trap();
    return 0;
}
