// Small POSIX file helpers for the store: whole-file reads, durable writes, no-replace moves.
// Every function returns an empty string on success, else a short reason naming the file,
// ready for a log line.
//   if (std::string err = writeFileSynced(tmp, bytes); !err.empty()) logLine("save failed: ", err);
#pragma once
#include <string>
#include <string_view>

namespace engine::storage_io {

// Reads the whole regular file. A missing file sets `missing` and returns "".
std::string readWholeFile(const std::string& path, std::string& out, bool& missing);

// Creates or truncates `path` (mode 0600), writes every byte and fsyncs it.
std::string writeFileSynced(const std::string& path, std::string_view bytes);

// fsyncs a directory so renames inside it survive a power cut.
std::string syncDirectory(const std::string& dir);

// mkdir -p with `mode` for every folder it creates.
std::string makeDirectories(const std::string& dir, unsigned mode);

// Makes `to` a complete copy of `from` at every instant: hard link (or a synced copy where
// links are not supported) under `scratch`, then rename over `to`. A missing `from` sets
// `missing` and leaves `to` alone.
std::string replaceWithCopyOf(const std::string& from, const std::string& to,
                              const std::string& scratch, bool& missing);

// Moves `path` to `stem`, or `stem-2`, `stem-3`... whichever does not exist yet; never
// replaces an existing file. Sets `movedTo` to the new path.
std::string moveAsideNoReplace(const std::string& path, const std::string& stem, std::string& movedTo);

bool exists(const std::string& path);
std::string errnoText(int err);

}  // namespace engine::storage_io
