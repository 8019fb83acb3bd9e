// The XM module loader: checks every count and length against the data before it keeps it.
#include "engine/audio/xm.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/files/file.h"

namespace {

// A module bigger than this is refused rather than read into memory.
constexpr size_t XM_MAX_FILE = 64u << 20;
// Files with up to 32 channels are accepted because their packed cells can still be walked, though
// only the first XM_CHANNELS are kept.
constexpr int XM_FILE_CHANNELS = 32;
constexpr int XM_MAX_PATTERNS = 256;
constexpr int XM_MAX_ROWS = 256;
// Instruments are numbered from 1 in a table of 256 entries, so 255 is the most that fit.
constexpr int XM_MAX_INSTRUMENTS = 255;
constexpr int XM_MAX_SAMPLES = 32;
constexpr uint32_t XM_MAX_SAMPLE_HEADER = 256;
// The fields read from each sample header: 12 bytes of lengths, 6 single bytes and a 22-byte name.
constexpr uint32_t XM_SAMPLE_HEADER = 40;
// Size word 4, name 22, type 1 and sample count 2.
constexpr uint32_t XM_INSTRUMENT_MIN = 29;
// The instrument header up to and including the fadeout word.
constexpr uint32_t XM_INSTRUMENT_SAMPLED_MIN = 241;

// Bounds-checked little-endian reads over a block; a short read marks it bad.
struct reader {
    const uint8_t *p;
    size_t size;
    // Never exceeds size; need() relies on that, so code that sets pos directly must check the
    // bounds first.
    size_t pos;
    bool bad;

