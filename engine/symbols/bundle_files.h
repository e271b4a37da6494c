// File names of a bundle: <folder>/<Bundle>/<Bundle>.xml, .png and .bytes.
//   BundleFiles f;
//   if (bundleFiles("assets", "Hero", &f)) load(f.atlasXml, f.atlasPicture, f.symbols);
#pragma once
#include <string>
#include <string_view>

namespace engine {

struct BundleFiles {
  std::string atlasXml, atlasPicture, symbols;
};

// True for a name without folders, "." or "..", or control characters, so that a name taken
// from data cannot lead outside the folder it belongs to.
bool isPlainFileName(std::string_view name);

// False (and *out untouched) when bundleName is not a plain file name.
bool bundleFiles(std::string_view folder, std::string_view bundleName, BundleFiles* out);

}  // namespace engine
