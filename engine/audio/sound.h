// The mixer, sound effects and music control.
#pragma once
#include <cstdint>
#include "engine/audio/xm.h"

struct ruko_file;

// One sound sample; the mixer plays only 16-bit ones.
struct csound {
    int32_t length; // samples
    int32_t bits;
    int32_t freq;
    int32_t user;
    void *data;
    int32_t loop;
    int32_t volume;
    int32_t channel; // the mixer channel last started on, or -1
};

// One piece of music: an XM module, or null when nothing is loaded.
struct cmusic {
    xm_module *module;
};

constexpr int ruko_mix_channels = 8;
// The largest callback request the buffers hold; bigger requests are mixed in pieces.
constexpr int RUKO_MIX_MAX = 8192;

// One of the eight effect channels: the sound it plays (null when free) and its read position.
struct mix_channel {
    csound *sound;
    int32_t pos;
    int16_t buffer[RUKO_MIX_MAX];
};

extern mix_channel ms0[ruko_mix_channels];
extern int16_t xmbuf[RUKO_MIX_MAX];
extern xm_playstate ps0;
extern cmusic *ruko_current_music;
// Music fade, levels 0 to 65536, times in milliseconds.
extern int fade0, fade1, fade_vol, fade_start_t, fade_len;

extern int ruko_sound_freq;
extern int ruko_sound_inited;
extern int ruko_audio_is_locked;

// Opens the audio device when subsystem is 16 (the audio subsystem); always returns 0.
int ruko_sound_init(int subsystem);
void ruko_sound_exit();
// Nesting device lock: only the outermost pair really locks. Main thread only.
void ruko_lock_sdl_audio();
void ruko_unlock_sdl_audio();

// A new sound with room for length samples of bits each (not cleared); null without memory.
csound *ruko_create_sound(int length, int bits);
void ruko_destroy_sound(csound *sound);
void ruko_play_sound(csound *sound);
void ruko_stop_sound(csound *sound);
int ruko_sound_is_playing(csound *sound);
void csound_set_frequency(csound *sound, int hertz);
void csound_set_volume(csound *sound, int volume);
void *ruko_sound_lock(csound *sound);
void ruko_sound_release(csound *sound);
void ruko_set_sound_volume(int v);
void ruko_set_music_volume(int v);

cmusic *ruko_create_music();
void ruko_destroy_music(cmusic *music);
// 0 on success, 1 on failure.
int cmusic_load(cmusic *music, const char *path);
int cmusic_load_from_file(cmusic *music, ruko_file *stream);
void cmusic_play(cmusic *music, int fade_ms, int start_position, int loop);
// Fades whatever music plays out over fade_ms (at once when 0), then stops it.
void cmusic_stop(cmusic *music, int fade_ms);
// One fade step; the event pump calls it on every pump.
void ruko_update_music_fading();
int ruko_music_is_playing();
cmusic *ruko_get_current_music();
xm_playstate *ruko_get_xm_playstate();

// The device callback: fills len bytes of signed 16-bit mono samples.
void ruko_mix_audio(void *userdata, uint8_t *stream, int len);
// Adds a and b with a soft knee above three quarters of full scale.
int16_t ruko_soft_knee_add(int a, int b);
