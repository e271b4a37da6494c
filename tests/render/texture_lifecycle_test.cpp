// Texture life on the GPU: lazy upload, re-upload on change, deferred deletes, context loss.
#include "gl_fixture.h"

namespace engine::test {
namespace {

using TextureLifecycleTest = GLTest;

// Follows one texture through three frames: first use, unchanged reuse, and a change between two
// draws of the same frame.
TEST_F(TextureLifecycleTest, UploadsOnceAndAgainAfterEachChange) {
  TexturePtr tex = imageTexture(3, 5, {255, 0, 0, 255});  // not a power of two
  // Draws the texture into the left half of a 4 x 4 target and again into the right half, with the
  // optional change in between. Column 1 therefore shows the first draw and column 3 the second.
  auto frame = [&](bool change) {
    beginInTarget(4, 4);
    draw(tex, {0, 0, 2, 4});
    if (change) {
      const uint8_t blue[4 * 15] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255,
                                    0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255,
                                    0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
      tex->updateRegion(0, 0, 3, 5, blue);
    }
    draw(tex, {2, 0, 2, 4});
    // Read before popTarget(), while the target is still the surface being drawn to.
    PixelImage img = renderer.readPixels(0, 0, 4, 4);
    renderer.popTarget();
    renderer.endFrame();
    return img;
  };
  PixelImage first = frame(false);
  // The count belongs to the latest frame and is not a running total: 1, then 0, then 1 over the
  // three frames. The target itself adds nothing to it.
  EXPECT_EQ(renderer.stats().textureUploads, 1);
  EXPECT_TRUE(near(pixelAt(first, 1, 1), {255, 0, 0, 255}));
  frame(false);
  EXPECT_EQ(renderer.stats().textureUploads, 0);
  // Changed mid-frame: quads queued before the change keep the old pixels.
  PixelImage changed = frame(true);
  EXPECT_EQ(renderer.stats().textureUploads, 1);
  EXPECT_TRUE(near(pixelAt(changed, 1, 1), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(changed, 3, 1), {0, 0, 255, 255}));
}

TEST_F(TextureLifecycleTest, DestroyedTexturesAreDeletedAtTheNextFrame) {
  // The delete queue is shared by the whole program and may hold entries from earlier tests, so
  // the check below counts from this value.
  const size_t waiting = Texture::pendingDeletes().size();
  {
    TexturePtr tex = imageTexture(2, 2, {255, 255, 255, 255});
    TexturePtr never = imageTexture(2, 2, {255, 255, 255, 255});  // never uploaded: nothing to delete
    // The returned target is not kept, so nothing in the test holds it when the frame ends and it
    // joins the queue.
    beginInTarget(2, 2);
    draw(tex, {0, 0, 2, 2});
    renderer.popTarget();
    renderer.endFrame();
  }
  // The frame's target texture and the drawn texture.
  EXPECT_EQ(Texture::pendingDeletes().size(), waiting + 2);
  // Such an entry has to leave the queue as well, or the list would never become empty.
  Texture::pendingDeletes().push_back({12345, 0, 999999});  // from a context that no longer exists
  // Starting a frame is what works through the queue; nothing needs to be drawn.
  renderer.beginFrame(64, 64, 64, 64, 0x000000FF);
  renderer.endFrame();
  EXPECT_TRUE(Texture::pendingDeletes().empty());
}

TEST_F(TextureLifecycleTest, OversizedTextureIsSkippedWithOneLogLine) {
  LogCapture cap;
  // Creating the texture succeeds; its width becomes a problem when a draw needs it on the GPU.
  TexturePtr huge = Texture::blank(70000, 1);
  huge->debugName = "huge strip";
  PixelImage img;
  // Two frames with two draws each give four refused draws, yet one log line is expected, so the
  // report must be remembered across frames.
  for (int frame = 0; frame < 2; ++frame) {
    beginInTarget(4, 4);
    draw(huge, {0, 0, 4, 4});
    draw(huge, {0, 0, 4, 4});
    fill({0, 0, 1, 1}, solid(1, 1, 1));
    img = renderer.readPixels(0, 0, 4, 4);
    renderer.popTarget();
    renderer.endFrame();
  }
  int lines = 0;
  for (const auto& l : cap.lines()) lines += l.find("huge strip") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // Counts the last frame, where the white square is the one quad drawn; skipped draws are left
  // out.
  EXPECT_EQ(renderer.stats().quads, 1);
  EXPECT_TRUE(near(pixelAt(img, 0, 0), {255, 255, 255, 255}));
}

// Runs without the shared context: the test owns both of its contexts.
TEST(ContextLossTest, TexturesComeBackAfterANewContext) {
  // Declared before the textures and the renderer, so it is destroyed after them and they never
  // outlive their context.
  auto gl = GLContext::createOffscreen(32, 32);
  if (!gl) GTEST_SKIP() << "no GL ES context on this machine";
  TexturePtr tex = imageTexture(4, 4, {0, 255, 0, 255});
  TexturePtr target = Texture::blank(8, 8, true);
  Renderer r;
  ASSERT_TRUE(r.init());

  // Draws the texture on the left half and the target on the right. With fillTarget the target is
  // first cleared to opaque red, with no quads needed.
  auto frame = [&](bool fillTarget) {
    r.beginFrame(32, 32, 32, 32, 0x000000FF);
    if (fillTarget) {
      r.pushTarget(target, 8, 8, true, 0xFF0000FF);
      r.popTarget();
    }
    r.drawQuad(tex.get(), Matrix{}, {0, 0, 16, 32}, {0, 0, 4, 4}, QuadStyle{});
    r.drawQuad(target.get(), Matrix{}, {16, 0, 16, 32}, {0, 0, 8, 8}, QuadStyle{});
    r.endFrame();
    return r.readPixels(0, 0, 32, 32);
  };
  PixelImage before = frame(true);
  // One upload for two textures: the target is filled on the GPU and has no pixels to send.
  EXPECT_EQ(r.stats().textureUploads, 1);
  EXPECT_TRUE(near(pixelAt(before, 4, 4), {0, 255, 0, 255}));
  EXPECT_TRUE(near(pixelAt(before, 20, 4), {255, 0, 0, 255}));
  const uint64_t oldGeneration = tex->contextGeneration;

  // The renderer is told before the context is destroyed. It then reports not ready until init()
  // has run again in the new context.
  r.contextLost();
  EXPECT_FALSE(r.ready());
  gl.reset();
  gl = GLContext::createOffscreen(32, 32);
  ASSERT_TRUE(gl);
  ASSERT_TRUE(r.init());
  // The target is not refilled here, since a new clear to red would hide that its content is gone.
  PixelImage after = frame(false);
  EXPECT_EQ(r.stats().textureUploads, 1);
  // The generation recorded in the texture tells a GPU copy of the old context from one of the
  // new, which is why the same object is uploaded again without any change to its pixels.
  EXPECT_NE(tex->contextGeneration, oldGeneration);
  EXPECT_TRUE(near(pixelAt(after, 4, 4), {0, 255, 0, 255}));
  // Render targets have no CPU copy: they come back empty.
  EXPECT_TRUE(near(pixelAt(after, 20, 4), {0, 0, 0, 255}));
}

// Without init() a whole frame must pass as a no-op: no quad is counted and reading back gives an
// empty image.
TEST(ContextLossTest, DrawingBeforeInitDoesNothing) {
  Renderer r;
  EXPECT_FALSE(r.ready());
  r.beginFrame(8, 8, 8, 8, 0);
  r.drawQuad(nullptr, Matrix{}, {0, 0, 1, 1}, {0, 0, 1, 1}, QuadStyle{});
  r.endFrame();
  EXPECT_EQ(r.stats().quads, 0);
  EXPECT_TRUE(r.readPixels(0, 0, 8, 8).empty());
}

}  // namespace
}  // namespace engine::test
