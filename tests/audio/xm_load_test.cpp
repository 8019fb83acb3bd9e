// The XM loader: decoding, the file layout, and every limit at its edge and one past it.
#include <gtest/gtest.h>

#include <functional>

#include "audio_helpers.h"

namespace {

// Builds small XM modules with the xmw writer, loads them from memory and checks what the loader
// refuses, clamps or decodes. Most tests start from this valid module and change one thing, so a
// failure points at that change. The table in limit_cases drives one test: a case alters the
// module before writing or the bytes after it, and the result is either refused with a log line or
// checked and then played. The remaining tests look at decoding, stream position, log lines and
// song length.
xmw::module base_module()
{
    xmw::module m;
    m.instruments.push_back(xmw::with(xmw::dc(1000)));
    m.at(0, 0, 0) = {49, 1, 0, 0, 0};
    return m;
}

// One edit to the base module and what must come of it. Either hook may be null, and so may check,
// which is not run for a refused case. Values that the writer can express go into change; patch is
// for damage that only the finished bytes can show, such as a cut file.
struct limit_case {
    const char *name;
    std::function<void(xmw::module &)> change;
    // Applied to the written bytes (with their layout) after writing.
    std::function<void(std::vector<uint8_t> &, const xmw::layout &)> patch;
    bool refused;
    std::function<void(const xm_module &)> check;
};

// Stores v low byte first, the byte order of XM files. Both at and at + 1 must lie inside b, and
// bits of v above the sixteenth are lost.
void set16(std::vector<uint8_t> &b, size_t at, unsigned v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Gives each sample its own level and length, so the one that was kept can be told from either:
// sample k has level 100 * (k + 1) and length 8 + k.
xmw::instrument sampled(int count)
{
    xmw::instrument ins;
    for (int k = 0; k < count; k++) ins.samples.push_back(xmw::dc(100 * (k + 1), 8 + k));
    return ins;
}

// Sample data given as stored bytes, all 3, with no encoding by the writer. This allows sizes that
// whole samples cannot have, such as an odd number of bytes for 16-bit data. Stored values are
// differences, so in 8 bits they decode to 3, 6, 9.
xmw::sample raw_sample(bool wide, size_t bytes)
{
    xmw::sample s;
    s.wide = wide;
    s.use_raw = true;
    s.raw.assign(bytes, 3);
    return s;
}

const std::vector<limit_case> &limit_cases()
{
    // Built once and handed out by reference. Each entry lists name, change, patch, refused and
    // check, in the order of the struct's fields, and limits mostly come in pairs: the last value
    // accepted and the first one refused.
    static const std::vector<limit_case> cases = {
        {"channels 8", [](auto &m) { m.channels = 8; }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.channels, 8); }},
        {"channels 9 keeps the first 8",
         [](auto &m) {
             m.channels = 9;
             // Row 1 can only be right if the ninth cell of row 0 was read and stepped over; a
             // loader that stopped after eight cells would shift every later one.
             m.at(0, 1, 0) = {50, 1, 0x30, 0, 0};
             m.at(0, 1, 8) = {60, 1, 0, 0, 0};
         },
         nullptr, false,
         [](auto &x) {
             EXPECT_EQ(x.channels, 8);
             EXPECT_EQ(x.patterns[0].cells[0][1][0], 50);
             EXPECT_EQ(x.patterns[0].cells[0][1][2], 0x30);
         }},
        {"channels 32", [](auto &m) { m.channels = 32; }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.channels, 8); }},
        {"channels 33", [](auto &m) { m.channels = 33; }, nullptr, true, nullptr},
        {"patterns 256",
         [](auto &m) {
             // The most patterns allowed, with the order naming the last of them.
             m.patterns.resize(256);
             m.order = {255};
         },
         nullptr, false, [](auto &x) { EXPECT_EQ(x.npatterns, 256); }},
        {"patterns 257", [](auto &m) { m.npatterns = 257; }, nullptr, true, nullptr},
        {"rows 256, rows past 64 dropped",
         [](auto &m) {
             m.patterns[0] = xmw::pattern{};
             // The row count is kept as 256 while cells are stored for the first 64. Row 63 is the
             // last one stored, and the note in row 200 has to be read past without being written.
             m.patterns[0].rows = 256;
             m.at(0, 63, 1) = {61, 1, 0, 0, 0};
             m.at(0, 200, 1) = {62, 1, 0, 0, 0};
         },
         nullptr, false,
         [](auto &x) {
             EXPECT_EQ(x.patterns[0].rows, 256);
             EXPECT_EQ(x.patterns[0].cells[1][63][0], 61);
         }},
        {"rows 257", [](auto &m) { m.patterns[0].rows = 257; }, nullptr, true, nullptr},
        {"packed data one byte past its size", nullptr,
         [](auto &b, const auto &at) {
             // The packed size sits 7 bytes into the pattern header. One less than the true size
             // makes the last cell reach past the stated end, although the file itself has the
             // byte.
             size_t p = at.pattern_at[0] + 7;
             set16(b, p, (b[p] | (b[p + 1] << 8)) - 1);
         },
         true, nullptr},
        {"packed size past the end of the file", nullptr,
         [](auto &b, const auto &at) { set16(b, at.pattern_at[0] + 7, 0xFFFF); }, true, nullptr},
        {"packed size 0 is an empty pattern", [](auto &m) { m.patterns[0].packed_size = 0; },
         nullptr, false, [](auto &x) { EXPECT_EQ(x.patterns[0].cells[0][0][0], 0); }},
        {"plain cells", [](auto &m) { m.patterns[0].unpacked = true; }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.patterns[0].cells[0][0][0], 49); }},
        {"odd pattern header length is read as usual",
         [](auto &m) { m.patterns[0].header_length = 7; }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.patterns[0].cells[0][0][1], 1); }},
        {"instruments 255", [](auto &m) { m.instruments.resize(255); }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.ninstruments, 255); }},
        {"instruments 256", [](auto &m) { m.instruments.resize(256); }, nullptr, true, nullptr},
        {"instrument header 29 without samples",
         [](auto &m) { m.instruments.push_back(xmw::instrument{}); }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.instruments[2].length, 0); }},
        {"instrument header 28",
         [](auto &m) {
             xmw::instrument i;
             // The 29 bytes of the shortest header end just after the sample count; one less would
             // cut that count in half.
             i.header_size = 28;
             m.instruments.push_back(i);
         },
         nullptr, true, nullptr},
        {"instrument header 241 with samples", [](auto &m) { m.instruments[0].header_size = 241; },
         nullptr, false, [](auto &x) { EXPECT_EQ(x.instruments[1].length, 64); }},
        {"instrument header 240 with samples", [](auto &m) { m.instruments[0].header_size = 240; },
         nullptr, true, nullptr},
        {"long instrument header is skipped", [](auto &m) { m.instruments[0].header_size = 300; },
         nullptr, false, [](auto &x) { EXPECT_EQ(x.instruments[1].data[3], 1000); }},
        {"32 samples play the last", [](auto &m) { m.instruments[0] = sampled(32); }, nullptr,
         false,
         [](auto &x) {
             EXPECT_EQ(x.instruments[1].nsamples, 32);
             // The 32nd sample has k = 31, so its length is 39 and its level 3200.
             EXPECT_EQ(x.instruments[1].length, 8 + 31);
             EXPECT_EQ(x.instruments[1].data[0], 3200);
         }},
        {"33 samples", [](auto &m) { m.instruments[0] = sampled(33); }, nullptr, true, nullptr},
        {"sample header 256", [](auto &m) { m.instruments[0].sample_header_size = 256; }, nullptr,
         false, [](auto &x) { EXPECT_EQ(x.instruments[1].data[5], 1000); }},
        {"sample header 257", [](auto &m) { m.instruments[0].sample_header_size = 257; }, nullptr,
         true, nullptr},
        {"sample header 0 is read as 40", nullptr,
         [](auto &b, const auto &at) {
             // The sample header size is a 4-byte field right after those first 29 bytes, and is
             // zeroed here in the written file.
             size_t p = at.instrument_at[0] + 29;
             b[p] = b[p + 1] = b[p + 2] = b[p + 3] = 0;
         },
         false, [](auto &x) { EXPECT_EQ(x.instruments[1].data[0], 1000); }},
        {"8-bit sample of 0 bytes",
         [](auto &m) { m.instruments[0] = xmw::with(raw_sample(false, 0)); }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.instruments[1].length, 0); }},
        {"8-bit sample of 3 bytes",
         [](auto &m) { m.instruments[0] = xmw::with(raw_sample(false, 3)); }, nullptr, false,
         [](auto &x) {
             EXPECT_EQ(x.instruments[1].length, 3);
             // Three differences of 3 add up to 9 in the last sample.
             EXPECT_EQ(x.instruments[1].data[2], 9);
         }},
        {"16-bit sample of 1 byte",
         [](auto &m) { m.instruments[0] = xmw::with(raw_sample(true, 1)); }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.instruments[1].length, 0); }},
        {"16-bit sample of 3 bytes",
         [](auto &m) {
             // Three bytes hold one 16-bit sample and half of another. The second instrument
             // follows directly, so it loads correctly only when the reader moves on by all three
             // bytes.
             m.instruments[0] = xmw::with(raw_sample(true, 3));
             m.instruments.push_back(xmw::with(xmw::dc(7, 4)));
         },
         nullptr, false,
         [](auto &x) {
             EXPECT_EQ(x.instruments[1].length, 1);
             EXPECT_EQ(x.instruments[2].data[3], 7); // the odd byte was stepped over
         }},
        {"sample data past the end of the file", nullptr,
         [](auto &b, const auto &) { b.pop_back(); }, true, nullptr},
        {"sample length past the end of the file",
         [](auto &m) { m.instruments[0].samples[0].byte_length = 0x7FFFFFFF; }, nullptr, true,
         nullptr},
        {"loop start past the end turns the loop off",
         [](auto &m) { m.instruments[0].samples[0].loop_start = 64; }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.instruments[1].loop_length, 0); }},
        {"loop past the end is cut at the end",
         [](auto &m) {
             // The sample has 64 values, so a loop from 60 has room for 4 however long the file
             // says it is.
             m.instruments[0].samples[0].loop_start = 60;
             m.instruments[0].samples[0].loop_length = 0xFFFFFFF;
         },
         nullptr, false,
         [](auto &x) {
             EXPECT_EQ(x.instruments[1].loop_start, 60);
             EXPECT_EQ(x.instruments[1].loop_length, 4);
         }},
        {"12 envelope points",
         [](auto &m) {
             // Twelve points with x rising by 4 from 0 to 44. The rising x matters, as points that
             // do not increase switch the envelope off.
             for (int i = 0; i < 12; i++) m.instruments[0].envelope.push_back({i * 4, 64 - i});
             m.instruments[0].envelope_on = true;
         },
         nullptr, false, [](auto &x) { EXPECT_EQ(x.instruments[1].nvolpoints, 12); }},
        {"13 envelope points switch it off", [](auto &m) { m.instruments[0].nvolpoints = 13; },
         nullptr, false, [](auto &x) { EXPECT_EQ(x.instruments[1].nvolpoints, 0); }},
        {"envelope x not increasing switches it off",
         [](auto &m) {
             // The second and third points share x = 10. The module still loads, but with its
             // envelope dropped, so no player has to divide by a step of zero width.
             m.instruments[0].envelope = {{0, 64}, {10, 32}, {10, 0}};
             m.instruments[0].envelope_on = true;
         },
         nullptr, false, [](auto &x) { EXPECT_EQ(x.instruments[1].nvolpoints, 0); }},
        {"envelope y above 64 is held at 64",
         [](auto &m) {
             m.instruments[0].envelope = {{0, 64}, {10, 5000}};
             m.instruments[0].envelope_on = true;
         },
         nullptr, false, [](auto &x) { EXPECT_EQ(x.instruments[1].vol_y[1], 64); }},
        {"order names a missing pattern",
         [](auto &m) {
             m.song_length = 2;
             // Position 1 names pattern 200, which does not exist. The loader keeps the number, so
             // the player has to cope with it; the playing loop below starts at position 1 as
             // well.
             m.order = {0, 200};
         },
         nullptr, false, [](auto &x) { EXPECT_EQ(x.order[1], 200); }},
        {"speed 0", [](auto &m) { m.speed = 0; }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.speed, 1); }},
        {"speed 65535", [](auto &m) { m.speed = 65535; }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.speed, 31); }},
        {"bpm 0", [](auto &m) { m.bpm = 0; }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.bpm, 32); }},
        {"bpm 65535", [](auto &m) { m.bpm = 65535; }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.bpm, 255); }},
        {"song length 256", [](auto &m) { m.song_length = 256; }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.song_length, 256); }},
        {"song length 257", [](auto &m) { m.song_length = 257; }, nullptr, false,
         [](auto &x) { EXPECT_EQ(x.song_length, 256); }},
        {"file ends inside the header", nullptr, [](auto &b, const auto &) { b.resize(200); }, true,
         nullptr},
        {"file ends inside an instrument", nullptr,
         [](auto &b, const auto &at) { b.resize(at.instrument_at[0] + 100); }, true, nullptr},
        {"empty file", nullptr, [](auto &b, const auto &) { b.clear(); }, true, nullptr},
    };
    return cases;
}

