// Number conversions shared by the symbol reader and writer (internal to engine/symbols).
//   j.push_back(jsonNumber(p.x));          // 0.1f is written as 0.1, 3.0f as 3
//   float v; if (!readFloat(j[2], &v)) ...  // false for non-numbers and values beyond float
#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// Shortest text that reads back as the same float ("0.1", "-2.5", "10").
std::string formatFloat(float v);

// A JSON number that reads back as exactly `v`; whole values become integers.
// Non-finite values, which JSON cannot hold, become 0.
nlohmann::json jsonNumber(float v);

bool readFloat(const nlohmann::json& j, float* out);
// Whole numbers only (3 and 3.0 are fine, 3.5 is not).
bool readInt(const nlohmann::json& j, int64_t* out);

}  // namespace engine
