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

// Length of one pass of the song in output samples at 22050 Hz, as the player counts it.
long xmw_song_samples(const xmw_module &m);
