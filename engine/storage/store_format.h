// Turns a whole key-value map into the bytes of one store file and back.
// The layout is described at the top of store_format.cpp and in docs/store-format.md.
//   std::string bytes = encodeStore(values);
//   DecodedStore d = decodeStore(bytes);   // d.ok, else d.error says why ("bad checksum", ...)
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "engine/storage/value.h"

namespace engine {

using ValueMap = std::map<std::string, Value, std::less<>>;

inline constexpr int kStoreFormatVersion = 1;

// None values are skipped: an absent key and a None value read back the same.
std::string encodeStore(const ValueMap& values);

struct DecodedStore {
  bool ok = false;
  std::string error;  // short reason for a log line when !ok; never holds stored values
  ValueMap values;
};

DecodedStore decodeStore(std::string_view bytes);

}  // namespace engine