    bool need(size_t n)
    {
        // Subtracting keeps the test right for huge n, where pos + n could wrap around.
        if (size - pos < n) {
            bad = true;
            // Moving to the end makes later reads fail as well. Since failed reads return 0 and
            // bad stays set, callers can read a run of fields and test bad once.
            pos = size;
            return false;
        }
        return true;
    }
    uint8_t u8() { return need(1) ? p[pos++] : 0; }
    uint32_t u16()
    {
        if (!need(2)) return 0;
        uint32_t v = p[pos] | (p[pos + 1] << 8);
        pos += 2;
        return v;
    }
    uint32_t u32()
    {
        if (!need(4)) return 0;
        // The casts keep a top byte of 0x80 or more from being shifted into the sign bit of an
        // int.
        uint32_t v = uint32_t(p[pos]) | (uint32_t(p[pos + 1]) << 8) | (uint32_t(p[pos + 2]) << 16) |
                     (uint32_t(p[pos + 3]) << 24);
        pos += 4;
        return v;
    }
    void bytes(void *dst, size_t n)
    {
        if (!need(n)) return;
        std::memcpy(dst, p + pos, n);
        pos += n;
    }
    void skip(size_t n)
    {
        if (need(n)) pos += n;
    }
};

int clampi(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Decodes one pattern's cells; false when its data runs past the block or its packed size.
bool read_pattern(reader &r, int file_channels, xm_pattern *pat, bool *odd_header)
{
    uint32_t header_length = r.u32();
    r.u8(); // packing type
    uint32_t rows = r.u16();
    uint32_t packed = r.u16();
    if (r.bad) return false;
    // The header is read as 4 + 1 + 2 + 2 = 9 bytes whatever length it states; a different low
    // byte is only reported, for a warning.
    if ((header_length & 0xFF) != 9) *odd_header = true;
    if (rows > uint32_t(XM_MAX_ROWS)) return false;
    pat->rows = int32_t(rows);
    if (!r.need(packed)) return false;
    // A packed size of 0 is an empty pattern: no cell data is stored.
    if (packed == 0) return true;
    // A second reader limited to the packed size keeps bad cell data from running into the next
    // pattern. The outer reader moves past the whole packed block, even if the cells use less of
    // it.
    reader cells{r.p + r.pos, packed, 0, false};
    r.pos += packed;
    for (uint32_t row = 0; row < rows; row++) {
        for (int c = 0; c < file_channels; c++) {
            uint8_t cell[5] = {0, 0, 0, 0, 0};
            uint8_t first = cells.u8();
            // With the top bit set, bits 0 to 4 tell which of the five cell bytes follow, and the
            // rest stay 0: 0x83 is followed by bytes 0 and 1 only. Without it, this byte is itself
            // cell byte 0 and four more follow.
            if (first & 0x80) {
                for (int k = 0; k < 5; k++) {
                    if (first & (1 << k)) cell[k] = cells.u8();
                }
            } else {
                cell[0] = first;
                for (int k = 1; k < 5; k++) cell[k] = cells.u8();
            }
            if (cells.bad) return false;
            // Cells outside the kept grid are still decoded above, because skipping them would
            // lose the place in the packed data.
            if (row < uint32_t(XM_ROWS) && c < XM_CHANNELS)
                std::memcpy(pat->cells[c][row], cell, 5);
        }
    }
    return true;
}

// Envelopes with no points, too many, or x not increasing are switched off.
void check_envelope(int32_t *count, const int32_t *x, int32_t *y)
{
    int n = *count;
    if (n < 1 || n > XM_ENVELOPE_POINTS) {
        *count = 0;
        return;
    }
    for (int i = 1; i < n; i++) {
        // Two points at the same x count as not increasing.
        if (x[i] <= x[i - 1]) {
            *count = 0;
            return;
        }
    }
    for (int i = 0; i < n; i++) y[i] = clampi(y[i], 0, 64);
}

struct sample_header {
    uint32_t length, loop_start, loop_length;
    // Raw file bytes; read_instrument reinterprets finetune and relative_note as signed when it
    // stores them.
    uint8_t volume, finetune, type, panning, relative_note;
    char name[22];
};

// Reads instrument ins in the file's layout: header, all sample headers, all sample data.
// Only the last sample is kept. Returns null or the reason for refusing.
const char *read_instrument(reader &r, xm_instrument *ins, bool *multi)
{
    // header_size counts from here, its own four bytes included.
    size_t start = r.pos;
    uint32_t header_size = r.u32();
    r.bytes(ins->name, 22);
    r.u8(); // instrument type
    uint32_t nsamples = r.u16();
    if (r.bad) return "file ends inside an instrument";
    if (header_size < XM_INSTRUMENT_MIN) return "instrument header too small";
    if (nsamples > uint32_t(XM_MAX_SAMPLES)) return "too many samples";
    if (nsamples > 0 && header_size < XM_INSTRUMENT_SAMPLED_MIN)
        return "instrument header too small";
    ins->nsamples = int32_t(nsamples);
    uint32_t sample_header_size = 0;
    if (nsamples > 0) {
        // From here to the fadeout word are 4 + 96 + 48 + 48 + 14 + 2 = 212 bytes, which with the
        // 29 before them make the 241 required above.
        sample_header_size = r.u32();
        r.skip(96); // note-to-sample map
        for (int i = 0; i < XM_ENVELOPE_POINTS; i++) {
            ins->vol_x[i] = int32_t(r.u16());
            ins->vol_y[i] = int32_t(r.u16());
        }
        for (int i = 0; i < XM_ENVELOPE_POINTS; i++) {
            ins->pan_x[i] = int32_t(r.u16());
            ins->pan_y[i] = int32_t(r.u16());
        }
        r.bytes(ins->params, 14);
        ins->fadeout = int32_t(r.u16());
        ins->nvolpoints = ins->params[0];
        ins->npanpoints = ins->params[1];
        check_envelope(&ins->nvolpoints, ins->vol_x, ins->vol_y);
        check_envelope(&ins->npanpoints, ins->pan_x, ins->pan_y);
    }
    if (r.bad || header_size > r.size - start) return "file ends inside an instrument";
    // Jumps by the stated size, not by what was read: a 263-byte header has its last 22 bytes
    // passed over. The minimum sizes checked above keep this from moving backwards.
    r.pos = start + header_size;
    if (nsamples == 0) return nullptr;
    if (nsamples > 1) *multi = true;
    if (sample_header_size > XM_MAX_SAMPLE_HEADER) return "sample header too large";
    // A stated size below 40 is taken as 40, since that many bytes are read per header; with 60,
    // the last 20 bytes of each are skipped.
    uint32_t stride = sample_header_size < XM_SAMPLE_HEADER ? XM_SAMPLE_HEADER : sample_header_size;

    sample_header last{};
    std::vector<uint32_t> lengths(nsamples);
    for (uint32_t k = 0; k < nsamples; k++) {
        size_t at = r.pos;
        sample_header h{};
        h.length = r.u32();
        h.loop_start = r.u32();
        h.loop_length = r.u32();
        h.volume = r.u8();
        h.finetune = r.u8();
        h.type = r.u8();
        h.panning = r.u8();
        h.relative_note = r.u8();
        r.u8(); // reserved
        r.bytes(h.name, 22);
        if (r.bad || stride > r.size - at) return "file ends inside a sample header";
        r.pos = at + stride;
        lengths[k] = h.length;
        last = h;
    }
    // The sample data blocks follow all the headers in the same order, so every block but the last
    // is stepped over.
    for (uint32_t k = 0; k + 1 < nsamples; k++) {
        if (!r.need(lengths[k])) return "sample data past the end of the file";
        r.pos += lengths[k];
    }
    // Must pass before the decoding below, which reads src without further checks. It also bounds
    // the length by the block size, so the int32_t casts cannot overflow.
    if (!r.need(last.length)) return "sample data past the end of the file";

    std::memcpy(ins->sample_name, last.name, 22);
    ins->volume = clampi(last.volume, 0, 64);
    ins->finetune = int8_t(last.finetune);
    ins->type = last.type;
    ins->panning = last.panning;
    ins->relative_note = int8_t(last.relative_note);
    ins->bits = (last.type & 0x10) ? 16 : 8;
    uint32_t width = uint32_t(ins->bits / 8);
    // The file counts bytes, while the module keeps samples: 1000 bytes of 16-bit data are 500
    // samples.
    uint32_t length = last.length / width;
    uint64_t loop_start = last.loop_start / width;
    uint64_t loop_length = last.loop_length / width;
    // A loop starting past the end is removed and one running over it is cut: with 500 samples,
    // start 400 and length 200 become 400 and 100. The 64-bit values keep the sum from wrapping.
    if (loop_start >= length) loop_start = loop_length = 0;
    if (loop_start + loop_length > length) loop_length = length - loop_start;
    ins->length = int32_t(length);
    ins->loop_start = int32_t(loop_start);
    ins->loop_length = int32_t(loop_length);

    const uint8_t *src = r.p + r.pos;
    // Advances by the stored byte count, so an odd byte left over in 16-bit data is passed over
    // too, and before the early return for an empty sample.
    r.pos += last.length;
    if (length == 0) return nullptr;
    ins->data = static_cast<int16_t *>(std::malloc((size_t(length) + 1) * sizeof(int16_t)));
    if (!ins->data) return "out of memory";
    if (ins->bits == 16) {
        // Samples are stored as differences from the one before: 16 then -1 decodes to 16, 15. The
        // unsigned sum wraps at 16 bits, as the format expects.
        uint16_t acc = 0;
        for (uint32_t i = 0; i < length; i++) {
            acc = uint16_t(acc + (src[2 * i] | (src[2 * i + 1] << 8)));
            ins->data[i] = int16_t(acc);
        }
    } else {
        uint8_t acc = 0;
        for (uint32_t i = 0; i < length; i++) {
            acc = uint8_t(acc + src[i]);
            // 8-bit samples are widened but not scaled, so they stay within -128 to 127; ins->bits
            // records which range applies.
            ins->data[i] = int8_t(acc);
        }
    }
    // The extra entry repeats the first sample, so reading one past the last sample stays inside
    // the allocation.
    ins->data[length] = ins->data[0];
    return nullptr;
}

// Counted during parsing and logged by the caller only once the whole module is accepted.
struct parse_notes {
    int odd_pattern_headers = 0;
    int multi_sample_instruments = 0;
};

// Fills the zeroed module m and returns null, or the reason for refusing. Each array is stored in
// m as soon as it is allocated, so after a refusal the caller can hand the partly built module to
// ruko_destroy_xm. used is set only on success.
const char *parse_xm(const uint8_t *data, size_t size, xm_module *m, size_t *used,
                     parse_notes *notes)
{
    reader r{data, size, 0, false};
    r.skip(17);
    r.bytes(m->name, 20);
    // 17 + 20 + 27 bytes put the song length at offset 64; eight words and the 256-byte order
    // table then end the header at 336.
    r.skip(1 + 20 + 6);
    uint32_t song_length = r.u16();
    m->restart = int32_t(r.u16());
    uint32_t channels = r.u16();
    uint32_t npatterns = r.u16();
    uint32_t ninstruments = r.u16();
    m->flags = int32_t(r.u16());
    int speed = int(r.u16());
    int bpm = int(r.u16());
    r.bytes(m->order, 256);
    if (r.bad) return "file ends inside the header";
    if (channels > uint32_t(XM_FILE_CHANNELS)) return "too many channels";
    if (npatterns > uint32_t(XM_MAX_PATTERNS)) return "too many patterns";
    if (ninstruments > uint32_t(XM_MAX_INSTRUMENTS)) return "too many instruments";
    // Channels past the eighth are read and dropped; odd tempos are brought into range.
    m->song_length = int32_t(song_length > 256 ? 256 : song_length);
    m->channels = int32_t(channels > uint32_t(XM_CHANNELS) ? XM_CHANNELS : channels);
    m->speed = clampi(speed, 1, 31);
    m->bpm = clampi(bpm, 32, 255);

    m->npatterns = int32_t(npatterns);
    // With no patterns the pointer stays null, as calloc of zero entries may return null and be
    // mistaken for lack of memory.
    if (npatterns) {
        m->patterns = static_cast<xm_pattern *>(std::calloc(npatterns, sizeof(xm_pattern)));
        if (!m->patterns) return "out of memory";
    }
    for (uint32_t i = 0; i < npatterns; i++) {
        bool odd = false;
        // Takes the file's channel count, not the trimmed m->channels: walking a 12-channel
        // pattern as 8 would misplace every row after the first.
        if (!read_pattern(r, int(channels), &m->patterns[i], &odd))
            return "pattern data past its size or the file";
        if (odd) notes->odd_pattern_headers++;
    }

    m->ninstruments = int32_t(ninstruments);
    // Every instrument byte a cell can hold names an entry; those past the file's are silent.
    m->instruments = static_cast<xm_instrument *>(std::calloc(256, sizeof(xm_instrument)));
    if (!m->instruments) return "out of memory";
    for (uint32_t i = 1; i <= ninstruments; i++) {
        bool multi = false;
        if (const char *why = read_instrument(r, &m->instruments[i], &multi)) return why;
        if (multi) notes->multi_sample_instruments++;
    }
    *used = r.pos;
    return nullptr;
}

} // namespace

void ruko_destroy_xm(xm_module *module)
{
    if (!module) return;
    if (module->instruments) {
        // All 256 entries are visited whatever ninstruments says; unused ones hold null, which
        // free ignores.
        for (int i = 0; i < 256; i++) std::free(module->instruments[i].data);
    }
    std::free(module->instruments);
    std::free(module->patterns);
    std::free(module);
}

// Reads the rest of the stream, as the module's length is known only after parsing, then seeks
// back over what was not used. A refused module leaves the stream where it began.
xm_module *ruko_load_xm_from_file(ruko_file *stream)
{
    if (!stream) return nullptr;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    for (;;) {
        int got = ruko_fread(chunk, 1, int(sizeof chunk), stream);
        if (got <= 0) break;
        data.insert(data.end(), chunk, chunk + got);
        // Stops at most one chunk past the limit, which is enough to refuse the data and keeps the
        // int casts of its size below in range.
        if (data.size() > XM_MAX_FILE) break;
    }
    auto *m = static_cast<xm_module *>(std::calloc(1, sizeof(xm_module)));
    const char *why = nullptr;
    size_t used = 0;
    parse_notes notes;
    if (!m) {
        why = "out of memory";
    } else if (data.size() > XM_MAX_FILE) {
        why = "file too large";
    } else {
        why = parse_xm(data.data(), data.size(), m, &used, &notes);
    }
    if (why) {
        ruko_debugf("ruko_load_xm_from_file: refused: %s\n", why);
        ruko_destroy_xm(m);
        ruko_fseek(stream, -int(data.size()), 1);
        return nullptr;
    }
    for (int i = 0; i < notes.odd_pattern_headers; i++)
        ruko_debug("** ruko_load_xm warning: pattern reader failure!\n");
    for (int i = 0; i < notes.multi_sample_instruments; i++)
        ruko_debug(
            "** xm loader: can't support multi-sample instrument (using last stored sample)\n");
    // Leave the stream just after the module, as a reader of the file's own length would.
    ruko_fseek(stream, -int(data.size() - used), 1);
    return m;
}

xm_module *ruko_load_xm(const char *path)
{
    ruko_file *f = path ? ruko_fopen(path, "rb") : nullptr;
    if (!f) {
        ruko_debug("could not open\n");
        return nullptr;
    }
    xm_module *m = ruko_load_xm_from_file(f);
    ruko_fclose(f);
    return m;
}

int ruko_calculate_xm_length(xm_module *module)
{
    if (!module || module->song_length < 1 || module->bpm < 1) return 0;
    // Estimates the length in samples at 22050 Hz, taking 64 rows per order entry and a constant
    // tempo. At bpm 125 a tick is 110250 / 250 = 441 samples; speed 6 and 10 entries give 441 *
    // 384 * 10 = 1693440, or 76.8 seconds.
    int64_t len =
        int64_t(110250 / (2 * module->bpm)) * (int64_t(module->speed) * 64) * module->song_length;
    return len > INT32_MAX ? INT32_MAX : int(len);
}