TEST(XmLoad, EveryLimitIsRefusedOrClamped)
{
    for (const limit_case &c : limit_cases()) {
        // Adds the case's name to a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.name);
        xmw::module tune = base_module();
        if (c.change) c.change(tune);
        // Filled in by the writer with the offsets of patterns and instruments, which patch needs
        // to find its bytes.
        xmw::layout at;
        std::vector<uint8_t> bytes = xmw::write(tune, &at);
        if (c.patch) c.patch(bytes, at);
        // A new capture for each case, opened just before the load, so the line count below covers
        // this load alone.
        log_capture log;
        xm_module *m = load_bytes(bytes);
        if (c.refused) {
            EXPECT_EQ(m, nullptr);
            auto lines = log.lines();
            // A refusal writes exactly one line, so a reason logged twice or an extra warning
            // fails the case too.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("ruko_load_xm_from_file: refused"), std::string::npos)
                << lines[0];
            // Nothing was loaded, so there is nothing to play or to free.
            continue;
        }
        ASSERT_NE(m, nullptr);
        if (c.check) c.check(*m);
        // Whatever was clamped must play, from the start and from later positions.
        xm_playstate st;
        // 255 lies past the end of nearly all these songs, and 1 is past the end of those with a
        // single position.
        for (int start : {0, 1, 255}) {
            ruko_mix_xm_init(m, &st, 22050);
            // Set after the init call, which prepares the state from the module; the start
            // position is put in directly, without the bounds that cmusic_play applies.
            st.position = start;
            st.loop = 1;
            st.playing = 1;
            std::vector<int16_t> out(22050);
            // One second of output. The samples are not compared: the point is that the player
            // gets through a clamped module without leaving its data.
            ruko_mix_xm_chunk(&st, out.data(), int(out.size()));
        }
        ruko_destroy_xm(m);
    }
}

