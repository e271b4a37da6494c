// Level statistics of a render, for `--info` and for checking recipes without listening.
//   Stats s = analyse(buffer);   // s.peakDb, s.rmsDb, s.dc, s.clipped, s.seconds
#pragma once
#include <cstddef>
#include <string>

#include "tools/soundgen/buffer.h"

namespace soundgen {

struct Stats {
  double seconds = 0.0;
  std::size_t frames = 0;
  double peak = 0.0;     // largest absolute sample
  double peakDb = -200.0;
  double rmsDb = -200.0;
  double dc = 0.0;       // mean sample value (worst channel)
  std::size_t clipped = 0;  // samples at or beyond full scale
  double edgeStart = 0.0;   // largest absolute sample in the first millisecond
  double edgeEnd = 0.0;     // and in the last: loud edges click
};

Stats analyse(const Buffer& buffer);
std::string describe(const Stats& stats, const Buffer& buffer);

}  // namespace soundgen
