// The XM writer and the two tunes: only the subset the game's player plays is written, the
// game's loader reads back what was written, and both tunes play unclipped, loop, and last as
// long as ruko_calculate_xm_length says; an independent player agrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/audio/xm.h"
#include "sounds_helpers.h"
#include "tools/soundgen/score.h"
#include "tools/soundgen/xm_writer.h"
#ifdef QM_HAVE_XMP
#include <xmp.h>
#endif

namespace {

// Releases the module however the test leaves.
struct held_module {
    // Owned here: a copy of this struct would destroy the same module twice, so a test builds one
    // in place and works through the plain pointer.
    xm_module *m;
    ~held_module() { ruko_destroy_xm(m); }
};

// Two channels, two instruments (a looped and a one-shot sample), two patterns.
xmw_module small_module()
{
    // The tests below index into this module, so moving a cell here changes what they hit. Cells
    // lie row by row: row r of channel c, both from 0, is cells[r * 2 + c].
    xmw_module m;
    m.name = "small";
    m.channels = 2;
    m.speed = 3;
    m.bpm = 140;
    for (int i = 0; i < 2; i++) {
        xmw_instrument in;
        in.name = i ? "one-shot" : "looped";
        // The modulo keeps the values within -30000 to 29999, so the cast to 16 bits loses
        // nothing.
        for (int k = 0; k < 300; k++)
            in.sample.push_back((int16_t)((k * 977 + i * 5000) % 60000 - 30000));
        // The loop ends at 100 + 150 = 250 of 300 samples. The refusal test's length of 201 ends
        // at 301, one past the sample.
        in.loop_start = i ? 0 : 100;
        in.loop_length = i ? 0 : 150;
        in.volume = 40 + i;
        in.relative_note = i ? -3 : 5;
        // The one-shot instrument keeps an empty envelope, so the round trip also covers a count
        // of zero points.
        if (!i) in.envelope = {{0, 0}, {4, 64}, {30, 20}};
        m.instruments.push_back(in);
    }
    for (int p = 0; p < 2; p++) {
        xmw_pattern pat;
        pat.name = p ? "b" : "a";
        pat.cells.assign(xmw_rows * 2, xmw_cell());
        pat.cells[0] = {49, 1, 0x30, 0, 0};
        // Note 30 or 31 is the one difference between the two patterns' cells, and it shows if
        // they are swapped.
        pat.cells[1] = {(uint8_t)(30 + p), 2, 0, xmw_vibrato, 0x24};
        pat.cells[2 * 8] = {0, 0, 0, xmw_arpeggio, 0x37};
        pat.cells[2 * 9 + 1] = {61, 2, 0x50, xmw_tone_porta, 0x08};
        m.patterns.push_back(pat);
    }
    // Pattern 0 stands at both ends, so when the song loops its last row runs into its own first
    // row.
    m.order = {0, 1, 0};
    return m;
}

TEST(XmWriter, GameLoaderReadsBackWhatWasWritten)
{
    xmw_module m = small_module();
    std::string err;
    // The undamaged module must pass, or the refusals in the next test would prove nothing about
    // the damage.
    ASSERT_TRUE(xmw_check(m, err)) << err;
    std::vector<uint8_t> bytes = xmw_write(m);
    held_module held{load_module(bytes)};
    xm_module *back = held.m;
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name, "small");
    EXPECT_EQ(back->song_length, 3);
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->speed, 3);
    EXPECT_EQ(back->bpm, 140);
    EXPECT_EQ(back->npatterns, 2);
    EXPECT_EQ(back->ninstruments, 2);
    EXPECT_EQ(back->order[2], 0);
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < 64; r++)
            for (int c = 0; c < 2; c++) {
                // The writer stores row after row, the loader channel after channel: row 9 of the
                // second channel is cells[19] here and cells[1][9] there.
                const xmw_cell &w = m.patterns[p].cells[r * 2 + c];
                const uint8_t *g = back->patterns[p].cells[c][r];
                // Compares all five bytes of a cell at once, from note to effect parameter, so
                // both layouts must keep the same field order.
                EXPECT_EQ(0, std::memcmp(g, &w, 5))
                    << "pattern " << p << " row " << r << " channel " << c;
            }
    for (int i = 0; i < 2; i++) {
        // The loaded instruments count from 1, as the cells do; the written vector counts from 0.
        const xm_instrument &g = back->instruments[i + 1];
        const xmw_instrument &w = m.instruments[i];
        // Stops the test on a mismatch, since std::equal below reads as many samples from the
        // loaded data as were written. The 300 counts 16-bit samples, not bytes.
        ASSERT_EQ(g.length, 300);
        EXPECT_EQ(g.bits, 16);
        EXPECT_TRUE(std::equal(w.sample.begin(), w.sample.end(), g.data));
        EXPECT_EQ(g.loop_start, w.loop_start);
        EXPECT_EQ(g.loop_length, w.loop_length);
        EXPECT_EQ(g.volume, w.volume);
        EXPECT_EQ(g.relative_note, w.relative_note);
        EXPECT_EQ(g.finetune, 0);
        EXPECT_EQ(g.nvolpoints, (int)w.envelope.size());
        for (size_t k = 0; k < w.envelope.size(); k++) {
            EXPECT_EQ(g.vol_x[k], w.envelope[k].first);
            EXPECT_EQ(g.vol_y[k], w.envelope[k].second);
        }
    }
}

