// Shared helpers for the audio tests: in-memory WAV files, silent sounds of a given length,
// fixture files from tests/audio/data.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/sound.h"

namespace audio_test {

// A PCM WAV file holding a 440 Hz tone; 8-bit samples are unsigned, as WAV wants.
inline std::vector<uint8_t> makeWav(int rate, int channels, int bits, double ms) {
  uint32_t frames = static_cast<uint32_t>(std::lround(rate * ms / 1000.0));
  uint32_t bytesPerSample = static_cast<uint32_t>(bits / 8);
  uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * bytesPerSample;
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
  };
  tag("RIFF");
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(static_cast<uint32_t>(channels), 2);
  put(static_cast<uint32_t>(rate), 4);
  put(static_cast<uint32_t>(rate * channels) * bytesPerSample, 4);
  put(static_cast<uint32_t>(channels) * bytesPerSample, 2);
  put(static_cast<uint32_t>(bits), 2);
  tag("data");
  put(dataBytes, 4);
  for (uint32_t f = 0; f < frames; ++f) {
    double s = 0.5 * std::sin(2 * M_PI * 440.0 * f / rate);
    for (int c = 0; c < channels; ++c) {
      if (bits == 8)
        put(static_cast<uint32_t>(std::lround(128 + 127 * s)), 1);
      else
        put(static_cast<uint32_t>(static_cast<int16_t>(std::lround(32767 * s))) & 0xFFFF, 2);
    }
  }
  return out;
}

// A silent sound lasting `ms`, for the outputs that only keep time.
inline std::shared_ptr<engine::Sound> silentSound(const std::string& name, double ms) {
  size_t frames = static_cast<size_t>(std::lround(engine::Sound::kRate * ms / 1000.0));
  return std::make_shared<engine::Sound>(name, std::vector<int16_t>(frames * engine::Sound::kChannels));
}

inline std::vector<uint8_t> readFixture(const std::string& file) {
  std::ifstream in(std::string(TOVU_SOURCE_DIR) + "/tests/audio/data/" + file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline int peak(const engine::Sound& s) {
  int p = 0;
  for (int16_t v : s.samples()) p = std::max(p, std::abs(static_cast<int>(v)));
  return p;
}

}  // namespace audio_test
