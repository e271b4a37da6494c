// Checked reading of description YAML: typed values, unknown and repeated keys, and errors that
// point at file and line. Nothing here throws; a failed read adds an error and returns false.
//   YamlFile y("hero.yaml", diag);
//   y.checkKeys(node, {"source", "scale"}, "image");
//   float s = 1; y.optNumber(node, "scale", &s);
#pragma once
#include <cstdint>
#include <vector>
#include <string>
#include <string_view>

#include <yaml-cpp/yaml.h>

#include "tools/bundler/diag.h"

namespace bundler {

using KeyList = std::vector<std::string_view>;

// Strict number text: the whole scalar must be a finite decimal number.
bool parseNumberText(std::string_view text, double* out);
// "#RRGGBB", "0xRRGGBB" or a plain number up to 0xFFFFFF.
bool parseColorText(std::string_view text, uint32_t* out);

class YamlFile {
 public:
  YamlFile(std::string file, Diag& diag) : file_(std::move(file)), diag_(diag) {}

  const std::string& file() const { return file_; }
  Diag& diag() { return diag_; }
  Loc loc(const YAML::Node& n) const;
  // Where `key` is written in map; an empty value's own mark points past its line.
  Loc keyLoc(const YAML::Node& map, const char* key) const;
  void error(const YAML::Node& n, const std::string& message);

  bool isMap(const YAML::Node& n, std::string_view what);
  bool isList(const YAML::Node& n, std::string_view what);
  // Unknown keys, repeated keys and non-scalar keys are errors naming the key's line.
  bool checkKeys(const YAML::Node& map, const KeyList& known,
                 std::string_view what);

  bool number(const YAML::Node& n, std::string_view what, float* out);
  bool integer(const YAML::Node& n, std::string_view what, int* out);
  bool boolean(const YAML::Node& n, std::string_view what, bool* out);
  bool text(const YAML::Node& n, std::string_view what, std::string* out);
  bool color(const YAML::Node& n, std::string_view what, uint32_t* out);
  // [x, y]
  bool pair(const YAML::Node& n, std::string_view what, float* x, float* y);

  // Map members: absent leaves *out alone and returns true; a present bad value is an error.
  bool optNumber(const YAML::Node& map, const char* key, float* out);
  bool optInteger(const YAML::Node& map, const char* key, int* out);
  bool optBoolean(const YAML::Node& map, const char* key, bool* out);
  bool optText(const YAML::Node& map, const char* key, std::string* out);
  bool optColor(const YAML::Node& map, const char* key, uint32_t* out);
  // True, with an error at the key's line, when map has `key:` with no value.
  bool emptyValue(const YAML::Node& map, const char* key);

 private:
  std::string file_;
  Diag& diag_;
};

}  // namespace bundler
