// Decoded audio held in memory, always in the one format the audio module mixes in
// (44.1 kHz, signed 16-bit native-endian, stereo interleaved), so playing never converts.
//   auto s = std::make_shared<engine::Sound>("click", std::move(samples));
//   double ms = s->lengthMs();
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Sound {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;
  static constexpr size_t kFrameBytes = kChannels * sizeof(int16_t);
  // Longer files are refused by the decoders: the game's longest piece is far shorter, and the
  // sound tool makes nothing longer.
  static constexpr int kMaxSeconds = 600;

  // A trailing half frame is dropped so the buffer always holds whole frames.
  Sound(std::string name, std::vector<int16_t> samples);

  const std::string& name() const { return name_; }
  const std::vector<int16_t>& samples() const { return samples_; }
  size_t frames() const { return samples_.size() / kChannels; }
  double lengthMs() const { return static_cast<double>(frames()) * 1000.0 / kRate; }

 private:
  std::string name_;
  std::vector<int16_t> samples_;
};

}  // namespace engine
