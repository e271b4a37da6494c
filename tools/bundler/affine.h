// Placement transforms as matrices and back: the engine's form is x, y, scaleX, scaleY and
// skewX/skewY in degrees (a rotation r is skewX = skewY = r), which can express any 2D affine
// matrix, so composed rig parts stay exact even with non-uniform scale under rotation.
//   engine::Matrix m = placementMatrix(x, y, sx, sy, skx, sky);
//   Placed p = decompose(parent * m);
#pragma once
#include "engine/core/math.h"

namespace bundler {

struct Placed {
  float x = 0, y = 0, scaleX = 1, scaleY = 1, skewX = 0, skewY = 0;  // skews in degrees
};

// Same as the engine's node transform without pivot.
engine::Matrix placementMatrix(float x, float y, float scaleX, float scaleY, float skewXDeg, float skewYDeg);
engine::Matrix placementMatrix(const Placed& p);

// A mirrored matrix gets a negative scaleX; skews are in (-180, 180].
Placed decompose(const engine::Matrix& m);

// Rounds away float noise so equal poses give equal numbers (and equal frames stay shared).
Placed tidy(const Placed& p);
// Rounds to 1 / perUnit (perUnit 100: hundredths), exact in decimal as far as a float allows.
float tidyValue(float v, double perUnit);

}  // namespace bundler
