// The XM player: rows, tick effects, envelopes and per-tick rendering with a crossfade.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/audio/xm.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define XM_HAVE_AVX2_PATH 1
#endif

bool ruko_xm_plain_render = false;

namespace {

const int ptab[96] = {907, 900, 894, 887, 881, 875, 868, 862, 856, 850, 844, 838, 832, 826,
                      820, 814, 808, 802, 796, 791, 785, 779, 774, 768, 762, 757, 752, 746,
                      741, 736, 730, 725, 720, 715, 709, 704, 699, 694, 689, 684, 678, 675,
                      670, 665, 660, 655, 651, 646, 640, 636, 632, 628, 623, 619, 614, 610,
                      604, 601, 597, 592, 588, 584, 580, 575, 570, 567, 563, 559, 555, 551,
                      547, 543, 538, 535, 532, 528, 524, 520, 516, 513, 508, 505, 502, 498,
                      494, 491, 487, 484, 480, 477, 474, 470, 467, 463, 460, 457};

// Portamentos may slide a long time; the pitch is held within 128 semitones either way
// so the sums stay far from overflow.
constexpr int PITCH_LIMIT = 128 * 256;
// At most 64 source samples per output sample; keeps the position sums in 32 bits.
constexpr int DELTA_MAX = 1 << 30;

int clampi(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Moves whole semitones of pitch into note, leaving pitch in 0..255.
void normalise(int &note, int &pitch)
{
    note += pitch >> 8;
    pitch &= 255;
}

const xm_instrument *instrument_of(const xm_playstate *s, const xm_channel &ch)
{
    return ch.instrument ? &s->module->instruments[ch.instrument & 255] : nullptr;
}

void read_row(xm_playstate *s, xm_channel &ch)
{
    static const uint8_t empty[5] = {0, 0, 0, 0, 0};
    const xm_module *m = s->module;
    int pattern = m->order[s->position & 255];
    const uint8_t *cell =
        pattern < m->npatterns ? m->patterns[pattern].cells[ch.index][s->row] : empty;
    int note = cell[0], instrument = cell[1], vol = cell[2], effect = cell[3], param = cell[4];

    ch.prev_effect = ch.effect;
    ch.prev_param = ch.param;
    if (instrument) ch.instrument = instrument;
    if (ch.instrument || effect == 11) {
        if (effect || param) {
            if (effect) ch.effect = effect;
            if (param) ch.param = param;
        } else {
            ch.effect = 0;
            ch.param = 0;
        }
        if (note) {
            if (ch.effect == 3) {
                ch.porta_target = note;
                ch.env_point = ch.env_tick = 0;
            } else {
                ch.note = note;
                if (const xm_instrument *ins = instrument_of(s, ch)) {
                    ch.pitch = ch.pos = ch.frac = ch.vib_phase = ch.env_point = ch.env_tick = 0;
                    ch.volume = ins->volume;
                }
            }
        }
        // Only the set-volume range 0x10..0x50 is meant; anything else is held to 0..64.
        if (vol) ch.volume = clampi(vol - 16, 0, 64);
    }
    if (ch.prev_effect == 11) {
        s->jump = ch.prev_param;
        ch.effect = ch.prev_effect = ch.prev_param = 0;
    }
}

void tone_portamento(xm_channel &ch)
{
    int step = ch.param * 16;
    if (ch.note < ch.porta_target) {
        ch.pitch += step;
        normalise(ch.note, ch.pitch);
        if (ch.note >= ch.porta_target) {
            ch.note = ch.porta_target;
            ch.pitch = 0;
        }
    } else if (ch.note > ch.porta_target || ch.pitch != 0) {
        ch.pitch -= step;
        normalise(ch.note, ch.pitch);
        if (ch.note <= ch.porta_target) {
            ch.note = ch.porta_target;
            ch.pitch = 0;
        }
    }
}

int step_formula(int n, int p32)
{
    double period = ptab[(n % 12) * 8 + p32] * 16.0 * 64.0 / std::ldexp(1.0, n / 12);
    double d = std::floor((916317184.0 / period / 44742.0) * 65536.0 * 256.0 + 0.5);
    if (!(d < DELTA_MAX)) return DELTA_MAX;
    return d < 1 ? 1 : int(d);
}

// The step depends only on the note and the pitch's eighth of a semitone; every note a
// channel can reach with the pitch held in range is worked out once.
constexpr int STEP_NOTES = 96 + 96 + 2 * 128 + 16;
struct step_table {
    int steps[STEP_NOTES][8];
    step_table()
    {
        for (int n = 0; n < STEP_NOTES; n++)
            for (int k = 0; k < 8; k++) steps[n][k] = step_formula(n, k);
    }
};
const step_table step_cache;

int step_for(int n, int p)
{
    normalise(n, p);
    if (n < 0) return 1;
    if (n < STEP_NOTES) return step_cache.steps[n][p / 32];
    return step_formula(n, p / 32);
}

void envelope(xm_channel &ch, const xm_instrument *ins)
{
    int n = ins->nvolpoints;
    if (n < 1 || !(ins->params[8] & 1)) {
        ch.env = 64;
        return;
    }
    if (ch.env_point < n - 1 && ins->vol_x[ch.env_point + 1] <= ch.env_tick) ch.env_point++;
    ch.env_point = clampi(ch.env_point, 0, n - 1);
    int k = ch.env_point;
    if (k + 1 < n) {
        int x0 = ins->vol_x[k], y0 = ins->vol_y[k], x1 = ins->vol_x[k + 1], y1 = ins->vol_y[k + 1];
        int t = ch.env_tick - x0;
        // A tone portamento restarts the ticks mid-envelope; the line is not followed outside
        // 0..64.
        ch.env = clampi(((x1 - x0 - t) * y0 + t * y1) / (x1 - x0), 0, 64);
    } else {
        ch.env = ins->vol_y[n - 1];
    }
    if (ch.env_tick < 0x10000) ch.env_tick++;
}

// Effects and envelope of one tick, then the step for it.
void tick_channel(xm_playstate *s, xm_channel &ch)
{
    const xm_instrument *ins = instrument_of(s, ch);
    int n = ch.note, p = ch.pitch, vibrato = 0;
    if (s->tick != 0) {
        switch (ch.effect) {
        case 0:
            if (s->tick % 3 == 1) n += ch.param / 16;
            if (s->tick % 3 == 2) n += ch.param % 16;
            break;
        case 1: ch.pitch = clampi(ch.pitch + ch.param * 16, -PITCH_LIMIT, PITCH_LIMIT); break;
        case 2: ch.pitch = clampi(ch.pitch - ch.param * 16, -PITCH_LIMIT, PITCH_LIMIT); break;
        case 3: tone_portamento(ch); break;
        }
    }
    if (ch.effect == 4) {
        ch.vib_phase = (ch.vib_phase + (ch.param / 16) * 32) % 2048;
        int q = (ch.vib_phase + 512) % 2048;
        if (q > 1023) q = 2048 - q;
        vibrato = ((512 - q) * (ch.param % 16)) / 16;
    }
    if (!ins) return;
    envelope(ch, ins);
    ch.delta = step_for(n + ins->relative_note, p - ins->finetune / 2 + vibrato);
}

#ifdef XM_HAVE_AVX2_PATH
const bool cpu_has_avx2 = __builtin_cpu_supports("avx2");

// The low 32 bits of four 64-bit lanes of a and four of b, in lane order.
__attribute__((target("avx2"))) inline __m256i low_words(__m256i a, __m256i b)
{
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(a, order),
                                     _mm256_permutevar8x32_epi32(b, order), 0x20);
}

// Eight samples at once for run(): the same integer steps as the scalar loop, lane by lane.
// The loader holds volumes and envelope levels to 0..64, so a sample times its gain over 4096
// and any crossfade of two such samples stay inside 16 bits: packing with saturation is the
// scalar loop's plain cast. Returns how many samples it did (a multiple of 8); run() does the
// rest. lo and hi hold the 40.24 positions of lanes 0-3 and 4-7.
template <bool wide>
__attribute__((target("avx2"))) inline __m256i
samples_at(const int16_t *data, int length, int64_t a, int64_t delta, __m256i lo, __m256i hi)
{
    const __m256i p = low_words(_mm256_srli_epi64(lo, 24), _mm256_srli_epi64(hi, 24));
    const int p0 = int(a >> 24);
    __m256i pair;
    if (int((a + 7 * delta) >> 24) - p0 <= 15 && p0 + 16 <= length) {
        // The eight samples lie within 17 source samples: two loads and a shuffle give every
        // lane its pair of neighbours, even offsets from the first load, odd from the second.
        const __m256i even = _mm256_loadu_si256((const __m256i *)(data + p0));
        const __m256i odd = _mm256_loadu_si256((const __m256i *)(data + p0 + 1));
        const __m256i o = _mm256_sub_epi32(p, _mm256_set1_epi32(p0));
        const __m256i half = _mm256_srli_epi32(o, 1);
        const __m256i is_odd = _mm256_slli_epi32(o, 31);
        pair = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(even, half)),
                             _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(odd, half)),
                             _mm256_castsi256_ps(is_odd)));
    } else {
        // One 32-bit load per sample fetches both neighbours.
        pair = _mm256_i32gather_epi32((const int *)data, p, 2);
    }
    if constexpr (wide) {
        // first + ((second - first) * f >> 8) is (first * (256 - f) + second * f) >> 8,
        // since first * 256 carries no fraction: one multiply-add per lane.
        const __m256i f =
            _mm256_and_si256(low_words(_mm256_srli_epi64(lo, 16), _mm256_srli_epi64(hi, 16)),
                             _mm256_set1_epi32(255));
        const __m256i weights =
            _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), f), _mm256_slli_epi32(f, 16));
        return _mm256_srai_epi32(_mm256_madd_epi16(pair, weights), 8);
    } else {
        return _mm256_slli_epi32(_mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16), 8);
    }
}

