// The state the crash-test writer stores for counter n; the test recomputes it to tell a
// complete state from a mix of two writes.
//   store->set("payload", writerPayload(n));
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace writer_state {

// Grows and shrinks between writes (0..3999 bytes), with text that differs per counter.
inline std::string payload(int32_t n) {
  const size_t length = (static_cast<uint64_t>(n) * 7919u) % 4000u;
  const std::string unit = "n=" + std::to_string(n) + ";\"\n计";
  std::string s;
  while (s.size() < length) s += unit;
  s.resize(length);
  return s;
}

inline std::vector<double> list(int32_t n) {
  std::vector<double> v;
  for (int32_t i = 0; i < n % 40; ++i) v.push_back(n + i * 0.5);
  return v;
}

}  // namespace writer_state
