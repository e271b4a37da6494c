// Pixels of small scenes: colours, premultiplied blending, offsets, transforms and targets.
#include <cmath>

#include "gl_fixture.h"

namespace engine::test {
namespace {

using DrawingTest = GLTest;

// Colours are stored multiplied by alpha. In the third case 0.2 * 0.25 * 255 = 12.75 becomes 13,
// and the alpha of 0.25 becomes 64.
TEST_F(DrawingTest, SolidAndTintedQuadsArePremultiplied) {
  struct Case { QuadStyle style; Rgba want; };
  const Case cases[] = {
      {solid(1, 0, 0), {255, 0, 0, 255}},
      {solid(1, 0, 0, 0.5f), {128, 0, 0, 128}},
      {solid(0.2f, 0.4f, 0.6f, 0.25f), {13, 26, 38, 64}},
  };
  for (const Case& c : cases) {
    beginInTarget(8, 8);
    fill({0, 0, 8, 8}, c.style);
    // readPixels reads the target that is current, so it has to come before popTarget.
    PixelImage img = renderer.readPixels(0, 0, 8, 8);
    renderer.popTarget();
    renderer.endFrame();
    ASSERT_EQ(img.width, 8);
    EXPECT_TRUE(near(pixelAt(img, 3, 3), c.want)) << "alpha " << c.style.alpha;
  }
  // A tint multiplies the texture's colour.
  TexturePtr white = imageTexture(2, 2, {255, 255, 255, 255});
  beginInTarget(8, 8);
  // The tint works per channel: white times (1, 0.5, 0) gives 255, 128 and 0.
  draw(white, {0, 0, 8, 8}, solid(1, 0.5f, 0));
  EXPECT_TRUE(near(pixelAt(renderer.readPixels(0, 0, 8, 8), 4, 4), {255, 128, 0, 255}));
  renderer.popTarget();
  renderer.endFrame();
}

// The two half-transparent quads cover the left half and the top right quarter, so the pixel at
// (6, 6) keeps the plain blue. Alpha stays full over an opaque ground: 0.5 + 1 * (1 - 0.5) = 1.
TEST_F(DrawingTest, HalfTransparentQuadBlendsOverAnother) {
  beginInTarget(8, 8);
  fill({0, 0, 8, 8}, solid(0, 0, 1));
  fill({0, 0, 4, 8}, solid(1, 0, 0, 0.5f));
  fill({4, 0, 4, 4}, solid(0, 1, 0, 0.5f));
  PixelImage img = renderer.readPixels(0, 0, 8, 8);
  renderer.popTarget();
  renderer.endFrame();
  // red * 0.5 + blue * (1 - 0.5)
  EXPECT_TRUE(near(pixelAt(img, 1, 5), {128, 0, 128, 255}));
  EXPECT_TRUE(near(pixelAt(img, 6, 1), {0, 128, 128, 255}));
  EXPECT_TRUE(near(pixelAt(img, 6, 6), {0, 0, 255, 255}));
}

// The offset is multiplied by the pixel's alpha before it is added, and the sum is held between 0
// and that alpha. In the first case 128 + 0.25 * 255 gives 192. In the fourth, white at half alpha
// is 128, the offset adds 64, and 192 is cut back to 128.
TEST_F(DrawingTest, ColourOffsetBrightensScaledByAlpha) {
  struct Case { Rgba texel; float offset; float alpha; Rgba want; };
  const Case cases[] = {
      {{128, 128, 128, 255}, 0.25f, 1, {192, 192, 192, 255}},
      {{128, 128, 128, 255}, -0.25f, 1, {64, 64, 64, 255}},
      {{64, 64, 64, 128}, 0.5f, 1, {128, 128, 128, 128}},     // straight 0.5 + 0.5 = white at half alpha
      {{255, 255, 255, 255}, 0.5f, 0.5f, {128, 128, 128, 128}},  // clamps to the pixel's alpha
      {{0, 0, 0, 0}, 1, 1, {0, 0, 0, 0}},                     // transparent stays transparent
      {{100, 50, 25, 255}, 0, 1, {100, 50, 25, 255}},         // a zero offset is exact
  };
  for (const Case& c : cases) {
    TexturePtr tex = imageTexture(4, 4, c.texel);
    beginInTarget(4, 4);
    QuadStyle s;
    s.offsetR = s.offsetG = s.offsetB = c.offset;
    s.alpha = c.alpha;
    // Without blending the target holds exactly what the quad put out, whatever was there before.
    s.blend = BlendMode::None;
    draw(tex, {0, 0, 4, 4}, s);
    PixelImage img = renderer.readPixels(0, 0, 4, 4);
    renderer.popTarget();
    renderer.endFrame();
    EXPECT_TRUE(near(pixelAt(img, 2, 2), c.want, 2)) << "offset " << c.offset << " texel alpha " << c.texel[3];
  }
}

// The offset belongs to the quad and not to the batch, so one draw call serves both. Trying both
// orders shows that neither quad takes over the other's offset.
TEST_F(DrawingTest, PlainAndOffsetQuadsShareOneDrawInEitherOrder) {
  TexturePtr tex = imageTexture(4, 4, {100, 50, 25, 255});
  QuadStyle bright;
  bright.offsetR = bright.offsetG = bright.offsetB = 0.25f;
  for (bool offsetFirst : {false, true}) {
    beginInTarget(8, 4);
    draw(tex, {0, 0, 4, 4}, offsetFirst ? bright : QuadStyle{});
    draw(tex, {4, 0, 4, 4}, offsetFirst ? QuadStyle{} : bright);
    PixelImage img = renderer.readPixels(0, 0, 8, 4);
    renderer.popTarget();
    renderer.endFrame();
    // 0.25 * 255 is about 64, added to each colour: 100, 50, 25 become 164, 114, 89.
    const Rgba plain{100, 50, 25, 255}, lit{164, 114, 89, 255};
    EXPECT_TRUE(near(pixelAt(img, 1, 2), offsetFirst ? lit : plain, 2)) << "offset first " << offsetFirst;
    EXPECT_TRUE(near(pixelAt(img, 6, 2), offsetFirst ? plain : lit, 2)) << "offset first " << offsetFirst;
    EXPECT_EQ(renderer.stats().drawCalls, 1);
  }
}

TEST_F(DrawingTest, BlendModesFollowPremultipliedMaths) {
  // dst = (0.8, 0.4, 0.2) at alpha 0.5, src = (0.2, 0.6, 1.0) at alpha 0.5, both premultiplied.
  const float d[4] = {0.4f, 0.2f, 0.1f, 0.5f}, s[4] = {0.1f, 0.3f, 0.5f, 0.5f};
  // The formula for one channel: s and d are the premultiplied source and destination values, sa
  // and da their alphas. The lambdas capture nothing, so they convert to plain function pointers.
  struct Case { BlendMode mode; float (*f)(float s, float d, float sa, float da); };
  const Case cases[] = {
      {BlendMode::None, [](float s, float, float, float) { return s; }},
      {BlendMode::Normal, [](float s, float d, float sa, float) { return s + d * (1 - sa); }},
      {BlendMode::Auto, [](float s, float d, float sa, float) { return s + d * (1 - sa); }},
      {BlendMode::Add, [](float s, float d, float, float) { return std::min(1.0f, s + d); }},
      {BlendMode::Multiply, [](float s, float d, float sa, float) { return s * d + d * (1 - sa); }},
      {BlendMode::Screen, [](float s, float d, float, float) { return s + d * (1 - s); }},
      {BlendMode::Erase, [](float, float d, float sa, float) { return d * (1 - sa); }},
      {BlendMode::Below, [](float s, float d, float, float da) { return s * (1 - da) + d * da; }},
  };
  for (const Case& c : cases) {
    beginInTarget(4, 4);
    // Written with None so that the target holds exactly d, whatever it held before. The second
    // quad then meets a known destination.
    fill({0, 0, 4, 4}, solid(0.8f, 0.4f, 0.2f, 0.5f, BlendMode::None));
    fill({0, 0, 4, 4}, solid(0.2f, 0.6f, 1.0f, 0.5f, c.mode));
    Rgba got = pixelAt(renderer.readPixels(0, 0, 4, 4), 1, 1);
    renderer.popTarget();
    renderer.endFrame();
    // Two worked values: Multiply on red is 0.1 * 0.4 + 0.4 * (1 - 0.5) = 0.24, or 61, and Screen
    // on alpha is 0.5 + 0.5 * (1 - 0.5) = 0.75, or 191. The tolerance of 2 covers the rounding to
    // bytes, which happens once per quad.
    Rgba want;
    // Multiply and Screen use the colour factor on every channel, alpha included.
    for (int ch = 0; ch < 4; ++ch) want[ch] = static_cast<int>(std::lround(255 * c.f(s[ch], d[ch], s[3], d[3])));
    EXPECT_TRUE(near(got, want, 2)) << "blend mode " << static_cast<int>(c.mode);
  }
}

TEST_F(DrawingTest, BlendModeNames) {
  const std::pair<const char*, BlendMode> names[] = {
      {"auto", BlendMode::Auto},   {"none", BlendMode::None},         {"normal", BlendMode::Normal},
      {"add", BlendMode::Add},     {"multiply", BlendMode::Multiply}, {"screen", BlendMode::Screen},
      {"erase", BlendMode::Erase}, {"below", BlendMode::Below},
  };
  for (const auto& [name, mode] : names) {
    BlendMode got = BlendMode::None;
    EXPECT_TRUE(blendModeFromName(name, &got)) << name;
    EXPECT_EQ(got, mode) << name;
  }
  // Names must match exactly: other capitals, a trailing space or extra letters are refused, and
  // so is an empty name.
  for (const char* bad : {"", "Normal", "ADD", "normal ", "overlay", "multiplyx"}) {
    // The output starts at a mode that a failed lookup must leave alone, so callers can put their
    // default there beforehand.
    BlendMode got = BlendMode::Screen;
    EXPECT_FALSE(blendModeFromName(bad, &got)) << bad;
    EXPECT_EQ(got, BlendMode::Screen) << "left untouched for " << bad;
  }
}

TEST_F(DrawingTest, MatrixAndLogicalUnitsPlaceTheQuad) {
  // 16 logical units over 32 pixels: everything doubles.
  renderer.beginFrame(64, 64, 64, 64, 0x000000FF);
  TexturePtr t = Texture::blank(32, 32, true);
  // The last two numbers are the logical size that the target's pixels stand for, here 16 units
  // over 32 pixels.
  renderer.pushTarget(t, 16, 16);
  Matrix m;  // rotate 90 degrees about the origin, then move right by 8
  // A point goes to x' = a * x + c * y + tx = 8 - y and y' = b * x + d * y + ty = x + 2. The
  // corner (4, 2) therefore lands at (6, 6).
  m.a = 0; m.b = 1; m.c = -1; m.d = 0; m.tx = 8; m.ty = 2;
  // Local (0..4, 0..2) turns into x 6..8, y 2..6 logical, i.e. pixels x 12..16, y 4..12.
  renderer.drawQuad(nullptr, m, {0, 0, 4, 2}, {0, 0, 1, 1}, solid(1, 1, 1));
  PixelImage img = renderer.readPixels(0, 0, 32, 32);
  renderer.popTarget();
  renderer.endFrame();
  // The edges fall on pixel borders, so each pixel is either fully covered or empty and can be
  // compared exactly.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool inside = x >= 12 && x < 16 && y >= 4 && y < 12;
      ASSERT_EQ(pixelAt(img, x, y)[3], inside ? 255 : 0) << x << "," << y;
    }
  }
}

