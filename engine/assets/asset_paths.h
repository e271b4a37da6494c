// Asset path rules: which relative paths may be loaded, and the names files are found by.
//   if (!isSafeRelativePath(p, &why)) logLine("assets: refused '", p, "': ", why);
//   std::string name = assetBaseName("UISound/click.mp3");   // "click"
//   std::string full; resolveInsideFolder(root, p, &full, &why);  // also catches symlinks
// %-escapes are never decoded: "%2e%2e" is a literal folder name.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// False, with the reason in *why, for an empty path, an absolute path, a ".." segment, a
// backslash, a colon (URL schemes, drive letters), a control character or NUL, or a path
// without a file name at its end.
bool isSafeRelativePath(std::string_view path, std::string* why = nullptr);

// The last segment without its last extension: "icon/7.png" -> "7", "a/b.tar.gz" -> "b.tar".
std::string assetBaseName(std::string_view path);
// The last segment: "icon/7.png" -> "7.png".
std::string_view assetFileName(std::string_view path);
// The extension in lower case without the dot: "a/B.PNG" -> "png"; "" when there is none.
std::string assetExtension(std::string_view path);

// The folder as an absolute, symlink-free path; the folder as given when it cannot be resolved.
std::filesystem::path canonicalFolder(const std::string& folder);

// Joins a safe relative path to the canonical folder and resolves symlinks; false (reason in
// *why) when the result lies outside the folder.
bool resolveInsideFolder(const std::filesystem::path& root, std::string_view relativePath,
                         std::filesystem::path* out, std::string* why);

}  // namespace engine
