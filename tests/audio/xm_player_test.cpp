// The XM player on small modules made here: timing, song end, effects, envelopes, rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "audio_helpers.h"

namespace {

// Modules are built in memory, loaded and played at 22050 Hz, then the samples written and the
// play state left behind are checked against expected numbers. A player holds one loaded module
// with its play state, and each take goes on where the previous one stopped, so a test steps
// through a song in ticks or rows. A tick is 22050 x 2.5 / 125 = 441 samples and a row 2646. The
// closing comparison renders the same module with ruko_xm_plain_render off and on; that switch is
// global, so it goes back to false after each render.
constexpr int TICK = 441;     // 125 BPM at 22050 Hz
constexpr int ROW = 6 * TICK; // speed 6

// The player's sample step (16.16 fixed point, of a sample with no finetune or relative note)
// for the notes and pitch offsets (1/256 semitone) the tests below play, as it plays them today.
int pinned_delta(int note, int pitch)
{
    // Pitches -64 and -48 at note 49 share one step, so a match there does not tell the two
    // offsets apart.
    static const struct {
        int note, pitch, delta;
    } steps[] = {
        {25, 0, 1567966},   {37, 0, 3135932},   {37, 32, 3158068},  {48, 0, 5919201},
        {48, 128, 6093888}, {49, -64, 6185156}, {49, -48, 6185156}, {49, 0, 6271863},
        {49, 64, 6361037},  {51, 0, 7045558},   {52, 0, 7456549},   {56, 0, 9418798},
        {61, 0, 12543727},
    };
    for (const auto &s : steps)
        if (s.note == note && s.pitch == pitch) return s.delta;
    // An unlisted pair fails the calling test and returns -1, so a new note or pitch in a test
    // needs its own entry here.
    ADD_FAILURE() << "no pinned step for note " << note << " pitch " << pitch;
    return -1;
}

// One channel of a DC sample at 8000; the channel's level is 8000 / 3 in the mix.
xmw::module one_voice()
{
    xmw::module m;
    m.channels = 1;
    m.instruments.push_back(xmw::with(xmw::dc(8000)));
    return m;
}

// Owns the module from construction to destruction. The state is played from that module, so both
// live in one object; copying a player would destroy the module twice.
struct player {
    xm_module *m;
    xm_playstate s{};
    explicit player(const xmw::module &tune, int loop = 0) : m(load_module(tune))
    {
        ruko_mix_xm_init(m, &s, 22050);
        // Set after the init call, which prepares the state, so that init cannot overwrite them.
        s.loop = loop;
        s.playing = 1;
    }
    ~player() { ruko_destroy_xm(m); }
    std::vector<int16_t> take(int n, int *written = nullptr)
    {
        // The buffer starts as zeros, so whatever the player does not fill reads as silence; pass
        // written to tell a song that ended from one that is quiet.
        std::vector<int16_t> out(size_t(n), 0);
        int got = ruko_mix_xm_chunk(&s, out.data(), n);
        if (written) *written = got;
        return out;
    }
};

TEST(XmPlayer, TicksAndRowsLastTheirSamples)
{
    xmw::module tune = one_voice();
    tune.at(0, 1, 0) = {49, 1, 0, 0, 0};
    player p(tune);
    ASSERT_NE(p.m, nullptr);
    EXPECT_EQ(p.s.samples_per_tick, TICK);
    auto out = p.take(ROW + 400);
    for (int i = 0; i < ROW; i++) ASSERT_EQ(out[i], 0) << i;
    // The note fades in over the first 128 samples of its tick.
    EXPECT_EQ(out[ROW], 0);
    // Halfway through the fade the level is 64 x 8000 / 128 = 4000, which gives 1333 after the
    // division by 3; from sample 128 on it is 2666.
    EXPECT_EQ(out[ROW + 64], (64 * 8000 >> 7) / 3);
    EXPECT_EQ(out[ROW + 128], 8000 / 3);
    EXPECT_EQ(out[ROW + 399], 8000 / 3);
    EXPECT_EQ(p.s.row, 1);
    // The first tick of row 1 is still sounding after 400 of its 441 samples, yet the counter
    // already reads 1: it names the tick to be handled next.
    EXPECT_EQ(p.s.tick, 1);
}

TEST(XmPlayer, SongEndsAfterItsLengthWithoutLoop)
{
    xmw::module tune = one_voice();
    tune.at(0, 0, 0) = {49, 1, 0, 0, 0};
    tune.song_length = 2;
    tune.order = {0, 0};
    player p(tune);
    const int length = ruko_calculate_xm_length(p.m);
    EXPECT_EQ(length, 2 * 64 * ROW);
    int got = 0;
    // Asking for 1000 samples too many shows that the count written stops at the song's end: 2 x
    // 64 x 2646 = 338688.
    p.take(length + 1000, &got);
    EXPECT_EQ(got, length);
    EXPECT_EQ(p.s.playing, 0);
}

TEST(XmPlayer, SongLoopsWhenAsked)
{
    xmw::module tune = one_voice();
    tune.at(0, 0, 0) = {49, 1, 0, 0, 0};
    player p(tune, 1);
    int got = 0;
    // The ten samples past the end of the only pattern can come only from a second pass.
    p.take(64 * ROW + 10, &got);
    EXPECT_EQ(got, 64 * ROW + 10);
    EXPECT_EQ(p.s.playing, 1);
    EXPECT_EQ(p.s.position, 0);
    EXPECT_EQ(p.s.row, 0);
}

TEST(XmPlayer, JumpOnTheLastRowRestartsInsteadOfStopping)
{
    xmw::module tune = one_voice();
    // Effect 11 jumps to the order position in its parameter, here 0. Although loop is off, the
    // jump keeps the song going.
    tune.at(0, 63, 0) = {0, 0, 0, 11, 0};
    player p(tune, 0);
    int got = 0;
    p.take(64 * ROW + 2 * ROW, &got);
    EXPECT_EQ(got, 66 * ROW);
    EXPECT_EQ(p.s.playing, 1);
    EXPECT_EQ(p.s.position, 0);
    // After 64 rows and two more, rows 0 and 1 have been played again and the counter names the
    // next one.
    EXPECT_EQ(p.s.row, 2);
}

TEST(XmPlayer, JumpTakesEffectAfterTheFollowingRowIsRead)
{
    xmw::module tune = one_voice();
    tune.song_length = 3;
    tune.order = {0, 1, 2};
    tune.patterns.resize(3);
    tune.at(0, 10, 0) = {0, 0, 0, 11, 2};
    tune.at(0, 11, 0) = {49, 1, 0, 0, 0}; // read once, then replaced by the target row
    tune.at(2, 0, 0) = {0, 0, 0x20, 0, 0};
    player p(tune);
    // Rows 0 to 10 fill 11 x ROW samples; the one extra sample makes the player start the row
    // after the jump.
    p.take(11 * ROW + 1);
    EXPECT_EQ(p.s.position, 2);
    EXPECT_EQ(p.s.row, 0);
    // The note comes from row 11 and survives because the target row has none. The volume, 0x20 -
    // 0x10 = 16, comes from the target row.
    EXPECT_EQ(p.s.channel[0].note, 49);
    EXPECT_EQ(p.s.channel[0].volume, 0x10);
    EXPECT_EQ(p.s.channel[0].effect, 0);
}

TEST(XmPlayer, ArpeggioStepsThroughItsThreeNotes)
{
    xmw::module tune = one_voice();
    tune.at(0, 0, 0) = {49, 1, 0, 0, 0x37};
    player p(tune);
    // Parameter 0x37 adds 0, 3 and 7 semitones in turn, so 49 gives 49, 52, 56 and the cycle
    // repeats on tick 3.
    const int expect[] = {49, 52, 56, 49, 52, 56};
    for (int tick = 0; tick < 6; tick++) {
        p.take(TICK);
        EXPECT_EQ(p.s.channel[0].delta, pinned_delta(expect[tick], 0)) << "tick " << tick;
    }
}

TEST(XmPlayer, VolumeColumnSetsTheVolume)
{
    xmw::module tune = one_voice();
    tune.at(0, 0, 0) = {49, 1, 0x30, 0, 0};
    tune.at(0, 1, 0) = {0, 0, 0x50, 0, 0};
    tune.at(0, 2, 0) = {0, 0, 0xC8, 0, 0}; // a column command, held to full volume
    player p(tune);
    auto out = p.take(ROW);
    EXPECT_EQ(p.s.channel[0].volume, 32);
    // Volume 32 and envelope 64 are each out of 64, hence the shift by 12: 8000 x 32 x 64 / 4096 =
    // 4000. Sample 300 lies past the 128-sample fade-in.
    EXPECT_EQ(out[300], (8000 * 32 * 64 >> 12) / 3);
    p.take(ROW);
    EXPECT_EQ(p.s.channel[0].volume, 64);
    p.take(ROW);
    EXPECT_EQ(p.s.channel[0].volume, 64);
}

TEST(XmPlayer, TickStartsCrossfadeFromTheOldState)
{
    xmw::module tune = one_voice();
    tune.at(0, 0, 0) = {49, 1, 0, 0, 0};
    tune.at(0, 1, 0) = {0, 0, 0x30, 0, 0};
    player p(tune);
    auto out = p.take(ROW + 200);
    for (int i : {0, 1, 50, 127}) {
        // The old level 8000 gives way to 4000 over 128 samples. At i = 50 the mix is (200000 +
        // 624000) >> 7 = 6437, and 2145 after the division by 3.
        int mixed = (i * 4000 + (128 - i) * 8000) >> 7;
        EXPECT_EQ(out[ROW + i], mixed / 3) << i;
    }
    EXPECT_EQ(out[ROW + 128], 4000 / 3);
}

TEST(XmPlayer, ShortOneShotSampleStopsMidTick)
{
    xmw::module tune = one_voice();
    xmw::sample s;
    s.values.assign(50, 8000);
    tune.instruments[0] = xmw::with(s);
    tune.at(0, 0, 0) = {49, 1, 0, 0, 0};
    player p(tune);
    auto out = p.take(2 * TICK);
    // At note 49 the sample advances about 0.37 per output sample: 50 samples last about 134.
    EXPECT_EQ(out[129], 8000 / 3);
    // The checks leave samples 130 to 139 alone, since the sample runs out in there, near 134.
    for (int i = 140; i < 2 * TICK; i++) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(p.s.channel[0].volume, 0);
}

TEST(XmPlayer, EightBitSamplesPlayWithoutInterpolation)
{
    xmw::module tune = one_voice();
    xmw::sample s;
    s.wide = false;
    s.values = {64, -64};
    s.loop_type = 1;
    s.loop_length = 2;
    tune.instruments[0] = xmw::with(s);
    tune.at(0, 0, 0) = {49, 1, 0, 0, 0};
    player p(tune);
    auto out = p.take(TICK);
    // The value 64 becomes 64 x 256 = 16384 at 16 bits. Blending neighbours would give levels
    // between the two extremes, which this rejects; the first 128 samples are skipped because the
    // fade-in scales them.
    for (int i = 128; i < TICK; i++) ASSERT_TRUE(out[i] == 16384 / 3 || out[i] == -16384 / 3) << i;
}

TEST(XmPlayer, LoopedSampleKeepsPlaying)
{
    xmw::module tune = one_voice();
    xmw::sample s;
    for (int i = 0; i < 64; i++) s.values.push_back(1000 + i * 100);
    s.loop_type = 2; // ping-pong plays forward
    s.loop_start = 32;
    s.loop_length = 32;
    tune.instruments[0] = xmw::with(s);
    tune.at(0, 0, 0) = {97, 1, 0, 0, 0}; // key off starts a note like any other
    player p(tune, 1);
    auto out = p.take(20 * ROW);
    // The loop covers positions 32 up to, but not including, 64. Playing long past the 64 stored
    // samples proves that the position wraps back into it.
    EXPECT_GE(p.s.channel[0].pos, 32);
    EXPECT_LT(p.s.channel[0].pos, 64);
    // Index 31 is the last value before the loop and the values rise, so anything sounding from
    // inside the loop is louder than 4100 / 3.
    EXPECT_GT(out[20 * ROW - 1], (1000 + 31 * 100) / 3);
}

TEST(XmPlayer, VolumeEnvelopeFollowsItsPoints)
{
    xmw::module tune = one_voice();
    tune.instruments[0].envelope = {{0, 64}, {10, 0}};
    tune.instruments[0].envelope_on = true;
    tune.at(0, 0, 0) = {49, 1, 0, 0, 0};
    // Twelve ticks a row keep the whole envelope, and the two ticks after its last point, inside
    // row 0.
    tune.speed = 12;
    player p(tune);
    for (int tick = 0; tick < 12; tick++) {
        p.take(TICK);
        // The line falls from 64 to 0 over ten ticks and is cut to whole numbers: tick 1 gives 576
        // / 10 = 57, tick 9 gives 6.
        int expect = tick < 10 ? (10 - tick) * 64 / 10 : 0;
        EXPECT_EQ(p.s.channel[0].env, expect) << "tick " << tick;
    }
    auto out = p.take(TICK);
    for (int i = 0; i < TICK; i++) ASSERT_EQ(out[i], 0);
}

TEST(XmPlayer, EnvelopeOffWithoutItsTypeBit)
{
    xmw::module tune = one_voice();
    tune.instruments[0].envelope = {{0, 10}, {10, 0}};
    tune.at(0, 0, 0) = {49, 1, 0, 0, 0};
    player p(tune);
    p.take(3 * TICK);
    // The points would start at 10; a level of 64 shows that they are ignored and the note plays
    // at full envelope.
    EXPECT_EQ(p.s.channel[0].env, 64);
}

TEST(XmPlayer, PitchEffectsChangeTheStepATickLater)
{
    struct pitch_case {
        const char *name;
        xmw::cell first, second; // rows 0 and 1
        int tick_of_row_1;       // check after this tick of row 1
        int note, pitch;         // the note and pitch the step of that tick uses
    };
    const pitch_case cases[] = {
        {"portamento up", {49, 1, 0, 0, 0}, {0, 0, 0, 1, 2}, 3, 49, 2 * 32},
        {"portamento down", {49, 1, 0, 0, 0}, {0, 0, 0, 2, 3}, 2, 49, -48},
        {"tone portamento reaches its target", {49, 1, 0, 0, 0}, {51, 0, 0, 3, 0xFF}, 2, 51, 0},
        // down: 49 - 64/256 normalises to 48 + 192/256, then 48 + 128/256
        {"tone portamento down", {49, 1, 0, 0, 0}, {46, 0, 0, 3, 4}, 3, 48, 128},
        {"tone portamento down stops at its target", {49, 1, 0, 0, 0}, {48, 0, 0, 3, 4}, 2, 48, 0},
        // speed 4, depth 8: phase 4 x 32 per tick, offset ((512 - q) x 8) / 16
        {"vibrato", {49, 1, 0, 0, 0}, {0, 0, 0, 4, 0x48}, 0, 49, -64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        xmw::module tune = one_voice();
        tune.at(0, 0, 0) = c.first;
        tune.at(0, 1, 0) = c.second;
        player p(tune);
        // Row 0 passes first, then row 1 up to the end of the tick to check, whose step is then
        // still in the state. For portamento up, tick 3 shows two slides of 2 x 16 = 32, those of
        // ticks 1 and 2.
        p.take(ROW + (c.tick_of_row_1 + 1) * TICK);
        EXPECT_EQ(p.s.channel[0].delta, pinned_delta(c.note, c.pitch));
    }
}

TEST(XmPlayer, LongPortamentoStaysInRange)
{
    xmw::module tune = one_voice();
    for (int r = 0; r < 64; r++) tune.at(0, r, 0) = {0, 0, 0, 1, 0xFF};
    tune.at(0, 0, 0) = {96, 1, 0, 1, 0xFF};
    tune.instruments[0].samples[0].relative_note = 100;
    player p(tune, 1);
    // Sixty seconds are 500 rows, so the looping pattern runs more than seven times and the slide
    // presses on the upper limit throughout. A step that overflowed could turn negative, which the
    // second check would catch.
    p.take(22050 * 60);
    EXPECT_LE(p.s.channel[0].pitch, 128 * 256);
    EXPECT_GT(p.s.channel[0].delta, 0);
}

TEST(XmPlayer, FinetuneAndRelativeNoteShiftThePitch)
{
    xmw::module tune = one_voice();
    // The signed values are given as the bytes the file holds: -64 becomes 192 and -12 becomes
    // 244.
    tune.instruments[0].samples[0].finetune = -64 & 255;
    tune.instruments[0].samples[0].relative_note = -12 & 255;
    tune.at(0, 0, 0) = {49, 1, 0, 0, 0};
    player p(tune);
    p.take(TICK);
    EXPECT_EQ(p.s.channel[0].delta, pinned_delta(49 - 12, 32));
}

TEST(XmPlayer, StepRisesWithEveryNoteAndDoublesEachOctave)
{
    // Indexed by note. Entry 0 stays 0, so the comparison for note 1 demands a positive step.
    std::vector<int> delta(97, 0);
    for (int note = 1; note <= 96; note++) {
        xmw::module tune = one_voice();
        tune.at(0, 0, 0) = {uint8_t(note), 1, 0, 0, 0};
        player p(tune);
        p.take(TICK);
        delta[note] = p.s.channel[0].delta;
        EXPECT_GT(delta[note], delta[note - 1]) << "note " << note;
        // Rounding to whole numbers can shift a doubled step by one: 2 x 6271863 is 12543726,
        // while note 61 has 12543727.
        if (note > 12) { EXPECT_NEAR(delta[note], 2 * delta[note - 12], 1) << "note " << note; }
    }
    // The rise and the doubling would also hold if all steps were scaled alike; these four fix the
    // absolute pitch.
    for (int note : {25, 37, 49, 61}) EXPECT_EQ(delta[note], pinned_delta(note, 0)) << note;
}

TEST(XmPlayer, NoStateLeaksFromOneModuleIntoTheNext)
{
    xmw::module wide_spec;
    wide_spec.channels = 8;
    wide_spec.instruments.push_back(xmw::with(xmw::dc(5000)));
    for (int c = 0; c < 8; c++) wide_spec.at(0, 0, c) = {uint8_t(40 + c), 1, 0, 0, 0};
    xmw::module narrow_spec;
    narrow_spec.channels = 2;
    narrow_spec.instruments.push_back(xmw::with(xmw::dc(5000)));

    xm_playstate s{};
    xm_module *wide = load_module(wide_spec);
    ASSERT_NE(wide, nullptr);
    std::vector<int16_t> out = render(wide, 3 * ROW, 1, &s);
    // Sound at the end of the first render proves that the state really held playing channels
    // before it is reused.
    EXPECT_NE(out[3 * ROW - 1], 0);
    xm_module *narrow = load_module(narrow_spec);
    ASSERT_NE(narrow, nullptr);
    // The state must move to the new module before the old one is destroyed.
    ruko_mix_xm_init(narrow, &s, 22050);
    ruko_destroy_xm(wide); // a leaked channel would now read freed samples
    s.playing = 1;
    s.loop = 1;
    std::vector<int16_t> quiet(3 * ROW);
    ruko_mix_xm_chunk(&s, quiet.data(), int(quiet.size()));
    for (int16_t v : quiet) ASSERT_EQ(v, 0);
    // Covers all eight channels, beyond the two of the narrow module, and their shadow entries
    // too.
    for (int c = 0; c < 8; c++) {
        EXPECT_EQ(s.channel[c].instrument, 0);
        EXPECT_EQ(s.shadow[c].instrument, 0);
    }
    ruko_destroy_xm(narrow);
}

TEST(XmPlayer, LoudChannelsAreLimited)
{
    xmw::module tune;
    tune.channels = 8;
    tune.instruments.push_back(xmw::with(xmw::dc(32767)));
    for (int c = 0; c < 8; c++) tune.at(0, 0, c) = {49, 1, 0, 0, 0};
    player p(tune);
    auto out = p.take(ROW);
    // Eight channels at full level add up to 262136, or 87378 after the division by 3, so the mix
    // must stop at the largest 16-bit value.
    EXPECT_EQ(out[ROW - 1], 32767);
}

TEST(XmPlayer, NullAndEmptyAreHarmless)
{
    xm_playstate s{};
    ruko_mix_xm_init(nullptr, &s, 22050);
    int16_t buf[16] = {};
    EXPECT_EQ(ruko_mix_xm_chunk(&s, buf, 16), 0);
    EXPECT_EQ(ruko_mix_xm_chunk(nullptr, buf, 16), 0);
    xmw::module tune = one_voice();
    tune.song_length = 0;
    player p(tune);
    // Starting from -1 shows that the 0 was really returned.
    int got = -1;
    p.take(100, &got);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(p.s.playing, 0);
}

} // namespace

namespace {

std::vector<int16_t> render_both_ways(xm_module *m, int n, bool plain, int start)
{
    ruko_xm_plain_render = plain;
    xm_playstate *s = new xm_playstate;
    ruko_mix_xm_init(m, s, 22050);
    // Here start is a position in the order list, set after init and before the first chunk.
    s->position = start;
    s->loop = 1;
    s->playing = 1;
    std::vector<int16_t> out(size_t(n), 0);
    // Uneven chunks, as the device asks, crossing tick boundaries anywhere.
    for (int done = 0, k = 1; done < n; k = k * 7 % 1013 + 1) {
        int len = k < n - done ? k : n - done;
        ruko_mix_xm_chunk(s, out.data() + done, len);
        done += len;
    }
    delete s;
    ruko_xm_plain_render = false;
    return out;
}

// A busy module: every effect, envelopes, one-shot and looped samples, volume changes.
xmw::module busy_module()
{
    xmw::module m;
    m.channels = 8;
    m.song_length = 2;
    m.order = {0, 1};
    m.patterns.resize(2);
    xmw::instrument env = xmw::with(xmw::dc(9000, 300));
    env.envelope = {{0, 0}, {3, 64}, {12, 20}, {40, 50}, {90, 0}};
    env.envelope_on = true;
    m.instruments.push_back(env);
    xmw::sample ramp;
    // A sawtooth between -15000 and 14999 that drops sharply when the product passes 30000, as
    // from i = 75 to 76.
    for (int i = 0; i < 500; i++) ramp.values.push_back((i * 397) % 30000 - 15000);
    m.instruments.push_back(xmw::with(ramp));
    xmw::sample tiny;
    tiny.wide = false;
    tiny.values = {100, -100, 50};
    tiny.loop_type = 1;
    tiny.loop_start = 1;
    tiny.loop_length = 2;
    m.instruments.push_back(xmw::with(tiny));
    const uint8_t effects[][2] = {{0, 0x37}, {1, 9}, {2, 5},    {3, 0x40},
                                  {4, 0x8F}, {0, 0}, {4, 0x23}, {0, 0x47}};
    for (int p = 0; p < 2; p++) {
        for (int r = 0; r < 64; r++) {
            for (int c = 0; c < 8; c++) {
                // Spreads the cells without randomness, so each run builds the same module. Values
                // 0 to 3 give a note, 0 and 1 an instrument as well, and 5 a volume; row 0,
                // channel 0 of pattern 0 has k = 0, so note 30 with instrument 1.
                int k = (r * 5 + c * 3 + p) % 11;
                xmw::cell &e = m.at(p, r, c);
                if (k < 4) e.note = uint8_t(30 + (r * 7 + c * 11) % 60);
                if (k < 2) e.instrument = uint8_t(1 + (r + c) % 3);
                // Ranges from 0x10 to 0x50, volumes 0 to 64.
                if (k == 5) e.volume = uint8_t(0x10 + (r * 3) % 0x41);
                e.effect = effects[(r + c) % 8][0];
                e.param = effects[(r + c) % 8][1];
            }
        }
    }
    return m;
}

TEST(XmPlayer, MixingMatchesThePlainWay)
{
    std::vector<std::vector<uint8_t>> modules = {xmw::write(busy_module())};
    for (const char *name : {"title.xm", "completion.xm", "effects.xm", "channels.xm"}) {
        std::string path = std::string(QM_SOURCE_DIR) + "/tests/fuzz/corpus/xm_load/" + name;
        FILE *f = std::fopen(path.c_str(), "rb");
        // A file that cannot be opened is skipped, so the busy module may be the only one
        // compared, and the traced index counts only the modules found.
        if (!f) continue;
        std::vector<uint8_t> bytes;
        int ch;
        while ((ch = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(ch));
        std::fclose(f);
        modules.push_back(bytes);
    }
    for (size_t i = 0; i < modules.size(); i++) {
        SCOPED_TRACE(i);
        xm_module *m = load_bytes(modules[i]);
        ASSERT_NE(m, nullptr);
        // Eight seconds are 66 rows of the busy module and a little more, so either start also
        // crosses the end of a 64-row pattern.
        for (int start : {0, 1}) {
            auto fast = render_both_ways(m, 22050 * 8, false, start);
            auto plain = render_both_ways(m, 22050 * 8, true, start);
            size_t differ = 0;
            while (differ < fast.size() && fast[differ] == plain[differ]) differ++;
            EXPECT_EQ(differ, fast.size()) << "first difference at sample " << differ;
            // Two silent renders would match as well; this makes sure there was something to
            // compare.
            EXPECT_NE(*std::max_element(fast.begin(), fast.end()), 0);
        }
        ruko_destroy_xm(m);
    }
}

} // namespace
