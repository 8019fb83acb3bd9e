// The project's small synthesiser: layered oscillators with envelopes and filters, rendered at
// 22050 Hz.
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a patch into samples. synth_render works out the loop and buffer sizes, has render_voice
// add each layer into one buffer of doubles, then blends the loop join, trims and fades;
// synth_render_16 calls it and scales the result to 16 bits. For a looping patch the loop's repeat
// rate in hertz, the quantum, is handed down so that snap can move frequencies to whole multiples
// of it; a quantum of 0 leaves them as they are. Noise and filter state live inside the calls, so
// the same patch gives the same samples each time.
constexpr double two_pi = 6.283185307179586;

// RBJ biquad, direct form I.
struct biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // Changes only the coefficients and leaves the history alone, so it can be called in
    // mid-sound. The cutoff is held to 10..9922.5 Hz, below half the sample rate; q must not be 0.
    void set(bool high, double fc, double q)
    {
        fc = std::clamp(fc, 10.0, synth_rate * 0.45);
        double w0 = two_pi * fc / synth_rate;
        double c = std::cos(w0), alpha = std::sin(w0) / (2 * q);
        double a0 = 1 + alpha;
        if (high) {
            b0 = (1 + c) / 2 / a0;
            b1 = -(1 + c) / a0;
        } else {
            b0 = (1 - c) / 2 / a0;
            b1 = (1 - c) / a0;
        }
        b2 = b0;
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }
    double run(double x)
    {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Softens the step of a saw or pulse at its wrap, which would otherwise alias loudly at 22 kHz.
double poly_blep(double t, double dt)
{
    // Just after the wrap the correction runs from -1 up to 0 over one sample step, and just
    // before it from 0 up to 1. A saw thus passes through 0 at the wrap from both sides instead of
    // jumping from 1 to -1.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// ph is the phase in 0..1 and dt the cycles per sample, which sets the width of the softened
// steps. Noise gives 0 here because render_voice makes it from its own generator.
double oscillate(wave_kind w, double ph, double dt, double duty)
{
    switch (w) {
    case wave_kind::sine: return std::sin(two_pi * ph);
    case wave_kind::triangle: {
        // Shifted a quarter so it starts at zero, rising, like the sine.
        double q = std::fmod(ph + 0.75, 1.0);
        return 1 - 4 * std::fabs(q - 0.5);
    }
    case wave_kind::saw: return 2 * ph - 1 - poly_blep(ph, dt);
    case wave_kind::square:
    case wave_kind::pulse: {
        double d = w == wave_kind::square ? 0.5 : duty;
        double v = ph < d ? 1 : -1;
        v += poly_blep(ph, dt);
        // The falling edge sits at ph = d, so the phase is shifted to put that edge at 0, where
        // poly_blep expects a step; the sign is opposite to that of the rising edge.
        v -= poly_blep(std::fmod(ph + 1 - d, 1.0), dt);
        return v;
    }
    case wave_kind::noise: return 0;
    }
    return 0;
}

// Level at t seconds into the layer. Decay is exponential: after one decay time about 37% of the
// distance from 1 to sustain is left.
double envelope(const voice &v, double t)
{
    auto held = [&](double u) {
        if (u < v.attack) return u / v.attack;
        if (v.decay <= 0) return 1.0;
        return v.sustain + (1 - v.sustain) * std::exp(-(u - v.attack) / v.decay);
    };
    if (t < v.dur) return held(t);
    if (v.release <= 0) return 0;
    double r = (t - v.dur) / v.release;
    if (r >= 1) return 0;
    // The release starts from the level reached at dur, so a layer that ends during its attack
    // does not jump. The squared fall leaves a quarter of that level halfway through.
    return held(v.dur) * (1 - r) * (1 - r);
}

// Rounds a frequency to a whole number of cycles per loop (quantum q hertz); never to zero.
double snap(double f, double q)
{
    // With q = 2, 441.4 Hz is 220.7 cycles, rounded to 221, giving 442 Hz; 0.5 Hz would round to 0
    // cycles and is lifted to one, 2 Hz.
    if (q <= 0 || f <= 0) return f;
    return std::max(1.0, std::round(f / q)) * q;
}

// Adds to what out already holds, so layers can be mixed by calling this in turn. It does not
// apply v.highpass; synth_render does that on a separate buffer.
void render_voice(const voice &v0, double quantum, std::vector<double> &out)
{
    voice v = v0;
    v.freq = snap(v.freq, quantum);
    if (v.freq_to > 0) v.freq_to = snap(v.freq_to, quantum);
    v.vib_rate = snap(v.vib_rate, quantum);
    v.trem_rate = snap(v.trem_rate, quantum);
    double gain = std::pow(10.0, v.gain_db / 20);
    long first = std::lround(v.start * synth_rate);
    long count = std::lround((v.dur + v.release) * synth_rate);
    if (first < 0 || count <= 0) return;
    int copies = std::max(1, v.unison);
    // The xorshift generator would stay at 0 for ever if started there. It is seeded once for the
    // layer, so unison copies of noise differ from each other.
    uint32_t rng = v.seed ? v.seed : 1;
    biquad lp;
    for (int c = 0; c < copies; c++) {
        // Spreads the copies evenly: three copies with detune 10 lie at -10, 0 and +10 cents.
        double cents = copies > 1 ? v.detune * (2.0 * c / (copies - 1) - 1) : 0;
        double ratio = std::pow(2.0, cents / 1200);
        // Copies start at spread phases, except in a loop, where every partial starts at zero so
        // the loop's first sample is near silence.
        double ph = quantum > 0 ? 0 : std::fmod(c * 0.37, 1.0);
        double mph = 0;
        lp = biquad();
        for (long i = 0; i < count; i++) {
            long at = first + i;
            if (at >= (long)out.size()) break;
            double t = (double)i / synth_rate;
            // Progress of the pitch glide and filter sweep, 0 to 1 over dur; it stays at 1 during
            // the release.
            double x = v.dur > 0 ? std::min(1.0, t / v.dur) : 1;
            double f = v.freq;
            if (v.freq_to > 0)
                f = v.glide_linear ? v.freq + (v.freq_to - v.freq) * x
                                   : v.freq * std::pow(v.freq_to / v.freq, x);
            if (v.vib_depth != 0)
                f *= std::pow(2.0, v.vib_depth * std::sin(two_pi * v.vib_rate * t) / 12);
            f = quantum > 0 && c > 0 ? snap(f * ratio, quantum) : f * ratio;
            // The cap of half a cycle per sample keeps the two ends of poly_blep from overlapping.
            double dt = std::min(0.5, f / synth_rate);
            double s;
            if (v.wave == wave_kind::noise) {
                rng ^= rng << 13;
                rng ^= rng >> 17;
                rng ^= rng << 5;
                s = (rng / 4294967296.0) * 2 - 1;
            } else if (v.fm_ratio > 0) {
                double index = v.fm_decay > 0 ? v.fm_index * std::exp(-t / v.fm_decay) : v.fm_index;
                s = std::sin(two_pi * ph + index * std::sin(two_pi * mph));
                mph += (quantum > 0 ? snap(f * v.fm_ratio, quantum) : f * v.fm_ratio) / synth_rate;
                mph -= std::floor(mph);
            } else {
                s = oscillate(v.wave, ph, dt, v.duty);
            }
            // Phase is accumulated step by step rather than computed from t, so a change of
            // frequency bends the wave without a jump. It advances after the sample is taken, so
            // the first sample uses the starting phase.
            ph += f / synth_rate;
            ph -= std::floor(ph);
            if (v.lowpass > 0) {
                // The cutoff is recomputed every 16 samples, about 1378 times a second, to spare
                // the trigonometry. Sample 0 is included, so the filter is set before its first
                // use.
                if (i % 16 == 0) {
                    double fc = v.lowpass_to > 0 ? v.lowpass * std::pow(v.lowpass_to / v.lowpass, x)
                                                 : v.lowpass;
                    // The filter's history has to survive the change of coefficients; clearing it
                    // would click at each step of a sweep.
                    double y1 = lp.y1, y2 = lp.y2, x1 = lp.x1, x2 = lp.x2;
                    lp.set(false, fc, v.resonance);
                    lp.y1 = y1, lp.y2 = y2, lp.x1 = x1, lp.x2 = x2;
                }
                s = lp.run(s);
            }
            double a = envelope(v, t);
            if (v.trem_depth > 0)
                a *= 1 - v.trem_depth * (0.5 - 0.5 * std::cos(two_pi * v.trem_rate * t));
            // Dividing by the number of copies keeps unison from raising the highest possible
            // level.
            out[at] += s * a * gain / copies;
        }
    }
}

} // namespace

std::vector<double> synth_render(const patch &p, int *loop_start_out, int *loop_len_out)
{
    bool loops = p.loop_length > 0;
    long ls = 0, ll = 0, xfade = 0;
    double quantum = 0;
    if (loops) {
        ls = std::lround(p.loop_start * synth_rate);
        ll = std::lround(p.loop_length * synth_rate);
        // Pick the loop length near the asked one that fits the first layer's pitch best, so
        // retuning every partial to whole cycles barely moves it.
        if (!p.voices.empty() && p.voices[0].freq > 0) {
            double f = p.voices[0].freq;
            long best = ll;
            double best_err = 1e9;
            // Tries lengths within 10% of the asked one. For 441 Hz (50 samples a cycle) and 441
            // samples asked, it searches 397..485; 400 and 450 both fit exactly, and the strict
            // comparison keeps the first, 400.
            for (long m = ll - ll / 10; m <= ll + ll / 10; m++) {
                double cycles = f * m / synth_rate;
                // The error is relative to the cycle count, so it measures how far the pitch must
                // move: a tenth of a cycle matters less in a long loop.
                double err = std::fabs(cycles - std::round(cycles)) / cycles;
                if (err < best_err) best_err = err, best = m;
            }
            ll = best;
        }
        quantum = (double)synth_rate / ll;
        // A quarter of the loop, at most 1102 samples (50 ms). This many extra samples are
        // rendered past the loop's end for the blend that needs them.
        xfade = std::min<long>(ll / 4, synth_rate / 20);
    }
    long total;
    if (loops) {
        total = ls + ll + xfade;
    } else if (p.length > 0) {
        total = std::lround(p.length * synth_rate);
    } else {
        double end = 0;
        for (const voice &v : p.voices) end = std::max(end, v.start + v.dur + v.release);
        total = std::lround(end * synth_rate);
    }
    // At least one sample, so a patch without voices still gives a silent sample instead of an
    // empty result.
    std::vector<double> out(std::max<long>(total, 1), 0.0);
    for (const voice &v : p.voices) {
        if (v.highpass > 0) {
            // The layer is rendered alone first, since filtering out directly would also filter
            // the layers already mixed into it.
            std::vector<double> layer(out.size(), 0.0);
            voice dry = v;
            dry.highpass = 0;
            render_voice(dry, quantum, layer);
            biquad hp;
            hp.set(true, v.highpass, 0.707);
            for (size_t i = 0; i < out.size(); i++) out[i] += hp.run(layer[i]);
        } else {
            render_voice(v, quantum, out);
        }
    }
    if (loops) {
        long le = ls + ll;
        if (ls >= xfade) {
            // The loop's end fades into what leads up to its start, so both the first pass and
            // every repeat run on without a step.
            for (long i = 0; i < xfade; i++) {
                double w = (i + 0.5) / xfade;
                // With ls = 1000 and ll = 4000, xfade is 1000: samples 4000..4999 fade into
                // 0..999, so the last one nearly equals sample 999, which leads into the loop
                // start at 1000.
                out[le - xfade + i] = out[le - xfade + i] * (1 - w) + out[ls - xfade + i] * w;
            }
        } else {
            // No room before the start: blend the overhang past the end into the loop's head
            // instead.
            for (long i = 0; i < xfade; i++) {
                double w = (i + 0.5) / xfade;
                // With ls = 0 and ll = 4000, samples 0..999 start out as 4000..4999, so sample 0
                // carries on from 3999.
                out[ls + i] = out[ls + i] * w + out[le + i] * (1 - w);
            }
        }
        out.resize(le);
        if (loop_start_out) *loop_start_out = (int)ls;
        if (loop_len_out) *loop_len_out = (int)ll;
    } else {
        if (loop_start_out) *loop_start_out = 0;
        if (loop_len_out) *loop_len_out = 0;
    }
    // Start and end on silence; a looping sound only fades in when the loop starts later.
    long n = out.size();
    // Each fade takes at most half the sound, so the two cannot overlap. A fade of 0 samples skips
    // its loop and with it the division.
    long fi = std::min<long>(n / 2, std::lround(p.fade_in * synth_rate));
    if (!loops || ls > 0)
        for (long i = 0; i < fi; i++) out[i] *= (double)i / fi;
    if (!loops) {
        long fo = std::min<long>(n / 2, std::lround(p.fade_out * synth_rate));
        for (long i = 0; i < fo; i++) out[n - 1 - i] *= (double)i / fo;
    }
    return out;
}

std::vector<int16_t> synth_render_16(const patch &p, int *loop_start_out, int *loop_len_out)
{
    std::vector<double> f = synth_render(p, loop_start_out, loop_len_out);
    double peak = 0;
    for (double s : f) peak = std::max(peak, std::fabs(s));
    // For a peak_db of -6 the highest sample lands near 16422. Silence gets a scale of 0, which
    // avoids dividing by its peak; a peak_db above 0 is clipped by the clamp below.
    double scale = peak > 0 ? std::pow(10.0, p.peak_db / 20) * 32767 / peak : 0;
    std::vector<int16_t> out(f.size());
    for (size_t i = 0; i < f.size(); i++)
        out[i] = (int16_t)std::clamp<long>(std::lround(f[i] * scale), -32767, 32767);
    return out;
}

double synth_peak_db(const std::vector<int16_t> &s)
{
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs((int)v));
    return peak ? 20 * std::log10(peak / 32767.0) : -INFINITY;
}

// Average level against 32767: a full-scale square wave reads 0 dB and a full-scale sine about -3
// dB. Empty or silent input gives minus infinity.
double synth_rms_db(const std::vector<int16_t> &s)
{
    if (s.empty()) return -INFINITY;
    double sum = 0;
    for (int16_t v : s) sum += (double)v * v;
    double rms = std::sqrt(sum / s.size());
    return rms > 0 ? 20 * std::log10(rms / 32767.0) : -INFINITY;
}
