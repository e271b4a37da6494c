// Reads and decodes one asset file; the worker thread's job. Touches no shared state, so it is
// safe on any thread.
//   LoadJob job{.path = "icon/7.png", .kind = FileKind::Picture};
//   LoadResult r = loadAssetFile(canonicalFolder(folder), job);
//   if (!r.error.empty()) logLine("assets: cannot load '", r.path, "': ", r.error);
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include <pugixml.hpp>

#include "engine/audio/sound.h"
#include "engine/core/image.h"
#include "engine/symbols/atlas.h"
#include "engine/symbols/symbol_data.h"

namespace engine {

enum class FileKind : uint8_t {
  Picture,      // .png -> PixelImage
  Sound,        // .mp3, .wav, .ogg -> Sound
  Xml,          // .xml of other assets -> parsed document
  Json,         // .json -> text, checked to be valid JSON
  Atlas,        // .xml of a bundle -> Atlas
  Symbols,      // <Bundle>.bytes -> SymbolData
  Unsupported,  // anything else: read (so a missing file says so), then refused
};

// Kind of a file of the other assets, by extension.
FileKind otherAssetKind(std::string_view path);
// Kind of a file listed by bundle `bundleName`, by extension and base name.
FileKind bundleFileKind(std::string_view path, std::string_view bundleName);

// Larger files are refused before reading (no game asset comes close).
inline constexpr uintmax_t kMaxAssetFileBytes = uintmax_t{512} << 20;

struct LoadJob {
  uint64_t run = 0;     // which load it belongs to
  size_t entry = 0;     // queue entry within that load
  std::string path;     // relative to the asset folder, already checked by isSafeRelativePath
  FileKind kind = FileKind::Unsupported;
  std::string bundle;   // bundle name (symbol data files name it in their log lines)
};

using XmlDocPtr = std::shared_ptr<pugi::xml_document>;
using LoadedData = std::variant<std::monostate, PixelImage, std::shared_ptr<Sound>, XmlDocPtr,
                                std::string, Atlas, SymbolData>;

struct LoadResult {
  uint64_t run = 0;
  size_t entry = 0;
  std::string path;
  FileKind kind = FileKind::Unsupported;
  std::string error;  // empty when data holds the decoded file
  LoadedData data;
};

LoadResult loadAssetFile(const std::filesystem::path& root, const LoadJob& job);

}  // namespace engine
