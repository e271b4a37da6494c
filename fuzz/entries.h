// One entry per parser that reads outside bytes. Each takes one input and returns 0; a broken
// promise (a round trip that changes the data, a save that fails in a writable folder, a path
// that resolves outside its folder) aborts with a message, so libFuzzer and the replay test
// both see it. fuzz_main.cpp wraps one entry as a libFuzzer target; tests/fuzz_replay runs
// the kept inputs of fuzz/seeds/ and fuzz/regressions/ through the same functions.
//   for (const fuzz::Target& t : fuzz::targets()) t.run(bytes.data(), bytes.size());
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

struct Target {
  const char* name;  // also the folder of its inputs under fuzz/seeds/ and fuzz/regressions/
  Entry run;
};

std::span<const Target> targets();

int storeFile(const uint8_t* data, size_t size);
int storeOpen(const uint8_t* data, size_t size);
int atlasXml(const uint8_t* data, size_t size);
int symbolData(const uint8_t* data, size_t size);
int tables(const uint8_t* data, size_t size);
int png(const uint8_t* data, size_t size);
int sound(const uint8_t* data, size_t size);
int servicesJson(const uint8_t* data, size_t size);
int playScript(const uint8_t* data, size_t size);
int assetPaths(const uint8_t* data, size_t size);

// A fresh folder of this name for the whole process (in memory where the machine offers it,
// which spares the store's fsyncs), removed at exit.
std::filesystem::path scratchFolder(const char* name);

// Prints what went wrong and aborts.
[[noreturn]] void broken(const char* target, const char* what);

}  // namespace fuzz
