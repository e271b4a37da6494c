// Helpers shared by the bundler tests: temporary folders, tiny SVGs and one-call builds.
#pragma once
#include <filesystem>
#include <string>

#include "tools/bundler/bundle_build.h"
#include "tools/bundler/description.h"

namespace bundler::test {

// A fresh folder under the system temp folder, removed again at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& rel) const { return (path_ / rel).string(); }
  // Writes text to rel (folders created); returns the full path.
  std::string write(const std::string& rel, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// An SVG of w x h units holding a filled rectangle at (x, y, rw, rh).
std::string rectSvg(int w, int h, int x, int y, int rw, int rh, const char* fill = "#F6A04D");

// Loads and builds a description written to dir/art/desc.yaml; errors land in *diag.
bool buildText(const TempDir& dir, const std::string& yaml, BuiltBundle* out, Diag* diag,
               Description* desc = nullptr);

// 1-based line of the first line containing needle (0 when absent).
int lineOf(const std::string& text, const std::string& needle);

std::string readFile(const std::string& path);

std::string exampleDescription();  // art/_example/example.yaml in the source tree

}  // namespace bundler::test
