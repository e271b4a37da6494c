/*
 * Reads typed values out of YAML nodes and reports each bad one to the shared Diag with its line.
 * The text parsers at the top decide what counts as a number or colour, the typed readers wrap
 * them with messages, and the opt readers add the lookup of a map member. checkKeys belongs before
 * the opt readers, which do not notice unknown or repeated keys themselves. Callers can keep
 * reading after a failure, so one run can gather several errors.
 */
#include "tools/bundler/yaml_read.h"

#include <charconv>
#include <cmath>
#include <set>

namespace bundler {
namespace {

// Returns empty text for lists, maps and nulls, which the number and colour parsers refuse, so
// those shapes need no test of their own.
std::string scalarOf(const YAML::Node& n) {
  return n.IsScalar() ? n.Scalar() : std::string();
}

// How a node looks in a message: its text for scalars, its shape otherwise.
std::string shown(const YAML::Node& n) {
  // An undefined node must be caught first, since asking yaml-cpp for its type can throw.
  if (!n.IsDefined() || n.IsNull()) return "nothing";
  if (n.IsScalar()) return "'" + n.Scalar() + "'";
  if (n.IsSequence()) return "a list";
  return "a map";
}

std::string joined(const KeyList& keys) {
  std::string out;
  for (auto k : keys) out += (out.empty() ? "" : ", ") + std::string(k);
  return out;
}

}  // namespace

bool parseNumberText(std::string_view t, double* out) {
  // from_chars does not accept a leading plus sign.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The end check refuses trailing text, as in "12px", and isfinite refuses "inf" and "nan", which
  // from_chars would accept. *out is written only on success.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Prefixes are stripped because from_chars does not know them. They count only at full length:
// "#FF8000" is read as hex, while "#F80" stays in base 10 and fails at the #. Without a prefix the
// digits are decimal, so "100000" is not 0x100000.
bool parseColorText(std::string_view t, uint32_t* out) {
  int base = 10;
  if (t.size() == 7 && t[0] == '#') {
    t.remove_prefix(1);
    base = 16;
  } else if (t.size() == 8 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    t.remove_prefix(2);
    base = 16;
  }
  if (t.empty()) return false;
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
  if (ec != std::errc() || end != t.data() + t.size() || v > 0xFFFFFF) return false;
  *out = v;
  return true;
}

Loc YamlFile::loc(const YAML::Node& n) const {
  // yaml-cpp counts lines from 0 and Loc from 1. An undefined node has no position and gets 0, the
  // whole file.
  return {file_, n.IsDefined() ? n.Mark().line + 1 : 0};
}

// Falls back to the place of the map itself when the key is not in it.
Loc YamlFile::keyLoc(const YAML::Node& map, const char* key) const {
  if (map.IsMap())
    for (auto it = map.begin(); it != map.end(); ++it)
      if (it->first.IsScalar() && it->first.Scalar() == key) return loc(it->first);
  return loc(map);
}

void YamlFile::error(const YAML::Node& n, const std::string& message) { diag_.add(loc(n), message); }

bool YamlFile::isMap(const YAML::Node& n, std::string_view what) {
  if (n.IsMap()) return true;
  error(n, std::string(what) + ": expected a map, got " + shown(n));
  return false;
}

bool YamlFile::isList(const YAML::Node& n, std::string_view what) {
  if (n.IsSequence()) return true;
  error(n, std::string(what) + ": expected a list, got " + shown(n));
  return false;
}

// Goes on after a bad key, so every problem in the map is reported in one pass. An unknown key is
// not entered in seen, so its repeats are reported as unknown too.
bool YamlFile::checkKeys(const YAML::Node& map, const KeyList& known,
                         std::string_view what) {
  if (!isMap(map, what)) return false;
  bool ok = true;
  std::set<std::string> seen;
  for (auto it = map.begin(); it != map.end(); ++it) {
    const YAML::Node key = it->first;
    if (!key.IsScalar()) {
      error(key, std::string(what) + ": keys must be plain words");
      ok = false;
      continue;
    }
    const std::string& k = key.Scalar();
    bool found = false;
    for (auto kn : known) found = found || kn == k;
    if (!found) {
      error(key, "unknown key '" + k + "' in " + std::string(what) + " (known: " + joined(known) + ")");
      ok = false;
    } else if (!seen.insert(k).second) {
      error(key, std::string(what) + ": key '" + k + "' given twice");
      ok = false;
    }
  }
  return ok;
}

bool YamlFile::number(const YAML::Node& n, std::string_view what, float* out) {
  double v = 0;
  // The limit lies just under the largest float, about 3.4e38, so the cast below stays in range.
  if (!parseNumberText(scalarOf(n), &v) || std::fabs(v) > 3.0e38) {
    error(n, std::string(what) + ": expected a number, got " + shown(n));
    return false;
  }
  *out = static_cast<float>(v);
  return true;
}

bool YamlFile::integer(const YAML::Node& n, std::string_view what, int* out) {
  double v = 0;
  // Any spelling of a whole number passes, so "3.0" and "1e3" are accepted and "2.5" is not. The
  // 1e9 limit keeps the cast within a 32-bit int.
  if (!parseNumberText(scalarOf(n), &v) || v != std::floor(v) || std::fabs(v) > 1e9) {
    error(n, std::string(what) + ": expected a whole number, got " + shown(n));
    return false;
  }
  *out = static_cast<int>(v);
  return true;
}

bool YamlFile::boolean(const YAML::Node& n, std::string_view what, bool* out) {
  // Only these exact spellings count; "TRUE" or "on" is an error.
  std::string s = scalarOf(n);
  if (s == "true" || s == "True" || s == "yes") *out = true;
  else if (s == "false" || s == "False" || s == "no") *out = false;
  else {
    error(n, std::string(what) + ": expected true or false, got " + shown(n));
    return false;
  }
  return true;
}

// Any scalar is taken as written, so an unquoted 12 gives "12".
bool YamlFile::text(const YAML::Node& n, std::string_view what, std::string* out) {
  if (!n.IsScalar()) {
    error(n, std::string(what) + ": expected text, got " + shown(n));
    return false;
  }
  *out = n.Scalar();
  return true;
}

bool YamlFile::optColor(const YAML::Node& map, const char* key, uint32_t* out) {
  const YAML::Node n = map[key];
  if (!n.IsDefined()) return true;
  // An unquoted #RRGGBB after the key is a YAML comment and leaves the value null, so this case
  // gets its own hint instead of the message from emptyValue.
  if (n.IsNull()) {
    diag_.add(keyLoc(map, key), std::string(key) +
                                    ": no colour given (write \"#RRGGBB\" in quotes: a bare # starts a comment)");
    return false;
  }
  return color(n, key, out);
}

bool YamlFile::color(const YAML::Node& n, std::string_view what, uint32_t* out) {
  if (!parseColorText(scalarOf(n), out)) {
    error(n, std::string(what) + ": bad colour " + shown(n) + " (expected \"#RRGGBB\" or 0xRRGGBB)");
    return false;
  }
  return true;
}

bool YamlFile::pair(const YAML::Node& n, std::string_view what, float* x, float* y) {
  if (!n.IsSequence() || n.size() != 2) {
    error(n, std::string(what) + ": expected [x, y], got " + shown(n));
    return false;
  }
  // Stops at the first bad number: for [3, abc] *x is already 3 when false is returned.
  return number(n[0], what, x) && number(n[1], what, y);
}

bool YamlFile::emptyValue(const YAML::Node& map, const char* key) {
  const YAML::Node n = map[key];
  // An absent key is not an empty one: it returns false without an error.
  if (!n.IsDefined() || !n.IsNull()) return false;
  diag_.add(keyLoc(map, key), std::string(key) + ": no value given");
  return true;
}

bool YamlFile::optNumber(const YAML::Node& map, const char* key, float* out) {
  const YAML::Node n = map[key];
  // Checked before the typed read, so `key:` with no value gives a single error, at the key's
  // line. An absent key then skips the read, and *out keeps the caller's default.
  if (emptyValue(map, key)) return false;
  return !n.IsDefined() || number(n, key, out);
}

bool YamlFile::optInteger(const YAML::Node& map, const char* key, int* out) {
  const YAML::Node n = map[key];
  if (emptyValue(map, key)) return false;
  return !n.IsDefined() || integer(n, key, out);
}

bool YamlFile::optBoolean(const YAML::Node& map, const char* key, bool* out) {
  const YAML::Node n = map[key];
  if (emptyValue(map, key)) return false;
  return !n.IsDefined() || boolean(n, key, out);
}

bool YamlFile::optText(const YAML::Node& map, const char* key, std::string* out) {
  const YAML::Node n = map[key];
  if (emptyValue(map, key)) return false;
  return !n.IsDefined() || text(n, key, out);
}

}  // namespace bundler
