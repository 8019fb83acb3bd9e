// Fuzzes the pod set reader: any bytes must load without a fault and without a leak, and
// writing what was read, reading that back and writing again must give the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/files/file.h"
#include "engine/files/pod.h"

static std::vector<uint8_t> save_set(cpod **set)
{
    cbuffer *buf = ruko_create_buffer(0);
    for (int i = 0; i < 256; i++) ruko_save_pod_file("fuzz", set[i], buf);
    std::vector<uint8_t> out(buf->data, buf->data + buf->pos);
    ruko_destroy_buffer(buf);
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    int before = ruko_items_created;
    cpod_set set;
    ruko_load_pod_set_from_memory(data, (int)size, set);
    std::vector<uint8_t> first = save_set(set);
    cpod_set_clear(set);

    cpod_set again;
    ruko_load_pod_set_from_memory(first.data(), (int)first.size(), again);
    std::vector<uint8_t> second = save_set(again);
    cpod_set_clear(again);

    if (first != second) __builtin_trap();
    if (ruko_items_created != before) __builtin_trap();
    return 0;
}
