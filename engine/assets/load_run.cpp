#include "engine/assets/load_run.h"

#include <cmath>

namespace engine {

double LoadRun::value() const {
  double n = static_cast<double>(entries_.size());
  if (finished()) return 1.0;
  size_t m = entries_[current_].paths.size();
  double share = m == 0 ? 0.0 : static_cast<double>(filesDone_) / static_cast<double>(m);
  if (share >= 1) return static_cast<double>(current_ + 1) / n;
  double v = (static_cast<double>(current_) + share) / n;
  // Rounding must never let a part-way value reach the end-of-entry value (or 1).
  double end = static_cast<double>(current_ + 1) / n;
  return v < end ? v : std::nextafter(end, 0.0);
}

void LoadRun::report(double v) {
  if (v <= last_ || !onProgress_) return;
  last_ = v;
  onProgress_(v);
}

}  // namespace engine
