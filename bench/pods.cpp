// Speed of the pod reader and writer, the container's slot operations and string lookup.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_ratio.h"
#include "engine/core/config.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/files/pod.h"
#include "engine/files/stable.h"
#include "engine/gfx/bitmap.h"

namespace {

// A set like the game's archive in shape: 40 pods of 40 room-sized bitmaps, one full-screen
// picture and a palette each.
std::vector<uint8_t> archive_bytes(int compress)
{
    cconfig.compress_pods = compress;
    cbuffer *buf = ruko_create_buffer(0);
    for (int p = 0; p < 256; p++) {
        cpod *pod = nullptr;
        if (p < 40) {
            pod = ruko_create_pod(0);
            for (int i = 0; i < 40; i++) {
                ruko_bitmap *b = ruko_create_bitmap(15, 15, 8);
                for (int k = 0; k < 225; k++) b->data[k] = (uint8_t)((k * 7 + i) % 11);
                cpod_add_item(pod, CPOD_BITMAP, b);
            }
            ruko_bitmap *pic = ruko_create_bitmap(640, 480, 8);
            for (int k = 0; k < 640 * 480; k++)
                pic->data[k] = (uint8_t)((k / 640 + (k % 640) / 8) & 63);
            cpod_add_item(pod, CPOD_BITMAP, pic);
            cpod_add_item(pod, CPOD_PALETTE, ruko_create_palette());
        }
        ruko_save_pod_file("bench", pod, buf);
        ruko_destroy_pod(pod);
    }
    std::vector<uint8_t> out(buf->data, buf->data + buf->pos);
    ruko_destroy_buffer(buf);
    cconfig.compress_pods = 0;
    return out;
}

std::string game_archive_path()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    std::string path(exe, size_t(n));
    return path.substr(0, path.rfind('/') + 1) + "brix.dat";
}

// Arg 0/1: the shaped archive, plain or compressed; arg 2: the game's brix.dat, from memory.
void BM_LoadPodSet(benchmark::State &state)
{
    std::vector<uint8_t> bytes;
    if (state.range(0) == 2) {
        FILE *f = std::fopen(game_archive_path().c_str(), "rb");
        if (!f) return state.SkipWithError("no brix.dat beside the program");
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
        std::fclose(f);
    } else {
        bytes = archive_bytes((int)state.range(0));
    }
    FILE *quiet = ruko_debug_file;
    ruko_debug_file = nullptr;
    for (auto _ : state) {
        cpod_set set;
        ruko_load_pod_set_from_memory(bytes.data(), (int)bytes.size(), set);
        benchmark::DoNotOptimize(set[39]);
        cpod_set_clear(set);
    }
    ruko_debug_file = quiet;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
    state.counters["archive_bytes"] = (double)bytes.size();
}
BENCHMARK(BM_LoadPodSet)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The path the game takes at start-up: ruko_load_pod_set from a file on disk. Arg 0/1: the
// shaped archive above, plain or compressed; arg 2: the game's own brix.dat beside the program.
void BM_LoadPodSetFromDisk(benchmark::State &state)
{
    std::string path;
    if (state.range(0) == 2) {
        path = game_archive_path();
    } else {
        std::vector<uint8_t> bytes = archive_bytes((int)state.range(0));
        path = "/tmp/qm_bench_pods_" + std::to_string(getpid()) + ".dat";
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) return state.SkipWithError("cannot write the archive");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    FILE *quiet = ruko_debug_file;
    ruko_debug_file = nullptr;
    for (auto _ : state) {
        cpod_set set;
        if (ruko_load_pod_set(path.c_str(), set) != 0) {
            state.SkipWithError("cannot read the archive");
            break;
        }
        benchmark::DoNotOptimize(set[1]);
        cpod_set_clear(set);
    }
    ruko_debug_file = quiet;
    if (state.range(0) != 2) std::remove(path.c_str());
}
BENCHMARK(BM_LoadPodSetFromDisk)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SavePodSet(benchmark::State &state)
{
    std::vector<uint8_t> bytes = archive_bytes(0);
    cpod_set set;
    ruko_load_pod_set_from_memory(bytes.data(), (int)bytes.size(), set);
    cconfig.compress_pods = (int)state.range(0);
    FILE *quiet = ruko_debug_file;
    ruko_debug_file = nullptr;
    for (auto _ : state) {
        cbuffer *buf = ruko_create_buffer(1 << 20);
        for (int i = 0; i < 256; i++) ruko_save_pod_file("bench", set[i], buf);
        benchmark::DoNotOptimize(buf->pos);
        ruko_destroy_buffer(buf);
    }
    ruko_debug_file = quiet;
    cconfig.compress_pods = 0;
    cpod_set_clear(set);
}
BENCHMARK(BM_SavePodSet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Taking and giving back records of a full-size pea pod, as the effects do every tick.
void BM_PeaPodTakeAndDelete(benchmark::State &state)
{
    cpod *pool = ruko_create_pea_pod(1024, 64);
    for (auto _ : state) {
        for (int i = 0; i < 1024; i++) cpod_get_free_item(pool);
        for (int i = 0; i < 1024; i += 2) cpod_delete_item(pool, i);
        for (int i = 1; i < 1024; i += 2) cpod_delete_item(pool, i);
    }
    state.SetItemsProcessed(state.iterations() * 2048);
    ruko_destroy_pod(pool);
}
BENCHMARK(BM_PeaPodTakeAndDelete);

// Lookup in a table of the game's size (a few dozen keys), last key worst case.
void BM_StringLookup(benchmark::State &state)
{
    std::string text;
    for (int k = 0; k < 40; k++) {
        text += "KEY_NUMBER_" + std::to_string(k) + "\n{\n";
        for (int l = 0; l < 10; l++) text += "\"line " + std::to_string(l) + "\"\n";
        text += "}\n";
    }
    ruko_file *f = ruko_fopen_memory(text.data(), (int32_t)text.size());
    stable *t = ruko_load_stable_from_file(f);
    ruko_fclose(f);
    for (auto _ : state) benchmark::DoNotOptimize(ruko_sts(t, "KEY_NUMBER_39", 5));
    ruko_destroy_stable(t);
}
BENCHMARK(BM_StringLookup);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Loading the game's archive from disk against loading the same bytes from memory.
    print_ratio("pods_disk_over_memory",
                reporter.ratio("BM_LoadPodSetFromDisk/2", "BM_LoadPodSet/2"), 1.2);
    benchmark::Shutdown();
    return 0;
}