// Eight 32-bit lanes as eight 16-bit samples.
__attribute__((target("avx2"))) inline __m128i narrow(__m256i v)
{
    return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// mode 0 stores int16 samples, 1 adds to int32 sums, 2 adds the crossfade from g_old to g
// (k counting from ramp) as run() does.
template <bool wide, int mode>
__attribute__((target("avx2"))) int run_eights(const int16_t *data, int length, int64_t &at,
                                               int64_t delta, int g, int g_old, int ramp, void *out,
                                               int count)
{
    const int blocks = count / 8;
    if (blocks == 0) return 0;
    __m256i lo = _mm256_add_epi64(_mm256_set1_epi64x(at),
                                  _mm256_setr_epi64x(0, delta, 2 * delta, 3 * delta));
    __m256i hi = _mm256_add_epi64(lo, _mm256_set1_epi64x(4 * delta));
    const __m256i step = _mm256_set1_epi64x(8 * delta);
    const __m256i gain = _mm256_set1_epi32(g), gain_old = _mm256_set1_epi32(g_old);
    __m256i k =
        _mm256_add_epi32(_mm256_set1_epi32(ramp), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i eight = _mm256_set1_epi32(8), full = _mm256_set1_epi32(128);
    int64_t a = at;
    for (int b = 0; b < blocks; b++) {
        const __m256i v = samples_at<wide>(data, length, a, delta, lo, hi);
        const __m256i t = _mm256_srai_epi32(_mm256_mullo_epi32(v, gain), 12);
        if constexpr (mode == 0) {
            _mm_storeu_si128((__m128i *)((int16_t *)out + 8 * b), narrow(t));
        } else if constexpr (mode == 1) {
            __m256i *o = (__m256i *)((int32_t *)out + 8 * b);
            _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), t));
        } else {
            const __m256i t_old = _mm256_srai_epi32(_mm256_mullo_epi32(v, gain_old), 12);
            const __m256i mixed = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(k, t),
                                 _mm256_mullo_epi32(_mm256_sub_epi32(full, k), t_old)),
                7);
            __m256i *o = (__m256i *)((int32_t *)out + 8 * b);
            _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), mixed));
            k = _mm256_add_epi32(k, eight);
        }
        lo = _mm256_add_epi64(lo, step);
        hi = _mm256_add_epi64(hi, step);
        a += 8 * delta;
    }
    at = a;
    return blocks * 8;
}

