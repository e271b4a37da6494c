// Draw-call counts: what batches together and what splits a batch.
#include "gl_fixture.h"

namespace engine::test {
namespace {

using BatchingTest = GLTest;

TEST_F(BatchingTest, ThousandImagesFromOneAtlasAreOneDrawCall) {
  TexturePtr atlas = imageTexture(64, 64, {255, 255, 255, 255});
  beginInTarget(32, 32);
  for (int i = 0; i < 1000; ++i) {
    Matrix m;
    m.tx = static_cast<float>(i % 32);
    m.ty = static_cast<float>(i / 32);
    QuadStyle s;
    s.alpha = 0.5f + (i % 5) * 0.1f;       // per-quad colours do not split batches
    s.offsetR = (i % 3) * 0.1f;
    Rect uv{static_cast<float>(i % 4) * 16, static_cast<float>(i / 4 % 4) * 16, 16, 16};
    renderer.drawQuad(atlas.get(), m, {0, 0, 1, 1}, uv, s);
  }
  renderer.popTarget();
  renderer.endFrame();
  const FrameStats& st = renderer.stats();
  EXPECT_EQ(st.drawCalls, 1);
  EXPECT_EQ(st.batches, 1);
  EXPECT_EQ(st.quads, 1000);
  EXPECT_EQ(st.vertices, 4000);
  EXPECT_EQ(st.textureUploads, 1);
}

TEST_F(BatchingTest, TextureBlendAndTargetChangesSplit) {
  TexturePtr a = imageTexture(4, 4, {255, 0, 0, 255}), b = imageTexture(4, 4, {0, 255, 0, 255});
  auto run = [&](auto&& body) {
    beginInTarget(16, 16);
    body();
    renderer.popTarget();
    renderer.endFrame();
    return renderer.stats();
  };
  auto alternate = [&] {
    for (int i = 0; i < 100; ++i) draw(i % 2 ? a : b, {0, 0, 4, 4});
  };
  FrameStats first = run(alternate);
  EXPECT_EQ(first.drawCalls, 100);
  EXPECT_EQ(first.textureUploads, 2);
  FrameStats again = run(alternate);  // uploaded already: binds are the draws' only
  EXPECT_EQ(again.drawCalls, 100);
  EXPECT_EQ(again.textureUploads, 0);
  EXPECT_EQ(again.textureBinds, 100);

  FrameStats blends = run([&] {
    for (int i = 0; i < 10; ++i) draw(a, {0, 0, 4, 4}, solid(1, 1, 1, 1, i < 5 ? BlendMode::Normal : BlendMode::Add));
  });
  EXPECT_EQ(blends.drawCalls, 2);
  EXPECT_EQ(blends.textureBinds, 1);

  // Auto means Normal, and solid quads share one white texture.
  FrameStats solids = run([&] {
    for (int i = 0; i < 10; ++i) fill({0, 0, 1, 1}, solid(1, 0, 0, 1, i % 2 ? BlendMode::Auto : BlendMode::Normal));
  });
  EXPECT_EQ(solids.drawCalls, 1);

  FrameStats targets = run([&] {
    draw(a, {0, 0, 4, 4});
    TexturePtr inner = Texture::blank(4, 4, true);
    renderer.pushTarget(inner, 4, 4);
    draw(a, {0, 0, 4, 4});
    renderer.popTarget();
    draw(a, {0, 0, 4, 4});
  });
  EXPECT_EQ(targets.drawCalls, 3);
}

TEST_F(BatchingTest, LongRunsSplitAtTheIndexLimitAndStillDrawEverything) {
  const int n = 40000;  // more than two index-buffer loads of 16384 quads
  beginInTarget(200, 200);
  for (int i = 0; i < n; ++i) {
    Matrix m;
    m.tx = static_cast<float>(i % 200);
    m.ty = static_cast<float>(i / 200);
    renderer.drawQuad(nullptr, m, {0, 0, 1, 1}, {0, 0, 1, 1}, solid(1, (i % 2) ? 1.0f : 0.0f, 0));
  }
  PixelImage img = renderer.readPixels(0, 0, 200, 200);
  renderer.popTarget();
  renderer.endFrame();
  EXPECT_EQ(renderer.stats().drawCalls, 3);
  EXPECT_EQ(renderer.stats().batches, 3);
  EXPECT_EQ(renderer.stats().quads, n);
  ASSERT_EQ(img.height, 200);
  for (int i : {0, 1, 16383, 16384, 16385, 32767, 32768, n - 1}) {
    const int x = i % 200, y = i / 200;
    EXPECT_TRUE(near(pixelAt(img, x, y), {255, (i % 2) ? 255 : 0, 0, 255})) << "quad " << i;
  }
}

}  // namespace
}  // namespace engine::test
