/*
 * Typed access to YAML nodes in which each rejected value ends in an exception carrying file, line
 * and column. Number readers all go through value(), so the finite and range checks and their
 * wording are the same everywhere. param() builds on it to accept a constant, a sweep or a list of
 * points. Absent keys yield the caller's fallback, which is not range-checked.
 */
#include "tools/soundgen/yaml_reader.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/soundgen/notes.h"

namespace soundgen {
namespace {

// Stream formatting drops trailing zeros, so messages say 0.5 and 40000 where std::to_string would
// print six decimals.
std::string fmt(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

}  // namespace

std::string Range::describe() const {
  if (loOpen) return "more than " + fmt(lo) + " and at most " + fmt(hi);
  return "from " + fmt(lo) + " to " + fmt(hi);
}

// YAML marks count from 0 and editors from 1, hence the additions. A mark with a negative line has
// no position, so only the file name is given.
std::string Reader::location(const YAML::Mark& at) const {
  if (at.line < 0) return file_;
  return file_ + ":" + std::to_string(at.line + 1) + ":" + std::to_string(at.column + 1);
}

// Always throws. Callers depend on this and carry on as if the check had passed.
void Reader::fail(const YAML::Mark& at, const std::string& why) const { throw ParseFailure{location(at) + ": " + why}; }

void Reader::fail(const YAML::Node& at, const std::string& why) const { fail(at.Mark(), why); }

// Points at a token inside a longer scalar instead of at the scalar's start, by searching the
// source text from there. If the token is not found, the scalar's own position is reported.
void Reader::failInText(const YAML::Node& scalar, std::string_view token, const std::string& why) const {
  YAML::Mark m = scalar.Mark();
  if (m.pos >= 0 && !token.empty()) {
    std::size_t found = source_.find(token, static_cast<std::size_t>(m.pos));
    if (found != std::string_view::npos) {
      // Finds the newline before the token: with the token at offset 12 and a newline at 9, the
      // line starts at 10 and the column is 2, shown as 3.
      std::size_t lineStart = source_.rfind('\n', found == 0 ? 0 : found - 1);
      lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
      m.line = static_cast<int>(std::count(source_.begin(), source_.begin() + static_cast<std::ptrdiff_t>(found), '\n'));
      m.column = static_cast<int>(found - lineStart);
    }
  }
  fail(m, why);
}

void Reader::requireMap(const YAML::Node& n, std::string_view what) const {
  if (!n.IsMap()) fail(n, "'" + std::string(what) + "' must be a map of settings");
}

void Reader::requireList(const YAML::Node& n, std::string_view what) const {
  if (!n.IsSequence()) fail(n, "'" + std::string(what) + "' must be a list");
}

// Refuses unknown keys so that a misspelt setting is reported instead of ignored. The match is
// exact, including case, and the message lists the accepted keys.
void Reader::allowKeys(const YAML::Node& map, const std::vector<std::string_view>& keys, std::string_view what) const {
  requireMap(map, what);
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (!it->first.IsScalar()) fail(it->first, "keys in '" + std::string(what) + "' must be plain words");
    const std::string& k = it->first.Scalar();
    if (std::find(keys.begin(), keys.end(), k) != keys.end()) continue;
    std::string list;
    for (auto key : keys) list += (list.empty() ? "" : ", ") + std::string(key);
    fail(it->first, "unknown key '" + k + "' in " + std::string(what) + " (known: " + list + ")");
  }
}

double Reader::value(const YAML::Node& n, std::string_view what, Range range, bool notes) const {
  if (!n.IsScalar()) fail(n, "'" + std::string(what) + "' must be a number");
  double v = 0.0;
  // A plain number is tried first, so with notes allowed 440 still means Hz and not a note number.
  // Infinity and NaN decode as doubles in YAML, hence the finite check.
  if (!YAML::convert<double>::decode(n, v) || !std::isfinite(v)) {
    auto note = notes ? noteNumber(n.Scalar()) : std::nullopt;
    if (!note)
      fail(n, "'" + std::string(what) + "' must be a number" + (notes ? " or a note name like A4" : "") + ", got '" +
                  n.Scalar() + "'");
    v = noteFrequency(*note);
  }
  // Runs after a note name has become Hz, so the range applies to both spellings.
  if (!range.contains(v)) fail(n, "'" + std::string(what) + "' must be " + range.describe() + ", got " + fmt(v));
  return v;
}

double Reader::number(const YAML::Node& n, std::string_view what, Range range) const { return value(n, what, range, false); }

double Reader::number(const YAML::Node& map, const char* key, double fallback, Range range) const {
  const YAML::Node n = map[key];
  return n ? value(n, key, range, false) : fallback;
}

double Reader::frequency(const YAML::Node& n, std::string_view what, Range range) const {
  return value(n, what, range, true);
}

int Reader::integer(const YAML::Node& map, const char* key, int fallback, int lo, int hi) const {
  const YAML::Node n = map[key];
  if (!n) return fallback;
  double v = value(n, key, Range::closed(lo, hi), false);
  // Tests the value and not the spelling: 2.0 passes, 2.5 does not. The range check before it
  // guarantees that the cast fits an int.
  if (v != std::floor(v)) fail(n, "'" + std::string(key) + "' must be a whole number, got " + fmt(v));
  return static_cast<int>(v);
}

bool Reader::boolean(const YAML::Node& map, const char* key, bool fallback) const {
  const YAML::Node n = map[key];
  if (!n) return fallback;
  bool b = false;
  // The YAML library also takes words such as yes, no, on and off as booleans.
  if (!n.IsScalar() || !YAML::convert<bool>::decode(n, b))
    fail(n, "'" + std::string(key) + "' must be true or false");
  return b;
}

std::string Reader::text(const YAML::Node& n, std::string_view what) const {
  if (!n.IsScalar()) fail(n, "'" + std::string(what) + "' must be a word or text");
  return n.Scalar();
}

// The node's shape picks the form: a scalar is a constant, a list is points, a map is a sweep or
// points with a curve. The caller's sweepCurve applies unless the map names its own.
Param Reader::param(const YAML::Node& n, std::string_view what, Range range, Curve sweepCurve, bool notes) const {
  if (n.IsScalar()) return Param(value(n, what, range, notes));
  auto points = [&](const YAML::Node& list, Curve curve) {
    requireList(list, what);
    std::vector<std::pair<double, double>> pts;
    for (const auto& p : list) {
      if (!p.IsSequence() || p.size() != 2) fail(p, "each point of '" + std::string(what) + "' must be [time, value]");
      double t = value(p[0], "time", Range::closed(0, 600), false);
      // Equal times are allowed; only going backwards is refused.
      if (!pts.empty() && t < pts.back().first) fail(p[0], "point times of '" + std::string(what) + "' must not go back");
      pts.emplace_back(t, value(p[1], what, range, notes));
    }
    if (pts.empty()) fail(list, "'" + std::string(what) + "' needs at least one point");
    return Param::points(std::move(pts), curve);
  };
  if (n.IsSequence()) return points(n, sweepCurve);
  if (n.IsMap()) {
    allowKeys(n, {"from", "to", "time", "curve", "points"}, what);
    Curve curve = sweepCurve;
    if (const YAML::Node c = n["curve"]) {
      std::string name = text(c, "curve");
      if (name == "linear") curve = Curve::Linear;
      else if (name == "exp") curve = Curve::Exp;
      else fail(c, "unknown curve '" + name + "' (linear, exp)");
    }
    if (const YAML::Node p = n["points"]) return points(p, curve);
    if (!n["from"] || !n["to"] || !n["time"]) fail(n, "a sweep of '" + std::string(what) + "' needs from, to and time");
    double from = value(n["from"], "from", range, notes);
    double to = value(n["to"], "to", range, notes);
    double time = value(n["time"], "time", Range::closed(0, 600), false);
    return Param::sweep(from, to, time, curve);
  }
  // Reached only by a node that is none of the three shapes, such as a key with no value. The
  // throw is what lets the function end without a return.
  fail(n, "'" + std::string(what) + "' must be a number, a sweep {from, to, time} or a list of [time, value] points");
}

Param Reader::param(const YAML::Node& map, const char* key, double fallback, Range range, Curve sweepCurve,
                    bool notes) const {
  const YAML::Node n = map[key];
  return n ? param(n, key, range, sweepCurve, notes) : Param(fallback);
}

}  // namespace soundgen