TEST(XmLoad, ReadsHeaderFieldsAndLeavesTheStreamAfterTheModule)
{
    xmw::module tune = base_module();
    // The text has 21 characters and the name holds 20, so the last letter is cut off.
    tune.name = "a song name of twenty";
    tune.song_length = 3;
    tune.restart = 1;
    tune.order = {0, 0, 0};
    std::vector<uint8_t> bytes = xmw::write(tune);
    const size_t module_size = bytes.size();
    // Extra bytes behind the module show where reading stops: the position must equal the module's
    // size and the next byte must be the T.
    for (char c : std::string("TAIL")) bytes.push_back(uint8_t(c));
    ruko_file *f = ruko_fopen_memory(bytes.data(), int32_t(bytes.size()));
    xm_module *m = ruko_load_xm_from_file(f);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "a song name of twent");
    EXPECT_EQ(m->song_length, 3);
    EXPECT_EQ(m->restart, 1);
    EXPECT_EQ(m->channels, 2);
    EXPECT_EQ(m->speed, 6);
    EXPECT_EQ(m->bpm, 125);
    EXPECT_EQ(m->ninstruments, 1);
    EXPECT_EQ(f->pos, int32_t(module_size));
    EXPECT_EQ(ruko_fgetc(f), 'T');
    ruko_fclose(f);
    ruko_destroy_xm(m);
}

