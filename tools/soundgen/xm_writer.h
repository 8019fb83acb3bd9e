// Writing FastTracker 2 extended modules (XM) restricted to what the game's player plays.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int xmw_rows = 64;
constexpr int xmw_max_channels = 8;

struct xmw_cell {
    uint8_t note = 0;       // 1..96, 1 = C-0; 0 = none
    uint8_t instrument = 0; // 1-based; 0 = none
    uint8_t volume = 0;     // volume column: 0x10..0x50 sets 0..64; 0 = none
    uint8_t effect = 0;
    uint8_t param = 0;
};

// Effects the player honours.
enum : uint8_t {
    xmw_arpeggio = 0,
    xmw_porta_up = 1,
    xmw_porta_down = 2,
    xmw_tone_porta = 3,
    xmw_vibrato = 4
};

struct xmw_pattern {
    std::string name;
    std::vector<xmw_cell> cells; // xmw_rows x channels, row by row
};

struct xmw_instrument {
    std::string name;
    std::vector<int16_t> sample;
    int loop_start = 0, loop_length = 0; // in samples; 0 length = one-shot
    int volume = 64;
    int relative_note = 0;
    std::vector<std::pair<int, int>> envelope; // (tick, level 0..64); empty = off
};

struct xmw_module {
    std::string name;
    int channels = 8;
    int speed = 6;
    int bpm = 125;
    std::vector<int> order; // pattern numbers
    std::vector<xmw_pattern> patterns;
    std::vector<xmw_instrument> instruments; // instrument 1 is instruments[0]
};

// Checks that the module stays inside what the game's player and standard players agree on:
// at most 8 channels, 64-row patterns, order entries that exist, one looped or one-shot 16-bit
// sample per instrument, up to 12 envelope points with rising ticks, set-volume only in the
// volume column, only the effects above, vibrato with both speed and depth, and no arpeggio
// straight after another effect on its channel (the player would continue that effect instead).
// False with a reason in err.
bool xmw_check(const xmw_module &m, std::string &err);

// The module as XM file bytes (linear frequency table, restart position 0). Call xmw_check first.
std::vector<uint8_t> xmw_write(const xmw_module &m);

// The pieces xmw_write is made of, each writing its fields as given, for writers that need
// every field in their hands (the audio tests build damaged modules from them).
struct xmw_header {
    std::string name, tracker;
    int song_length = 0, restart = 0, channels = 0, patterns = 0, instruments = 0;
    int flags = 1; // 1: linear frequency table
    int speed = 6, bpm = 125;
    std::vector<int> order; // entries past the 256th are not written; missing ones are 0
};
// The 336 bytes from "Extended Module: " to the end of the order table.
void xmw_put_header(std::vector<uint8_t> &b, const xmw_header &h);
// One packed cell: a flag byte (0x80 and bit i for each field i that is not 0), then those fields.
void xmw_pack_cell(std::vector<uint8_t> &b, const uint8_t fields[5]);
// A pattern's header (packing type 0); its packed data follows.
void xmw_put_pattern_header(std::vector<uint8_t> &b, uint32_t header_length, int rows,
                            unsigned packed_size);

struct xmw_instrument_header {
    std::string name;
    int samples = 1;
    uint32_t size = 263; // stored, and padded up to with zero bytes
    uint32_t sample_header_size = 40;
    std::vector<std::pair<int, int>> envelope; // volume points, up to 12 written
    int points = 0;                            // stored number of volume points
    bool envelope_on = false;
};
// An instrument's header; the note map, envelopes and fadeout only when it has samples.
void xmw_put_instrument_header(std::vector<uint8_t> &b, const xmw_instrument_header &h);

struct xmw_sample_header {
    uint32_t length = 0, loop_start = 0, loop_length = 0; // in bytes
    int volume = 64, finetune = 0;
    int type = 0x10; // loop type 0-2, 0x10 for 16-bit data
    int relative_note = 0;
    std::string name;
    uint32_t size = 40; // padded up to with zero bytes
};
void xmw_put_sample_header(std::vector<uint8_t> &b, const xmw_sample_header &h);

// Length of one pass of the song in output samples at 22050 Hz, as the player counts it.
long xmw_song_samples(const xmw_module &m);
