// Fuzzes the --script reader: any text either parses into events of known kinds, or is
// refused with a message.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 16) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<ruko_script_event> events;
    std::string error;
    if (!ruko_script_parse(text, events, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (const ruko_script_event &e : events)
        if (e.kind < SCRIPT_MOVE || e.kind > SCRIPT_SNAP) __builtin_trap();
    return 0;
}
