// Writes small XM modules for the audio tests, with hooks for breaking them on purpose.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

inline void put8(std::vector<uint8_t> &o, unsigned v)
{
    o.push_back(uint8_t(v));
}
inline void put16(std::vector<uint8_t> &o, unsigned v)
{
    put8(o, v & 255);
    put8(o, (v >> 8) & 255);
}
inline void put32(std::vector<uint8_t> &o, uint32_t v)
{
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}
inline void put_text(std::vector<uint8_t> &o, const std::string &s, size_t n)
{
    for (size_t i = 0; i < n; i++) put8(o, i < s.size() ? uint8_t(s[i]) : 0);
}

// Byte offsets of the pieces written, for tests that patch the file afterwards.
struct layout {
    std::vector<size_t> pattern_at, instrument_at, sample_header_at, sample_data_at;
};

inline std::vector<uint8_t> write(const module &m, layout *where = nullptr)
{
    std::vector<uint8_t> o;
    put_text(o, "Extended Module: ", 17);
    put_text(o, m.name, 20);
    put8(o, 0x1A);
    put_text(o, "quillmoor tests", 20);
    put16(o, 0x0104);
    put32(o, 276);
    put16(o, unsigned(m.song_length));
    put16(o, unsigned(m.restart));
    put16(o, unsigned(m.channels));
    put16(o, unsigned(m.npatterns >= 0 ? m.npatterns : int(m.patterns.size())));
    put16(o, unsigned(m.ninstruments >= 0 ? m.ninstruments : int(m.instruments.size())));
    put16(o, unsigned(m.flags));
    put16(o, unsigned(m.speed));
    put16(o, unsigned(m.bpm));
    for (int i = 0; i < 256; i++) put8(o, i < int(m.order.size()) ? m.order[i] : 0);

    for (const pattern &p : m.patterns) {
        if (where) where->pattern_at.push_back(o.size());
        const int nch = p.channels ? p.channels : m.channels;
        std::vector<uint8_t> data;
        for (int r = 0; r < p.rows; r++) {
            for (int c = 0; c < nch; c++) {
                const size_t k = size_t(r) * nch + c;
                cell e = k < p.cells.size() ? p.cells[k] : cell{};
                uint8_t v[5] = {e.note, e.instrument, e.volume, e.effect, e.param};
                if (p.unpacked) {
                    data.insert(data.end(), v, v + 5);
                    continue;
                }
                uint8_t flags = 0x80;
                for (int k = 0; k < 5; k++) {
                    if (v[k]) flags |= uint8_t(1 << k);
                }
                data.push_back(flags);
                for (int k = 0; k < 5; k++) {
                    if (v[k]) data.push_back(v[k]);
                }
            }
        }
        put32(o, p.header_length);
        put8(o, 0);
        put16(o, unsigned(p.rows));
        put16(o, unsigned(p.packed_size >= 0 ? p.packed_size : int64_t(data.size())));
        // A packed size of 0 stands for an empty pattern whose data is left out.
        if (p.packed_size != 0) o.insert(o.end(), data.begin(), data.end());
    }

    for (const instrument &ins : m.instruments) {
        if (where) where->instrument_at.push_back(o.size());
        const size_t start = o.size();
        const bool any = !ins.samples.empty();
        const int64_t header = ins.header_size >= 0 ? ins.header_size : (any ? 263 : 29);
        put32(o, uint32_t(header));
        put_text(o, "instrument", 22);
        put8(o, 0);
        put16(o, unsigned(ins.samples.size()));
        if (any) {
            put32(o, ins.sample_header_size);
            for (int i = 0; i < 96; i++) put8(o, 0);
            for (int i = 0; i < 12; i++) {
                auto pt =
                    i < int(ins.envelope.size()) ? ins.envelope[i] : std::pair<int, int>{0, 0};
                put16(o, unsigned(pt.first));
                put16(o, unsigned(pt.second));
            }
            for (int i = 0; i < 48; i++) put8(o, 0);
            put8(o, unsigned(ins.nvolpoints >= 0 ? ins.nvolpoints : int(ins.envelope.size())));
            put8(o, 0);
            for (int i = 0; i < 6; i++) put8(o, 0);
            put8(o, ins.envelope_on ? 1 : 0);
            for (int i = 0; i < 5; i++) put8(o, 0);
            put16(o, 0); // fadeout
        }
        while (int64_t(o.size() - start) < header) put8(o, 0);
        for (const sample &s : ins.samples) {
            if (where) where->sample_header_at.push_back(o.size());
            const size_t at = o.size();
            const uint32_t w = s.wide ? 2 : 1;
            const int64_t stored = s.use_raw ? int64_t(s.raw.size()) : int64_t(s.values.size() * w);
            put32(o, uint32_t(s.byte_length >= 0 ? s.byte_length : stored));
            put32(o, s.loop_start * w);
            put32(o, s.loop_length * w);
            put8(o, unsigned(s.volume));
            put8(o, unsigned(s.finetune));
            put8(o, unsigned(s.loop_type | (s.wide ? 0x10 : 0)));
            put8(o, 128);
            put8(o, unsigned(s.relative_note));
            put8(o, 0);
            put_text(o, "sample", 22);
            while (o.size() - at < ins.sample_header_size) put8(o, 0);
        }
        for (const sample &s : ins.samples) {
            if (where) where->sample_data_at.push_back(o.size());
            if (s.use_raw) {
                o.insert(o.end(), s.raw.begin(), s.raw.end());
                continue;
            }
            int prev = 0;
            for (int v : s.values) {
                if (s.wide) {
                    put16(o, unsigned(v - prev) & 0xFFFF);
                } else {
                    put8(o, unsigned(v - prev) & 0xFF);
                }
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
