// The mixer on the audio thread, sound effects on eight channels, and music with fades.
#include "engine/audio/sound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine/core/config.h"
#include "engine/core/log.h"
#include "engine/core/main.h"

// Mixes up to eight sound effects and one XM song into a mono 16-bit stream on the audio callback,
// while the main thread starts, stops and fades them. The two threads meet in these globals: ms0
// holds the sound each channel reads, ps0 is the song player and fade_vol the music level.
// Playing, stopping and freeing go through the nesting device lock, while volumes, the fade level
// and the playing flag are single words stored atomically without needing it. A fade only advances
// when ruko_update_music_fading is called.
mix_channel ms0[ruko_mix_channels];
int16_t xmbuf[RUKO_MIX_MAX];
xm_playstate ps0;
cmusic *ruko_current_music;
int fade0, fade1, fade_vol, fade_start_t, fade_len;

// Has to agree with the rate ruko_sound_init asks the device for, since rendered music goes out
// without resampling here.
int ruko_sound_freq = 22050;
int ruko_sound_inited;
int ruko_audio_is_locked;

// Set once SDL_OpenAudio succeeded: only then is there a device lock to take.
static int device_open;

// Words the audio thread reads while the main thread writes them without the lock.
static int load_word(const int32_t &w)
{
    // atomic_ref wants a non-const object, hence the cast; the load writes nothing. Relaxed order
    // is enough because no other data is published through these words.
    return std::atomic_ref<int32_t>(const_cast<int32_t &>(w)).load(std::memory_order_relaxed);
}
static void store_word(int32_t &w, int v)
{
    std::atomic_ref<int32_t>(w).store(v, std::memory_order_relaxed);
}

void ruko_lock_sdl_audio()
{
    // The depth is counted even with no device open, so lock and unlock calls stay paired either
    // way.
    if (ruko_audio_is_locked++ == 0 && device_open) SDL_LockAudio();
}

void ruko_unlock_sdl_audio()
{
    // A surplus unlock is ignored: a depth of -1 would make the next outermost lock skip
    // SDL_LockAudio.
    if (ruko_audio_is_locked <= 0) return;
    if (--ruko_audio_is_locked == 0 && device_open) SDL_UnlockAudio();
}

// Frees every channel that plays sound; caller holds the lock.
static void release_channels_of(csound *sound)
{
    for (auto &ch : ms0) {
        if (ch.sound == sound) ch.sound = nullptr;
    }
}

csound *ruko_create_sound(int length, int bits)
{
    if (length < 0 || (bits != 8 && bits != 16)) return nullptr;
    auto *s = static_cast<csound *>(std::calloc(1, sizeof(csound)));
    if (!s) return nullptr;
    size_t bytes = static_cast<size_t>(length) * static_cast<size_t>(bits / 8);
    // malloc(0) may return null, which would look like running out of memory, so an empty sound
    // gets one byte.
    s->data = std::malloc(bytes ? bytes : 1);
    if (!s->data) {
        std::free(s);
        return nullptr;
    }
    s->length = length;
    s->bits = bits;
    s->freq = 22050;
    s->user = 0;
    s->loop = 0;
    s->volume = 256;
    // calloc's zero would name channel 0, so a sound that was never started is marked -1.
    s->channel = -1;
    ruko_items_created++;
    return s;
}

void ruko_destroy_sound(csound *sound)
{
    if (!sound) return;
    // Every channel is searched, not just the one in `channel`, and even with sound off:
    // the callback must never meet freed samples.
    ruko_lock_sdl_audio();
    release_channels_of(sound);
    ruko_unlock_sdl_audio();
    std::free(sound->data);
    std::free(sound);
    ruko_items_created--;
}

int ruko_sound_is_playing(csound *sound)
{
    if (!sound || sound->channel < 0 || sound->channel >= ruko_mix_channels) return 0;
    // The channel field goes stale when a one-shot ends or another sound takes its channel, so the
    // channel itself is asked. If A was on channel 3 and B replaced it, ms0[3] holds B and A is
    // not playing.
    return ms0[sound->channel].sound == sound;
}