// The crossfade of a tick's first samples from the old voice to the new, added to the sums.
__attribute__((target("avx2"))) int fade_eights(int32_t *acc, const int16_t *now,
                                                const int16_t *old, int count)
{
    __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i eight = _mm256_set1_epi32(8), full = _mm256_set1_epi32(128);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i a = _mm256_cvtepi16_epi32(_mm_loadu_si128((const __m128i *)(now + i)));
        const __m256i b = _mm256_cvtepi16_epi32(_mm_loadu_si128((const __m128i *)(old + i)));
        const __m256i mixed =
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(k, a),
                                               _mm256_mullo_epi32(_mm256_sub_epi32(full, k), b)),
                              7);
        __m256i *o = (__m256i *)(acc + i);
        _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), mixed));
        k = _mm256_add_epi32(k, eight);
    }
    return i;
}

// The tick's mix from its sum: a third of it, held to -32767..32767, eight at a time. The
// division is exact in single floats for sums this small (below 2^24), and truncates as
// integer division does.
__attribute__((target("avx2"))) int finish_eights(const int32_t *acc, int16_t *mix, int count)
{
    const __m256 three = _mm256_set1_ps(3.0f);
    const __m256i top = _mm256_set1_epi32(32767), bottom = _mm256_set1_epi32(-32767);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i a = _mm256_loadu_si256((const __m256i *)(acc + i));
        __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(a), three));
        q = _mm256_max_epi32(_mm256_min_epi32(q, top), bottom);
        const __m128i packed =
            _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        _mm_storeu_si128((__m128i *)(mix + i), packed);
    }
    return i;
}
#endif

