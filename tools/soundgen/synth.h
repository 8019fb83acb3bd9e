// The project's small synthesiser: layered oscillators with envelopes and filters, rendered at
// 22050 Hz.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int synth_rate = 22050;

enum class wave_kind { sine, triangle, saw, square, pulse, noise };

// One layer of a sound: an oscillator with a pitch glide, an amplitude envelope and filters.
// Times are in seconds, frequencies in hertz, gains in decibels.
struct voice {
    wave_kind wave = wave_kind::sine;
    double start = 0; // when the layer begins
    double dur = 0.1; // time from the start to the release
    double freq = 440;
    double freq_to = 0;        // glide target over `dur`; 0 keeps the pitch
    bool glide_linear = false; // glide in hertz instead of in pitch
    double gain_db = 0;
    double attack = 0.002;                // linear rise to full level
    double decay = 0;                     // time constant of the fall towards `sustain`; 0 = none
    double sustain = 1;                   // level the decay settles at (0..1)
    double release = 0.02;                // smooth fall to silence after `dur`
    double vib_rate = 0, vib_depth = 0;   // vibrato: hertz, semitones
    double trem_rate = 0, trem_depth = 0; // tremolo: hertz, 0..1
    double duty = 0.5;                    // pulse width of `pulse`
    double fm_ratio = 0, fm_index = 0;    // sine modulator at freq x ratio; 0 = no FM
    double fm_decay = 0;                  // time constant of the modulation index; 0 = steady
    double lowpass = 0, lowpass_to = 0;   // cutoff and its sweep target over the layer; 0 = off
    double resonance = 0.707;             // Q of the low-pass
    double highpass = 0;
    int unison = 1; // copies spread over +-detune cents
    double detune = 0;
    uint32_t seed = 1; // noise generator seed, so every build makes the same bytes
};

// A whole sound: the sum of its layers, finished so it starts and ends without a click.
struct patch {
    std::vector<voice> voices;
    double length = 0;   // 0 = until the last layer has faded
    double peak_db = -6; // the finished sound is scaled so its highest sample sits here
    double fade_in = 0.001, fade_out = 0.004;
    // Seamless loop: the sound repeats from `loop_start`; 0 length = one-shot.
    double loop_start = 0, loop_length = 0;
};

// Renders the patch to floating-point samples (no normalisation). When the patch loops, the
// result holds exactly the samples up to the loop end, and `loop_start_out`/`loop_len_out`
// give the loop in samples; every oscillator is retuned to a whole number of cycles per loop
// and the tail is crossfaded over the loop's start, so the join is seamless.
std::vector<double> synth_render(const patch &p, int *loop_start_out = nullptr,
                                 int *loop_len_out = nullptr);

// Renders and scales to the patch's peak level, as 16-bit samples.
std::vector<int16_t> synth_render_16(const patch &p, int *loop_start_out = nullptr,
                                     int *loop_len_out = nullptr);

// Peak of a block in dBFS (-inf for silence).
double synth_peak_db(const std::vector<int16_t> &s);
double synth_rms_db(const std::vector<int16_t> &s);