void ruko_stop_sound(csound *sound)
{
    if (!sound || !ruko_sound_inited) return;
    ruko_lock_sdl_audio();
    // Cleared only while the channel is still this sound's; otherwise a sound that took the
    // channel over would be cut off.
    if (ruko_sound_is_playing(sound)) ms0[sound->channel].sound = nullptr;
    sound->channel = -1;
    ruko_unlock_sdl_audio();
}

void csound_set_frequency(csound *sound, int hertz)
{
    if (sound) sound->freq = hertz;
}

void csound_set_volume(csound *sound, int volume)
{
    if (sound && ruko_sound_inited) sound->volume = volume;
}

void *ruko_sound_lock(csound *sound)
{
    return sound ? sound->data : nullptr;
}

void ruko_sound_release(csound *) {}

void ruko_set_sound_volume(int v)
{
    if (ruko_sound_inited) store_word(cconfig.sound_volume, v);
}

void ruko_set_music_volume(int v)
{
    store_word(cconfig.music_volume, v);
}

void ruko_play_sound(csound *sound)
{
    if (!sound || !ruko_sound_inited) return;
    // Only 16-bit samples are mixed; anything else (or nothing to play) is never started.
    if (sound->bits != 16 || sound->length < 1 || !sound->data) return;
    ruko_lock_sdl_audio();
    // Stopping first keeps a sound on one channel at a time and makes a replay start from the
    // beginning. The lock taken here nests, so the mixer cannot run between the stop and the new
    // start.
    ruko_stop_sound(sound);
    int chosen = -1;
    for (int c = 0; c < ruko_mix_channels && chosen < 0; c++) {
        if (!ms0[c].sound) chosen = c;
    }
    // With all channels busy, the sound with the smallest total length gives way, whatever it has
    // left to play; ties go to the lowest channel. If that shortest sound loops, nothing is
    // replaced and the new sound is dropped with its channel left at -1.
    if (chosen < 0) {
        chosen = 0;
        for (int c = 1; c < ruko_mix_channels; c++) {
            if (ms0[c].sound->length < ms0[chosen].sound->length) chosen = c;
        }
        if (ms0[chosen].sound->loop) chosen = -1;
    }
    if (chosen >= 0) {
        ms0[chosen].sound = sound;
        ms0[chosen].pos = 0;
        sound->channel = chosen;
    }
    ruko_unlock_sdl_audio();
}

int16_t ruko_soft_knee_add(int a, int b)
{
    int s = a + b;
    // Above the knee only a quarter of the excess is kept: 30000 becomes 24576 + 5424 / 4 = 25932.
    // The negative side mirrors it.
    if (s > 24575) s = 24576 + ((s - 24576) >> 2);
    if (s <= -24576) s = -24576 + ((s + 24576) >> 2);
    // Two inputs near full scale still pass the knee's range; they are held at the limits.
    if (s > 32767) s = 32767;
    if (s < -32768) s = -32768;
    return int16_t(s);
}

// Copies n samples of a channel's sound into its buffer, freeing the channel at a one-shot's end.
static void fill_channel(mix_channel &ch, int n)
{
    int filled = 0;
    while (ch.sound && filled < n) {
        csound *s = ch.sound;
        // Checked on each round: a looping sound of length 0 would copy nothing and never leave
        // this loop.
        if (s->length < 1 || s->bits != 16 || !s->data) {
            ch.sound = nullptr;
            break;
        }
        // Tested before copying, so a looping sound shorter than the request wraps as often as
        // needed: length 300 fills 1024 as 300, 300, 300 and 124. A one-shot ending exactly at the
        // request's end keeps its channel until the next fill.
        if (ch.pos >= s->length) {
            if (!s->loop) {
                ch.sound = nullptr;
                break;
            }
            ch.pos = 0;
        }
        int k = s->length - ch.pos;
        if (k > n - filled) k = n - filled;
        std::memcpy(ch.buffer + filled, static_cast<const int16_t *>(s->data) + ch.pos,
                    sizeof(int16_t) * k);
        ch.pos += k;
        filled += k;
    }
    if (filled < n) std::memset(ch.buffer + filled, 0, sizeof(int16_t) * (n - filled));
}