// How rendered samples reach their destination.
enum class put { store, add, blend };

// Output samples from (pos, frac) with a fixed step and gain; nothing checked on the way.
// put::store writes int16 samples, put::add adds them to an int32 sum, put::blend adds the
// crossfade from gain g_old to gain g over the same source samples, i counting from ramp.
template <bool wide, put mode, typename Sample>
void run(const int16_t *data, int length, int &pos, int &frac, int delta, int g, int g_old,
         int ramp, Sample *out, int count)
{
    // Position and fraction as one 40.24 number: a single add per sample carries the step.
    int64_t at = (int64_t(pos) << 24) | frac;
    (void)length; // read only by the vector path
    auto sample_at = [data](int64_t a) {
        const int p = int(a >> 24);
        if constexpr (wide) {
            int f = int(a >> 16) & 255;
            return data[p] +
                   (((data[p + 1] - data[p]) * f) >> 8); // the same as the weighted sum over 256
        } else {
            return data[p] * 256;
        }
    };
    int i = 0;
#ifdef XM_HAVE_AVX2_PATH
    if (cpu_has_avx2)
        i = run_eights<wide, int(mode)>(data, length, at, delta, g, g_old, ramp, out, count);
#endif
    if constexpr (mode == put::add) {
        // The hot loop: four samples at a time, each from its own position.
        const int64_t d2 = 2 * int64_t(delta), d3 = 3 * int64_t(delta), d4 = 4 * int64_t(delta);
        for (; i + 4 <= count; i += 4) {
            const int v0 = sample_at(at), v1 = sample_at(at + delta), v2 = sample_at(at + d2),
                      v3 = sample_at(at + d3);
            out[i] += (v0 * g) >> 12;
            out[i + 1] += (v1 * g) >> 12;
            out[i + 2] += (v2 * g) >> 12;
            out[i + 3] += (v3 * g) >> 12;
            at += d4;
        }
    }
    for (; i < count; i++) {
        const int v = sample_at(at);
        if constexpr (mode == put::store) {
            out[i] = int16_t((v * g) >> 12);
        } else if constexpr (mode == put::add) {
            out[i] += (v * g) >> 12;
        } else {
            const int k = ramp + i;
            out[i] += int16_t((k * ((v * g) >> 12) + (128 - k) * ((v * g_old) >> 12)) >> 7);
        }
        at += delta;
    }
    pos = int(at >> 24);
    frac = int(at & 0xFFFFFF);
}

