// Writing FastTracker 2 extended modules (XM) restricted to what the game's player plays.
#include "xm_writer.h"

#include <cstring>

namespace {

void put8(std::vector<uint8_t> &b, int v)
{
    b.push_back((uint8_t)v);
}
void put16(std::vector<uint8_t> &b, int v)
{
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
void put32(std::vector<uint8_t> &b, uint32_t v)
{
    for (int i = 0; i < 4; i++) b.push_back((v >> (8 * i)) & 0xff);
}
void put_text(std::vector<uint8_t> &b, const std::string &s, size_t n)
{
    for (size_t i = 0; i < n; i++) b.push_back(i < s.size() ? (uint8_t)s[i] : 0);
}

std::string cell_place(const xmw_module &m, int pattern, int row, int ch)
{
    return "pattern " + m.patterns[pattern].name + " row " + std::to_string(row) + " channel " +
           std::to_string(ch + 1);
}

} // namespace

bool xmw_check(const xmw_module &m, std::string &err)
{
    if (m.channels < 1 || m.channels > xmw_max_channels) {
        err = "a module has 1 to 8 channels";
        return false;
    }
    if (m.speed < 1 || m.speed > 31 || m.bpm < 32 || m.bpm > 255) {
        err = "speed must be 1..31 and bpm 32..255";
        return false;
    }
    if (m.order.empty() || m.order.size() > 256) {
        err = "the order holds 1 to 256 positions";
        return false;
    }
    for (int p : m.order)
        if (p < 0 || p >= (int)m.patterns.size()) {
            err = "the order names a pattern that does not exist";
            return false;
        }
    if (m.instruments.empty() || m.instruments.size() > 128) {
        err = "a module has 1 to 128 instruments";
        return false;
    }
    for (const xmw_instrument &in : m.instruments) {
        std::string who = "instrument " + in.name + ": ";
        if (in.sample.empty()) {
            err = who + "no sample";
            return false;
        }
        if (in.loop_length < 0 || in.loop_start < 0 ||
            in.loop_start + in.loop_length > (int)in.sample.size()) {
            err = who + "loop outside the sample";
            return false;
        }
        if (in.volume < 0 || in.volume > 64 || in.relative_note < -96 || in.relative_note > 95) {
            err = who + "volume or relative note out of range";
            return false;
        }
        if (in.envelope.size() > 12 || in.envelope.size() == 1) {
            err = who + "an envelope has 2 to 12 points";
            return false;
        }
        for (size_t i = 0; i < in.envelope.size(); i++) {
            auto [x, y] = in.envelope[i];
            if (y < 0 || y > 64 || x < 0 || x > 65535 || (i == 0 && x != 0) ||
                (i > 0 && x <= in.envelope[i - 1].first)) {
                err = who + "envelope points start at tick 0, rise strictly and stay in 0..64";
                return false;
            }
        }
    }
    for (size_t p = 0; p < m.patterns.size(); p++) {
        const xmw_pattern &pat = m.patterns[p];
        if ((int)pat.cells.size() != xmw_rows * m.channels) {
            err = "pattern " + pat.name + " does not hold 64 rows of every channel";
            return false;
        }
        for (int r = 0; r < xmw_rows; r++)
            for (int c = 0; c < m.channels; c++) {
                const xmw_cell &cell = pat.cells[r * m.channels + c];
                std::string at = cell_place(m, p, r, c);
                if (cell.note > 96) {
                    err = at + ": notes are 1..96 (no key-off: set volume 0 to silence)";
                    return false;
                }
                if (cell.instrument > m.instruments.size()) {
                    err = at + ": no such instrument";
                    return false;
                }
                if (cell.volume && (cell.volume < 0x10 || cell.volume > 0x50)) {
                    err = at + ": the volume column only sets a volume";
                    return false;
                }
                if (cell.effect > xmw_vibrato) {
                    err = at + ": effect not played";
                    return false;
                }
                if (cell.effect == xmw_vibrato &&
                    ((cell.param >> 4) == 0 || (cell.param & 15) == 0)) {
                    err = at + ": vibrato needs both speed and depth";
                    return false;
                }
                if ((cell.effect == xmw_porta_up || cell.effect == xmw_porta_down ||
                     cell.effect == xmw_tone_porta) &&
                    cell.param == 0) {
                    err = at + ": portamento needs a speed";
                    return false;
                }
            }
    }
    // Walk the song twice, so the join from its end to its start is checked too.
    for (int c = 0; c < m.channels; c++) {
        int effect = 0;
        bool has_instrument = false;
        for (int pass = 0; pass < 2; pass++)
            for (int p : m.order)
                for (int r = 0; r < xmw_rows; r++) {
                    const xmw_cell &cell = m.patterns[p].cells[r * m.channels + c];
                    if (cell.instrument) has_instrument = true;
                    if (!has_instrument) continue;
                    if (cell.effect == xmw_arpeggio && cell.param && effect != 0) {
                        err = cell_place(m, p, r, c) + ": arpeggio straight after another effect";
                        return false;
                    }
                    if (cell.effect) effect = cell.effect;
                    else if (!cell.param) effect = 0;
                }
    }
    return true;
}

std::vector<uint8_t> xmw_write(const xmw_module &m)
{
    std::vector<uint8_t> b;
    put_text(b, "Extended Module: ", 17);
    put_text(b, m.name, 20);
    put8(b, 0x1a);
    put_text(b, "Quillmoor soundgen", 20);
    put16(b, 0x0104);
    put32(b, 276);
    put16(b, (int)m.order.size());
    put16(b, 0); // restart position: the song starts again from the top
    put16(b, m.channels);
    put16(b, (int)m.patterns.size());
    put16(b, (int)m.instruments.size());
    put16(b, 1); // linear frequency table: slides move in fractions of a semitone
    put16(b, m.speed);
    put16(b, m.bpm);
    for (int i = 0; i < 256; i++) put8(b, i < (int)m.order.size() ? m.order[i] : 0);

    for (const xmw_pattern &pat : m.patterns) {
        std::vector<uint8_t> data;
        for (int r = 0; r < xmw_rows; r++)
            for (int c = 0; c < m.channels; c++) {
                const xmw_cell &cell = pat.cells[r * m.channels + c];
                const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect,
                                           cell.param};
                int mask = 0;
                for (int i = 0; i < 5; i++)
                    if (fields[i]) mask |= 1 << i;
                put8(data, 0x80 | mask);
                for (int i = 0; i < 5; i++)
                    if (fields[i]) put8(data, fields[i]);
            }
        put32(b, 9);
        put8(b, 0);
        put16(b, xmw_rows);
        put16(b, (int)data.size());
        b.insert(b.end(), data.begin(), data.end());
    }