// Each case makes one small change to a fresh valid module and expects xmw_check to return false.
// The wording of the error is not compared.
TEST(XmWriter, RefusesWhatThePlayerWouldMisplay)
{
    const std::pair<const char *, std::function<void(xmw_module &)>> cases[] = {
        {"nine channels", [](xmw_module &m) { m.channels = 9; }},
        {"key-off note", [](xmw_module &m) { m.patterns[0].cells[0].note = 97; }},
        {"volume slide in the volume column",
         [](xmw_module &m) { m.patterns[0].cells[0].volume = 0x60; }},
        {"tempo effect",
         [](xmw_module &m) {
             // Cell 4 is row 2 of the first channel, empty before, so the effect is all that
             // changes.
             m.patterns[0].cells[4] = {0, 0, 0, 0x0f, 0x06};
         }},
        {"position jump",
         [](xmw_module &m) {
             m.patterns[0].cells[4] = {0, 0, 0, 0x0b, 0x00};
         }},
        {"vibrato without depth", [](xmw_module &m) { m.patterns[0].cells[1].param = 0x40; }},
        {"portamento without speed",
         [](xmw_module &m) { m.patterns[0].cells[2 * 9 + 1].param = 0; }},
        {"arpeggio after vibrato",
         [](xmw_module &m) {
             // Cell 3 is row 1 of the second channel, right below the vibrato that small_module
             // puts on row 0.
             m.patterns[0].cells[2 * 1 + 1] = {0, 0, 0, 0, 0x47};
         }},
        {"arpeggio after vibrato across the song's end",
         [](xmw_module &m) {
             // Row 63 of pattern 0 ends the song at position 2, and the loop leads back to row 0
             // of the same pattern, now an arpeggio. At position 0 that row leads to pattern 1,
             // whose first cell has no parameter, so only the wrap brings the two together.
             m.patterns[0].cells[2 * 63] = {0, 0, 0, xmw_vibrato, 0x11};
             m.patterns[0].cells[0].param = 0x37;
         }},
        {"envelope going back", [](xmw_module &m) { m.instruments[0].envelope[2].first = 4; }},
        {"envelope above 64", [](xmw_module &m) { m.instruments[0].envelope[1].second = 65; }},
        {"loop past the sample", [](xmw_module &m) { m.instruments[0].loop_length = 201; }},
        {"order naming no pattern", [](xmw_module &m) { m.order.push_back(2); }},
        {"short pattern", [](xmw_module &m) { m.patterns[1].cells.resize(2 * 32); }},
    };
    for (auto &[what, damage] : cases) {
        xmw_module m = small_module();
        damage(m);
        std::string err;
        EXPECT_FALSE(xmw_check(m, err)) << what;
    }
}

struct bad_score {
    const char *text;
    // A text starting with ':' must directly follow the file's path in the message; any other text
    // may stand anywhere in it.
    const char *where;
};