// Renders count samples of a channel state into out, advancing it. With put::blend, g_old is
// the gain of a shadow that sits at the same place and moves at the same step.
template <put mode, typename Sample>
void render(const xm_playstate *s, xm_channel &ch, Sample *out, int count, int g_old = 0)
{
    const xm_instrument *ins = instrument_of(s, ch);
    int g = ch.volume * ch.env;
    if (!ins || !ins->data || (g == 0 && mode != put::blend) || ch.pos >= ins->length) {
        if (mode == put::store) std::memset(out, 0, sizeof(Sample) * count);
        return;
    }
    const int16_t *data = ins->data;
    const int length = ins->length;
    const int loop_end = ins->loop_start + ins->loop_length;
    const bool looped = ins->loop_length != 0 && (ins->type & 3) != 0;
    const bool wide = ins->bits == 16;
    // The position is checked only where it can first reach the loop end or the sample end.
    const int limit = looped && loop_end < length ? loop_end : length;
    int pos = ch.pos, frac = ch.frac;
    const int delta = ch.delta;
    int i = 0;
    while (i < count) {
        int steps = 1;
        if (pos < limit) {
            // Samples until the limit, rounded up; the division only when it falls in range.
            const int64_t to_limit = (int64_t(limit - pos) << 24) - frac, left = count - i;
            steps = to_limit > left * delta ? int(left) : int((to_limit + delta - 1) / delta);
        }
        if (wide) {
            run<true, mode>(data, length, pos, frac, delta, g, g_old, i, out + i, steps);
        } else {
            run<false, mode>(data, length, pos, frac, delta, g, g_old, i, out + i, steps);
        }
        i += steps;
        if (looped && pos >= loop_end) pos -= ins->loop_length;
        if (pos >= length) {
            ch.volume = 0;
            break;
        }
    }
    if (mode == put::store && i < count) std::memset(out + i, 0, sizeof(Sample) * (count - i));
    ch.pos = pos;
    ch.frac = frac;
}

// The plain way, one sample at a time with every check: what the shortcuts must equal.
void render_plain(const xm_playstate *s, xm_channel &ch, int16_t *out, int count)
{
    const xm_instrument *ins = instrument_of(s, ch);
    int g = ch.volume * ch.env;
    if (!ins || !ins->data || g == 0 || ch.pos >= ins->length) {
        std::memset(out, 0, sizeof(int16_t) * count);
        return;
    }
    const int16_t *data = ins->data;
    int i = 0;
    for (; i < count; i++) {
        int v;
        if (ins->bits == 16) {
            int f = ch.frac >> 16;
            v = (data[ch.pos + 1] * f + data[ch.pos] * (256 - f)) >> 8;
        } else {
            v = data[ch.pos] * 256;
        }
        out[i] = int16_t((v * g) >> 12);
        int t = ch.frac + ch.delta;
        ch.frac = t % (1 << 24);
        ch.pos += t / (1 << 24);
        if (ins->loop_length != 0 && (ins->type & 3) != 0 &&
            ch.pos >= ins->loop_start + ins->loop_length)
            ch.pos -= ins->loop_length;
        if (ch.pos >= ins->length) {
            ch.volume = 0;
            i++;
            break;
        }
    }
    if (i < count) std::memset(out + i, 0, sizeof(int16_t) * (count - i));
}

void mix_tick_plain(xm_playstate *s, int nch, int spt, int fade)
{
    for (int c = 0; c < nch; c++) {
        xm_channel &ch = s->channel[c];
        tick_channel(s, ch);
        render_plain(s, ch, ch.buffer, spt);
        int16_t old[XM_CROSSFADE];
        render_plain(s, s->shadow[c], old, fade);
        for (int i = 0; i < fade; i++)
            ch.buffer[i] = int16_t((i * ch.buffer[i] + (128 - i) * old[i]) >> 7);
    }
    for (int i = 0; i < spt; i++) {
        int sum = 0;
        for (int c = 0; c < nch; c++) sum += s->channel[c].buffer[i];
        s->mix[i] = int16_t(clampi(sum / 3, -32767, 32767));
    }
}

// True when the shadow would render exactly what the live channel renders: the crossfade
// then changes nothing and both the shadow and the blend can be skipped.
bool same_voice(const xm_channel &a, const xm_channel &b)
{
    return a.instrument == b.instrument && a.pos == b.pos && a.frac == b.frac &&
           a.delta == b.delta && a.volume * a.env == b.volume * b.env;
}

void advance_tick(xm_playstate *s)
{
    if (++s->tick >= s->speed) {
        s->tick = 0;
        if (++s->row > XM_ROWS - 1) {
            s->row = 0;
            s->position++;
        }
    }
}

