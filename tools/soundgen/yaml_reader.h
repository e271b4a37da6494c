// Checked access to recipe YAML: typed values with ranges, unknown-key detection and errors that
// point at FILE:LINE:COLUMN. Used only inside the recipe parser, which turns ParseFailure into an
// error result; the exception never leaves the parser.
//   Reader rd(text, "click.yaml");
//   rd.allowKeys(node, {"gain", "pan"}, "layer");
//   double g = rd.number(node, "gain", 1.0, Range::closed(0, 100));
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "tools/soundgen/param.h"

namespace soundgen {

struct ParseFailure {
  std::string message;
};

struct Range {
  double lo = 0.0, hi = 0.0;
  bool loOpen = false;  // lo itself not allowed
  static Range closed(double lo, double hi) { return {lo, hi, false}; }
  static Range above(double lo, double hi) { return {lo, hi, true}; }
  bool contains(double v) const { return (loOpen ? v > lo : v >= lo) && v <= hi; }
  std::string describe() const;
};

class Reader {
 public:
  Reader(std::string_view source, std::string file) : source_(source), file_(std::move(file)) {}

  [[noreturn]] void fail(const YAML::Node& at, const std::string& why) const;
  [[noreturn]] void fail(const YAML::Mark& at, const std::string& why) const;
  // Points at `token` inside a scalar (a bad note in a pattern), falling back to the scalar itself.
  [[noreturn]] void failInText(const YAML::Node& scalar, std::string_view token, const std::string& why) const;
  std::string location(const YAML::Mark& at) const;

  void requireMap(const YAML::Node& n, std::string_view what) const;
  void requireList(const YAML::Node& n, std::string_view what) const;
  void allowKeys(const YAML::Node& map, const std::vector<std::string_view>& keys, std::string_view what) const;

  double number(const YAML::Node& n, std::string_view what, Range range) const;
  double number(const YAML::Node& map, const char* key, double fallback, Range range) const;
  int integer(const YAML::Node& map, const char* key, int fallback, int lo, int hi) const;
  bool boolean(const YAML::Node& map, const char* key, bool fallback) const;
  std::string text(const YAML::Node& n, std::string_view what) const;
  // Numbers, or note names such as A4 when `notes` is set (converted to Hz).
  double frequency(const YAML::Node& n, std::string_view what, Range range) const;
  Param param(const YAML::Node& n, std::string_view what, Range range, Curve sweepCurve, bool notes = false) const;
  Param param(const YAML::Node& map, const char* key, double fallback, Range range, Curve sweepCurve,
              bool notes = false) const;

 private:
  double value(const YAML::Node& n, std::string_view what, Range range, bool notes) const;
  std::string_view source_;
  std::string file_;
};

}  // namespace soundgen