TEST(XmLoad, DecodesDeltaCodedSamplesWithTheGuardSample)
{
    xmw::module tune = base_module();
    xmw::sample wide;
    wide.use_raw = true;
    // The differences add up to 100, 110, 90 and 95. Each is written as two bytes, low one first,
    // with negative values in two's complement.
    for (int d : {100, 10, -20, 5}) {
        wide.raw.push_back(uint8_t(d & 255));
        wide.raw.push_back(uint8_t((d >> 8) & 255));
    }
    xmw::sample narrow;
    narrow.wide = false;
    narrow.use_raw = true;
    // Sums are kept in 8 bits and wrap round rather than being held at the ends of the range.
    narrow.raw = {127, 1, 0xFF, 0x80}; // 127, wraps to -128, -129 wraps to 127, -1
    tune.instruments = {xmw::with(wide), xmw::with(narrow)};
    xm_module *m = load_module(tune);
    ASSERT_NE(m, nullptr);
    const xm_instrument &a = m->instruments[1];
    EXPECT_EQ(a.bits, 16);
    ASSERT_EQ(a.length, 4);
    // Reads five values from a sample of length 4. The extra one stored past the end repeats the
    // first, so code that looks one sample ahead has something valid to read there.
    EXPECT_EQ(std::vector<int>(a.data, a.data + 5), (std::vector<int>{100, 110, 90, 95, 100}));
    const xm_instrument &b = m->instruments[2];
    EXPECT_EQ(b.bits, 8);
    ASSERT_EQ(b.length, 4);
    EXPECT_EQ(std::vector<int>(b.data, b.data + 5), (std::vector<int>{127, -128, 127, -1, 127}));
    ruko_destroy_xm(m);
}