// Starts the next tick; false when the song ended without loop.
bool start_tick(xm_playstate *s)
{
    const xm_module *m = s->module;
    const int nch = clampi(m->channels, 0, XM_CHANNELS);
    if (s->position >= m->song_length) {
        bool jumping = false;
        for (int c = 0; c < nch; c++) jumping |= s->channel[c].effect == 11;
        if (!jumping && !s->loop) {
            // The main thread reads this word without the lock.
            std::atomic_ref<int32_t>(s->playing).store(0, std::memory_order_relaxed);
            return false;
        }
        s->position = s->row = s->tick = 0;
    }
    // The shadow needs the channel's state, not its sample buffer.
    for (int c = 0; c < nch; c++)
        std::memcpy(&s->shadow[c], &s->channel[c], offsetof(xm_channel, buffer));
    s->jump = -1;
    if (s->tick == 0) {
        for (int c = 0; c < nch; c++) read_row(s, s->channel[c]);
        if (s->jump != -1) {
            s->position = s->jump;
            s->row = s->tick = 0;
            for (int c = 0; c < nch; c++) read_row(s, s->channel[c]);
        }
    }
    const int spt = s->samples_per_tick;
    const int fade = spt < XM_CROSSFADE ? spt : XM_CROSSFADE;
    if (ruko_xm_plain_render) {
        mix_tick_plain(s, nch, spt, fade);
        s->tick_pos = 0;
        advance_tick(s);
        return true;
    }
    // Each channel is summed straight into the tick's mix; only the crossfade needs its own
    // samples, kept in the channel's buffer.
    int32_t *acc = s->acc;
    std::memset(acc, 0, sizeof(int32_t) * spt);
    for (int c = 0; c < nch; c++) {
        xm_channel &ch = s->channel[c];
        tick_channel(s, ch);
        const xm_channel &sh = s->shadow[c];
        if (same_voice(ch, sh)) {
            render<put::add>(s, ch, acc, spt);
            continue;
        }
        const int g_old = sh.volume * sh.env;
        if (ch.instrument == sh.instrument && ch.pos == sh.pos && ch.frac == sh.frac &&
            ch.delta == sh.delta && ch.volume * ch.env != 0) {
            // Only the gain changed (an envelope step, a new volume): one pass renders both.
            render<put::blend>(s, ch, acc, fade, g_old);
            render<put::add>(s, ch, acc + fade, spt - fade);
            continue;
        }
        render<put::store>(s, ch, ch.buffer, fade);
        render<put::add>(s, ch, acc + fade, spt - fade);
        int16_t old[XM_CROSSFADE];
        render<put::store>(s, s->shadow[c], old, fade);
        int i = 0;
#ifdef XM_HAVE_AVX2_PATH
        if (cpu_has_avx2) i = fade_eights(acc, ch.buffer, old, fade);
#endif
        for (; i < fade; i++) acc[i] += int16_t((i * ch.buffer[i] + (128 - i) * old[i]) >> 7);
    }
    int done = 0;
#ifdef XM_HAVE_AVX2_PATH
    if (cpu_has_avx2) done = finish_eights(acc, s->mix, spt);
#endif
    for (int i = done; i < spt; i++) s->mix[i] = int16_t(clampi(acc[i] / 3, -32767, 32767));
    s->tick_pos = 0;
    advance_tick(s);
    return true;
}

} // namespace

void ruko_mix_xm_init(xm_module *module, xm_playstate *state, int rate)
{
    if (!state) return;
    // Every channel is cleared, not only the module's: nothing of a previous module survives.
    std::memset(state, 0, sizeof *state);
    for (int c = 0; c < XM_CHANNELS; c++) state->channel[c].index = c;
    state->module = module;
    state->jump = -1;
    if (!module) return;
    if (rate <= 0) rate = 22050;
    int bpm = module->bpm < 1 ? 1 : module->bpm;
    state->speed = module->speed < 1 ? 1 : module->speed;
    state->samples_per_tick = clampi(int((int64_t(rate) * 5) / (bpm * 2)), 1, XM_TICK_MAX);
    state->tick_pos = state->samples_per_tick;
}

int ruko_mix_xm_chunk(xm_playstate *state, int16_t *buffer, int n)
{
    if (!state || !buffer || !state->module) return 0;
    int done = 0;
    while (done < n) {
        if (state->tick_pos >= state->samples_per_tick && !start_tick(state)) break;
        int k = state->samples_per_tick - state->tick_pos;
        if (k > n - done) k = n - done;
        std::memcpy(buffer + done, state->mix + state->tick_pos, sizeof(int16_t) * k);
        done += k;
        state->tick_pos += k;
    }
    return done;
}