// The corners are marked differently so that a flip along either axis would show, both in the
// direct reading and after the target is drawn as a texture.
TEST_F(DrawingTest, RenderTargetIsUprightWhenDrawnAgain) {
  renderer.beginFrame(64, 64, 64, 64, 0x000000FF);
  TexturePtr scene = Texture::blank(8, 8, true);
  renderer.pushTarget(scene, 8, 8);
  fill({0, 0, 8, 2}, solid(1, 0, 0));  // red band at the top
  fill({0, 6, 2, 2}, solid(0, 0, 1));  // blue square at the bottom left
  PixelImage direct = renderer.readPixels(0, 0, 8, 8);
  // The target has to be popped before it is drawn below: in GL, sampling a texture while
  // rendering into it is undefined.
  renderer.popTarget();

  TexturePtr copy = Texture::blank(16, 16, true);
  renderer.pushTarget(copy, 16, 16);
  // Drawn at twice its size, so the 2-pixel band fills rows 0 to 3 and the square the lowest 4 x 4
  // pixels on the left. None also copies the transparent parts as they are.
  draw(scene, {0, 0, 16, 16}, solid(1, 1, 1, 1, BlendMode::None));
  PixelImage drawn = renderer.readPixels(0, 0, 16, 16);
  renderer.popTarget();
  renderer.endFrame();

  EXPECT_TRUE(near(pixelAt(direct, 4, 0), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(direct, 0, 7), {0, 0, 255, 255}));
  EXPECT_TRUE(near(pixelAt(drawn, 8, 0), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(drawn, 0, 15), {0, 0, 255, 255}));
  EXPECT_TRUE(near(pixelAt(drawn, 15, 15), {0, 0, 0, 0}));
  EXPECT_TRUE(near(pixelAt(drawn, 8, 8), {0, 0, 0, 0}));
}

