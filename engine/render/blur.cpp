// Separable Gaussian blur: one pass per axis, each into a render texture of src's size.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/renderer_impl.h"

namespace engine {
namespace {

constexpr int kPairs = 6;        // bilinear pairs per side: 13 taps
constexpr float kMaxTaps = 12;   // texel offsets reachable with those pairs

// Entry 0 is the centre and the others count once per side, so weights[0] plus twice the rest
// makes 1 and brightness is kept.
struct Kernel {
  float offsets[kPairs + 1] = {};
  float weights[kPairs + 1] = {};
  float spacing = 1;  // texels between taps; above 1 only for radii beyond kMaxTaps
};

// Gaussian with sigma = radius / 2 cut at the radius; two neighbouring taps share one bilinear
// fetch placed between them by their weights.
Kernel makeKernel(float radius) {
  Kernel k;
  if (radius <= 0) {
    k.weights[0] = 1;
    return k;
  }
  // The number of taps is fixed, so a larger radius spreads them out: radius 24 gives spacing 2
  // and r = 12.
  k.spacing = radius > kMaxTaps ? radius / kMaxTaps : 1;
  const float r = radius / k.spacing;
  // The floor keeps a tiny radius from bringing the divisor below close to zero.
  const float sigma = std::max(r / 2, 0.5f);
  const int reach = std::min(static_cast<int>(std::ceil(r)), 2 * kPairs);
  float g[2 * kPairs + 1] = {};
  for (int i = 0; i <= reach; ++i) g[i] = std::exp(-(i * i) / (2 * sigma * sigma));
  float total = g[0];
  for (int i = 1; i <= reach; ++i) total += 2 * g[i];
  k.weights[0] = g[0] / total;
  for (int p = 1; p <= kPairs; ++p) {
    // Pair p covers texels 2p - 1 and 2p. For radius 2, g[1] = 0.607 and g[2] = 0.135, so the
    // fetch sits at offset 1.18.
    const int a = 2 * p - 1, b = 2 * p;
    const float w = g[a] + g[b];
    // Pairs past the reach keep weight 0, which also avoids dividing by zero.
    if (w <= 0) continue;
    k.offsets[p] = (a * g[a] + b * g[b]) / w;
    k.weights[p] = w / total;
  }
  return k;
}

}  // namespace

// Null comes back only for a missing source; other failures return the blank texture. With both
// radii set, the first pass goes through blurScratch, which is kept for later calls of the same
// size.
TexturePtr Renderer::blur(const TexturePtr& src, float radiusX, float radiusY) {
  Impl& I = *impl_;
  if (!src) {
    logLine("render: blur without a source texture");
    return nullptr;
  }
  const int w = src->width(), h = src->height();
  TexturePtr result = Texture::blank(w, h, true);
  result->debugName = src->debugName.empty() ? "blur" : src->debugName + " (blur)";
  if (!I.ready || I.targets.empty()) {
    logLine("render: blur before init; the result stays transparent");
    return result;
  }
  // Queued quads must be drawn first: they may belong in the source, and the vertex memory and
  // buffer are reused below.
  I.flush();
  if (!I.glStateKnown) I.setupGlState();
  GLuint input = I.textureName(src.get());
  if (!input || !I.ensureTargetObjects(result.get())) return result;

  struct Pass { float radius; bool horizontal; };
  Pass passes[2];
  int count = 0;
  if (radiusX > 0) passes[count++] = {radiusX, true};
  if (radiusY > 0) passes[count++] = {radiusY, false};
  if (count == 0) passes[count++] = {0, true};  // a plain copy
  if (count == 2) {
    if (!I.blurScratch || I.blurScratch->width() != w || I.blurScratch->height() != h) {
      I.blurScratch = Texture::blank(w, h, true);
      I.blurScratch->debugName = "blur scratch";
    }
    if (!I.ensureTargetObjects(I.blurScratch.get())) return result;
  }

  I.useProgram(I.blurProg.program);
  // Maps 0..w and 0..h to -1..1 without turning y over, so row 0 stays row 0 through each pass.
  glUniform4f(I.blurProg.proj, 2.0f / w, 2.0f / h, -1, -1);
  // Each pass overwrites its whole target, so whatever the scratch still holds doesn't matter.
  I.applyBlend(BlendMode::None);
  Vertex* v = I.vertices.data();
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  v[0] = {0, 0, 0, 0, {255, 255, 255, 255}, {128, 128, 128, 128}};
  v[1] = {fw, 0, 1, 0, {255, 255, 255, 255}, {128, 128, 128, 128}};
  v[2] = {fw, fh, 1, 1, {255, 255, 255, 255}, {128, 128, 128, 128}};
  v[3] = {0, fh, 0, 1, {255, 255, 255, 255}, {128, 128, 128, 128}};
  glBufferData(GL_ARRAY_BUFFER, 4 * sizeof(Vertex), v, GL_STREAM_DRAW);

  for (int p = 0; p < count; ++p) {
    Texture* out = p == count - 1 ? result.get() : I.blurScratch.get();
    const Kernel k = makeKernel(passes[p].radius);
    glBindFramebuffer(GL_FRAMEBUFFER, out->framebuffer);
    glViewport(0, 0, w, h);
    if (passes[p].horizontal)
      glUniform2f(I.blurProg.step, k.spacing / fw, 0);
    else
      glUniform2f(I.blurProg.step, 0, k.spacing / fh);
    glUniform1fv(I.blurProg.offsets, kPairs + 1, k.offsets);
    glUniform1fv(I.blurProg.weights, kPairs + 1, k.weights);
    I.bindTexture(input);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    ++I.current.drawCalls;
    // The next pass reads what this one wrote.
    input = out->glName;
  }
  // Puts back the framebuffer and viewport of the target that was being drawn to.
  I.bindTarget(I.targets.back());
  return result;
}

}  // namespace engine
