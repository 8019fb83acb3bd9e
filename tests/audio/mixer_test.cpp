// The mixer: channel choice and stealing, the soft-knee add, volumes, music fades, the callback.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "audio_helpers.h"
#include "engine/audio/sound.h"
#include "engine/core/config.h"
#include "engine/core/main.h"

namespace {

// Calls the mixer's callback directly and compares exact samples, so most tests here need neither
// a device nor real time. The Mixer fixture swaps the clock for fake_now, empties the channels in
// ms0, the player in ps0 and the fade state, and marks sound as inited; Music adds a small tune
// loaded from bytes. A test starts sounds or music, moves fake_now by hand and calls mix, which
// advances the positions that the next call goes on from. All of this state is global, so the
// reset around a test keeps one from hearing another. The device test at the end opens SDL audio
// in a child process.
int fake_now;
int fake_time()
{
    return fake_now;
}

// Frees through ruko_destroy_sound, which also empties a channel still playing the sound. Test
// locals go before TearDown runs, so no channel is left pointing at freed samples.
struct sound_deleter {
    void operator()(csound *s) const { ruko_destroy_sound(s); }
};
using sound_ptr = std::unique_ptr<csound, sound_deleter>;

// A 16-bit sound of length samples, all of value v.
sound_ptr make_sound(int length, int v = 1000, int loop = 0)
{
    csound *s = ruko_create_sound(length, 16);
    // The cast fits because the sound was created with 16 bits; an 8-bit one would need another
    // element type.
    auto *d = static_cast<int16_t *>(ruko_sound_lock(s));
    for (int i = 0; i < length; i++) d[i] = int16_t(v);
    ruko_sound_release(s);
    s->loop = loop;
    return sound_ptr(s);
}

// The mixer with no device: sound calls behave as with one open, and the test is the audio thread.
class Mixer : public ::testing::Test {
protected:
    int (*saved_clock)() = nullptr;
    void SetUp() override
    {
        // Saved before it is replaced, so TearDown can put the real clock back for tests outside
        // this fixture.
        saved_clock = ruko_time_source;
        ruko_time_source = fake_time;
        fake_now = 1000;
        // A sound left here by an earlier test would be mixed into this one and would also take a
        // channel.
        for (auto &ch : ms0) ch.sound = nullptr;
        ruko_mix_xm_init(nullptr, &ps0, 22050);
        ruko_current_music = nullptr;
        fade0 = fade1 = fade_vol = fade_start_t = fade_len = 0;
        // 256 is full level, so samples come out unscaled; at 128, 1001 would come out as 500.
        cconfig.sound_volume = 256;
        cconfig.music_volume = 256;
        // ruko_play_sound and ruko_set_sound_volume do nothing while this is 0, so without it the
        // fixture would test silence.
        ruko_sound_inited = 1;
    }
    void TearDown() override
    {
        for (auto &ch : ms0) ch.sound = nullptr;
        ruko_mix_xm_init(nullptr, &ps0, 22050);
        ruko_current_music = nullptr;
        ruko_sound_inited = 0;
        ruko_time_source = saved_clock;
    }
    // Asks the callback for n samples. The callback counts in bytes, hence n * 2, and the copy
    // turns the bytes back into samples without a pointer cast. Calls in a row give consecutive
    // stretches of audio, since channels and music keep their positions.
    static std::vector<int16_t> mix(int n)
    {
        std::vector<uint8_t> bytes(size_t(n) * 2);
        ruko_mix_audio(nullptr, bytes.data(), int(bytes.size()));
        std::vector<int16_t> out(static_cast<size_t>(n));
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }
};

TEST_F(Mixer, CreatedSoundHasItsDefaults)
{
    // Compared as a difference, because the counter is global and may already hold other items.
    const int before = ruko_items_created;
    csound *s = ruko_create_sound(10, 16);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length, 10);
    EXPECT_EQ(s->bits, 16);
    EXPECT_EQ(s->freq, 22050);
    EXPECT_EQ(s->user, 0);
    EXPECT_EQ(s->loop, 0);
    EXPECT_EQ(s->volume, 256);
    // -1 stands for a sound that has no channel yet.
    EXPECT_EQ(s->channel, -1);
    EXPECT_EQ(ruko_items_created, before + 1);
    csound_set_frequency(s, 11025);
    csound_set_volume(s, 100);
    EXPECT_EQ(s->freq, 11025);
    EXPECT_EQ(s->volume, 100);
    // Destroyed by hand rather than by a sound_ptr, so that the counter can be read afterwards
    // within the test.
    ruko_destroy_sound(s);
    EXPECT_EQ(ruko_items_created, before);
    // Null is accepted as nothing to destroy, and a negative length gives null rather than a
    // sound.
    ruko_destroy_sound(nullptr);
    EXPECT_EQ(ruko_create_sound(-1, 16), nullptr);
}

