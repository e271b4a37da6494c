/*
 * Checks and splits asset path strings, and resolves them against the asset folder.
 * isSafeRelativePath looks at the text alone, without touching the disk. resolveInsideFolder then
 * follows symlinks, which the text check cannot see, and expects a root that came from
 * canonicalFolder.
 */
#include "engine/assets/asset_paths.h"

#include <system_error>

namespace engine {
namespace fs = std::filesystem;

bool isSafeRelativePath(std::string_view path, std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (path.empty()) return fail("empty path");
  if (path.front() == '/') return fail("absolute path");
  for (char c : path) {
    // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative and
    // count as control characters.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return fail("control character in path");
    if (c == '\\') return fail("backslash in path");
    // One rule for "http://", "file:", "C:" and every other scheme or drive prefix.
    if (c == ':') return fail("colon in path (URL or drive)");
  }
  size_t start = 0;
  while (true) {
    size_t end = path.find('/', start);
    std::string_view seg = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
    if (seg == "..") return fail("'..' segment leaves the asset folder");
    // Only the last segment has to be a name: "a//b" and "./a" pass, while "a/" and "a/." fail.
    if (end == std::string_view::npos) {
      if (seg.empty() || seg == ".") return fail("no file name");
      break;
    }
    start = end + 1;
  }
  if (why) why->clear();
  return true;
}

std::string_view assetFileName(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string assetBaseName(std::string_view path) {
  std::string_view file = assetFileName(path);
  size_t dot = file.rfind('.');
  // A leading dot starts no extension: ".png" keeps its whole name here, and assetExtension gives
  // "" for it.
  if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
  return std::string(file);
}

std::string assetExtension(std::string_view path) {
  std::string_view file = assetFileName(path);
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(file.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

fs::path canonicalFolder(const std::string& folder) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(folder), ec), ec);
  return ec ? fs::path(folder) : p;
}

bool resolveInsideFolder(const fs::path& root, std::string_view relativePath, fs::path* out,
                         std::string* why) {
  std::error_code ec;
  fs::path full = fs::weakly_canonical(root / fs::path(relativePath), ec);
  if (ec) {
    *why = "cannot resolve path: " + ec.message();
    return false;
  }
  // After resolving symlinks the file must still sit below the folder.
  fs::path rel = full.lexically_relative(root);
  // The comparison goes by whole components: with root /assets, /assets2/x becomes "../assets2/x"
  // and is refused, which a plain prefix test would let through.
  if (rel.empty() || *rel.begin() == ".." || rel.is_absolute()) {
    *why = "leads outside the asset folder";
    return false;
  }
  *out = std::move(full);
  return true;
}

}  // namespace engine
