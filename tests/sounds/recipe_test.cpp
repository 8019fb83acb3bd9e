// The sound recipes: damaged sources name their line, and every effect of the archive is
// made whole, unclipped, click-free and at its level; the held-magic sound loops seamlessly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "sounds_helpers.h"
#include "tools/soundgen/recipe.h"
#include "tools/soundgen/synth.h"

namespace {

struct bad_recipe {
    const char *text;
    const char *where; // expected at the start of the message, after the path
};

TEST(SoundRecipe, DamagedSourcesNameFileAndLine)
{
    const bad_recipe cases[] = {
        {"sound 2\nvoice wave=sine dur=0.1\nvoice wave=organ\n", ":3: bad value"},
        {"sound 2\nvoice freq=nonsense\n", ":2: bad value"},
        {"sound 2\nvoice dur 0.1\n", ":2: expected key=value"},
        {"sound 2\nvoice wobble=3\n", ":2: unknown voice setting"},
        {"sound 2.5\nvoice\n", ":1: expected \"sound N\""},
        {"sound 2\npeak 3\nvoice\n", ":2: expected \"peak"},
        {"sound 2\nloop 0\nvoice\n", ":2: expected \"loop"},
        {"# no number\nvoice\n", ": no \"sound N\""},
        {"sound 4\n", ": no voice"},
        {"sound 4\nvoice\nbogus 1\n", ":3: unknown line"},
    };
    int n = 0;
    for (const bad_recipe &c : cases) {
        std::string path = temp_source("bad" + std::to_string(n++) + ".txt", c.text);
        sound_recipe r;
        std::string err;
        EXPECT_FALSE(read_sound_recipe(path, r, err)) << c.text;
        EXPECT_EQ(err.rfind(path + c.where, 0), 0u) << err;
    }
    sound_recipe r;
    std::string err;
    EXPECT_FALSE(read_sound_recipe(source_path("data/sounds/missing.txt"), r, err));
    EXPECT_NE(err.find("missing.txt: cannot be read"), std::string::npos);
}

TEST(SoundRecipe, NotesAndCommentsAreReadApart)
{
    int midi = 0;
    EXPECT_TRUE(parse_note_name("C4", midi));
    EXPECT_EQ(midi, 60);
    EXPECT_TRUE(parse_note_name("f#5", midi));
    EXPECT_EQ(midi, 78);
    EXPECT_TRUE(parse_note_name("Bb1", midi));
    EXPECT_EQ(midi, 34);
    EXPECT_FALSE(parse_note_name("H2", midi));
    EXPECT_FALSE(parse_note_name("c#", midi));
    // A '#' inside a word is a sharp, one that starts a word a comment.
    std::string path = temp_source("sharp.txt", "sound 3 # the number\nvoice freq=G#6 # a sharp\n");
    sound_recipe r;
    std::string err;
    ASSERT_TRUE(read_sound_recipe(path, r, err)) << err;
    EXPECT_EQ(r.number, 3);
    EXPECT_NEAR(r.p.voices[0].freq, midi_freq(92), 1e-9);
}

// What the game plays: every one of these numbers, and no other.
const std::set<int> wanted_sounds = {2, 3, 4, 5, 6, 9, 16, 20, 21, 24, 25, 26, 27, 28};

TEST(SoundRecipe, EveryEffectIsMadeWholeAtItsLevel)
{
    std::set<int> made;
    for (const std::string &path : recipe_files()) {
        SCOPED_TRACE(path);
        sound_recipe r;
        std::string err;
        ASSERT_TRUE(read_sound_recipe(path, r, err)) << err;
        EXPECT_TRUE(made.insert(r.number).second) << "sound " << r.number << " made twice";
        int ls = 0, ll = 0;
        std::vector<int16_t> s = synth_render_16(r.p, &ls, &ll);
        ASSERT_GT(s.size(), 200u);
        EXPECT_LT(s.size(), (size_t)synth_rate * 4) << "an effect longer than four seconds";
        double peak = synth_peak_db(s);
        EXPECT_NEAR(peak, r.p.peak_db, 0.1);
        EXPECT_LT(peak, -0.5) << "no headroom left against clipping";
        EXPECT_GT(synth_rms_db(s), -45) << "nearly silent";
        // No click: a one-shot starts and ends on silence, a loop starts near it.
        EXPECT_LT(std::abs(s.front()), 300);
        if (ll == 0) { EXPECT_LT(std::abs(s.back()), 300); }
    }
    EXPECT_EQ(made, wanted_sounds);
}

// The step from the last sample back to the first, measured as the error of a straight-line
// guess, against the largest such error inside the sound: a seam would stand out above it.
double seam_ratio(const std::vector<int16_t> &s)
{
    auto bend = [&](size_t a, size_t b, size_t c) { return std::fabs(2.0 * s[b] - s[a] - s[c]); };
    double inside = 0;
    for (size_t i = 1; i + 1 < s.size(); i++) inside = std::max(inside, bend(i - 1, i, i + 1));
    size_t n = s.size();
    double join = std::max(bend(n - 2, n - 1, 0), bend(n - 1, 0, 1));
    return join / inside;
}

TEST(SoundRecipe, HeldMagicLoopsWithoutASeam)
{
    sound_recipe r;
    std::string err;
    ASSERT_TRUE(read_sound_recipe(source_path("data/sounds/s25_magic_hold.txt"), r, err)) << err;
    ASSERT_EQ(r.number, 25);
    int ls = -1, ll = 0;
    std::vector<int16_t> s = synth_render_16(r.p, &ls, &ll);
    // The mixer repeats a looping sound from its first sample, so the loop is the whole sound.
    EXPECT_EQ(ls, 0);
    EXPECT_EQ(ll, (int)s.size());
    EXPECT_GE(s.size(), (size_t)synth_rate) << "shorter than a second: the repeat would be heard";
    EXPECT_LT(seam_ratio(s), 0.5);
}

TEST(Synth, LoopFitsWholeCyclesAndCrossfadesNoise)
{
    // A plain tone with a loop at an awkward length, and noise: both must join up.
    const voice tone = [] {
        voice v;
        v.freq = 443.7;
        v.dur = 3;
        return v;
    }();
    voice noise = tone;
    noise.wave = wave_kind::noise;
    noise.lowpass = 2000;
    for (const voice &v : {tone, noise}) {
        patch p;
        p.voices = {v};
        p.loop_start = 0.3;
        p.loop_length = 0.77;
        int ls = 0, ll = 0;
        std::vector<int16_t> s = synth_render_16(p, &ls, &ll);
        ASSERT_EQ((int)s.size(), ls + ll);
        EXPECT_NEAR(ll, 0.77 * synth_rate, 0.1 * 0.77 * synth_rate);
        // The repeat continues from the loop start: compare the join with the signal's own steps.
        std::vector<int16_t> around(s.end() - 200, s.end());
        around.insert(around.end(), s.begin() + ls, s.begin() + ls + 200);
        double inside = 0, join = 0;
        for (size_t i = 1; i + 1 < around.size(); i++) {
            double b = std::fabs(2.0 * around[i] - around[i - 1] - around[i + 1]);
            if (i == 199 || i == 200) join = std::max(join, b);
            else inside = std::max(inside, b);
        }
        EXPECT_LT(join, inside * 1.5) << (v.wave == wave_kind::noise ? "noise" : "tone");
    }
}

TEST(Synth, SameRecipeSameSamples)
{
    sound_recipe r;
    std::string err;
    ASSERT_TRUE(read_sound_recipe(source_path("data/sounds/s27_explosion.txt"), r, err)) << err;
    EXPECT_EQ(synth_render_16(r.p), synth_render_16(r.p));
}

} // namespace
