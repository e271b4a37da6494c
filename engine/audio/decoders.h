// Internal to engine/audio: one reader per container, each filling raw PCM in its own format;
// decode.cpp converts the result to the Sound format.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::audio_detail {

struct Pcm {
  std::vector<uint8_t> bytes;  // interleaved frames
  SDL_AudioFormat format = AUDIO_S16SYS;
  int channels = 0;
  int rate = 0;
};

// Each returns false with a short reason when the data cannot be read.
bool decodeWav(const uint8_t* data, size_t size, Pcm& out, std::string& why);
bool decodeMp3(const uint8_t* data, size_t size, Pcm& out, std::string& why);
bool decodeOgg(const uint8_t* data, size_t size, Pcm& out, std::string& why);

// True when `bytes` of decoded audio in that layout would last longer than Sound::kMaxSeconds;
// `why` then says so.
bool longerThanAllowed(uint64_t bytes, int sampleBytes, int channels, int rate, std::string& why);

// Read-only view over the input with a cursor, for the libraries that pull bytes through callbacks.
struct MemoryReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;

  size_t read(void* dst, size_t n);
  // whence is SEEK_SET / SEEK_CUR / SEEK_END; returns the new position or -1.
  int64_t seek(int64_t offset, int whence);
};

}  // namespace engine::audio_detail
