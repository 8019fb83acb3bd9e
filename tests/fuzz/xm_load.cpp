// Fuzzes the XM loader, then plays what it accepted: a few thousand samples from the start
// (the usual mixing against the plain way), from a few other song positions, and through the
// mixer. Inputs are capped at 512 KB, above the game's tunes (300 KB).
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/audio/xm.h"
#include "engine/core/config.h"
#include "engine/files/file.h"

static void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// Plays from position for samples (or to the song's end); returns what was rendered.
static std::vector<int16_t> play(xm_module *m, xm_playstate *s, int position, int loop, int samples)
{
    ruko_mix_xm_init(m, s, 22050);
    s->position = position;
    s->loop = loop;
    s->playing = 1;
    std::vector<int16_t> out;
    int16_t buf[259];
    for (int done = 0; done < samples; done += 259) {
        int got = ruko_mix_xm_chunk(s, buf, 259);
        check(got >= 0 && got <= 259);
        out.insert(out.end(), buf, buf + got);
        if (got < 259) {
            check(s->playing == 0);
            break;
        }
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static xm_playstate state;
    if (size > 1 << 19) return 0;
    ruko_file *f = ruko_fopen_memory(data, int32_t(size));
    xm_module *m = ruko_load_xm_from_file(f);
    ruko_fclose(f);
    if (!m) return 0;
    check(m->channels >= 0 && m->channels <= XM_CHANNELS);
    check(m->song_length >= 0 && m->song_length <= 256);
    check(m->speed >= 1 && m->bpm >= 1);
    check(ruko_calculate_xm_length(m) >= 0);
    // The usual mixing must give exactly what the plain way gives.
    std::vector<int16_t> usual = play(m, &state, 0, 1, 4096);
    ruko_xm_plain_render = true;
    std::vector<int16_t> plain = play(m, &state, 0, 1, 4096);
    ruko_xm_plain_render = false;
    check(usual == plain);
    const int last = m->song_length > 0 ? m->song_length - 1 : 0;
    for (int position : {1, last / 2, last, 255}) play(m, &state, position, position & 1, 1024);

    // The same module through the mixer, as the game plays it.
    static bool configured = false;
    if (!configured) {
        ruko_config_defaults();
        configured = true;
    }
    cmusic *music = ruko_create_music();
    music->module = m;
    cmusic_play(music, 0, size > 0 ? data[0] : 0, 1);
    std::vector<uint8_t> out(2 * 2048);
    ruko_mix_audio(nullptr, out.data(), int(out.size()));
    cmusic_stop(music, 0);
    ruko_destroy_music(music);
    return 0;
}
