// Small seeded random source so every render of a recipe is identical.
//   soundgen::Rng rng(soundgen::mixSeed(recipeSeed, voiceIndex));  float n = rng.bipolar();
#pragma once
#include <cstdint>

namespace soundgen {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  // splitmix64: tiny, fast and good enough for audio noise.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double bipolar() { return uniform() * 2.0 - 1.0; }                            // [-1, 1)

 private:
  std::uint64_t state_;
};

// Derives an independent seed for a sub-part (a voice, an oscillator) from a parent seed.
inline std::uint64_t mixSeed(std::uint64_t seed, std::uint64_t part) {
  return Rng(seed ^ (part * 0xD1B54A32D192ED03ull + 0x632BE59BD9B4E019ull)).next();
}

}  // namespace soundgen
