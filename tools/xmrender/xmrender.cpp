// xmrender: plays an XM module through the game's player, or the full mixer, into a WAV file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/audio/xm.h"
#include "engine/core/config.h"
#include "engine/core/log.h"
#include "engine/core/main.h"
#include "engine/files/file.h"
#include "tools/common/wav.h"

namespace {

// The mixer asks for about one game tick (1/85 s) at a time.
constexpr int CHUNK = 259;
constexpr int RATE = 22050;

void usage()
{
    std::fprintf(
        stderr,
        "usage: xmrender [options] module.xm out.wav\n"
        "  --mixer        render through the mixer callback (music volume, fades, soft knee)\n"
        "  --loop         loop the song (then --seconds sets the length; default 60)\n"
        "  --seconds S    render S seconds (default: the song's length)\n"
        "  --start P      start at song position P\n"
        "  --fade-in MS   with --mixer: fade the music in over MS milliseconds\n"
        "  --volume V     with --mixer: music volume 0..256 (default 256)\n"
        "  --log          write the engine's log lines to standard error\n");
}

// Milliseconds of the rendered stream, so fades follow the audio rather than the wall clock.
int rendered_ms;
// Installed as ruko_time_source in mixer mode; main sets rendered_ms before each chunk, so the
// time stands still while a chunk is being rendered.
int stream_clock()
{
    return rendered_ms;
}

} // namespace

// Exits with 0 on success or help, 1 when the module cannot be loaded or the WAV cannot be
// written, and 2 for bad arguments.
int main(int argc, char **argv)
{
    bool through_mixer = false, loop = false, log = false;
    double seconds = -1;
    int start = 0, fade_in = 0, volume = 256;
    std::vector<const char *> files;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Captures i by reference, so taking a value also steps past it and the loop does not
        // parse it again as an option or file name.
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "xmrender: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--mixer") through_mixer = true;
        else if (a == "--loop") loop = true;
        else if (a == "--log") log = true;
        else if (a == "--seconds") seconds = std::atof(value("--seconds"));
        else if (a == "--start") start = std::atoi(value("--start"));
        else if (a == "--fade-in") fade_in = std::atoi(value("--fade-in"));
        else if (a == "--volume") volume = std::atoi(value("--volume"));
        else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            usage();
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    // File names may stand anywhere among the options; their order alone decides which is the
    // module and which the output.
    if (files.size() != 2) {
        usage();
        return 2;
    }
    if (log) ruko_debug_file = stderr;
    ruko_config_defaults();

    xm_module *module = ruko_load_xm(files[0]);
    if (!module) {
        std::fprintf(stderr, "xmrender: cannot load %s\n", files[0]);
        return 1;
    }
    // Counted in samples: --seconds 2.5 gives 55125. An explicit length wins even with --loop, and
    // the initial -1 marks that none was given.
    long total;
    if (seconds >= 0) total = long(seconds * RATE);
    else if (loop) total = 60L * RATE;
    else total = ruko_calculate_xm_length(module);
    std::vector<int16_t> out(size_t(total), 0);

    if (!through_mixer) {
        xm_playstate *state = new xm_playstate;
        ruko_mix_xm_init(module, state, RATE);
        // A negative start is clamped here, while the mixer path hands it to cmusic_play
        // unchanged.
        state->position = start < 0 ? 0 : start;
        state->loop = loop;
        state->playing = 1;
        for (long done = 0; done < total;) {
            int n = int(total - done < CHUNK ? total - done : CHUNK);
            // A short count ends the rendering early. The buffer was zero-filled at full length,
            // so what remains is silence and the WAV keeps its length.
            if (ruko_mix_xm_chunk(state, out.data() + done, n) < n) break;
            done += n;
        }
        delete state;
        ruko_destroy_xm(module);
    } else {
        cmusic *music = ruko_create_music();
        music->module = module;
        ruko_set_music_volume(volume);
        // Set before cmusic_play, while rendered_ms is still 0, so the stream's clock is in place
        // when the fade-in is requested.
        ruko_time_source = stream_clock;
        cmusic_play(music, fade_in, start, loop);
        std::vector<uint8_t> bytes(CHUNK * 2);
        for (long done = 0; done < total;) {
            // The last chunk takes what is left: 22050 samples make 85 chunks of 259 and one of
            // 35.
            int n = int(total - done < CHUNK ? total - done : CHUNK);
            // Derived from the running total, not by adding 11 ms per chunk, so rounding does not
            // build up: 259 samples give 11 ms, 518 give 23.
            rendered_ms = int(done * 1000 / RATE);
            ruko_update_music_fading();
            // The length is in bytes, two per 16-bit sample.
            ruko_mix_audio(nullptr, bytes.data(), n * 2);
            std::memcpy(out.data() + done, bytes.data(), size_t(n) * 2);
            done += n;
        }
        ruko_destroy_music(music);
    }
    if (!tool_write_wav(files[1], out, RATE)) {
        std::fprintf(stderr, "xmrender: cannot write %s\n", files[1]);
        return 1;
    }
    return 0;
}
