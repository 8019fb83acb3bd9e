// Whole renders of the title tune and of the benchmark's busy module, pinned by checksum: the
// player's speed work must not change a single output sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/busy_module.h"
#include "engine/audio/xm.h"
#include "engine/files/file.h"

namespace {

// Plays a module from start to end and folds the output into a sample count and a hash, which must
// equal the stored pair. Each song is rendered twice, with ruko_xm_plain_render off and on,
// against the same pair, so the two ways of mixing are held to each other as well.
struct render_sum {
    long samples = 0;
    uint64_t hash = 1469598103934665603ull; // FNV-1a over the samples' bytes
};

// One pass of the song without loop, in game-tick chunks.
render_sum render_whole(const std::vector<uint8_t> &bytes)
{
    render_sum out;
    ruko_file *f = ruko_fopen_memory(bytes.data(), int32_t(bytes.size()));
    xm_module *m = ruko_load_xm_from_file(f);
    ruko_fclose(f);
    // A module that fails to load returns zero samples and so misses its pinned count.
    if (!m) return out;
    auto *s = new xm_playstate;
    ruko_mix_xm_init(m, s, 22050);
    s->playing = 1;
    int16_t buf[259];
    for (;;) {
        const int got = ruko_mix_xm_chunk(s, buf, 259);
        for (int i = 0; i < got; i++) {
            const uint16_t v = uint16_t(buf[i]);
            // The low byte goes in first whatever the machine's byte order, and the product wraps
            // at 64 bits.
            out.hash = (out.hash ^ (v & 255)) * 1099511628211ull;
            out.hash = (out.hash ^ (v >> 8)) * 1099511628211ull;
        }
        out.samples += got;
        // A short chunk marks the end: the busy song's 452736 samples are 1748 full chunks and 4
        // more. A song that jumps back forever would never leave this loop.
        if (got < 259) break;
    }
    delete s;
    ruko_destroy_xm(m);
    return out;
}

std::vector<uint8_t> read_all(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

TEST(XmRenderPin, WholeSongsRenderAsBefore)
{
    const std::vector<uint8_t> title =
        read_all(std::string(QM_SOURCE_DIR) + "/tests/fuzz/corpus/xm_load/title.xm");
    // A missing title tune fails the test here instead of being skipped.
    ASSERT_FALSE(title.empty());
    struct pinned {
        const char *name;
        std::vector<uint8_t> bytes;
        long samples;
        uint64_t hash;
    };
    const pinned songs[] = {{"title", title, 2327424, 0x86faaad8f5ece4daull},
                            {"busy", busy_module_bytes(), 452736, 0x0c07880905d78f96ull}};
    for (const pinned &song : songs) {
        SCOPED_TRACE(song.name);
        for (bool plain : {false, true}) {
            ruko_xm_plain_render = plain;
            const render_sum got = render_whole(song.bytes);
            // Put back before the checks, so later tests get the usual mixing.
            ruko_xm_plain_render = false;
            EXPECT_EQ(got.samples, song.samples) << (plain ? "plain" : "usual");
            EXPECT_EQ(got.hash, song.hash) << (plain ? "plain" : "usual");
        }
    }
}

} // namespace