TEST_F(Mixer, NinthSoundTakesTheShortestChannel)
{
    std::vector<sound_ptr> eight;
    // Nothing is mixed before the ninth sound arrives, so what is left of each sound is its whole
    // length; the least is 200, on channels 3 and 5.
    const int lengths[8] = {500, 400, 300, 200, 350, 200, 600, 700};
    for (int len : lengths) {
        eight.push_back(make_sound(len));
        ruko_play_sound(eight.back().get());
    }
    // Free channels are handed out from 0 upwards, which ties each index in lengths to a channel
    // number.
    for (int c = 0; c < 8; c++) EXPECT_EQ(eight[c]->channel, c);
    sound_ptr ninth = make_sound(1000);
    ruko_play_sound(ninth.get());
    // Channels 3 and 5 tie at 200 samples: the lower number loses its sound.
    EXPECT_EQ(ninth->channel, 3);
    EXPECT_TRUE(ruko_sound_is_playing(ninth.get()));
    EXPECT_FALSE(ruko_sound_is_playing(eight[3].get()));
    EXPECT_TRUE(ruko_sound_is_playing(eight[5].get()));
}

TEST_F(Mixer, NinthSoundIsDroppedWhenTheShortestLoops)
{
    std::vector<sound_ptr> eight;
    for (int c = 0; c < 8; c++) {
        // Channel 4 is both the shortest and the one that loops. The choice falls on it by length
        // alone, and since a loop is not cut off, the new sound is dropped instead of taking one
        // of the 500-sample channels.
        eight.push_back(make_sound(c == 4 ? 10 : 500, 1000, c == 4));
        ruko_play_sound(eight.back().get());
    }
    sound_ptr ninth = make_sound(1000);
    ruko_play_sound(ninth.get());
    EXPECT_FALSE(ruko_sound_is_playing(ninth.get()));
    EXPECT_EQ(ninth->channel, -1);
    for (auto &s : eight) EXPECT_TRUE(ruko_sound_is_playing(s.get()));
}

TEST_F(Mixer, PlayingAgainRestartsOnTheLowestFreeChannel)
{
    sound_ptr a = make_sound(1000, 100), b = make_sound(1000, 200);
    ruko_play_sound(a.get());
    ruko_play_sound(b.get());
    // Both sounds move 300 samples on, so a later position of 0 can only come from a restart.
    mix(300);
    EXPECT_EQ(ms0[1].pos, 300);
    ruko_stop_sound(a.get());
    EXPECT_EQ(a->channel, -1);
    EXPECT_FALSE(ruko_sound_is_playing(a.get()));
    // b is still playing on channel 1 here. Starting it again gives up that channel and takes
    // channel 0, freed by stopping a, so the sound is heard once and from its beginning.
    ruko_play_sound(b.get());
    EXPECT_EQ(b->channel, 0);
    EXPECT_EQ(ms0[0].pos, 0);
    EXPECT_EQ(ms0[1].sound, nullptr);
}

