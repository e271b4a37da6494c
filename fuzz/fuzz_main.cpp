// libFuzzer wrapper around one entry, chosen by TOVU_FUZZ_ENTRY at compile time.
#include <cstdlib>

#include "engine/core/log.h"
#include "fuzz/entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every refused input logs a line; at fuzzing speed that output is only noise.
  if (!std::getenv("TOVU_FUZZ_LOG")) engine::setLogSink([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::TOVU_FUZZ_ENTRY(data, size);
}
