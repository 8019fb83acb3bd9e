// The XM module loader and player: modules read from streams, rendered a chunk at a time.
#pragma once
#include <cstdint>

struct ruko_file;

// Largest counts the player holds; the loader refuses or clamps anything beyond them.
constexpr int XM_CHANNELS = 8;
constexpr int XM_ROWS = 64;
constexpr int XM_ENVELOPE_POINTS = 12;
// Samples in one tick at the slowest tempo the player accepts (32 BPM at 22050 Hz is 1722).
constexpr int XM_TICK_MAX = 2048;
constexpr int XM_CROSSFADE = 128;

struct xm_pattern {
    int32_t rows;
    // channel by channel: [channel][row][note, instrument, volume, effect, parameter]
    uint8_t cells[XM_CHANNELS][XM_ROWS][5];
};

struct xm_instrument {
    char name[32];
    char sample_name[32];
    int32_t nsamples;
    int32_t length; // in samples
    int16_t *data;  // length samples plus one guard sample; 8-bit samples hold their byte value
    int32_t loop_start;
    int32_t loop_length;
    int32_t volume;
    int32_t finetune;
    int32_t type;
    int32_t panning;
    int32_t relative_note;
    int32_t bits;
    uint8_t params[14]; // point counts, sustain/loop points, envelope types, vibrato
    int32_t fadeout;
    int32_t nvolpoints;
    int32_t vol_x[XM_ENVELOPE_POINTS];
    int32_t vol_y[XM_ENVELOPE_POINTS];
    int32_t npanpoints;
    int32_t pan_x[XM_ENVELOPE_POINTS];
    int32_t pan_y[XM_ENVELOPE_POINTS];
};

struct xm_module {
    char name[32];
    int32_t song_length;
    int32_t restart;
    int32_t channels;
    int32_t flags;
    int32_t speed;
    int32_t bpm;
    int32_t npatterns;
    xm_pattern *patterns;
    int32_t ninstruments;
    xm_instrument *instruments; // 256 entries, one per instrument byte; 0 and those past
                                // ninstruments are silent
    uint8_t order[256];
};

struct xm_channel {
    int32_t index;
    int32_t instrument;
    int32_t volume;
    int32_t env;
    int32_t env_point;
    int32_t env_tick;
    int32_t effect;
    int32_t param;
    int32_t prev_effect;
    int32_t prev_param;
    int32_t pos;
    int32_t frac;
    int32_t delta;
    int32_t vib_phase;
    int32_t note;
    int32_t pitch;
    int32_t porta_target;
    int16_t buffer[XM_TICK_MAX];
};

struct xm_playstate {
    xm_module *module;
    xm_channel channel[XM_CHANNELS];
    xm_channel shadow[XM_CHANNELS];
    int32_t position;
    int32_t row;
    int32_t tick;
    int32_t speed;
    int32_t samples_per_tick;
    int32_t jump;
    int32_t tick_pos;
    int32_t loop;
    int32_t playing;
    int16_t mix[XM_TICK_MAX]; // the current tick, mixed
    int32_t acc[XM_TICK_MAX]; // the channels' sum while a tick is mixed
};

// Reads a module from the stream's position and leaves the stream just after it.
// A module that cannot be read safely is refused: null, with one log line.
xm_module *ruko_load_xm_from_file(ruko_file *stream);
// Opens path and loads it; null (and "could not open") when it cannot be opened.
xm_module *ruko_load_xm(const char *path);
void ruko_destroy_xm(xm_module *module);

// Prepares state to play module from position 0 at rate output samples per second.
void ruko_mix_xm_init(xm_module *module, xm_playstate *state, int rate);
// Renders the next n samples into buffer; returns how many were written, fewer than n
// only when the song ended without loop (then `playing` is cleared).
int ruko_mix_xm_chunk(xm_playstate *state, int16_t *buffer, int n);
// The song's length in output samples at 22050 Hz.
int ruko_calculate_xm_length(xm_module *module);

// Set by tests: mix every tick the plain way, one sample and one channel at a time, so the
// usual mixing (which skips work that cannot change the result) can be compared with it.
extern bool ruko_xm_plain_render;
