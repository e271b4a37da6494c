/*
 * Draws everything from one generator made on first use, so the same seed and the same order of
 * calls repeat the same results.
 */
#include "game/utils/GameRandom.h"

#include <random>

namespace {

std::mt19937& engine() {
  static std::mt19937 rng(std::random_device{}());
  return rng;
}

}  // namespace

namespace GameRandom {

void seed(std::uint32_t value) { engine().seed(value); }

double unit() { return std::uniform_real_distribution<double>(0, 1)(engine()); }

int below(int n) { return n < 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(engine()); }

bool chance(double p) { return unit() < p; }

}  // namespace GameRandom
