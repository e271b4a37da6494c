/*
 * Gives tests a private folder on disk and runs the bundler on inline YAML. buildText writes the
 * text through TempDir, loads it from that path and builds only if loading succeeded, so one Diag
 * receives the errors of either stage. The folder must outlive any use of its files, since the
 * destructor deletes it.
 */
#include "fixture.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace bundler::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() /
          ("tovu-bundler-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  // The process id and counter can repeat a folder left by an earlier run, so old contents go
  // first.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code overload stops a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& rel, const std::string& text) const {
  fs::path p = path_ / rel;
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // path is returned.
  std::ofstream(p, std::ios::binary) << text;
  return p.string();
}

std::string rectSvg(int w, int h, int x, int y, int rw, int rh, const char* fill) {
  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h << "\">"
    << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << rw << "\" height=\"" << rh << "\" fill=\"" << fill
    << "\"/></svg>";
  return s.str();
}

bool buildText(const TempDir& dir, const std::string& yaml, BuiltBundle* out, Diag* diag, Description* desc) {
  Description local;
  Description* d = desc ? desc : &local;
  std::string path = dir.write("art/desc.yaml", yaml);
  return loadDescription(path, {}, d, diag) && buildBundle(*d, out, diag);
}

int lineOf(const std::string& text, const std::string& needle) {
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.find(needle) != std::string::npos) return n;
  return 0;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string exampleDescription() { return std::string(TOVU_SOURCE_DIR) + "/art/_example/example.yaml"; }

}  // namespace bundler::test