TEST(XmLoad, HalvesSixteenBitLoopsAndKeepsSampleFields)
{
    xmw::module tune = base_module();
    xmw::sample s = xmw::dc(5, 40);
    // XM files hold loop points in bytes, while the loaded module counts in samples: 10 and 20
    // here, the same unit as length.
    s.loop_start = 10;
    s.loop_length = 20;
    // Above the top volume of 64, so it comes back as 64.
    s.volume = 200;
    // Signed values travel as single bytes: -16 is written as 240 and must be read back with its
    // sign.
    s.finetune = -16 & 255;
    s.relative_note = -12 & 255;
    tune.instruments[0] = xmw::with(s);
    xm_module *m = load_module(tune);
    ASSERT_NE(m, nullptr);
    const xm_instrument &ins = m->instruments[1];
    EXPECT_EQ(ins.length, 40);
    EXPECT_EQ(ins.loop_start, 10);
    EXPECT_EQ(ins.loop_length, 20);
    EXPECT_EQ(ins.volume, 64);
    EXPECT_EQ(ins.finetune, -16);
    EXPECT_EQ(ins.relative_note, -12);
    // The low two bits of the type hold the kind of loop; 1 is a forward loop.
    EXPECT_EQ(ins.type & 3, 1);
    ruko_destroy_xm(m);
}

