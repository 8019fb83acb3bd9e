// Writes small XM modules for the audio tests, with hooks for breaking them on purpose. The
// pieces are the music generator's own, given the fields a test sets.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tools/common/bytes.h"
#include "tools/soundgen/xm_writer.h"

namespace xmw {

struct cell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct sample {
    std::vector<int> values;                  // decoded sample values
    bool wide = true;                         // 16-bit
    int loop_type = 0;                        // 0 none, 1 forward, 2 ping-pong
    uint32_t loop_start = 0, loop_length = 0; // in samples
    int volume = 64, finetune = 0, relative_note = 0;
    int64_t byte_length = -1; // overrides the stored length in bytes when >= 0
    bool use_raw = false;     // write raw as the data instead of delta-coding values
    std::vector<uint8_t> raw;
};

struct instrument {
    std::vector<sample> samples;
    std::vector<std::pair<int, int>> envelope; // volume points (x, y)
    bool envelope_on = false;
    int nvolpoints = -1;      // overrides the stored point count when >= 0
    int64_t header_size = -1; // default: 29 without samples, 263 with
    uint32_t sample_header_size = 40;
};

struct pattern {
    int rows = 64;
    int channels = 0;        // 0: the module's
    std::vector<cell> cells; // rows x channels, row by row
    uint32_t header_length = 9;
    int64_t packed_size = -1; // overrides the stored packed size when >= 0
    bool unpacked = false;    // write every cell as five plain bytes

    cell &at(int row, int channel, int nch)
    {
        if (cells.size() < size_t(rows) * nch) cells.resize(size_t(rows) * nch);
        return cells[size_t(row) * nch + channel];
    }
};

struct module {
    std::string name = "test";
    int song_length = 1, restart = 0, channels = 2, flags = 1, speed = 6, bpm = 125;
    std::vector<uint8_t> order = {0};
    std::vector<pattern> patterns = {pattern{}};
    std::vector<instrument> instruments;
    int npatterns = -1, ninstruments = -1; // override the header counts when >= 0

    cell &at(int pat, int row, int channel) { return patterns[pat].at(row, channel, channels); }
};

// Byte offsets of the pieces written, for tests that patch the file afterwards.
struct layout {
    std::vector<size_t> pattern_at, instrument_at, sample_header_at, sample_data_at;
};

inline std::vector<uint8_t> write(const module &m, layout *where = nullptr)
{
    std::vector<uint8_t> o;
    xmw_header head;
    head.name = m.name;
    head.tracker = "quillmoor tests";
    head.song_length = m.song_length;
    head.restart = m.restart;
    head.channels = m.channels;
    head.patterns = m.npatterns >= 0 ? m.npatterns : int(m.patterns.size());
    head.instruments = m.ninstruments >= 0 ? m.ninstruments : int(m.instruments.size());
    head.flags = m.flags;
    head.speed = m.speed;
    head.bpm = m.bpm;
    head.order.assign(m.order.begin(), m.order.end());
    xmw_put_header(o, head);

    for (const pattern &p : m.patterns) {
        if (where) where->pattern_at.push_back(o.size());
        const int nch = p.channels ? p.channels : m.channels;
        std::vector<uint8_t> data;
        for (int r = 0; r < p.rows; r++) {
            for (int c = 0; c < nch; c++) {
                const size_t k = size_t(r) * nch + c;
                cell e = k < p.cells.size() ? p.cells[k] : cell{};
                uint8_t v[5] = {e.note, e.instrument, e.volume, e.effect, e.param};
                if (p.unpacked) data.insert(data.end(), v, v + 5);
                else xmw_pack_cell(data, v);
            }
        }
        xmw_put_pattern_header(o, p.header_length, p.rows,
                               unsigned(p.packed_size >= 0 ? p.packed_size : int64_t(data.size())));
        // A packed size of 0 stands for an empty pattern whose data is left out.
        if (p.packed_size != 0) o.insert(o.end(), data.begin(), data.end());
    }

    for (const instrument &ins : m.instruments) {
        if (where) where->instrument_at.push_back(o.size());
        const bool any = !ins.samples.empty();
        xmw_instrument_header ih;
        ih.name = "instrument";
        ih.samples = int(ins.samples.size());
        ih.size = uint32_t(ins.header_size >= 0 ? ins.header_size : (any ? 263 : 29));
        ih.sample_header_size = ins.sample_header_size;
        ih.envelope = ins.envelope;
        ih.points = ins.nvolpoints >= 0 ? ins.nvolpoints : int(ins.envelope.size());
        ih.envelope_on = ins.envelope_on;
        xmw_put_instrument_header(o, ih);
        for (const sample &s : ins.samples) {
            if (where) where->sample_header_at.push_back(o.size());
            const uint32_t w = s.wide ? 2 : 1;
            const int64_t stored = s.use_raw ? int64_t(s.raw.size()) : int64_t(s.values.size() * w);
            xmw_sample_header sh;
            sh.length = uint32_t(s.byte_length >= 0 ? s.byte_length : stored);
            sh.loop_start = s.loop_start * w;
            sh.loop_length = s.loop_length * w;
            sh.volume = s.volume;
            sh.finetune = s.finetune;
            sh.type = s.loop_type | (s.wide ? 0x10 : 0);
            sh.relative_note = s.relative_note;
            sh.name = "sample";
            sh.size = ins.sample_header_size;
            xmw_put_sample_header(o, sh);
        }
        for (const sample &s : ins.samples) {
            if (where) where->sample_data_at.push_back(o.size());
            if (s.use_raw) {
                o.insert(o.end(), s.raw.begin(), s.raw.end());
                continue;
            }
            int prev = 0;
            for (int v : s.values) {
                if (s.wide) tool_put16(o, unsigned(v - prev));
                else tool_put8(o, unsigned(v - prev));
                prev = v;
            }
        }
    }
    return o;
}

// A constant-valued looping 16-bit sample: output is easy to predict.
inline sample dc(int value, int length = 64)
{
    sample s;
    s.values.assign(size_t(length), value);
    s.loop_type = 1;
    s.loop_start = 0;
    s.loop_length = uint32_t(length);
    return s;
}

inline instrument with(sample s)
{
    instrument i;
    i.samples.push_back(std::move(s));
    return i;
}

} // namespace xmw
