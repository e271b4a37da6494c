/*
 * Turns blend names into modes, and modes into the pair of GL factors that the renderer sets
 * before drawing a batch.
 */
#include <array>
#include <string_view>

#include "engine/render/renderer_impl.h"

namespace engine {

// The match is exact, case included. An unknown name returns false and leaves *out alone; out may
// be null to merely test a name.
bool blendModeFromName(std::string_view name, BlendMode* out) {
  static constexpr std::array<std::pair<std::string_view, BlendMode>, 8> kNames = {{
      {"auto", BlendMode::Auto},
      {"none", BlendMode::None},
      {"normal", BlendMode::Normal},
      {"add", BlendMode::Add},
      {"multiply", BlendMode::Multiply},
      {"screen", BlendMode::Screen},
      {"erase", BlendMode::Erase},
      {"below", BlendMode::Below},
  }};
  for (const auto& [n, mode] : kNames) {
    if (n == name) {
      if (out) *out = mode;
      return true;
    }
  }
  return false;
}

// Factors for premultiplied colours.
void blendFactors(BlendMode mode, GLenum* src, GLenum* dst) {
  switch (mode) {
    case BlendMode::None: *src = GL_ONE; *dst = GL_ZERO; return;
    case BlendMode::Add: *src = GL_ONE; *dst = GL_ONE; return;
    // Gives src * dst + dst * (1 - src alpha), so both a clear and an opaque white source pixel
    // leave the picture unchanged.
    case BlendMode::Multiply: *src = GL_DST_COLOR; *dst = GL_ONE_MINUS_SRC_ALPHA; return;
    case BlendMode::Screen: *src = GL_ONE; *dst = GL_ONE_MINUS_SRC_COLOR; return;
    case BlendMode::Erase: *src = GL_ZERO; *dst = GL_ONE_MINUS_SRC_ALPHA; return;
    case BlendMode::Below: *src = GL_ONE_MINUS_DST_ALPHA; *dst = GL_DST_ALPHA; return;
    case BlendMode::Auto:
    case BlendMode::Normal: break;
  }
  *src = GL_ONE;
  *dst = GL_ONE_MINUS_SRC_ALPHA;
}

}  // namespace engine