static void knee_into(int16_t *a, const int16_t *b, int n)
{
    for (int i = 0; i < n; i++) a[i] = ruko_soft_knee_add(a[i], b[i]);
}

// Mixes n (at most RUKO_MIX_MAX) samples into ms0[0].buffer.
static void mix_piece(int n)
{
    for (auto &ch : ms0) fill_channel(ch, n);
    // Adds in pairs so the total ends in channel 0: first 0+1, 2+3, 4+5, 6+7, then 0+2, 4+6, then
    // 0+4. This needs a power of two channels; with six, c + step would run past the array.
    for (int step = 1; step < ruko_mix_channels; step *= 2) {
        for (int c = 0; c < ruko_mix_channels; c += 2 * step)
            knee_into(ms0[c].buffer, ms0[c + step].buffer, n);
    }
    int16_t *out = ms0[0].buffer;
    // Volumes outside 0..256 (set by hand in the record) are held there: no sample may wrap.
    const int sv = std::clamp(load_word(cconfig.sound_volume), 0, 256);
    if (sv != 256) {
        for (int i = 0; i < n; i++) out[i] = int16_t((out[i] * sv) >> 8);
    }
    // Read once, so the test and the gain below use the same level even if a fade step lands
    // between them.
    const int fv = load_word(fade_vol);
    if (ps0.module && fv && load_word(ps0.playing) && ruko_current_music) {
        int got = ruko_mix_xm_chunk(&ps0, xmbuf, n);
        // A song that ends inside the request leaves the rest silent, not stale.
        if (got < n) std::memset(xmbuf + got, 0, sizeof(int16_t) * (n - got));
        // Combines both levels into a gain of 0 to 256: a half fade of 32768 with music volume 200
        // gives 100. Effect volume was applied earlier and does not touch the music.
        const int g =
            int((int64_t(fv) * std::clamp(load_word(cconfig.music_volume), 0, 256)) / 65536);
        for (int i = 0; i < n; i++) out[i] = ruko_soft_knee_add(out[i], (g * xmbuf[i]) / 256);
    }
}

void ruko_mix_audio(void *, uint8_t *stream, int len)
{
    if (!stream || len <= 0) return;
    const int total = len / 2;
    // A request of 20000 samples is mixed as 8192, 8192 and 3616.
    for (int done = 0; done < total;) {
        int n = total - done;
        if (n > RUKO_MIX_MAX) n = RUKO_MIX_MAX;
        mix_piece(n);
        std::memcpy(stream + 2 * done, ms0[0].buffer, sizeof(int16_t) * n);
        done += n;
    }
    if (len & 1) stream[len - 1] = 0;
}

int ruko_sound_init(int subsystem)
{
    if (subsystem != 16) return 0;
    ruko_debug("ruko_sound_init\n");
    if (!device_open && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        ruko_debug("SDL_INIT_AUDIO ok\n");
        SDL_AudioSpec want;
        std::memset(&want, 0, sizeof want);
        want.freq = 22050;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        int samples = cconfig.mix_buffer_size;
        want.samples = Uint16(samples >= 512 && samples <= 8192 ? samples : 1024);
        want.callback = ruko_mix_audio;
        // No obtained record: SDL converts to whatever the hardware does, so the mixer sees exactly
        // this.
        if (SDL_OpenAudio(&want, nullptr) == 0) {
            ruko_debug("SDL_OpenAudio ok\n");
            // SDL opens the device paused, so the channels can be cleared without the lock before
            // SDL_PauseAudio(0) lets the callback run.
            for (auto &ch : ms0) ch.sound = nullptr;
            device_open = 1;
            SDL_PauseAudio(0);
            ruko_sound_inited = 1;
        }
    } else if (device_open) {
        // ruko_sound_exit leaves the device open, so a later init only has to set the flag again.
        ruko_sound_inited = 1;
    }
    ruko_lock_sdl_audio();
    std::memset(xmbuf, 0, sizeof xmbuf);
    ruko_mix_xm_init(nullptr, &ps0, ruko_sound_freq);
    ruko_unlock_sdl_audio();
    return 0;
}

