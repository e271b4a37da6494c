// The game's one source of random choices (the package offer, a level's random finds, a
// delayed screenshot). A launch seeds it: the play-script runner with a fixed seed, so that a
// scripted run gives the same result every time; otherwise it starts from the device's entropy.
//   if (GameRandom::chance(0.5)) ...;   int look = GameRandom::below(4);
#pragma once
#include <cstdint>

namespace GameRandom {
void seed(std::uint32_t value);
double unit();        // in [0, 1)
int below(int n);     // 0 to n - 1; 0 when n < 1
bool chance(double p);
}  // namespace GameRandom
