/*
 * Converts between placement values and 2D matrices. placementMatrix builds the x axis (a, b) from
 * scaleX and skewY and the y axis (c, d) from scaleY and skewX; decompose reads lengths and angles
 * back from them, and tidy rounds the result.
 */
#include "tools/bundler/affine.h"

#include <cmath>

namespace bundler {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

// fmod leaves a value between -360 and 360, so one turn is enough: 270 becomes -90, and -180
// becomes 180.
double wrapDegrees(double d) {
  d = std::fmod(d, 360.0);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

}  // namespace

engine::Matrix placementMatrix(float x, float y, float sx, float sy, float skx, float sky) {
  double kx = skx * kDeg, ky = sky * kDeg;
  engine::Matrix m;
  m.a = static_cast<float>(sx * std::cos(ky));
  m.b = static_cast<float>(sx * std::sin(ky));
  m.c = static_cast<float>(-sy * std::sin(kx));
  m.d = static_cast<float>(sy * std::cos(kx));
  m.tx = x;
  m.ty = y;
  return m;
}

engine::Matrix placementMatrix(const Placed& p) {
  return placementMatrix(p.x, p.y, p.scaleX, p.scaleY, p.skewX, p.skewY);
}

Placed decompose(const engine::Matrix& m) {
  Placed p;
  p.x = m.tx;
  p.y = m.ty;
  double a = m.a, b = m.b, c = m.c, d = m.d;
  double sx = std::sqrt(a * a + b * b), sy = std::sqrt(c * c + d * d);
  if (a * d - b * c < 0) {
    // Mirrored: carry it in scaleX so a flipped rotation stays a plain rotation.
    sx = -sx;
    // Negated together with sx, so the product stays the same: a = -1, d = 1 gives scaleX -1 with
    // skewY 0, not 180.
    a = -a;
    b = -b;
  }
  p.scaleX = static_cast<float>(sx);
  p.scaleY = static_cast<float>(sy);
  p.skewY = sx != 0 ? static_cast<float>(wrapDegrees(std::atan2(b, a) / kDeg)) : 0.f;
  p.skewX = sy != 0 ? static_cast<float>(wrapDegrees(std::atan2(-c, d) / kDeg)) : 0.f;
  // An axis of zero length has no angle, so it takes the other's and reads as a plain rotation.
  if (sx == 0) p.skewY = p.skewX;
  if (sy == 0) p.skewX = p.skewY;
  return p;
}

float tidyValue(float v, double perUnit) {
  double r = std::round(static_cast<double>(v) * perUnit) / perUnit;
  if (r == 0) r = 0;  // no negative zero
  return static_cast<float>(r);
}

Placed tidy(const Placed& p) {
  Placed t;
  t.x = tidyValue(p.x, 100);
  t.y = tidyValue(p.y, 100);
  t.scaleX = tidyValue(p.scaleX, 10000);
  t.scaleY = tidyValue(p.scaleY, 10000);
  t.skewX = tidyValue(static_cast<float>(wrapDegrees(p.skewX)), 1000);
  t.skewY = tidyValue(static_cast<float>(wrapDegrees(p.skewY)), 1000);
  // Rounding can reach the excluded end after wrapping: -179.9999 becomes -180.
  if (t.skewX == -180) t.skewX = 180;
  if (t.skewY == -180) t.skewY = 180;
  return t;
}

}  // namespace bundler
