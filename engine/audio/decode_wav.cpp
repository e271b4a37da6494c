// WAV through SDL's own RIFF reader: plain parsing into a fresh buffer, no device involved.
#include <SDL.h>

#include <algorithm>

#include "engine/audio/decoders.h"

namespace engine::audio_detail {
namespace {

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// SDL allocates what a chunk declares before reading it, so every chunk up to the samples is
// checked against the bytes really there, and the samples against the longest sound we play.
bool declaredSizesFit(const uint8_t* data, size_t size, std::string& why) {
  size_t pos = 12;  // after "RIFF" <size> "WAVE"
  int channels = 0, rate = 0, bits = 0;
  while (pos + 8 <= size) {
    const std::string id(reinterpret_cast<const char*>(data + pos), 4);
    const uint64_t length = le32(data + pos + 4);
    pos += 8;
    if (length > size - pos) {
      why = "WAV chunk '" + id + "' declares " + std::to_string(length) + " bytes but the file holds " +
            std::to_string(size - pos) + " more";
      return false;
    }
    if (id == "fmt " && length >= 16) {
      channels = le16(data + pos + 2);
      rate = static_cast<int>(std::min<uint32_t>(le32(data + pos + 4), INT32_MAX));
      bits = le16(data + pos + 14);
    } else if (id == "data") {
      // Bits per sample bound the decoded length for PCM and the compressed forms alike.
      const uint64_t decodedBytes = length * 16 / std::max(1, bits);
      return !longerThanAllowed(decodedBytes, 2, channels, rate, why);
    }
    pos += static_cast<size_t>(length) + (length & 1);
  }
  return true;  // no samples: SDL says what is missing
}

}  // namespace

bool decodeWav(const uint8_t* data, size_t size, Pcm& out, std::string& why) {
  if (!declaredSizesFit(data, size, why)) return false;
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
