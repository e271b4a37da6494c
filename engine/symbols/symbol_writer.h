// Writes SymbolData as a bundle's symbol data (<Bundle>.bytes: zlib-compressed JSON).
//   std::vector<uint8_t> bytes = writeSymbolData(data);   // what parseSymbolData reads back
// Output is deterministic: object keys sorted, numbers in their shortest exact form, trailing
// default entries of placements left out, runs of identical clip frames stored once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/symbols/symbol_data.h"

namespace engine {

std::vector<uint8_t> writeSymbolData(const SymbolData& data);

// The JSON text before compression; for tools and tests.
std::string writeSymbolJson(const SymbolData& data);

}  // namespace engine
