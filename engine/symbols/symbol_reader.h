// Reads a bundle's symbol data (<Bundle>.bytes: zlib-compressed JSON) into SymbolData.
//   SymbolData data; std::string err;
//   if (!parseSymbolData(bytes.data(), bytes.size(), "Hero", &data, &err)) logLine(err);
// A file that cannot be read at all (not zlib, not JSON, not an object) fails with a reason
// naming the bundle. Malformed records are skipped with a log line and the rest still loads.
// Never throws.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/symbols/symbol_data.h"

namespace engine {

bool parseSymbolData(const uint8_t* zlibBytes, size_t n, const std::string& bundleName,
                     SymbolData* out, std::string* error);

// The same from already inflated JSON text; for tools and tests.
bool parseSymbolJson(std::string_view jsonText, const std::string& bundleName, SymbolData* out,
                     std::string* error);

}  // namespace engine
