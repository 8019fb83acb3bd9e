// Throughput of the stream layer, line reading, zlib blocks, the generator and table trigonometry.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/maths.h"
#include "engine/files/file.h"

// Each benchmark prepares its input before the timed loop and repeats one operation inside it,
// handing results to DoNotOptimize where the work could otherwise be dropped. Opening, closing,
// allocating and freeing inside a loop count towards its time. Where a throughput is set, it
// counts the plain bytes handled in one iteration times the iterations, so the two zlib figures
// share the same base.
static void BM_TypedReadsFromMemory(benchmark::State &state)
{
    std::vector<uint8_t> block(1 << 20, 0x5A);
    for (auto _ : state) {
        ruko_file *f = ruko_fopen_memory(block.data(), (int32_t)block.size());
        // The block holds 262144 four-byte values; the unsigned sum may wrap, as it only keeps the
        // reads alive.
        uint32_t sum = 0;
        while (!ruko_feof(f)) sum += ruko_fread_uint32(f);
        ruko_fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)block.size());
}
BENCHMARK(BM_TypedReadsFromMemory);

static void BM_BufferAppendBytes(benchmark::State &state)
{
    for (auto _ : state) {
        // A new buffer for each iteration, created with 0, so any growth on the way to 1 MiB is
        // timed too.
        cbuffer *b = ruko_create_buffer(0);
        for (int i = 0; i < (1 << 20); i++) cbuffer_add_uint8(b, (uint8_t)i);
        benchmark::DoNotOptimize(b->data);
        ruko_destroy_buffer(b);
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_BufferAppendBytes);

static void BM_LineReading(benchmark::State &state)
{
    // Lines of 47 bytes are added until the text reaches 1 MiB: 22311 lines, 1048617 bytes. That
    // is why the throughput uses text.size() rather than 1 << 20.
    std::string text;
    while (text.size() < (1 << 20)) text += "video_mode 640 480 8 // a line of a text file\r\n";
    for (auto _ : state) {
        ruko_file *f = ruko_fopen_memory(text.data(), (int32_t)text.size());
        char line[256];
        int lines = 0;
        while (ruko_fgets_sensitive(line, sizeof line, f)) lines++;
        ruko_fclose(f);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_LineReading);

// Values 0 to 12 in runs of 37, with 200 added in the first 20 columns of each row. Byte 650 is
// column 10 of row 1: 650 / 37 is 17, 17 % 13 is 4, so it holds 204. The pattern is fixed, so
// packing and unpacking work on the same data.
static std::vector<uint8_t> bitmap_like_block()
{
    // Runs of palette indices, like a room picture.
    std::vector<uint8_t> block(640 * 480);
    for (size_t i = 0; i < block.size(); i++)
        block[i] = (uint8_t)((i / 37) % 13 + (i % 640 < 20 ? 200 : 0));
    return block;
}

static void BM_Compress(benchmark::State &state)
{
    std::vector<uint8_t> block = bitmap_like_block();
    int32_t packed_len = 0;
    for (auto _ : state) {
        // The call hands back a new block through this pointer, which has to be freed in every
        // iteration.
        uint8_t *packed = nullptr;
        ruko_compress(block.data(), (int32_t)block.size(), &packed, &packed_len);
        free(packed);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)block.size());
    // Packed size over plain size, so smaller is better; 0.1 means a tenth.
    state.counters["ratio"] = (double)packed_len / (double)block.size();
}
BENCHMARK(BM_Compress);

static void BM_Decompress(benchmark::State &state)
{
    std::vector<uint8_t> block = bitmap_like_block();
    uint8_t *packed = nullptr;
    int32_t packed_len = 0;
    // Packed once, outside the timing; the loop passes the plain size along with the packed data.
    ruko_compress(block.data(), (int32_t)block.size(), &packed, &packed_len);
    for (auto _ : state) {
        uint8_t *out = nullptr;
        int32_t out_len = 0;
        ruko_decompress(packed, packed_len, (int32_t)block.size(), &out, &out_len);
        free(out);
    }
    free(packed);
    state.SetBytesProcessed(state.iterations() * (int64_t)block.size());
}
BENCHMARK(BM_Decompress);

static void BM_Random(benchmark::State &state)
{
    // A fixed seed gives every run the same sequence.
    ruko_srand(1);
    for (auto _ : state) benchmark::DoNotOptimize(ruko_random(1000));
}
BENCHMARK(BM_Random);

static void BM_CosAndAngle(benchmark::State &state)
{
    int32_t a = 0;
    for (auto _ : state) {
        a += 977;
        // One iteration covers two cosines, a sine and an arctangent, so the time is for the
        // group.
        benchmark::DoNotOptimize(fcos(a) + ftan2(fcos(a), fsin(a)));
    }
}
BENCHMARK(BM_CosAndAngle);

// A config-sized file replaced atomically, fsyncs included: the price of every save.
static void BM_AtomicSave(benchmark::State &state)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/bench-core-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string path = std::string(folder) + "/config.txt";
    std::string text(1500, 'c');
    for (auto _ : state) {
        // The first iteration creates the file and later ones replace it.
        ruko_file *f = ruko_fopen_replace(path.c_str());
        ruko_fwrite(text.data(), 1, (int)text.size(), f);
        if (ruko_fclose(f) != 0) state.SkipWithError("save failed");
    }
    // The file goes first, because rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
}
BENCHMARK(BM_AtomicSave)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