TEST(XmLoad, MultiSampleInstrumentsAreReportedAndPlayTheirLastSample)
{
    xmw::module tune = base_module();
    // The samples have lengths 8, 9 and 10 and levels 100, 200 and 300, so the last one is known
    // by length 10 and value 300.
    tune.instruments = {sampled(3), xmw::with(xmw::dc(-77, 5))};
    log_capture log;
    xm_module *m = load_module(tune);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->instruments[1].length, 10);
    EXPECT_EQ(m->instruments[1].data[9], 300);
    // The instrument after it is found where the real layout puts it.
    EXPECT_EQ(m->instruments[2].length, 5);
    // A short negative sample that no neighbour resembles: finding it whole shows that the data of
    // all three samples before it was stepped over.
    EXPECT_EQ(m->instruments[2].data[4], -77);
    auto lines = log.lines();
    // One line for the instrument, not one for each sample beyond the first.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "** xm loader: can't support multi-sample instrument (using last stored sample)\n");
    ruko_destroy_xm(m);
}

TEST(XmLoad, OddPatternHeaderIsReported)
{
    xmw::module tune = base_module();
    // One less than the 9 bytes the header really takes. The length is reported as wrong, yet the
    // pattern is read and the module loads.
    tune.patterns[0].header_length = 8;
    log_capture log;
    xm_module *m = load_module(tune);
    ASSERT_NE(m, nullptr);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "** ruko_load_xm warning: pattern reader failure!\n");
    ruko_destroy_xm(m);
}

TEST(XmLoad, MissingFileGivesNullAndALogLine)
{
    log_capture log;
    EXPECT_EQ(ruko_load_xm("/nonexistent/quillmoor/song.xm"), nullptr);
    // Read before the null call below, so the count covers the missing file only.
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "could not open\n");
    // A null stream gives null, and destroying a null module does nothing, so callers may pass on
    // a failed load unchecked.
    EXPECT_EQ(ruko_load_xm_from_file(nullptr), nullptr);
    ruko_destroy_xm(nullptr);
}

TEST(XmLoad, LoadsFromADiskFile)
{
    std::vector<uint8_t> bytes = xmw::write(base_module());
    // Written to the build directory, as this test goes through the loader that takes a path
    // rather than an open stream.
    std::string path = std::string(QM_BINARY_DIR) + "/test_audio_song.xm";
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closed before loading, so the bytes have left the stream's buffer and are in the file.
    std::fclose(f);
    xm_module *m = ruko_load_xm(path.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->instruments[1].length, 64);
    ruko_destroy_xm(m);
    std::remove(path.c_str());
}

TEST(XmLength, FollowsTheTempoAndSongLength)
{
    // Zeroed and filled by hand: the length depends only on speed, bpm and song length, with 64
    // rows assumed for each position. No patterns are needed, and a song length of 0 gives 0.
    xm_module m{};
    m.speed = 6;
    m.bpm = 125;
    EXPECT_EQ(ruko_calculate_xm_length(&m), 0);
    m.song_length = 3;
    // A tick is 110250 / (2 * 125) = 441 samples, so three positions take 508032.
    EXPECT_EQ(ruko_calculate_xm_length(&m), 441 * 6 * 64 * 3);
    m.bpm = 130; // 110250 / 260 is 424 in whole numbers
    // The tick is cut to a whole number before it is multiplied, giving 488448; multiplying first
    // would give 488492, which no longer matches samples counted tick by tick.
    EXPECT_EQ(ruko_calculate_xm_length(&m), 424 * 6 * 64 * 3);
    EXPECT_EQ(ruko_calculate_xm_length(nullptr), 0);
}

} // namespace