TEST(Score, DamagedScoresNameFileAndLine)
{
    const std::string inst =
        "instrument beep\n base C5\n length 0.1\n voice wave=sine dur=0.05\nend\n";
    const std::string full = "1 beep c5:16 | e5 | g5 | c6\n";
    // A note without a length takes the one before it: c5:16 | e5 | g5 makes 48 rows, and two more
    // notes make 80. The bar line case still adds up to 64 rows (12 + 20 + 16 + 16), so only the
    // bar is wrong.
    const bad_score cases[] = {
        {"pattern p\n1 beep c5:16 | e5 | g5\nend\norder p\n",
         ":8: channel 1 of pattern p has 48 rows"},
        {"pattern p\n1 beep c5:16 | e5 | g5 | c6 | d6\nend\n", ":8: channel 1 runs past row 64"},
        {"pattern p\n1 beep c5:12 | e5:20 | g5:16 | c6\nend\n", ":8: bar line at row 12"},
        {"pattern p\n1 boop c5:64\nend\n", ":8: no instrument boop"},
        {"pattern p\n1 beep h5:64\nend\n", ":8: \"h5:64\" is neither"},
        {"pattern p\n9 beep c5:64\nend\n", ":8: expected \"CHANNEL"},
        {"pattern p\n1 beep c5~4:64\nend\n", ":8: bad modifier"},
        {"pattern p\n1 beep c5~24^37:64\nend\n", ":8: one effect a token"},
        {"pattern p\n1 beep c5v70:64\nend\n", ":8: bad volume"},
        {"pattern p\n1 beep c5:64\n", ":7: pattern without \"end\""},
        {"pattern p\n1 beep c5:64\nend\norder q\n", ":10: no pattern q"},
        {"pattern p\n1 beep c5:64\nend\nbpm fast\n", ":10: expected \"bpm N\""},
        {"pattern p\n1 beep c5:64\nend\n", ": no \"order\" line"},
        {"include nowhere.txt\n", "nowhere.txt: cannot be read"},
    };
    int n = 0;
    for (const bad_score &c : cases) {
        std::string path =
            temp_source("score" + std::to_string(n++) + ".txt", "channels 2\n" + inst + c.text);
        xmw_module m;
        std::string err;
        EXPECT_FALSE(read_score(path, m, err)) << c.text;
        std::string where = c.where;
        bool at_path = where[0] == ':';
        EXPECT_NE(err.find(at_path ? path + where : where), std::string::npos) << err;
    }
    std::string good =
        temp_source("good.txt", "channels 1\n" + inst + "pattern p\n" + full + "end\norder p p\n");
    xmw_module m;
    std::string err;
    ASSERT_TRUE(read_score(good, m, err)) << err;
    EXPECT_EQ(m.order, (std::vector<int>{0, 0}));
    // With one channel the index is the row: e5 starts after the 16 rows of c5, and E5 is MIDI
    // note 76 when C4 is 60.
    EXPECT_EQ(m.patterns[0].cells[16].note, xm_note_of_midi(76));
}

struct tune {
    const char *file;
    int min_positions;
    double min_seconds;
};
// The title must stay first, because the restart test reads tunes[0].
const tune tunes[] = {{"data/music/title.txt", 9, 60.0}, {"data/music/completion.txt", 1, 4.0}};

TEST(Music, EveryRestartPositionStartsAFreshPhrase)
{
    // The title restarts at positions 1 to 8 with every channel silent: each channel that plays
    // in such a pattern sounds (or is silenced) on its first row, so nothing waits for a note
    // held over from the phrase before.
    xmw_module m;
    std::string err;
    ASSERT_TRUE(read_score(source_path(tunes[0].file), m, err)) << err;
    // Position 8 is read below, so a shorter order has to stop the test here.
    ASSERT_GE(m.order.size(), 9u);
    for (int pos = 1; pos <= 8; pos++) {
        const xmw_pattern &p = m.patterns[m.order[pos]];
        for (int c = 0; c < m.channels; c++) {
            bool plays = false;
            for (int r = 0; r < xmw_rows; r++) plays |= p.cells[r * m.channels + c].note != 0;
            // The first row's cells come first, so the channel number alone is the index.
            const xmw_cell &first = p.cells[c];
            if (plays) {
                // A set-volume byte of 0x10 means volume 0 in the XM format, so a channel silenced
                // on this row still has a volume that is not zero.
                EXPECT_TRUE(first.note || first.volume)
                    << "position " << pos << " channel " << c + 1;
            }
        }
    }
}

