// Our renderer on the offscreen GL context.
#include <GLES2/gl2.h>

#include <cmath>
#include <cstdint>

#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "runners.h"
#include "timer.h"

namespace bench {

// Takes the sprites by value, so update() moves a private copy and the caller's list stays as it
// was. A missing context or failed init returns before ok is set to true.
RunResult runEngine(std::vector<Sprite> sprites, int frames) {
  RunResult result;
  result.name = "engine::Renderer";
  auto gl = engine::GLContext::createOffscreen(kStageWidth, kStageHeight);
  if (!gl) return result;
  engine::Renderer renderer;
  if (!renderer.init()) return result;
  engine::TexturePtr atlas = engine::Texture::fromImage(makeAtlas());
  atlas->debugName = "bench atlas";
  engine::Rect regions[16];
  // Looked up once, so the frame loop only indexes; s.region must be 0 to 15.
  for (int i = 0; i < 16; ++i) regions[i] = regionRect(i);
  const float half = kSpriteSize / 2;
  // Centred on the origin, so a sprite turns about its middle and s.x, s.y is its centre.
  const engine::Rect local{-half, -half, kSpriteSize, kSpriteSize};

  auto frame = [&] {
    update(sprites);
    renderer.beginFrame(kStageWidth, kStageHeight, kStageWidth, kStageHeight, 0x203040FF);
    engine::QuadStyle style;
    for (const Sprite& s : sprites) {
      const float c = std::cos(s.rotation), sn = std::sin(s.rotation);
      const engine::Matrix m{c, sn, -sn, c, s.x, s.y};
      style.alpha = s.alpha;
      renderer.drawQuad(atlas.get(), m, local, regions[s.region], style);
    }
    renderer.endFrame();
    glFlush();
  };

  auto finish = [] {
    uint32_t pixel = 0;
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);  // waits for the GPU
  };
  // Each warm-up frame is waited for, so none of its work spills into the first timed one.
  for (int i = 0; i < 10; ++i) {  // warm-up: upload, driver caches
    frame();
    finish();
  }
  SectionTimer timer, whole;
  for (int i = 0; i < frames; ++i) {
    whole.start();
    timer.start();
    frame();
    // Stops before finish(), so the wait for the GPU counts only in whole.
    timer.stop();
    finish();
    whole.stop();
  }
  result.ok = true;
  result.cpuMs = timer.cpuMsPer(frames);
  result.wallMs = timer.wallMsPer(frames);
  result.frameMs = whole.wallMsPer(frames);
  result.drawCalls = renderer.stats().drawCalls;
  return result;
}

}  // namespace bench
