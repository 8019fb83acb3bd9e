// Writing FastTracker 2 extended modules (XM) restricted to what the game's player plays.
#include "xm_writer.h"

#include <cstring>

#include "tools/common/bytes.h"

namespace {

// Checks a module and turns it into XM bytes. xmw_check goes from the global settings through the
// order, instruments and cells to a walk of the song, and stops at the first problem with a
// reason; later stages index with values that earlier ones have bounded. xmw_write repeats none of
// this, so it has to run on a module that passed. It fills header structs and passes them to the
// put functions, which append to one byte vector, so the order of the calls is the layout of the
// file: module header, patterns, then each instrument with its sample.
std::string cell_place(const xmw_module &m, int pattern, int row, int ch)
{
    return "pattern " + m.patterns[pattern].name + " row " + std::to_string(row) + " channel " +
           std::to_string(ch + 1);
}

} // namespace

// Touches err only on failure. The order of the checks matters: the song walk at the end reads
// patterns and cells by index without testing bounds again.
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
        // A loop may end exactly at the sample's end, and length 0 passes as a one-shot.
        if (in.loop_length < 0 || in.loop_start < 0 ||
            in.loop_start + in.loop_length > (int)in.sample.size()) {
            err = who + "loop outside the sample";
            return false;
        }
        if (in.volume < 0 || in.volume > 64 || in.relative_note < -96 || in.relative_note > 95) {
            err = who + "volume or relative note out of range";
            return false;
        }
        // An empty envelope passes and means off; a single point has no second one to draw a line
        // to.
        if (in.envelope.size() > 12 || in.envelope.size() == 1) {
            err = who + "an envelope has 2 to 12 points";
            return false;
        }
        for (size_t i = 0; i < in.envelope.size(); i++) {
            auto [x, y] = in.envelope[i];
            // Ticks must rise strictly: (0,64) (10,32) (10,0) fails at the third point.
            if (y < 0 || y > 64 || x < 0 || x > 65535 || (i == 0 && x != 0) ||
                (i > 0 && x <= in.envelope[i - 1].first)) {
                err = who + "envelope points start at tick 0, rise strictly and stay in 0..64";
                return false;
            }
        }
    }
    for (size_t p = 0; p < m.patterns.size(); p++) {
        const xmw_pattern &pat = m.patterns[p];
        // This makes the row-by-row index valid: with 8 channels there are 512 cells, and r = 2, c
        // = 3 is cell 19.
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
                // Instruments count from 1, so a number equal to the list's size is still valid,
                // and 0 means none.
                if (cell.instrument > m.instruments.size()) {
                    err = at + ": no such instrument";
                    return false;
                }
                // 0x10 added to the volume: 0x10 is silence, 0x30 is 32 and 0x50 is 64. Zero
                // leaves the column empty.
                if (cell.volume && (cell.volume < 0x10 || cell.volume > 0x50)) {
                    err = at + ": the volume column only sets a volume";
                    return false;
                }
                if (cell.effect > xmw_vibrato) {
                    err = at + ": effect not played";
                    return false;
                }
                // The high half is the speed and the low half the depth. In XM a zero half recalls
                // an earlier value, so each vibrato cell has to spell out both.
                if (cell.effect == xmw_vibrato &&
                    ((cell.param >> 4) == 0 || (cell.param & 15) == 0)) {
                    err = at + ": vibrato needs both speed and depth";
                    return false;
                }
                // A zero speed likewise recalls an earlier one in XM.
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
        // The last effect still in force on this channel; it carries across patterns and from the
        // first pass into the second.
        int effect = 0;
        bool has_instrument = false;
        for (int pass = 0; pass < 2; pass++)
            for (int p : m.order)
                for (int r = 0; r < xmw_rows; r++) {
                    const xmw_cell &cell = m.patterns[p].cells[r * m.channels + c];
                    if (cell.instrument) has_instrument = true;
                    // Rows before the channel's first instrument are skipped along with their
                    // effects. On the second pass the flag is already set, so those rows are then
                    // checked as well.
                    if (!has_instrument) continue;
                    // Arpeggio has effect number 0, so only its parameter tells it from an empty
                    // cell. Vibrato on one row and arpeggio 0x37 on the next fails; a row with
                    // neither effect nor parameter between them clears the state and passes.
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

void xmw_put_header(std::vector<uint8_t> &b, const xmw_header &h)
{
    tool_put_text(b, "Extended Module: ", 17);
    tool_put_text(b, h.name, 20);
    tool_put8(b, 0x1a);
    tool_put_text(b, h.tracker, 20);
    tool_put16(b, 0x0104);
    // The 276 is 4 bytes for this field, 16 for the eight 16-bit fields and 256 for the order
    // table.
    tool_put32(b, 276); // header size from here to the end of the order table
    tool_put16(b, unsigned(h.song_length));
    tool_put16(b, unsigned(h.restart));
    tool_put16(b, unsigned(h.channels));
    tool_put16(b, unsigned(h.patterns));
    tool_put16(b, unsigned(h.instruments));
    tool_put16(b, unsigned(h.flags));
    tool_put16(b, unsigned(h.speed));
    tool_put16(b, unsigned(h.bpm));
    // The table has a fixed size, so a short order is filled up with zeros; song_length tells how
    // much of it counts.
    for (int i = 0; i < 256; i++) tool_put8(b, i < (int)h.order.size() ? unsigned(h.order[i]) : 0);
}

void xmw_pack_cell(std::vector<uint8_t> &b, const uint8_t fields[5])
{
    unsigned mask = 0;
    for (int i = 0; i < 5; i++)
        if (fields[i]) mask |= 1u << i;
    // Note 49 with instrument 1 becomes 0x83, 49, 1, and an empty cell the single byte 0x80. The
    // top bit tells a flag byte from a plain note, which is at most 97 in XM.
    tool_put8(b, 0x80 | mask);
    for (int i = 0; i < 5; i++)
        if (fields[i]) tool_put8(b, fields[i]);
}

// Writes 9 bytes whatever header_length says; the value is only stored.
void xmw_put_pattern_header(std::vector<uint8_t> &b, uint32_t header_length, int rows,
                            unsigned packed_size)
{
    tool_put32(b, header_length);
    tool_put8(b, 0);
    tool_put16(b, unsigned(rows));
    tool_put16(b, packed_size);
}

void xmw_put_instrument_header(std::vector<uint8_t> &b, const xmw_instrument_header &h)
{
    // The stored size counts from its own field, so the padding is measured from here. With a
    // sample the fields take 241 bytes and the default 263 adds 22 zeros; a size below what was
    // written cuts nothing off.
    const size_t start = b.size();
    tool_put32(b, h.size);
    tool_put_text(b, h.name, 22);
    tool_put8(b, 0);
    tool_put16(b, unsigned(h.samples));
    if (h.samples > 0) {
        tool_put32(b, h.sample_header_size);
        for (int i = 0; i < 96; i++) tool_put8(b, 0); // every note plays sample 0
        // All 12 slots are written even for a short envelope, because the fields after them sit at
        // fixed places; h.points says how many are in use.
        for (int i = 0; i < 12; i++) {
            bool have = i < (int)h.envelope.size();
            tool_put16(b, have ? unsigned(h.envelope[i].first) : 0);
            tool_put16(b, have ? unsigned(h.envelope[i].second) : 0);
        }
        for (int i = 0; i < 48; i++) tool_put8(b, 0); // no panning envelope
        tool_put8(b, unsigned(h.points));
        tool_put8(b, 0);
        for (int i = 0; i < 6; i++) tool_put8(b, 0); // no sustain or envelope loops
        tool_put8(b, h.envelope_on ? 1 : 0);
        for (int i = 0; i < 5; i++) tool_put8(b, 0); // panning envelope type, no instrument vibrato
        tool_put16(b, 0);                            // fadeout: notes are never released
    }
    while (b.size() - start < h.size) tool_put8(b, 0);
}

// The fields add up to 40 bytes, so the default size needs no padding.
void xmw_put_sample_header(std::vector<uint8_t> &b, const xmw_sample_header &h)
{
    const size_t start = b.size();
    tool_put32(b, h.length);
    tool_put32(b, h.loop_start);
    tool_put32(b, h.loop_length);
    tool_put8(b, unsigned(h.volume));
    tool_put8(b, unsigned(h.finetune));
    tool_put8(b, unsigned(h.type));
    tool_put8(b, 128); // centre panning
    tool_put8(b, unsigned(h.relative_note));
    tool_put8(b, 0);
    tool_put_text(b, h.name, 22);
    while (b.size() - start < h.size) tool_put8(b, 0);
}

std::vector<uint8_t> xmw_write(const xmw_module &m)
{
    std::vector<uint8_t> b;
    xmw_header head;
    head.name = m.name;
    head.tracker = "Quillmoor soundgen";
    head.song_length = (int)m.order.size();
    head.restart = 0; // the song starts again from the top
    head.channels = m.channels;
    head.patterns = (int)m.patterns.size();
    head.instruments = (int)m.instruments.size();
    head.flags = 1; // linear frequency table: slides move in fractions of a semitone
    head.speed = m.speed;
    head.bpm = m.bpm;
    head.order = m.order;
    xmw_put_header(b, head);

    for (const xmw_pattern &pat : m.patterns) {
        // The cells are packed into their own buffer first, because the header in front of them
        // has to state their packed size.
        std::vector<uint8_t> data;
        for (int r = 0; r < xmw_rows; r++)
            for (int c = 0; c < m.channels; c++) {
                const xmw_cell &cell = pat.cells[r * m.channels + c];
                const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect,
                                           cell.param};
                xmw_pack_cell(data, fields);
            }
        xmw_put_pattern_header(b, 9, xmw_rows, unsigned(data.size()));
        b.insert(b.end(), data.begin(), data.end());
    }

    for (const xmw_instrument &in : m.instruments) {
        xmw_instrument_header ih;
        ih.name = in.name;
        ih.envelope = in.envelope;
        ih.points = (int)in.envelope.size();
        ih.envelope_on = !in.envelope.empty();
        xmw_put_instrument_header(b, ih);

        xmw_sample_header sh;
        // XM counts lengths and loop points in bytes here, and each sample takes two.
        sh.length = uint32_t(in.sample.size() * 2);
        sh.loop_start = in.loop_length ? uint32_t(in.loop_start * 2) : 0;
        sh.loop_length = uint32_t(in.loop_length * 2);
        sh.volume = in.volume;
        sh.finetune = 0; // players disagree on its sign, so tuning lives in the sample
        // Bit 0 asks for a forward loop; 0x10 marks 16-bit data.
        sh.type = (in.loop_length ? 1 : 0) | 0x10;
        // Going through int8_t keeps a negative note as its two's complement byte: -12 is stored
        // as 244.
        sh.relative_note = (uint8_t)(int8_t)in.relative_note;
        sh.name = in.name;
        xmw_put_sample_header(b, sh);
        // Samples are stored as differences, starting again from 0 for each instrument: 100, 250,
        // 50 becomes 100, 150, -200. A difference too large for 16 bits wraps, and wraps back when
        // the reader adds it up.
        int16_t prev = 0;
        for (int16_t s : in.sample) {
            tool_put16(b, (uint16_t)(s - prev));
            prev = s;
        }
    }
    return b;
}

long xmw_song_samples(const xmw_module &m)
{
    // A tick lasts 2.5 / bpm seconds, and 110250 is 5 x 22050. At bpm 125 that is 441 samples, so
    // a pattern at speed 6 takes 441 x 6 x 64 = 169344. The division drops the fraction of each
    // tick before multiplying: bpm 130 gives 424, not 424.04. bpm must not be 0.
    return (long)(110250 / (2 * m.bpm)) * m.speed * xmw_rows * (long)m.order.size();
}
