/*
 * Converts floats to text and JSON numbers and reads JSON numbers back with range checks, leaving
 * the output untouched on failure.
 */
#include "engine/symbols/json_number.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine {

std::string formatFloat(float v) {
  if (!std::isfinite(v)) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

nlohmann::json jsonNumber(float v) {
  if (!std::isfinite(v)) return 0;
  if (v == std::trunc(v) && std::fabs(v) < 9.0e15f) return static_cast<int64_t>(v);
  // Going through the float's shortest text keeps the file free of float noise digits.
  std::string text = formatFloat(v);
  // Widening 0.1f directly would give 0.10000000149011612; parsing its text "0.1" gives the double
  // 0.1.
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

bool readFloat(const nlohmann::json& j, float* out) {
  if (!j.is_number()) return false;
  double d = j.get<double>();
  // Checked before the cast, since converting a double beyond float's range is undefined.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  *out = static_cast<float>(d);
  return true;
}

bool readInt(const nlohmann::json& j, int64_t* out) {
  if (j.is_number_integer()) {
    // Larger values would not fit int64_t and would come out negative.
    if (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
      return false;
    *out = j.get<int64_t>();
    return true;
  }
  if (!j.is_number_float()) return false;
  double d = j.get<double>();
  // 9.0e15 lies below 2^53, so doubles up to it hold whole numbers exactly.
  if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return false;
  *out = static_cast<int64_t>(d);
  return true;
}

}  // namespace engine
