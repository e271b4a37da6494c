// The separable blur: hard edges become gradients, energy is kept, zero radii skip a pass.
#include <cmath>

#include "gl_fixture.h"

namespace engine::test {
namespace {

using BlurTest = GLTest;

// Left half opaque white, right half transparent.
TexturePtr hardEdge(int w, int h) {
  // All four channels are set to 255 or 0, which is valid premultiplied colour. An odd width puts
  // the edge at w / 2 rounded down.
  PixelImage img;
  img.width = w;
  img.height = h;
  img.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) std::fill_n(img.row(y) + x * 4, 4, 255);
  return Texture::fromImage(std::move(img));
}

// Makes the texture the current target so that readPixels reads from it. The last argument of
// pushTarget is false because clearing would wipe the picture to be read. Call it between
// beginFrame and endFrame.
PixelImage readTexture(Renderer& r, const TexturePtr& t) {
  r.pushTarget(t, static_cast<float>(t->width()), static_cast<float>(t->height()), false);
  PixelImage img = r.readPixels(0, 0, t->width(), t->height());
  r.popTarget();
  return img;
}

// Alpha is the fourth byte of a pixel, hence the start at 3 and the step of 4. The sum stands for
// the picture's energy, which a blur spreads but must not change.
long alphaSum(const PixelImage& img) {
  long sum = 0;
  for (size_t i = 3; i < img.rgba.size(); i += 4) sum += img.rgba[i];
  return sum;
}

TEST_F(BlurTest, HardEdgeBecomesAGradientWithTheSameEnergy) {
  TexturePtr src = hardEdge(64, 8);
  renderer.beginFrame(64, 64, 64, 64, 0x000000FF);
  for (float radius : {2.0f, 6.0f, 12.0f, 30.0f}) {
    TexturePtr out = renderer.blur(src, radius, 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 64);
    EXPECT_EQ(out->height(), 8);
    PixelImage img = readTexture(renderer, out);
    ASSERT_EQ(img.width, 64);
    const int y = 4;
    // The centres of columns 0 and 63 lie 31.5 pixels from the edge, so even the radius of 30 must
    // leave them untouched.
    EXPECT_EQ(pixelAt(img, 0, y)[3], 255) << radius;
    EXPECT_EQ(pixelAt(img, 63, y)[3], 0) << radius;
    // Around the edge (between pixels 31 and 32) alpha falls steadily through one half.
    EXPECT_NEAR(pixelAt(img, 31, y)[3] + pixelAt(img, 32, y)[3], 255, 6) << radius;
    EXPECT_GT(pixelAt(img, 31, y)[3], 128) << radius;
    EXPECT_LT(pixelAt(img, 32, y)[3], 127) << radius;
    EXPECT_LT(pixelAt(img, 32, y)[3], 250) << radius;
    for (int x = 1; x < 64; ++x) ASSERT_LE(pixelAt(img, x, y)[3], pixelAt(img, x - 1, y)[3]) << radius << " x " << x;
    // Premultiplied white stays grey-free: colour follows alpha.
    EXPECT_NEAR(pixelAt(img, 30, y)[0], pixelAt(img, 30, y)[3], 1);
    // The source sums to 32 * 8 * 255 = 65280, so 2 percent allows about 1306 for rounding over
    // the whole picture.
    EXPECT_NEAR(static_cast<double>(alphaSum(img)), static_cast<double>(alphaSum(src->pixels())),
                0.02 * alphaSum(src->pixels()))
        << radius;
    // Wider radii spread further.
    if (radius >= 6) {
      // Column 35 is the fourth transparent one. A radius of 2 need not reach it, so the check
      // starts at 6.
      EXPECT_GT(pixelAt(img, 35, y)[3], 0) << radius;
    }
  }
  renderer.endFrame();
  // Reading the results back pushes targets but draws nothing, so the four blurs account for all
  // the calls.
  EXPECT_EQ(renderer.stats().drawCalls, 4);  // one pass each: the vertical radius is zero
}

// The edge runs vertically, so a vertical blur must keep columns 7 and 8 exact. That includes rows
// 0 and 15: what lies beyond the texture must not count as transparent and fade them.
TEST_F(BlurTest, VerticalOnlyLeavesColumnsAloneAndBothAxesAreSymmetric) {
  TexturePtr src = hardEdge(16, 16);
  renderer.beginFrame(64, 64, 64, 64, 0x000000FF);
  PixelImage vertical = readTexture(renderer, renderer.blur(src, 0, 5));
  // A single opaque dot in the middle spreads the same way along both axes.
  PixelImage dotImg;
  // An odd size gives the dot a true middle, pixel 8, with eight pixels on either side.
  dotImg.width = dotImg.height = 17;
  dotImg.rgba.assign(17 * 17 * 4, 0);
  std::fill_n(dotImg.row(8) + 8 * 4, 4, 255);
  TexturePtr dot = Texture::fromImage(std::move(dotImg));
  PixelImage both = readTexture(renderer, renderer.blur(dot, 3, 3));
  // Two zero radii still return a texture, with the same pixels as the source.
  PixelImage copy = readTexture(renderer, renderer.blur(dot, 0, 0));
  renderer.endFrame();

  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(pixelAt(vertical, 7, y)[3], 255) << y;
    EXPECT_EQ(pixelAt(vertical, 8, y)[3], 0) << y;
  }
  // Compares right with down, then left with right, and checks that alpha falls with every step
  // away from the dot.
  for (int d = 1; d <= 3; ++d) {
    EXPECT_NEAR(pixelAt(both, 8 + d, 8)[3], pixelAt(both, 8, 8 + d)[3], 1) << d;
    EXPECT_NEAR(pixelAt(both, 8 - d, 8)[3], pixelAt(both, 8 + d, 8)[3], 1) << d;
    EXPECT_LT(pixelAt(both, 8 + d, 8)[3], pixelAt(both, 8 + d - 1, 8)[3]) << d;
  }
  EXPECT_LT(pixelAt(both, 8, 8)[3], 255);
  EXPECT_EQ(pixelAt(copy, 8, 8)[3], 255);
  EXPECT_EQ(pixelAt(copy, 9, 8)[3], 0);
}

TEST_F(BlurTest, BlurredRenderTargetKeepsItsOrientation) {
  renderer.beginFrame(64, 64, 64, 64, 0x000000FF);
  TexturePtr scene = Texture::blank(16, 16, true);
  renderer.pushTarget(scene, 16, 16);
  fill({0, 0, 16, 4}, solid(1, 0, 0));  // red band at the top
  renderer.popTarget();
  PixelImage img = readTexture(renderer, renderer.blur(scene, 1, 1));
  renderer.endFrame();
  // If a pass turned the picture over, the red band would show up in row 15 instead of row 0.
  EXPECT_GT(pixelAt(img, 8, 0)[3], 200);
  EXPECT_EQ(pixelAt(img, 8, 15)[3], 0);
}

TEST_F(BlurTest, MissingSourceIsLogged) {
  LogCapture cap;
  // A null source gives a null result and a log line, here without an open frame.
  EXPECT_EQ(renderer.blur(nullptr, 2, 2), nullptr);
  EXPECT_TRUE(cap.contains("blur without a source"));
}

}  // namespace
}  // namespace engine::test
