// The store file reader, and the store opened over a damaged folder.
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/storage/key_value_store.h"
#include "engine/storage/store_format.h"
#include "fuzz/entries.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

void writeBytes(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int storeFile(const uint8_t* data, size_t size) {
  const engine::DecodedStore d = engine::decodeStore({reinterpret_cast<const char*>(data), size});
  if (!d.ok) return 0;
  const std::string again = engine::encodeStore(d.values);
  const engine::DecodedStore back = engine::decodeStore(again);
  if (!back.ok) broken("store_file", "a re-encoded store does not read back");
  if (back.values != d.values) broken("store_file", "a re-encoded store reads back different values");
  return 0;
}

// Input: a flags byte, the main file's length (2 bytes, little-endian), the main file, then
// the backup. Flags: 1 main present, 2 backup present, 4 the backup name is a folder, 8 the
// main name is a folder, 16 a temporary file left by a killed writer.
int storeOpen(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const unsigned flags = data[0];
  const size_t mainSize = std::min<size_t>(size - 3, data[1] | data[2] << 8);
  const std::string_view mainBytes(reinterpret_cast<const char*>(data + 3), mainSize);
  const std::string_view bakBytes(reinterpret_cast<const char*>(data + 3 + mainSize), size - 3 - mainSize);

  static const fs::path root = scratchFolder("store");
  const fs::path folder = root / "s";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directory(folder, ec);
  const std::string name = "com.quillmere.tovu13.0";
  const fs::path mainPath = folder / (name + ".kv");
  const fs::path bakPath = folder / (name + ".kv.bak");
  if (flags & 8) {
    fs::create_directory(mainPath, ec);
    writeBytes(mainPath / "inside", mainBytes);
  } else if (flags & 1) {
    writeBytes(mainPath, mainBytes);
  }
  if (flags & 4) {
    fs::create_directory(bakPath, ec);
    writeBytes(bakPath / "inside", bakBytes);
  } else if (flags & 2) {
    writeBytes(bakPath, bakBytes);
  }
  if (flags & 16) writeBytes(folder / (name + ".kv.tmp-12345"), bakBytes);

  engine::ValueMap loaded;
  {
    auto store = engine::KeyValueStore::open(folder.string(), name);
    for (const std::string& k : store->keys()) loaded.emplace(k, *store->get(k));
    store->set("fuzz.marker", int32_t{7});
    // The folder is writable: whatever was found in it, saving must work.
    if (!store->flush()) broken("store_open", "a save failed in a writable folder");
  }
  auto reopened = engine::KeyValueStore::open(folder.string(), name);
  const engine::Value* marker = reopened->get("fuzz.marker");
  if (!marker || !(*marker == engine::Value(int32_t{7}))) broken("store_open", "a saved value was lost");
  for (const auto& [k, v] : loaded) {
    const engine::Value* now = reopened->get(k);
    if (k != "fuzz.marker" && (!now || !(*now == v))) broken("store_open", "a loaded value was lost");
  }
  reopened.reset();
  fs::remove_all(folder, ec);
  return 0;
}

}  // namespace fuzz