TEST_F(DrawingTest, NestedTargetsRestoreTheOuterOne) {
  renderer.beginFrame(64, 64, 64, 64, 0x000000FF);
  TexturePtr outer = Texture::blank(8, 8, true), inner = Texture::blank(4, 4, true);
  renderer.pushTarget(outer, 8, 8);
  fill({0, 0, 4, 4}, solid(1, 0, 0));
  // Clears the inner target to opaque green; the colour is written as RGBA, with alpha in the last
  // byte.
  renderer.pushTarget(inner, 4, 4, true, 0x00FF00FF);
  fill({0, 0, 1, 1}, solid(0, 0, 1));
  renderer.popTarget();
  fill({4, 4, 4, 4}, solid(0, 0, 1));  // back in the outer target with its 8-unit projection
  PixelImage img = renderer.readPixels(0, 0, 8, 8);
  // Ten pixels are asked for from (6, 6), but the target ends at 8, so a 2 x 2 picture comes back.
  PixelImage beyond = renderer.readPixels(6, 6, 10, 10);  // clipped to the target
  renderer.popTarget();
  renderer.endFrame();
  EXPECT_TRUE(near(pixelAt(img, 1, 1), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(img, 6, 6), {0, 0, 255, 255}));
  // Still transparent, so the green clear of the inner target did not reach the outer one.
  EXPECT_TRUE(near(pixelAt(img, 6, 1), {0, 0, 0, 0}));
  EXPECT_EQ(beyond.width, 2);
  EXPECT_EQ(beyond.height, 2);

  renderer.beginFrame(64, 64, 64, 64, 0x000000FF);
  // No clear this time. The quad below covers the whole target without blending, so nothing of the
  // old picture remains.
  renderer.pushTarget(outer, 8, 8, false);
  draw(inner, {0, 0, 8, 8}, solid(1, 1, 1, 1, BlendMode::None));
  PixelImage innerDrawn = renderer.readPixels(0, 0, 8, 8);
  renderer.popTarget();
  renderer.endFrame();
  // The inner picture is drawn at twice its size: its one blue pixel covers 2 x 2, and the rest is
  // the green it was cleared to. It has kept its pixels from the frame before.
  EXPECT_TRUE(near(pixelAt(innerDrawn, 0, 0), {0, 0, 255, 255}));
  EXPECT_TRUE(near(pixelAt(innerDrawn, 6, 6), {0, 255, 0, 255}));
}