void ruko_sound_exit()
{
    ruko_sound_inited = 0;
}

cmusic *ruko_create_music()
{
    return static_cast<cmusic *>(std::calloc(1, sizeof(cmusic)));
}

// Takes music's module away from the player before it is freed; the audio thread must
// never render a released module.
static void detach_music(cmusic *music)
{
    ruko_lock_sdl_audio();
    // Compared by module, because the player may be on another piece, which must go on
    // undisturbed.
    if (music->module && ps0.module == music->module) {
        store_word(ps0.playing, 0);
        ps0.module = nullptr;
    }
    if (ruko_current_music == music) ruko_current_music = nullptr;
    ruko_unlock_sdl_audio();
}

void ruko_destroy_music(cmusic *music)
{
    if (!music) return;
    detach_music(music);
    ruko_destroy_xm(music->module);
    std::free(music);
}

static int replace_module(cmusic *music, xm_module *module)
{
    // The new module is already loaded, or null, by now. A failed load therefore still drops the
    // old one, and cmusic_play then does nothing with this music.
    detach_music(music);
    ruko_destroy_xm(music->module);
    music->module = module;
    return module ? 0 : 1;
}

int cmusic_load(cmusic *music, const char *path)
{
    if (!music || !path) return 1;
    return replace_module(music, ruko_load_xm(path));
}

int cmusic_load_from_file(cmusic *music, ruko_file *stream)
{
    if (!music || !stream) return 1;
    return replace_module(music, ruko_load_xm_from_file(stream));
}

static void fade_step()
{
    int vol;
    if (fade_vol == fade1 || fade_len == 0) {
        vol = fade1;
    } else {
        int64_t t = int64_t(ruko_get_time()) - fade_start_t;
        if (t < fade_len) {
            // Linear between the two levels: from 65536 to 0 over 1000 ms, t = 250 gives 49152.
            // The 64-bit product matters for long fades, as 65536 times 32768 ms already exceeds
            // an int.
            int64_t v = ((fade_len - t) * fade0 + t * fade1) / fade_len;
            vol = int(v < 0 ? 0 : v > 65536 ? 65536 : v);
        } else {
            vol = fade1;
        }
    }
    store_word(fade_vol, vol);
    // Only a fade whose target is 0 ends playback; a fade-in passing through level 0 does not.
    if (vol == fade1 && fade1 == 0) store_word(ps0.playing, 0);
}

static void start_fade(int target, int ms)
{
    // Starts from the current level, so interrupting a fade causes no jump in volume.
    fade0 = fade_vol;
    fade1 = target;
    fade_start_t = ruko_get_time();
    fade_len = ms > 0 ? ms : 0;
    fade_step();
}

void ruko_update_music_fading()
{
    fade_step();
}

void cmusic_play(cmusic *music, int fade_ms, int start_position, int loop)
{
    if (!music || !music->module) return;
    ruko_lock_sdl_audio();
    ruko_mix_xm_init(music->module, &ps0, ruko_sound_freq);
    int last = music->module->song_length - 1;
    // Held to the last order entry, then to 0: entry 50 of a 20-entry song becomes 19, and an
    // empty song's -1 becomes 0.
    ps0.position = start_position > last ? last : start_position;
    if (ps0.position < 0) ps0.position = 0;
    start_fade(65536, fade_ms);
    ps0.loop = loop;
    store_word(ps0.playing, 1);
    ruko_current_music = music;
    ruko_unlock_sdl_audio();
}

void cmusic_stop(cmusic *, int fade_ms)
{
    start_fade(0, fade_ms);
}

int ruko_music_is_playing()
{
    // Level 0 counts as stopped only when the target is 0 too, so a song just beginning its
    // fade-in is reported as playing.
    if (!ruko_current_music || !ps0.module || (load_word(fade_vol) == 0 && fade1 == 0)) return 0;
    return load_word(ps0.playing);
}

cmusic *ruko_get_current_music()
{
    return ruko_current_music;
}

xm_playstate *ruko_get_xm_playstate()
{
    return &ps0;
}
