// Error collection for the bundler: every problem names the file and line it comes from.
//   Diag diag;
//   diag.add({"hero.yaml", 12}, "unknown key 'colour'");   // "hero.yaml:12: unknown key 'colour'"
//   if (!diag.ok()) for (auto& e : diag.errors()) logLine(e);
#pragma once
#include <string>
#include <vector>

namespace bundler {

// A place in a source file; line counts from 1, 0 means "the whole file".
struct Loc {
  std::string file;
  int line = 0;
};

std::string where(const Loc& loc);  // "file:line" or "file"

class Diag {
 public:
  void add(const Loc& loc, const std::string& message);
  void addPlain(const std::string& message) { errors_.push_back(message); }
  bool ok() const { return errors_.empty(); }
  const std::vector<std::string>& errors() const { return errors_; }
  // All errors, one per line.
  std::string text() const;

 private:
  std::vector<std::string> errors_;
};

}  // namespace bundler
