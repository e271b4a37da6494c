// A value that may change over a voice's life: a constant, a sweep or a breakpoint curve.
//   Param f = Param::sweep(800, 200, 0.3, Curve::Exp);   // f.at(0.15) is about 400
//   Param g = 0.5;                                       // constant
// Times are seconds from the start of the voice; before the first point the first value holds,
// after the last point the last value holds.
#pragma once
#include <utility>
#include <vector>

namespace soundgen {

enum class Curve { Linear, Exp };

class Param {
 public:
  Param(double value = 0.0) : points_{{0.0, value}} {}  // NOLINT: a number is a constant Param
  static Param sweep(double from, double to, double time, Curve curve);
  // Points must be in ascending time order and non-empty.
  static Param points(std::vector<std::pair<double, double>> points, Curve curve);

  double at(double t) const;
  bool constant() const { return points_.size() == 1; }
  double endTime() const { return points_.back().first; }
  double minValue() const;
  double maxValue() const;
  const std::vector<std::pair<double, double>>& breakpoints() const { return points_; }
  Curve curve() const { return curve_; }

 private:
  std::vector<std::pair<double, double>> points_;
  Curve curve_ = Curve::Linear;
};

}  // namespace soundgen
