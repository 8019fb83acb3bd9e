// Shared helpers of the audio tests: loading modules from bytes, capturing the log, rendering.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/xm.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "xm_writer.h"

inline xm_module *load_bytes(const std::vector<uint8_t> &bytes)
{
    ruko_file *f = ruko_fopen_memory(bytes.data(), int32_t(bytes.size()));
    xm_module *m = ruko_load_xm_from_file(f);
    ruko_fclose(f);
    return m;
}

inline xm_module *load_module(const xmw::module &tune)
{
    return load_bytes(xmw::write(tune));
}

// Sends the log to a temporary file for the life of the object.
struct log_capture {
    FILE *saved = ruko_debug_file;
    FILE *f = std::tmpfile();
    log_capture() { ruko_debug_file = f; }
    ~log_capture()
    {
        ruko_debug_file = saved;
        std::fclose(f);
    }
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        std::fflush(f);
        std::rewind(f);
        char buf[512];
        while (std::fgets(buf, sizeof buf, f)) out.emplace_back(buf);
        std::fseek(f, 0, SEEK_END);
        return out;
    }
};

// Renders n samples from a fresh start of module (looping as asked).
inline std::vector<int16_t> render(xm_module *m, int n, int loop = 0, xm_playstate *keep = nullptr)
{
    static xm_playstate local;
    xm_playstate *s = keep ? keep : &local;
    ruko_mix_xm_init(m, s, 22050);
    s->loop = loop;
    s->playing = 1;
    std::vector<int16_t> out(size_t(n), 0);
    ruko_mix_xm_chunk(s, out.data(), n);
    return out;
}
