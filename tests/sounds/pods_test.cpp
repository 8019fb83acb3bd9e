// The pod files soundgen writes into the build: every sound at its item number as a 16-bit
// 22050 Hz sample, and both modules as embedded files holding exactly what the scores make.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/audio/sound.h"
#include "engine/files/container.h"
#include "engine/files/file.h"
#include "engine/files/pod.h"
#include "sounds_helpers.h"
#include "tools/soundgen/recipe.h"
#include "tools/soundgen/score.h"

namespace {

// Releases the pod however the test leaves.
struct held_pod {
    cpod *pod;
    ~held_pod() { ruko_destroy_pod(pod); }
};

TEST(SoundPods, SoundsSitAtTheirNumbers)
{
    held_pod held{ruko_load_pod(binary_path("pods/pod012.pod").c_str())};
    cpod *pod = held.pod;
    ASSERT_NE(pod, nullptr);
    std::vector<bool> is_sound(pod->count, false);
    for (const std::string &path : recipe_files()) {
        sound_recipe r;
        std::string err;
        ASSERT_TRUE(read_sound_recipe(path, r, err)) << err;
        SCOPED_TRACE("sound " + std::to_string(r.number));
        csound *s = static_cast<csound *>(cpod_get_item(pod, r.number, CPOD_SOUND));
        ASSERT_NE(s, nullptr);
        is_sound[r.number] = true;
        EXPECT_EQ(s->bits, 16);
        EXPECT_EQ(s->freq, 22050);
        EXPECT_EQ(s->user, 0);
        std::vector<int16_t> want = synth_render_16(r.p);
        ASSERT_EQ(s->length, (int)want.size());
        EXPECT_EQ(0, std::memcmp(s->data, want.data(), want.size() * 2));
    }
    // The slots between are fillers that a sound look-up reads as none.
    for (int i = 0; i < pod->count; i++)
        if (!is_sound[i]) { EXPECT_EQ(cpod_get_item(pod, i, CPOD_SOUND), nullptr) << "slot " << i; }
}

TEST(SoundPods, MusicPodHoldsBothModulesAsWritten)
{
    held_pod held{ruko_load_pod(binary_path("pods/pod029.pod").c_str())};
    cpod *pod = held.pod;
    ASSERT_NE(pod, nullptr);
    ASSERT_EQ(pod->count, 2);
    const char *scores[2] = {"data/music/title.txt", "data/music/completion.txt"};
    for (int i = 0; i < 2; i++) {
        xmw_module m;
        std::string err;
        ASSERT_TRUE(read_score(source_path(scores[i]), m, err)) << err;
        std::vector<uint8_t> want = xmw_write(m);
        ruko_file *f = static_cast<ruko_file *>(cpod_get_item(pod, i, CPOD_FILE));
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->size, (int32_t)want.size());
        EXPECT_EQ(0, std::memcmp(f->data, want.data(), want.size())) << scores[i];
    }
}

} // namespace
