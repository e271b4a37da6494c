// Sample containers shared by the synthesiser stages.
//   soundgen::Stereo mix(frames);  mix.left[i] += s;
//   soundgen::Buffer out{44100, 2, interleaved};   // what the WAV and MP3 writers take
#pragma once
#include <cstddef>
#include <vector>

namespace soundgen {

using Mono = std::vector<float>;

struct Stereo {
  Mono left, right;
  explicit Stereo(std::size_t frames = 0) : left(frames), right(frames) {}
  std::size_t frames() const { return left.size(); }
};

// Interleaved samples in -1..1, ready for the encoders.
struct Buffer {
  int rate = 44100;
  int channels = 1;
  std::vector<float> samples;
  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  double seconds() const { return rate > 0 ? static_cast<double>(frames()) / rate : 0.0; }
};

}  // namespace soundgen