// Renders each tune with the game's player, once to its end and once looping, and holds it to the
// length that both the loader's and the writer's calculations give.
TEST(Music, TunesPlayUnclippedLoopAndLastTheirLength)
{
    for (const tune &t : tunes) {
        SCOPED_TRACE(t.file);
        xmw_module m;
        std::string err;
        ASSERT_TRUE(read_score(source_path(t.file), m, err)) << err;
        ASSERT_GE((int)m.order.size(), t.min_positions);
        std::vector<uint8_t> bytes = xmw_write(m);
        held_module held{load_module(bytes)};
        xm_module *xm = held.m;
        ASSERT_NE(xm, nullptr);
        int length = ruko_calculate_xm_length(xm);
        EXPECT_EQ(length, xmw_song_samples(m));
        EXPECT_GE(length, t.min_seconds * 22050);

        // One pass without looping ends exactly at the calculated length.
        static xm_playstate state;
        // One second of spare room lets a player that runs on past the calculated length show up
        // as too large a count.
        std::vector<int16_t> pcm(length + 22050);
        ruko_mix_xm_init(xm, &state, 22050);
        state.playing = 1;
        int got = 0;
        while (got < (int)pcm.size()) {
            int n = std::min(4096, (int)pcm.size() - got);
            int r = ruko_mix_xm_chunk(&state, pcm.data() + got, n);
            got += r;
            // A chunk shorter than asked for means the song has ended.
            if (r < n) break;
        }
        EXPECT_EQ(got, length);
        EXPECT_EQ(state.playing, 0);
        // Drops the unused tail, whose zeros would lower the average level below.
        pcm.resize(got);
        int peak = 0;
        double sum = 0;
        for (int16_t s : pcm) peak = std::max(peak, std::abs((int)s)), sum += (double)s * s;
        // The limit is 29490, a tenth below full scale.
        EXPECT_LT(peak, 32767 * 9 / 10) << "too close to the player's clipping";
        EXPECT_GT(std::sqrt(sum / pcm.size()), 32767 * 0.05) << "too quiet beside the effects";

        // Looping: the second pass starts again at position 0, still playing.
        ruko_mix_xm_init(xm, &state, 22050);
        // Both flags are set after the init call, so nothing it writes to the state can undo them.
        state.loop = 1;
        state.playing = 1;
        std::vector<int16_t> chunk(4096);
        long played = 0;
        while (played < length + 22050) played += ruko_mix_xm_chunk(&state, chunk.data(), 4096);
        EXPECT_EQ(state.playing, 1);
        // The loop above stops between 22050 and 26145 samples past the end, under 1.2 seconds
        // into the second pass, so position 0 has to last longer than that.
        EXPECT_EQ(state.position, 0);
    }
}

#ifdef QM_HAVE_XMP
// Plays the same bytes through libxmp, so an error shared by the game's loader and the writer does
// not go unnoticed.
TEST(Music, AnIndependentPlayerPlaysTheTunesAlike)
{
    for (const tune &t : tunes) {
        SCOPED_TRACE(t.file);
        xmw_module m;
        std::string err;
        ASSERT_TRUE(read_score(source_path(t.file), m, err)) << err;
        std::vector<uint8_t> bytes = xmw_write(m);
        xmp_context ctx = xmp_create_context();
        ASSERT_EQ(xmp_load_module_from_memory(ctx, bytes.data(), (long)bytes.size()), 0);
        xmp_module_info info;
        xmp_get_module_info(ctx, &info);
        EXPECT_EQ(info.mod->chn, m.channels);
        EXPECT_EQ(info.mod->ins, (int)m.instruments.size());
        EXPECT_EQ(info.mod->len, (int)m.order.size());
        ASSERT_EQ(xmp_start_player(ctx, 22050, XMP_FORMAT_MONO), 0);
        xmp_frame_info fi;
        xmp_get_frame_info(ctx, &fi);
        double ours_ms = xmw_song_samples(m) * 1000.0 / 22050;
        // The total time is in milliseconds and may differ by one percent, so 600 ms for a tune of
        // a minute.
        EXPECT_NEAR(fi.total_time, ours_ms, ours_ms * 0.01);
        // Play one pass: it must make sound and come back to the start once.
        long frames = 0, loud = 0;
        while (xmp_play_frame(ctx) == 0) {
            xmp_get_frame_info(ctx, &fi);
            // Leaves before the first frame of the second pass is counted.
            if (fi.loop_count > 0) break;
            const int16_t *s = static_cast<const int16_t *>(fi.buffer);
            // buffer_size is in bytes and the output is 16-bit mono, hence the halving. This
            // counts samples, not frames, beyond 1000 either way.
            for (int k = 0; k < fi.buffer_size / 2; k++) loud += std::abs(s[k]) > 1000;
            frames++;
        }
        // Tells a finished pass from a loop that ended because xmp_play_frame failed.
        EXPECT_EQ(fi.loop_count, 1);
        EXPECT_GT(loud, 0);
        // Taken down in the reverse order of setting up: player, module, context.
        xmp_end_player(ctx);
        xmp_release_module(ctx);
        xmp_free_context(ctx);
    }
}
#endif

} // namespace
