// Renders a minute of the title music, and of a busier eight-channel module made with the
// game's XM writer, through our player and through libxmp (linear interpolation, mono,
// 22050 Hz); times the whole mixer callback with every effect channel busy and music playing.
#include <benchmark/benchmark.h>
#include <xmp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_ratio.h"
#include "bench/busy_module.h"
#include "engine/audio/sound.h"
#include "engine/audio/xm.h"
#include "engine/core/config.h"
#include "engine/files/file.h"

namespace {

// Both players render the same module bytes in chunks of one game tick, and the mixer callback is
// timed separately on the title tune. main fills module_bytes before it starts the benchmarks,
// since each benchmark reads its module from there by index. The index is also the benchmark's
// argument, so main finds the two times again under names ending in /0 or /1 and prints our time
// over libxmp's.
constexpr int RATE = 22050;
constexpr int TICK_CHUNK = 259; // one 1/85 s game tick of output
constexpr long MINUTE = 60L * RATE;

// The modules played: [0] the title tune (or QM_BENCH_XM), [1] the busy module.
std::vector<uint8_t> module_bytes[2];

// Appends to bytes without clearing it. An empty file counts as a failure, just like one that
// cannot be opened.
bool read_module(const char *path, std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + got);
    std::fclose(f);
    return !bytes.empty();
}

// The memory file is closed before the module is returned; the caller has to destroy the module or
// hand it on.
xm_module *load_ours(int which = 0)
{
    const std::vector<uint8_t> &bytes = module_bytes[which];
    ruko_file *f = ruko_fopen_memory(bytes.data(), int32_t(bytes.size()));
    xm_module *m = ruko_load_xm_from_file(f);
    ruko_fclose(f);
    return m;
}

void BM_our_player_minute(benchmark::State &state)
{
    xm_module *m = load_ours(int(state.range(0)));
    if (!m) {
        state.SkipWithError("module refused");
        return;
    }
    auto *ps = new xm_playstate;
    int16_t buf[TICK_CHUNK];
    for (auto _ : state) {
        // Starting afresh in each iteration makes every one render the same minute. The two flags
        // are set after the init call, so it cannot overwrite them.
        ruko_mix_xm_init(m, ps, RATE);
        ps->loop = 1;
        ps->playing = 1;
        // Whole chunks only: 1323000 / 259 is just over 5108, so 5109 calls render 1323231
        // samples, 231 more than a minute.
        for (long done = 0; done < MINUTE; done += TICK_CHUNK)
            ruko_mix_xm_chunk(ps, buf, TICK_CHUNK);
        benchmark::DoNotOptimize(buf[0]);
    }
    // Seconds of music per second of work: at 20 ms an iteration this shows 3000.
    state.counters["x_realtime"] =
        benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    delete ps;
    ruko_destroy_xm(m);
}
BENCHMARK(BM_our_player_minute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_libxmp_minute(benchmark::State &state)
{
    std::vector<uint8_t> &bytes = module_bytes[state.range(0)];
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, bytes.data(), long(bytes.size())) != 0) {
        state.SkipWithError("libxmp cannot load the module");
        xmp_free_context(ctx);
        return;
    }
    int16_t buf[TICK_CHUNK];
    for (auto _ : state) {
        xmp_start_player(ctx, RATE, XMP_FORMAT_MONO);
        // libxmp accepts this setting only once the player has started, so it is repeated in each
        // iteration.
        xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
        // The same 5109 chunks as for our player, but libxmp takes the size in bytes: 518 for 259
        // mono 16-bit samples. The final 0 turns its loop check off, so a short tune repeats.
        for (long done = 0; done < MINUTE; done += TICK_CHUNK)
            xmp_play_buffer(ctx, buf, int(sizeof buf), 0);
        xmp_end_player(ctx);
        benchmark::DoNotOptimize(buf[0]);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
}
BENCHMARK(BM_libxmp_minute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The device callback for one 1024-sample request: eight looping effects and the music.
void BM_mixer_callback(benchmark::State &state)
{
    const int samples = int(state.range(0));
    // Defaults come first, or they would replace the two volumes set below.
    ruko_config_defaults();
    cconfig.sound_volume = 200;
    cconfig.music_volume = 192;
    ruko_sound_inited = 1; // no device: the benchmark is the audio thread
    std::vector<csound *> sounds;
    for (int c = 0; c < ruko_mix_channels; c++) {
        // Lengths differ by 731 samples, so the effects do not all wrap at the same moment.
        csound *s = ruko_create_sound(5000 + 731 * c, 16);
        auto *d = static_cast<int16_t *>(s->data);
        // A sawtooth from -10000 to 9999, steeper on each channel. On channel 0, sample 540 is
        // 9980 and sample 541 drops to -9983.
        for (int i = 0; i < s->length; i++) d[i] = int16_t((i * (37 + c)) % 20000 - 10000);
        s->loop = 1;
        ruko_play_sound(s);
        sounds.push_back(s);
    }
    cmusic *music = ruko_create_music();
    music->module = load_ours();
    cmusic_play(music, 0, 0, 1);
    // Two bytes for each 16-bit mono sample: 2048 bytes for a request of 1024.
    std::vector<uint8_t> out(size_t(samples) * 2);
    for (auto _ : state) {
        ruko_mix_audio(nullptr, out.data(), int(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(
        double(samples) / RATE * double(state.iterations()), benchmark::Counter::kIsRate);
    ruko_destroy_music(music);
    for (csound *s : sounds) ruko_destroy_sound(s);
    ruko_sound_inited = 0;
}
BENCHMARK(BM_mixer_callback)->Arg(1024)->Arg(259);

} // namespace

int main(int argc, char **argv)
{
    const char *path = std::getenv("QM_BENCH_XM");
    // path may point into this string, so it has to live as long as path is used.
    std::string fallback = std::string(QM_SOURCE_DIR) + "/tests/fuzz/corpus/xm_load/title.xm";
    if (!path) path = fallback.c_str();
    if (!read_module(path, module_bytes[0])) {
        std::fprintf(stderr, "bench_audio: cannot read %s\n", path);
        return 1;
    }
    module_bytes[1] = busy_module_bytes();
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char *names[2] = {"xm_title", "xm_busy8"};
    for (int k = 0; k < 2; k++) {
        const std::string arg = "/" + std::to_string(k);
        const double r = reporter.ratio("BM_our_player_minute" + arg, "BM_libxmp_minute" + arg);
        // The ratio is negative when a filter left out either benchmark. The times are then not
        // looked up, but print_ratio still reports the missing result.
        if (r > 0)
            std::printf("60 s of %s: our player %.2f ms, libxmp %.2f ms\n",
                        k == 0 ? path : "the busy eight-channel module",
                        reporter.ns["BM_our_player_minute" + arg] / 1e6,
                        reporter.ns["BM_libxmp_minute" + arg] / 1e6);
        print_ratio(names[k], r, 0.5);
    }
    benchmark::Shutdown();
    return 0;
}
