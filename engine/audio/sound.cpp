// The mixer on the audio thread, sound effects on eight channels, and music with fades.
#include "engine/audio/sound.h"

#include <SDL/SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

extern int ruko_items_created;

mix_channel ms0[ruko_mix_channels];
int16_t xmbuf[RUKO_MIX_MAX];
xm_playstate ps0;
cmusic* ruko_current_music;
int fade0, fade1, fade_vol, fade_start_t, fade_len;

int ruko_sound_freq = 22050;
int ruko_sound_inited;
int ruko_audio_is_locked;

// Set once SDL_OpenAudio succeeded: only then is there a device lock to take.
static int device_open;

void ruko_lock_sdl_audio() {
  if (ruko_audio_is_locked++ == 0 && device_open) SDL_LockAudio();
}

void ruko_unlock_sdl_audio() {
  if (ruko_audio_is_locked <= 0) return;
  if (--ruko_audio_is_locked == 0 && device_open) SDL_UnlockAudio();
}

// Frees every channel that plays sound; caller holds the lock.
static void release_channels_of(csound* sound) {
  for (auto& ch : ms0) {
    if (ch.sound == sound) ch.sound = nullptr;
  }
}

csound* ruko_create_sound(int length, int bits) {
  if (length < 0 || (bits != 8 && bits != 16)) return nullptr;
  auto* s = static_cast<csound*>(std::calloc(1, sizeof(csound)));
  if (!s) return nullptr;
  size_t bytes = static_cast<size_t>(length) * static_cast<size_t>(bits / 8);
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
  s->channel = -1;
  ruko_items_created++;
  return s;
}

void ruko_destroy_sound(csound* sound) {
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

int ruko_sound_is_playing(csound* sound) {
  if (!sound || sound->channel < 0 || sound->channel >= ruko_mix_channels) return 0;
  return ms0[sound->channel].sound == sound;
}

void ruko_stop_sound(csound* sound) {
  if (!sound || !ruko_sound_inited) return;
  ruko_lock_sdl_audio();
  if (ruko_sound_is_playing(sound)) ms0[sound->channel].sound = nullptr;
  sound->channel = -1;
  ruko_unlock_sdl_audio();
}

void csound_set_frequency(csound* sound, int hertz) {
  if (sound) sound->freq = hertz;
}

void csound_set_volume(csound* sound, int volume) {
  if (sound && ruko_sound_inited) sound->volume = volume;
}

void* ruko_sound_lock(csound* sound) { return sound ? sound->data : nullptr; }

void ruko_sound_release(csound*) {}
