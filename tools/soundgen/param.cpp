/*
 * Builds and evaluates time-varying values held as a sorted list of breakpoints with one curve
 * type. at() holds the end values outside the list and interpolates between the two points around
 * t inside it.
 */
#include "tools/soundgen/param.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

Param Param::sweep(double from, double to, double time, Curve curve) {
  if (time <= 0.0) return Param(to);
  return points({{0.0, from}, {time, to}}, curve);
}

Param Param::points(std::vector<std::pair<double, double>> pts, Curve curve) {
  Param p;
  // An empty list leaves the default constant 0, since at() needs at least one point.
  if (!pts.empty()) p.points_ = std::move(pts);
  p.curve_ = curve;
  return p;
}

double Param::at(double t) const {
  if (points_.size() == 1 || t <= points_.front().first) return points_.front().second;
  if (t >= points_.back().first) return points_.back().second;
  auto hi = std::upper_bound(points_.begin(), points_.end(), t,
                             [](double v, const std::pair<double, double>& p) { return v < p.first; });
  auto lo = hi - 1;
  double span = hi->first - lo->first;
  if (span <= 0.0) return hi->second;
  double x = (t - lo->first) / span;
  double a = lo->second, b = hi->second;
  // Exponential segments move by equal ratios, which is how pitch and cutoff sweeps sound even.
  if (curve_ == Curve::Exp && a * b > 0.0) return a * std::pow(b / a, x);
  // Also the fallback for Exp segments that touch or cross zero, where equal ratios cannot work.
  return a + (b - a) * x;
}

double Param::minValue() const {
  double m = points_.front().second;
  for (const auto& p : points_) m = std::min(m, p.second);
  return m;
}

double Param::maxValue() const {
  double m = points_.front().second;
  for (const auto& p : points_) m = std::max(m, p.second);
  return m;
}

}  // namespace soundgen