    for (const xmw_instrument &in : m.instruments) {
        put32(b, 263);
        put_text(b, in.name, 22);
        put8(b, 0);
        put16(b, 1);
        put32(b, 40);
        for (int i = 0; i < 96; i++) put8(b, 0); // every note plays sample 0
        for (int i = 0; i < 12; i++) {
            bool have = i < (int)in.envelope.size();
            put16(b, have ? in.envelope[i].first : 0);
            put16(b, have ? in.envelope[i].second : 0);
        }
        for (int i = 0; i < 48; i++) put8(b, 0); // no panning envelope
        put8(b, (int)in.envelope.size());
        put8(b, 0);
        for (int i = 0; i < 6; i++) put8(b, 0); // no sustain or envelope loops
        put8(b, in.envelope.empty() ? 0 : 1);
        for (int i = 0; i < 5; i++) put8(b, 0); // panning envelope type, no instrument vibrato
        put16(b, 0);                            // fadeout: notes are never released
        for (int i = 0; i < 22; i++) put8(b, 0);

        uint32_t n = in.sample.size();
        put32(b, n * 2);
        put32(b, in.loop_length ? in.loop_start * 2 : 0);
        put32(b, in.loop_length * 2);
        put8(b, in.volume);
        put8(b, 0); // finetune: players disagree on its sign, so tuning lives in the sample
        put8(b, (in.loop_length ? 1 : 0) | 0x10);
        put8(b, 128);
        put8(b, (uint8_t)(int8_t)in.relative_note);
        put8(b, 0);
        put_text(b, in.name, 22);
        int16_t prev = 0;
        for (int16_t s : in.sample) {
            put16(b, (uint16_t)(s - prev));
            prev = s;
        }
    }
    return b;
}

long xmw_song_samples(const xmw_module &m)
{
    return (long)(110250 / (2 * m.bpm)) * m.speed * xmw_rows * (long)m.order.size();
}
