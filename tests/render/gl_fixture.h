// Shared offscreen GL context and pixel helpers for the renderer tests.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "engine/core/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"

namespace engine::test {

using Rgba = std::array<int, 4>;

// Pixels are four bytes wide, so x = 3 reads bytes 12 to 15 of row y. Nothing here checks x or y,
// so both must lie inside the image.
inline Rgba pixelAt(const PixelImage& img, int x, int y) {
  const uint8_t* p = img.row(y) + static_cast<size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Channels within tol of the expectation.
inline ::testing::AssertionResult near(const Rgba& got, const Rgba& want, int tol = 1) {
  // Stops at the first channel that is off by more than tol; the message still prints all four
  // channels of both colours.
  for (int c = 0; c < 4; ++c) {
    if (std::abs(got[c] - want[c]) > tol)
      return ::testing::AssertionFailure() << "got (" << got[0] << "," << got[1] << "," << got[2] << "," << got[3]
                                           << ") want (" << want[0] << "," << want[1] << "," << want[2] << ","
                                           << want[3] << ") +-" << tol;
  }
  return ::testing::AssertionSuccess();
}

inline QuadStyle solid(float r, float g, float b, float a = 1, BlendMode blend = BlendMode::Normal) {
  QuadStyle s;
  s.r = r; s.g = g; s.b = b; s.alpha = a; s.blend = blend;
  return s;
}

// The colour is stored as given, so r, g and b must already be multiplied by alpha, and channels
// must stay in 0..255 because the cast wraps: 256 would become 0.
inline TexturePtr imageTexture(int w, int h, const Rgba& premultiplied) {
  PixelImage img;
  img.width = w;
  img.height = h;
  // Widening w first makes the whole product size_t arithmetic instead of int.
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < img.rgba.size(); i += 4)
    for (int c = 0; c < 4; ++c) img.rgba[i + c] = static_cast<uint8_t>(premultiplied[c]);
  return Texture::fromImage(std::move(img));
}

// One GL context for the whole test program; each test gets a fresh renderer.
class GLTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once per suite, but the context outlives the suite, so a later suite
  // finds it and creates nothing. After a failed creation the pointer stays null and the next
  // suite tries again.
  static void SetUpTestSuite() {
    if (!gl()) gl() = GLContext::createOffscreen(64, 64);
  }
  static std::unique_ptr<GLContext>& gl() {
    static std::unique_ptr<GLContext> context;
    return context;
  }
  void SetUp() override {
    if (!gl()) GTEST_SKIP() << "no GL ES context on this machine (SDL_VIDEODRIVER=offscreen)";
    // Other tests create contexts of their own, so the shared one is made current again before
    // init() touches GL.
    gl()->makeCurrent();
    ASSERT_TRUE(renderer.init());
  }
  // A frame whose drawing goes into a fresh target of w x h pixels (1 logical unit = 1 pixel).
  TexturePtr beginInTarget(int w, int h, uint32_t clear = 0x00000000) {
    // The frame must be open before a target is pushed. Callers finish with popTarget() and then
    // endFrame().
    renderer.beginFrame(gl()->width(), gl()->height(), gl()->width(), gl()->height(), 0x000000FF);
    TexturePtr t = Texture::blank(w, h, true);
    renderer.pushTarget(t, static_cast<float>(w), static_cast<float>(h), true, clear);
    return t;
  }
  void fill(const Rect& r, const QuadStyle& s) { renderer.drawQuad(nullptr, Matrix{}, r, {0, 0, 1, 1}, s); }
  void draw(const TexturePtr& t, const Rect& r, const QuadStyle& s = {}) {
    renderer.drawQuad(t.get(), Matrix{}, r, {0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())},
                      s);
  }

  // GoogleTest builds a new fixture object for every test, so renderer state and statistics don't
  // carry over.
  Renderer renderer;
};

}  // namespace engine::test
