/*
 * Checks that a name is a single path component and builds a bundle's three file paths from it.
 */
#include "engine/symbols/bundle_files.h"

namespace engine {

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  // The cast keeps UTF-8 bytes, negative where char is signed, from counting as control
  // characters.
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

bool bundleFiles(std::string_view folder, std::string_view bundleName, BundleFiles* out) {
  if (!isPlainFileName(bundleName)) return false;
  std::string base(folder);
  if (!base.empty() && base.back() != '/') base += '/';
  base.append(bundleName).append("/").append(bundleName);
  *out = {base + ".xml", base + ".png", base + ".bytes"};
  return true;
}

}  // namespace engine
