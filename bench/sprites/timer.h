// Thread CPU time and wall time of a timed section, summed over frames.
#pragma once
#include <chrono>
#include <ctime>

namespace bench {

// Each stop() counts from the latest start(), so the pairs of one timer must not nest; two
// separate timers may overlap.
class SectionTimer {
 public:
  void start() {
    wallStart_ = std::chrono::steady_clock::now();
    cpuStart_ = threadCpuSeconds();
  }
  void stop() {
    cpu_ += threadCpuSeconds() - cpuStart_;
    wall_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
  }
  double cpuMsPer(int frames) const { return cpu_ * 1000 / frames; }
  double wallMsPer(int frames) const { return wall_ * 1000 / frames; }

 private:
  static double threadCpuSeconds() {
    timespec ts{};
    // This clock runs only while the calling thread does, so blocked time is left out, and start()
    // and stop() must come from the same thread.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
  }
  std::chrono::steady_clock::time_point wallStart_;
  double cpuStart_ = 0, cpu_ = 0, wall_ = 0;
};

}  // namespace bench
