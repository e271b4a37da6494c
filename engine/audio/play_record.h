// One entry of what the recording back end heard, for tests and headless play checks.
//   for (const auto& r : engine::Mixer::instance().records())
//     if (r.kind == engine::PlayRecord::Kind::Play) ...
#pragma once
#include <cstdint>
#include <string>

namespace engine {

struct PlayRecord {
  enum class Kind { Play, Volume, Stop, End };
  Kind kind = Kind::Play;
  uint64_t channel = 0;  // SoundChannel::id()
  std::string sound;     // Sound::name()
  double startMs = 0;    // Play only
  int repeats = 1;       // Play only, at least 1
  double volume = 0;     // Play and Volume: what is heard, channel volume x global volume
};

}  // namespace engine