// Two pixels make one stage unit, so the band of 8 units fills rows 0 to 15 and row 16 is already
// the clear colour, 0x20 = 32. GL itself counts window rows from the bottom, so the picture has to
// come back turned over for the band to be at the top.
TEST_F(DrawingTest, DefaultFramebufferReadsTopRowFirst) {
  // Stage of 32 x 32 units on the 64 x 64 window.
  renderer.beginFrame(64, 64, 32, 32, 0x202020FF);
  fill({0, 0, 32, 8}, solid(1, 0, 0));
  renderer.endFrame();
  // Read after endFrame, when the queued quad has been drawn and no target is pushed, so this is
  // the window's own picture.
  PixelImage img = renderer.readPixels(0, 0, 64, 64);
  ASSERT_EQ(img.width, 64);
  ASSERT_EQ(img.height, 64);
  EXPECT_TRUE(near(pixelAt(img, 10, 0), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(img, 10, 15), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(img, 10, 16), {32, 32, 32, 255}));
  EXPECT_TRUE(near(pixelAt(img, 10, 63), {32, 32, 32, 255}));
}

// Covers both ways of losing balance: a pop with nothing pushed, and a frame that ends with a
// target still pushed. Both are logged and neither may affect the frame after.
TEST_F(DrawingTest, UnbalancedTargetCallsAreLoggedAndRecovered) {
  LogCapture cap;
  renderer.beginFrame(64, 64, 64, 64, 0x000000FF);
  renderer.popTarget();
  EXPECT_TRUE(cap.contains("popTarget without pushTarget"));
  renderer.pushTarget(Texture::blank(4, 4, true), 4, 4);
  renderer.endFrame();
  EXPECT_TRUE(cap.contains("still pushed"));
  // The next frame draws on the default framebuffer again.
  renderer.beginFrame(64, 64, 64, 64, 0x00FF00FF);
  renderer.endFrame();
  // If the 4 x 4 target had stayed bound, the green clear would have gone there and not to the
  // window.
  EXPECT_TRUE(near(pixelAt(renderer.readPixels(0, 0, 1, 1), 0, 0), {0, 255, 0, 255}));
}

}  // namespace
}  // namespace engine::test