TEST_F(Mixer, OneShotEndingWithTheBufferFreesItsChannelNextTime)
{
    // As long as one buffer exactly: the last sample is used up just as the first callback ends.
    sound_ptr s = make_sound(256, 1000);
    ruko_play_sound(s.get());
    auto first = mix(256);
    EXPECT_EQ(first[255], 1000);
    // The channel still holds the sound after its last sample; the next callback finds nothing
    // left and frees it. Code that waits for a sound to end therefore sees it end one buffer later
    // in this case.
    EXPECT_TRUE(ruko_sound_is_playing(s.get()));
    auto second = mix(256);
    EXPECT_FALSE(ruko_sound_is_playing(s.get()));
    EXPECT_EQ(s->channel, 0); // kept; the channel itself tells it has stopped
    EXPECT_EQ(second[0], 0);
}

TEST_F(Mixer, LoopingSoundWrapsAround)
{
    sound_ptr s = make_sound(3, 0, 1);
    // Three different values replace the constant fill, so a skipped or repeated sample at the
    // wrap would show.
    auto *d = static_cast<int16_t *>(s->data);
    d[0] = 10, d[1] = 20, d[2] = 30;
    ruko_play_sound(s.get());
    // Eight samples from a sound of three: two whole passes and then the first two samples again,
    // all within one buffer.
    auto out = mix(8);
    EXPECT_EQ(out, (std::vector<int16_t>{10, 20, 30, 10, 20, 30, 10, 20}));
    EXPECT_TRUE(ruko_sound_is_playing(s.get()));
}

TEST_F(Mixer, SoundsThatCannotBeMixedAreNotStarted)
{
    // Made directly, because make_sound creates 16-bit sounds only.
    csound *eight_bit = ruko_create_sound(100, 8);
    ruko_play_sound(eight_bit);
    EXPECT_FALSE(ruko_sound_is_playing(eight_bit));
    // Looping with no samples: a wrap would have nothing to go back to, so the sound must be
    // turned away at the start.
    sound_ptr empty = make_sound(0, 0, 1);
    ruko_play_sound(empty.get());
    EXPECT_FALSE(ruko_sound_is_playing(empty.get()));
    ruko_play_sound(nullptr);
    ruko_destroy_sound(eight_bit);
    // Run after the 8-bit sound is gone, so a channel that still held it would read freed memory.
    mix(64);
}

TEST_F(Mixer, NothingPlaysWithoutTheDevice)
{
    ruko_sound_inited = 0;
    sound_ptr s = make_sound(100);
    ruko_play_sound(s.get());
    EXPECT_FALSE(ruko_sound_is_playing(s.get()));
    // The level stays at 256 because the setter, too, is ignored while there is no device.
    ruko_set_sound_volume(10);
    EXPECT_EQ(cconfig.sound_volume, 256);
}

TEST_F(Mixer, DestroyingAPlayingSoundFreesItsChannel)
{
    // Ownership is taken from the sound_ptr so the test can destroy the sound at a chosen moment,
    // after sound has been switched off.
    csound *s = make_sound(5000).release();
    ruko_play_sound(s);
    ruko_sound_exit(); // sound off: the channel must still let go of the samples
    ruko_destroy_sound(s);
    EXPECT_EQ(ms0[0].sound, nullptr);
    mix(64);
}

TEST(SoftKnee, BoundariesOfTheKnee)
{
    struct knee_case {
        int a, b, sum;
    };
    // Sums strictly between -24576 and 24576 pass unchanged; beyond that a quarter of the excess
    // is kept. For 20000 + 20000 the excess is 15424, giving 24576 + 3856 = 28432. Twice 32767
    // would give 34815, so the result is also held to the 16-bit range. On the negative side the
    // quarter is a right shift, which rounds down.
    const knee_case cases[] = {
        {12000, 12575, 24575}, // just below the knee: plain
        {12288, 12288, 24576}, // at the knee
        {20000, 20000, 24576 + (40000 - 24576) / 4},
        {-12287, -12288, -24575}, // strictly inside: plain
        {-12288, -12288, -24576}, // at the lower knee
        {-20000, -20000, -24576 + ((-40000 + 24576) >> 2)},
        {-12288, -12289, -24577}, // a quarter of -1, shifted, is -1
        {32767, 32767, 32767},    // past what the knee leaves in 16 bits
        {-32768, -32768, -32768},
        {100, -300, -200},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ruko_soft_knee_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
    }
}

