// WAV through SDL's own RIFF reader: plain parsing into a fresh buffer, no device involved.
#include <SDL.h>

#include "engine/audio/decoders.h"

namespace engine::audio_detail {

bool decodeWav(const uint8_t* data, size_t size, Pcm& out, std::string& why) {
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) {
    why = SDL_GetError();
    return false;
  }
  SDL_AudioSpec wavFormat{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &wavFormat, &buffer, &length)) {
    why = std::string("bad WAV: ") + SDL_GetError();
    return false;
  }
  size_t frameBytes = static_cast<size_t>(SDL_AUDIO_BITSIZE(wavFormat.format) / 8) * wavFormat.channels;
  size_t usable = frameBytes ? length - length % frameBytes : 0;
  if (usable == 0) {
    SDL_FreeWAV(buffer);
    why = "WAV holds no samples";
    return false;
  }
  out.bytes.assign(buffer, buffer + usable);
  SDL_FreeWAV(buffer);
  out.format = wavFormat.format;
  out.channels = wavFormat.channels;
  out.rate = wavFormat.freq;
  return true;
}

}  // namespace engine::audio_detail
