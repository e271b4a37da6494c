/*
 * Turns a source place into a message prefix, keeps messages in the order they were added, and
 * joins them with a newline after each.
 */
#include "tools/bundler/diag.h"

namespace bundler {

std::string where(const Loc& loc) {
  if (loc.line <= 0) return loc.file;
  return loc.file + ":" + std::to_string(loc.line);
}

void Diag::add(const Loc& loc, const std::string& message) {
  errors_.push_back(where(loc) + ": " + message);
}

std::string Diag::text() const {
  std::string out;
  for (auto& e : errors_) out += e + "\n";
  return out;
}

}  // namespace bundler