TEST_F(Mixer, ChannelsCombinePairwise)
{
    // Reference: the pairwise tree written out, against the callback.
    const int values[8] = {20000, 9000, -15000, -16000, 30000, 1, -32768, 7000};
    std::vector<sound_ptr> sounds;
    for (int v : values) {
        sounds.push_back(make_sound(64, v));
        ruko_play_sound(sounds.back().get());
    }
    auto k = [](int a, int b) { return int(ruko_soft_knee_add(a, b)); };
    const int v[8] = {values[0], values[1], values[2], values[3],
                      values[4], values[5], values[6], values[7]};
    // The knee makes the order of adding matter. Here the pairs give 25682, -26182, 25932 and
    // -24874, the halves -500 and 1058, and the result is 558, while a plain sum of the eight
    // values would be 2233.
    int expect = k(k(k(v[0], v[1]), k(v[2], v[3])), k(k(v[4], v[5]), k(v[6], v[7])));
    auto out = mix(16);
    // The inputs are constant, so the first and last samples must agree.
    EXPECT_EQ(out[0], expect);
    EXPECT_EQ(out[15], expect);
}

TEST_F(Mixer, EffectVolumeScalesEffectsOnly)
{
    sound_ptr s = make_sound(4096, 1001);
    ruko_play_sound(s.get());
    ruko_set_sound_volume(128);
    EXPECT_EQ(cconfig.sound_volume, 128);
    auto half = mix(16);
    // 1001 * 128 / 256 is 500.5, and the half is dropped.
    EXPECT_EQ(half[0], 500);
    cconfig.sound_volume = 1000; // out of range: held at full level, never wrapped
    EXPECT_EQ(mix(16)[0], 1001);
    ruko_set_sound_volume(256);
    // The effect must be gone before the music is measured, or its samples would be added to it.
    ruko_stop_sound(s.get());

    xmw::module tune;
    tune.channels = 1;
    tune.instruments.push_back(xmw::with(xmw::dc(9000)));
    // A cell is note, instrument, volume, effect and parameter; this one starts instrument 1 on
    // the first row of channel 0.
    tune.at(0, 0, 0) = {49, 1, 0, 0, 0};
    std::vector<uint8_t> bytes = xmw::write(tune);
    cmusic *music = ruko_create_music();
    ruko_file *f = ruko_fopen_memory(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(cmusic_load_from_file(music, f), 0);
    ruko_fclose(f);
    cmusic_play(music, 0, 0, 1);
    auto full = mix(1000);
    // Started again from the same place, so the two buffers can be compared sample by sample and
    // differ only if the effect volume reached the music.
    cmusic_play(music, 0, 0, 1);
    ruko_set_sound_volume(128);
    auto with_half_effects = mix(1000);
    EXPECT_EQ(full, with_half_effects);
    // The instrument's constant 9000 leaves the player as 3000, a third of it.
    EXPECT_EQ(full[500], 9000 / 3);
    ruko_set_music_volume(128);
    auto half_music = mix(1000);
    // 128 * 3000 / 256 = 1500. The music was not restarted, which does not matter as the
    // instrument's level is constant.
    EXPECT_EQ(half_music[500], (128 * (9000 / 3)) / 256);
    ruko_destroy_music(music);
}

// Adds a loaded one-channel tune to the mixer state. Its constant 6000 comes out as 2000 at full
// level, the figure that the tests below build on.
class Music : public Mixer {
protected:
    cmusic *music = nullptr;
    void SetUp() override
    {
        Mixer::SetUp();
        xmw::module tune;
        tune.channels = 1;
        tune.song_length = 4;
        // Four positions all name pattern 0, so a start position can be checked while the sound
        // stays the same.
        tune.order = {0, 0, 0, 0};
        tune.instruments.push_back(xmw::with(xmw::dc(6000)));
        tune.at(0, 0, 0) = {49, 1, 0, 0, 0};
        bytes = xmw::write(tune);
        music = ruko_create_music();
        ruko_file *f = ruko_fopen_memory(bytes.data(), int32_t(bytes.size()));
        ASSERT_EQ(cmusic_load_from_file(music, f), 0);
        ruko_fclose(f);
    }
    void TearDown() override
    {
        // The music goes first, while the player state is still as the test left it; the base then
        // resets that state and the clock.
        ruko_destroy_music(music);
        Mixer::TearDown();
    }
    // Kept after SetUp so tests can load the same module again or cut a damaged copy from it.
    std::vector<uint8_t> bytes;
};

TEST_F(Music, PlayWithoutFadeStartsAtFullLevel)
{
    EXPECT_EQ(ruko_music_is_playing(), 0);
    cmusic_play(music, 0, 2, 1);
    // 65536 is the full fade level, reached at once when the fade length is 0.
    EXPECT_EQ(fade_vol, 65536);
    EXPECT_EQ(ruko_get_current_music(), music);
    EXPECT_EQ(ruko_get_xm_playstate()->position, 2);
    EXPECT_EQ(ruko_get_xm_playstate()->loop, 1);
    EXPECT_EQ(ruko_music_is_playing(), 1);
    auto out = mix(2000);
    EXPECT_EQ(out[1000], 2000);
    // Start positions are held to the song's 0 to 3: 99 becomes 3 and -5 becomes 0.
    cmusic_play(music, 0, 99, 1);
    EXPECT_EQ(ruko_get_xm_playstate()->position, 3);
    cmusic_play(music, 0, -5, 1);
    EXPECT_EQ(ruko_get_xm_playstate()->position, 0);
}

TEST_F(Music, FadeOutFallsLinearlyAndThenStops)
{
    cmusic_play(music, 0, 0, 1);
    fake_now = 5000;
    // Begins a 500 ms fade at 5000 and leaves the level as it is until time passes.
    cmusic_stop(music, 500);
    EXPECT_EQ(fade_vol, 65536);
    const int times[] = {5000, 5125, 5250, 5499};
    // The level is 65536 times the share of time left: 375 of 500 ms gives 49152, and the last
    // millisecond gives 65536 / 500, cut to 131.
    const int levels[] = {65536, 49152, 32768, 131};
    for (int i = 0; i < 4; i++) {
        fake_now = times[i];
        ruko_update_music_fading();
        EXPECT_EQ(fade_vol, levels[i]) << times[i];
        EXPECT_EQ(ruko_music_is_playing(), 1);
    }
    // Setting the clock back to the halfway point works because the level is worked out from the
    // start time, not stepped down on each update.
    fake_now = 5250;
    ruko_update_music_fading();
    auto out = mix(2000);
    // g = 32768 x 256 / 65536 = 128: half the level.
    EXPECT_EQ(out[1000], (128 * 2000) / 256);
    fake_now = 5500;
    ruko_update_music_fading();
    EXPECT_EQ(fade_vol, 0);
    EXPECT_EQ(ruko_get_xm_playstate()->playing, 0);
    EXPECT_EQ(ruko_music_is_playing(), 0);
    auto quiet = mix(500);
    for (int16_t v : quiet) ASSERT_EQ(v, 0);
    // The module stays loaded after a fade-out.
    EXPECT_NE(music->module, nullptr);
}

TEST_F(Music, FadeInAfterAFadeOutStartsFromSilence)
{
    cmusic_play(music, 0, 0, 1);
    // A fade of 0 ms stops the music at once, which leaves the level at 0 for the next start to
    // rise from.
    cmusic_stop(music, 0);
    EXPECT_EQ(fade_vol, 0);
    EXPECT_EQ(ruko_music_is_playing(), 0);
    fake_now = 2000;
    cmusic_play(music, 1000, 1, 1);
    EXPECT_EQ(fade_vol, 0);
    // Rising from silence counts as playing: the target is not zero.
    EXPECT_EQ(ruko_music_is_playing(), 1);
    fake_now = 2250;
    ruko_update_music_fading();
    // 250 of 1000 ms have passed, so the level is a quarter of 65536.
    EXPECT_EQ(fade_vol, 16384);
    fake_now = 3000;
    ruko_update_music_fading();
    EXPECT_EQ(fade_vol, 65536);
    // The clock running backwards leaves the level in range.
    cmusic_stop(music, 1000);
    // The fade-out began at 3000, so the time passed is now -2000 ms; unbounded, the level would
    // rise to three times full.
    fake_now = 1000;
    ruko_update_music_fading();
    EXPECT_EQ(fade_vol, 65536);
}

TEST_F(Music, SongEndInsideACallbackLeavesSilence)
{
    cmusic_play(music, 0, 3, 0);
    // Length of the last position in samples: 64 rows of 6 ticks, and 441 samples per tick at 125
    // bpm and 22050 Hz, 169344 in all.
    const int left = 64 * 6 * 441;
    auto out = mix(left - 100);
    EXPECT_EQ(out[left - 101], 2000);
    // Only 100 samples of the song remain, so it ends inside this buffer and the other 300 must be
    // filled with silence.
    auto tail = mix(400);
    EXPECT_EQ(tail[99], 2000);
    for (int i = 100; i < 400; i++) ASSERT_EQ(tail[i], 0) << i;
    EXPECT_EQ(ruko_music_is_playing(), 0);
}

TEST_F(Music, ReloadingOrDestroyingTheMusicStopsThePlayerFirst)
{
    cmusic_play(music, 0, 0, 1);
    mix(100);
    ruko_file *f = ruko_fopen_memory(bytes.data(), int32_t(bytes.size()));
    // Loading over the music being played has to take the old module from the player before
    // freeing it; the callback would otherwise go on reading it.
    ASSERT_EQ(cmusic_load_from_file(music, f), 0);
    ruko_fclose(f);
    EXPECT_EQ(ps0.module, nullptr);
    EXPECT_EQ(ruko_music_is_playing(), 0);
    mix(100); // would read the freed module if the player still held it
    cmusic_play(music, 0, 0, 1);
    cmusic *other = ruko_create_music();
    // A missing file, a missing music object and a path that cannot be opened each return 1.
    EXPECT_EQ(cmusic_load_from_file(other, nullptr), 1);
    ruko_file *g = ruko_fopen_memory(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(cmusic_load_from_file(nullptr, g), 1);
    ruko_fclose(g);
    EXPECT_EQ(cmusic_load(other, "/nonexistent/song.xm"), 1);
    ruko_destroy_music(other);
    // Failed loads into another music, and destroying it, leave the one that is playing alone.
    EXPECT_EQ(ruko_music_is_playing(), 1);
    ruko_destroy_music(music);
    // Cleared so that TearDown does not destroy the same music twice.
    music = nullptr;
    EXPECT_EQ(ruko_get_current_music(), nullptr);
    mix(100);
}

TEST_F(Music, DamagedModuleIsReportedAsAFailure)
{
    // The first 400 bytes only, so the module breaks off early. The failed load also drops the
    // module that SetUp had loaded, and a later play finds nothing to start.
    std::vector<uint8_t> broken(bytes.begin(), bytes.begin() + 400);
    ruko_file *f = ruko_fopen_memory(broken.data(), int32_t(broken.size()));
    EXPECT_EQ(cmusic_load_from_file(music, f), 1);
    ruko_fclose(f);
    EXPECT_EQ(music->module, nullptr);
    cmusic_play(music, 0, 0, 1);
    EXPECT_EQ(ruko_music_is_playing(), 0);
}

TEST_F(Music, LargeRequestsAreMixedInPieces)
{
    sound_ptr s = make_sound(20000, 300);
    ruko_play_sound(s.get());
    cmusic_play(music, 0, 0, 1);
    // Three full pieces and a short one of five samples, so both sound and music must carry on
    // across the joins.
    auto out = mix(3 * RUKO_MIX_MAX + 5);
    // One index in each full piece, where sound and music add to 300 + 2000. The sound's 20000
    // samples must reach past 2 * RUKO_MIX_MAX + 1 and end before the last index, so a change of
    // that limit may need another length.
    for (int i : {1000, RUKO_MIX_MAX + 7, 2 * RUKO_MIX_MAX + 1}) EXPECT_EQ(out[i], 2300) << i;
    EXPECT_EQ(out[3 * RUKO_MIX_MAX + 4], 2000); // the sound ended at 20000
}

TEST(LockWrapper, OnlyTheOutermostPairCounts)
{
    EXPECT_EQ(ruko_audio_is_locked, 0);
    ruko_lock_sdl_audio();
    ruko_lock_sdl_audio();
    // The variable counts nesting depth rather than holding a flag.
    EXPECT_EQ(ruko_audio_is_locked, 2);
    ruko_unlock_sdl_audio();
    ruko_unlock_sdl_audio();
    ruko_unlock_sdl_audio(); // an extra release does not go negative
    EXPECT_EQ(ruko_audio_is_locked, 0);
}

// Hands the display and the audio device back before leaving, as the game does: exiting
// with the device open lets SDL's audio thread call into libraries being unloaded.
[[noreturn]] void leave(int code)
{
    SDL_Quit();
    std::exit(code);
}

// Opens the device through the dummy driver, plays a sound to its end and music while it
// changes; exits 0 when all went as it should.
[[noreturn]] void device_round_trip()
{
    // Must be set before SDL starts its audio, since that is when the driver is chosen.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    log_capture log;
    // Leaves without SDL_Quit, as nothing was started. Each failing step has its own exit code,
    // which tells from outside where the run stopped.
    if (SDL_Init(0) != 0) std::exit(2);
    // An argument of 1 must succeed and still leave sound off; the call with 16 is the one that
    // opens the device.
    if (ruko_sound_init(1) != 0) leave(1);
    if (ruko_sound_inited) leave(3);
    ruko_sound_init(16);
    auto lines = log.lines();
    bool ok = lines.size() == 3 && lines[0] == "ruko_sound_init\n" &&
              lines[1] == "SDL_INIT_AUDIO ok\n" && lines[2] == "SDL_OpenAudio ok\n";
    if (!ok || !ruko_sound_inited) leave(4);
    csound *s = ruko_create_sound(2205, 16);
    std::memset(s->data, 0, 2205 * 2);
    ruko_play_sound(s);
    if (!ruko_sound_is_playing(s)) leave(5);
    // 2205 samples last 100 ms at 22050 Hz; the wait allows up to about 3 seconds before the sound
    // counts as stuck.
    for (int i = 0; i < 300 && ruko_sound_is_playing(s); i++) SDL_Delay(10);
    if (ruko_sound_is_playing(s)) leave(6);
    ruko_destroy_sound(s);
    // Music changes while the audio thread renders it: reloading and releasing the
    // music playing must take it from the player first.
    xmw::module tune;
    tune.instruments.push_back(xmw::with(xmw::dc(3000)));
    tune.at(0, 0, 0) = {49, 1, 0, 0, 0};
    std::vector<uint8_t> bytes = xmw::write(tune);
    cmusic *music = ruko_create_music();
    // From the second round on, the load replaces a module that the audio thread is playing at
    // that moment.
    for (int round = 0; round < 5; round++) {
        ruko_file *f = ruko_fopen_memory(bytes.data(), int32_t(bytes.size()));
        if (cmusic_load_from_file(music, f) != 0) leave(8);
        ruko_fclose(f);
        cmusic_play(music, 0, 0, 1);
        SDL_Delay(30);
        if (!ruko_music_is_playing()) leave(9);
    }
    ruko_destroy_music(music);
    // Gives the audio thread time to run callbacks after the music is gone, before the device is
    // closed.
    SDL_Delay(30);
    ruko_sound_exit();
    leave(ruko_sound_inited ? 7 : 0);
}

// Passes only when the child exits with 0; the empty pattern accepts whatever the child prints.
TEST(SoundDevice, OpensWithTheDummyDriverAndPlays)
{
    // In a child process: the device stays open for the life of the program.
    EXPECT_EXIT(device_round_trip(), ::testing::ExitedWithCode(0), "");
}

} // namespace
