// Draw-call counts: what batches together and what splits a batch.
#include <vector>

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


// Quads that overlap nothing drawn in between join the earlier batch of their texture.
TEST_F(BatchingTest, SeparateQuadsJoinTheirTexturesEarlierBatch) {
  TexturePtr a = imageTexture(4, 4, {255, 0, 0, 255}), b = imageTexture(4, 4, {0, 0, 255, 255});
  beginInTarget(40, 8);
  for (int i = 0; i < 10; ++i) draw(i % 2 ? b : a, {static_cast<float>(i * 4), 0, 4, 4});
  PixelImage img = renderer.readPixels(0, 0, 40, 8);
  renderer.popTarget();
  renderer.endFrame();
  EXPECT_EQ(renderer.stats().drawCalls, 2);
  EXPECT_EQ(renderer.stats().quads, 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(near(pixelAt(img, i * 4 + 2, 2), i % 2 ? Rgba{0, 0, 255, 255} : Rgba{255, 0, 0, 255})) << "quad " << i;
}

// A quad under which another texture's quad already lies keeps its place on top.
TEST_F(BatchingTest, OverlappingQuadsKeepTheirOrder) {
  TexturePtr a = imageTexture(4, 4, {255, 0, 0, 255}), b = imageTexture(4, 4, {0, 0, 255, 255});
  beginInTarget(16, 8);
  draw(a, {0, 0, 4, 4});
  draw(b, {2, 0, 4, 4});    // over the right half of the first
  draw(a, {4, 0, 4, 4});    // over the right half of b: must come after it
  draw(a, {12, 4, 4, 4});   // the last batch is a's already: it simply joins that
  PixelImage img = renderer.readPixels(0, 0, 16, 8);
  renderer.popTarget();
  renderer.endFrame();
  EXPECT_EQ(renderer.stats().drawCalls, 3);
  EXPECT_TRUE(near(pixelAt(img, 1, 1), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(img, 3, 1), {0, 0, 255, 255}));
  EXPECT_TRUE(near(pixelAt(img, 5, 1), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(img, 13, 5), {255, 0, 0, 255}));
}

// Blending is order-dependent where quads overlap; half-transparent layers of two textures
// stacked over one spot come out as drawn in order.
TEST_F(BatchingTest, StackedTranslucentLayersBlendInOrder) {
  TexturePtr a = imageTexture(4, 4, {128, 0, 0, 128}), b = imageTexture(4, 4, {0, 0, 128, 128});
  beginInTarget(16, 4);
  draw(a, {0, 0, 4, 4});
  draw(b, {0, 0, 4, 4});
  draw(a, {0, 0, 4, 4});
  draw(b, {8, 0, 4, 4});    // alone: joins b's batch
  PixelImage img = renderer.readPixels(0, 0, 16, 4);
  renderer.popTarget();
  renderer.endFrame();
  EXPECT_EQ(renderer.stats().drawCalls, 3);
  // a, then b over it, then a again: red 128 -> 64 -> 160, blue 0 -> 128 -> 64.
  EXPECT_TRUE(near(pixelAt(img, 1, 1), {160, 0, 64, 224}, 2));
  EXPECT_TRUE(near(pixelAt(img, 9, 1), {0, 0, 128, 128}, 2));
}

// Button faces with labels on them: a face overlapping nothing of the labels' texture goes in
// before the first label, so all faces draw in one call and all labels in another.
TEST_F(BatchingTest, ANewTextureGoesInBeforeBatchesItDoesNotTouch) {
  TexturePtr face = imageTexture(4, 4, {255, 0, 0, 255}), label = imageTexture(4, 4, {0, 0, 255, 255});
  TexturePtr ground = imageTexture(4, 4, {0, 255, 0, 255});
  beginInTarget(32, 8);
  draw(ground, {0, 0, 32, 8});
  for (int i = 0; i < 4; ++i) {
    draw(face, {static_cast<float>(i * 8), 0, 6, 6});
    draw(label, {static_cast<float>(i * 8 + 1), 1, 2, 2});
  }
  PixelImage img = renderer.readPixels(0, 0, 32, 8);
  renderer.popTarget();
  renderer.endFrame();
  EXPECT_EQ(renderer.stats().drawCalls, 3);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(near(pixelAt(img, i * 8 + 1, 1), {0, 0, 255, 255})) << "label " << i;
    EXPECT_TRUE(near(pixelAt(img, i * 8 + 4, 4), {255, 0, 0, 255})) << "face " << i;
    EXPECT_TRUE(near(pixelAt(img, i * 8 + 7, 7), {0, 255, 0, 255})) << "ground " << i;
  }
}

// A texture that only grows into free space (a glyph atlas) changes without splitting the
// frame; another texture's change draws what was queued with the old pixels first.
TEST_F(BatchingTest, GrowingTexturesChangeWithoutAFlush) {
  for (bool grows : {true, false}) {
    TexturePtr atlas = imageTexture(8, 4, {0, 0, 0, 0}), other = imageTexture(4, 4, {0, 255, 0, 255});
    atlas->growsOnly = grows;
    std::vector<uint8_t> pixels(4 * 4 * 4);  // opaque red
    for (size_t p = 0; p < pixels.size(); p += 4) pixels[p] = pixels[p + 3] = 255;
    atlas->updateRegion(0, 0, 4, 4, pixels.data());
    beginInTarget(16, 4);
    renderer.drawQuad(atlas.get(), Matrix{}, {0, 0, 4, 4}, {0, 0, 4, 4}, {});
    draw(other, {4, 0, 4, 4});
    atlas->updateRegion(4, 0, 4, 4, pixels.data());
    renderer.drawQuad(atlas.get(), Matrix{}, {8, 0, 4, 4}, {4, 0, 4, 4}, {});
    PixelImage img = renderer.readPixels(0, 0, 16, 4);
    renderer.popTarget();
    renderer.endFrame();
    EXPECT_EQ(renderer.stats().drawCalls, grows ? 2 : 3) << (grows ? "growing" : "plain");
    EXPECT_TRUE(near(pixelAt(img, 1, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(img, 9, 1), {255, 0, 0, 255}));
  }
}

}  // namespace
}  // namespace engine::test
