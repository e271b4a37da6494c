// Frame, batching, texture upload and render-target handling of the GLES2 renderer.
#include "engine/render/renderer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/renderer_impl.h"

namespace engine {
namespace {

// Stands for "binding not known": the next bindTexture() then really binds instead of trusting the
// remembered name.
constexpr GLuint kUnknownTexture = ~0u;

// Every init() takes a new number, so a texture can tell whether its GL name belongs to a
// context that still exists (see Texture::contextGeneration).
uint64_t nextGeneration() {
  // The first number handed out is 1, so generation 0 never stands for a context.
  static uint64_t counter = 0;
  return ++counter;
}

// init() adds a generation here; the destructor and contextLost() take it out. It is shared by all
// renderers so that each can tell the others' pending deletes from those of dead contexts.
std::vector<uint64_t>& liveGenerations() {
  static std::vector<uint64_t> live;
  return live;
}

bool isLive(uint64_t generation) {
  const auto& live = liveGenerations();
  return std::find(live.begin(), live.end(), generation) != live.end();
}

void retire(uint64_t generation) {
  auto& live = liveGenerations();
  live.erase(std::remove(live.begin(), live.end(), generation), live.end());
}

inline uint8_t unitToByte(float v) {
  // Clamps, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
  v = v < 0 ? 0 : (v > 1 ? 1 : v);
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Offsets travel as 128 + 127 * offset (see the vertex shader).
inline uint8_t offsetToByte(float v) {
  v = v < -1 ? -1 : (v > 1 ? 1 : v);
  return static_cast<uint8_t>(128.0f + v * 127.0f + (v >= 0 ? 0.5f : -0.5f));
}

// The clear colour is given straight (like a stage colour) and stored premultiplied.
void clearTo(uint32_t rgba) {
  // Red sits in the top byte and alpha in the lowest. 0xFF000080 has alpha 128 / 255, about 0.5,
  // so red is stored as about 0.5 too.
  float a = (rgba & 0xFF) / 255.0f;
  glClearColor(((rgba >> 24) & 0xFF) / 255.0f * a, ((rgba >> 16) & 0xFF) / 255.0f * a,
               ((rgba >> 8) & 0xFF) / 255.0f * a, a);
  glClear(GL_COLOR_BUFFER_BIT);
}

void setSampling() {
  // Clamp and no mipmaps: what GLES2 allows for textures of any size.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

const char* nameOf(const Texture* t) { return t->debugName.empty() ? "(unnamed)" : t->debugName.c_str(); }

}  // namespace

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

// The renderer's context must be current here. After contextLost(), or without a successful
// init(), ready is false and no GL call is made.
Renderer::~Renderer() {
  Impl& I = *impl_;
  if (!I.ready) return;
  I.drainDeletes();
  glDeleteProgram(I.quad.program);
  glDeleteProgram(I.plainQuad.program);
  glDeleteProgram(I.blurProg.program);
  glDeleteBuffers(1, &I.vertexBuffer);
  glDeleteBuffers(1, &I.indexBuffer);
  glDeleteTextures(1, &I.whiteTexture);
  retire(I.generation);
}

bool Renderer::ready() const { return impl_->ready; }
void Renderer::recordDraws(bool on) { impl_->recordDraws = on; }
const std::vector<std::string>& Renderer::lastDraws() const { return impl_->lastDrawLog; }
// These are the figures of the last finished frame; flushStats() gives those of the frame in
// progress.
const FrameStats& Renderer::stats() const { return impl_->last; }

// Draws what is queued first, so that the counts include it.
FrameStats Renderer::flushStats() {
  Impl& I = *impl_;
  if (I.ready) I.flush();
  FrameStats s = I.current;
  s.textureBytes = I.textureBytes;
  return s;
}

// Needs a current GL context. Calling it again while ready does nothing; after contextLost() it
// builds all objects anew under a new generation.
bool Renderer::init() {
  Impl& I = *impl_;
  if (I.ready) return true;
  if (!buildQuadProgram(&I.quad, true) || !buildQuadProgram(&I.plainQuad, false) || !buildBlurProgram(&I.blurProg)) {
    // Some of the programs may have been built before one failed; they are removed so that a later
    // init() can start over.
    for (GLuint p : {I.quad.program, I.plainQuad.program, I.blurProg.program})
      if (p) glDeleteProgram(p);
    I.quad = {};
    I.plainQuad = {};
    I.blurProg = {};
    logLine("render: renderer not ready (shaders failed)");
    return false;
  }
  I.generation = nextGeneration();
  liveGenerations().push_back(I.generation);

  // The indices never change, since quad q always uses vertices 4q to 4q + 3. Quad 1 gets 4, 5, 6
  // and 4, 6, 7. They are 16-bit, so kMaxQuads * 4 must not exceed 65536.
  std::vector<GLushort> indices(static_cast<size_t>(kMaxQuads) * 6);
  for (int q = 0; q < kMaxQuads; ++q) {
    GLushort base = static_cast<GLushort>(q * 4);
    GLushort* i = &indices[static_cast<size_t>(q) * 6];
    i[0] = base; i[1] = base + 1; i[2] = base + 2;
    i[3] = base; i[4] = base + 2; i[5] = base + 3;
  }
  glGenBuffers(1, &I.indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &I.vertexBuffer);
  // Sized once for a full queue. drawQuad() flushes at kMaxQuads, so these arrays are indexed
  // without growing.
  I.vertices.resize(static_cast<size_t>(kMaxQuads) * 4);
  I.sorted.resize(static_cast<size_t>(kMaxQuads) * 4);
  I.quadBatch.resize(kMaxQuads);
  I.boxes.resize(kMaxQuads);

  const uint8_t white[4] = {255, 255, 255, 255};
  // Solid quads sample this white pixel, so they use the same shaders and batches as textured
  // ones.
  glGenTextures(1, &I.whiteTexture);
  glBindTexture(GL_TEXTURE_2D, I.whiteTexture);
  setSampling();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &I.maxTextureSize);

  // Until the first frame the default framebuffer is whatever is bound, at its viewport size.
  GLint fb = 0, viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
  glGetIntegerv(GL_VIEWPORT, viewport);
  TargetState base;
  base.framebuffer = static_cast<GLuint>(fb);
  base.pixelWidth = viewport[2];
  base.pixelHeight = viewport[3];
  float w = std::max(1, viewport[2]), h = std::max(1, viewport[3]);
  // Turns x in 0..w and y in 0..h, with y pointing down, into GL's -1..1 with y pointing up. With
  // w = 200, x = 50 becomes 50 * 2 / 200 - 1 = -0.5.
  base.proj[0] = 2 / w; base.proj[1] = -2 / h; base.proj[2] = -1; base.proj[3] = 1;
  I.targets.assign(1, base);

  I.ready = true;
  // Makes the next flush set up all GL state, as the calls above bound objects behind the cached
  // values.
  I.glStateKnown = false;
  I.keyValid = false;
  I.quadCount = 0;
  I.batches.clear();
  I.batchNames.clear();
  I.target = -1;
  I.boxesUpTo = 0;
  I.reordered = false;
  return true;
}

// Retiring the generation makes drainDeletes() drop deletes still queued for the lost context.
// Call init() again once a new context is current.
void Renderer::contextLost() {
  Impl& I = *impl_;
  if (I.ready) retire(I.generation);
  I.forgetGlObjects();
}

void Renderer::Impl::forgetGlObjects() {
  // No GL calls: the context is gone. Textures notice the generation change on next use.
  ready = false;
  quad = {};
  plainQuad = {};
  blurProg = {};
  vertexBuffer = indexBuffer = whiteTexture = 0;
  quadCount = 0;
  batches.clear();
  batchNames.clear();
  keyValid = false;
  target = -1;
  boxesUpTo = 0;
  reordered = false;
  glStateKnown = false;
  targets.clear();
  refused.clear();
  textureBytes = 0;
}

// Deletes the GL objects of destroyed textures. Entries of this context are deleted now, those of
// another live context stay in the shared list, and those of a dead context are dropped, as their
// names mean nothing any more.
void Renderer::Impl::drainDeletes() {
  auto& list = Texture::pendingDeletes();
  size_t keep = 0;
  for (const auto& e : list) {
    if (e.contextGeneration == generation) {
      if (e.texture) {
        glDeleteTextures(1, &e.texture);
        textureBytes -= e.bytes;
      }
      if (e.framebuffer) glDeleteFramebuffers(1, &e.framebuffer);
      // GL may hand a deleted name out again. If it were still remembered as bound, bindTexture()
      // would skip the bind for the new texture.
      if (e.texture == boundTexture) boundTexture = kUnknownTexture;
    } else if (isLive(e.contextGeneration)) {
      list[keep++] = e;  // another renderer's context will delete it
    }
  }
  list.resize(keep);
}

// Sets everything that drawing relies on and resets the remembered state to match. It runs at each
// beginFrame(), since other code may have used the context in between.
void Renderer::Impl::setupGlState() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glActiveTexture(GL_TEXTURE0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  // Must come before the attribute pointers: each of them records the buffer bound at the time of
  // its call.
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  const GLsizei stride = sizeof(Vertex);
  glVertexAttribPointer(kAttribPos, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
  glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
  // Colours are normalised to 0..1, while the offsets below reach the shader as 0..255, the scale
  // its decoding expects.
  glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, color)));
  glVertexAttribPointer(kAttribOffset, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, offset)));
  for (GLuint a : {kAttribPos, kAttribUv, kAttribColor, kAttribOffset}) glEnableVertexAttribArray(a);
  usedProgram = 0;
  boundTexture = kUnknownTexture;
  appliedBlend = -1;
  // Zeros match no real projection, whose first value is 2 / width, so the next use of either
  // program uploads its uniform.
  for (QuadProgram* q : {&quad, &plainQuad}) std::fill(std::begin(q->appliedProj), std::end(q->appliedProj), 0.0f);
  glStateKnown = true;
}

// Texture binds go through here so that boundTexture stays true; only real changes are counted.
void Renderer::Impl::bindTexture(GLuint name) {
  if (boundTexture == name) return;
  glBindTexture(GL_TEXTURE_2D, name);
  boundTexture = name;
  ++current.textureBinds;
}

void Renderer::Impl::applyBlend(BlendMode mode) {
  if (appliedBlend == static_cast<int>(mode)) return;
  GLenum src, dst;
  blendFactors(mode, &src, &dst);
  glBlendFunc(src, dst);
  appliedBlend = static_cast<int>(mode);
}

void Renderer::Impl::useProgram(GLuint program) {
  if (usedProgram == program) return;
  glUseProgram(program);
  usedProgram = program;
}

// A uniform belongs to its program, so each program remembers the projection it was last given,
// and switching between the two uploads only what changed.
void Renderer::Impl::useQuadProgram(QuadProgram& q) {
  useProgram(q.program);
  const float* p = targets.back().proj;
  if (std::memcmp(p, q.appliedProj, sizeof(q.appliedProj)) != 0) {
    glUniform4f(q.proj, p[0], p[1], p[2], p[3]);
    std::memcpy(q.appliedProj, p, sizeof(q.appliedProj));
  }
}

// The projection isn't set here; useQuadProgram() reads it from the top of the target stack at
// draw time.
void Renderer::Impl::bindTarget(const TargetState& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glViewport(0, 0, t.pixelWidth, t.pixelHeight);
}

// Makes the texture and framebuffer on first use, or again after a context change, and returns
// false if the texture can't be drawn to. The current target's framebuffer is bound again before
// returning.
bool Renderer::Impl::ensureTargetObjects(Texture* t) {
  // Names from another context are only forgotten, not deleted: here the same number could belong
  // to a different object.
  if (t->contextGeneration != generation) t->glName = t->framebuffer = 0;
  if (t->glName && t->framebuffer) return true;
  if (t->width() <= 0 || t->height() <= 0 || t->width() > maxTextureSize || t->height() > maxTextureSize) {
    // insert() succeeds only the first time, so a texture drawn every frame is reported once.
    if (refused.insert(t).second)
      logLine("render: render target ", nameOf(t), " has an unusable size ", t->width(), "x", t->height());
    return false;
  }
  if (!t->glName) {
    glGenTextures(1, &t->glName);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    // Bound without bindTexture(), so the remembered name has to be updated by hand.
    boundTexture = t->glName;
    setSampling();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    textureBytes += t->gpuBytes();
    t->uploadedVersion = t->version();
  }
  glGenFramebuffers(1, &t->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->glName, 0);
  t->contextGeneration = generation;
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  bool ok = status == GL_FRAMEBUFFER_COMPLETE;
  if (ok) {
    clearTo(0x00000000);  // a fresh target starts transparent, not undefined
  } else {
    logLine("render: render target ", nameOf(t), " is incomplete (status 0x", std::hex, status, ")");
    // With the framebuffer name back at 0, the next call tries again.
    glDeleteFramebuffers(1, &t->framebuffer);
    t->framebuffer = 0;
  }
  if (!targets.empty()) glBindFramebuffer(GL_FRAMEBUFFER, targets.back().framebuffer);
  return ok;
}

// Returns the GL name, uploading the pixels first if they are new or their version changed, or 0
// if the texture can't be used. It may flush, so callers must not count on the queue or the
// current key surviving.
GLuint Renderer::Impl::textureName(const Texture* tex) {
  // The GL-side fields of a Texture belong to the renderer.
  Texture* t = const_cast<Texture*>(tex);
  if (t->contextGeneration != generation) t->glName = t->framebuffer = 0;
  if (t->isRenderTarget()) return ensureTargetObjects(t) ? t->glName : 0;
  // The usual case: uploaded already and unchanged since.
  if (t->glName && t->uploadedVersion == t->version()) return t->glName;

  const int w = t->width(), h = t->height();
  if (w <= 0 || h <= 0 || w > maxTextureSize || h > maxTextureSize ||
      t->pixels().rgba.size() < static_cast<size_t>(w) * h * 4) {
    if (refused.insert(t).second)
      logLine("render: texture ", nameOf(t), " cannot be uploaded (", w, "x", h, ", limit ", maxTextureSize, ")");
    return 0;
  }
  if (t->glName) {
    // Quads already queued with this texture were meant to see its old pixels (unless the
    // change only filled space they do not sample).
    if (!t->growsOnly) {
      // Queued batches hold only the GL name and would otherwise be drawn with the new pixels. A
      // texture that no batch uses needs no flush.
      for (const Batch& b : batches) {
        if (b.texture == t->glName) {
          flush();
          break;
        }
      }
    }
    bindTexture(t->glName);
    // Replaces the contents in the existing storage, so the size must still be the one it was
    // created with.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().rgba.data());
  } else {
    glGenTextures(1, &t->glName);
    bindTexture(t->glName);
    setSampling();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().rgba.data());
    textureBytes += t->gpuBytes();
    t->contextGeneration = generation;
  }
  t->uploadedVersion = t->version();
  ++current.textureUploads;
  return t->glName;
}

// Makes tex and blend the current key, so that a run of like quads skips the lookup. On false, the
// key is left invalid and drawQuad() drops the quad.
bool Renderer::Impl::switchState(const Texture* tex, BlendMode blend) {
  GLuint name = whiteTexture;
  float iw = 0, ih = 0;  // a solid quad samples the 1x1 white texture at (0, 0)
  if (tex) {
    name = textureName(tex);
    if (!name) {
      keyValid = false;
      return false;
    }
    // drawQuad() takes uv in texels: x = 64 in a texture 256 wide becomes 0.25.
    iw = 1.0f / static_cast<float>(tex->width());
    ih = 1.0f / static_cast<float>(tex->height());
  }
  // Set only now because textureName() may have flushed, which clears keyValid and target.
  keyValid = true;
  keyTexture = tex;
  keyVersion = tex ? tex->version() : 0;
  keyBlend = blend;
  keyName = name;
  // Auto and Normal use the same factors, so their quads can share a batch.
  keyResolved = blend == BlendMode::Auto ? BlendMode::Normal : blend;
  invWidth = iw;
  invHeight = ih;
  // Sends the next quad through place(), as the batch in use may not suit the new key.
  target = -1;
  return true;
}

namespace {

// For a rotated quad the box is larger than its shape. An overlap found in error costs a batch but
// can't change the picture.
inline QuadBox boxOf(const Vertex* v) {
  QuadBox b{v[0].x, v[0].y, v[0].x, v[0].y};
  for (int i = 1; i < 4; ++i) {
    b.x0 = std::min(b.x0, v[i].x);
    b.x1 = std::max(b.x1, v[i].x);
    b.y0 = std::min(b.y0, v[i].y);
    b.y1 = std::max(b.y1, v[i].y);
  }
  return b;
}

// Shared edges do not count: every pixel centre on them belongs to one side only.
inline bool overlaps(const QuadBox& a, const QuadBox& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

// Picks the batch for the quad whose vertices drawQuad() has just written at quadCount. Say batch
// 0 uses texture A, batch 1 uses B, and another A quad comes: if it misses B's quads it joins
// batch 0, giving two draws instead of three. If it overlaps one, it must stay on top and gets a
// new batch at the end.
int Renderer::Impl::place() {
  const int n = static_cast<int>(batches.size());
  if (n > 0 && batches.back().texture == keyName && batches.back().blend == keyResolved) return n - 1;
  // Putting the quad into batch k draws it before every batch after k, and a new batch may
  // likewise go in before batch k: either keeps the picture when no quad of those batches
  // overlaps it. Batches are not in submission order once one went in early, so the scan back
  // reaches the earliest first quad of the batches from k on.
  int insertAt = n;
  if (n > 0) {
    // Boxes are worked out only when a scan needs them, so runs of one key never pay for them.
    for (; boxesUpTo < quadCount; ++boxesUpTo) boxes[boxesUpTo] = boxOf(&vertices[static_cast<size_t>(boxesUpTo) * 4]);
    const QuadBox q = boxOf(&vertices[static_cast<size_t>(quadCount) * 4]);
    int blocking = -1;  // the latest batch holding a quad that overlaps q
    // The budget limits how many queued quads are compared, so the cost per quad stays bounded
    // however long the queue is.
    int i = quadCount - 1, budget = kReorderLookback, from = quadCount;
    for (int k = n - 1; k >= 0; --k) {
      from = std::min(from, batches[k].firstQuad);
      for (; i >= from && budget > 0; --i, --budget)
        if (quadBatch[i] > blocking && overlaps(q, boxes[i])) blocking = quadBatch[i];
      // Stops when the budget ran out before batch k's quads were all checked, or when a batch
      // after k holds an overlapping quad, which the new one would slip under.
      if (i >= from || blocking > k) break;
      if (batches[k].texture == keyName && batches[k].blend == keyResolved) {
        reordered = true;
        return k;
      }
      // Going in before batch k also requires that nothing in k itself overlaps; joining k
      // doesn't, since the quad is drawn last there.
      if (blocking < k) insertAt = k;
    }
  }
  Batch fresh{keyName, keyResolved, quadCount};
  batches.insert(batches.begin() + insertAt, fresh);
  // The names can be fewer than the batches if recording was switched on with quads already
  // queued, hence the min().
  if (recordDraws) batchNames.insert(batchNames.begin() + std::min<size_t>(insertAt, batchNames.size()),
                                     keyTexture ? nameOf(keyTexture) : "(solid)");
  if (insertAt < n) {
    reordered = true;
    // Batches from insertAt on moved up one place, so the batch numbers stored per quad must
    // follow.
    for (int j = 0; j < quadCount; ++j)
      if (quadBatch[j] >= insertAt) ++quadBatch[j];
  }
  return insertAt;
}

// Draws the queue into the current target and empties it. Whatever changes the target, or pixels
// that queued quads use, must call this first.
void Renderer::Impl::flush() {
  if (quadCount > 0) {
    if (!glStateKnown) setupGlState();
    const Vertex* data = vertices.data();
    if (reordered) {
      // Each batch's quads together, in batch order, each batch's in submission order.
      int start = 0;
      for (Batch& b : batches) {
        // First the counts become start positions: 2, 3 and 1 quads start at 0, 2 and 5. Then each
        // count restarts at 0 and serves as the write position while the quads are copied, which
        // brings it back to its old value.
        b.firstQuad = start;
        start += b.count;
        b.count = 0;
      }
      for (int q = 0; q < quadCount; ++q) {
        Batch& b = batches[quadBatch[q]];
        std::memcpy(&sorted[static_cast<size_t>(b.firstQuad + b.count) * 4], &vertices[static_cast<size_t>(q) * 4],
                    4 * sizeof(Vertex));
        ++b.count;
      }
      data = sorted.data();
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCount) * 4 * sizeof(Vertex), data, GL_STREAM_DRAW);
    for (size_t i = 0; i < batches.size(); ++i) {
      const Batch& b = batches[i];
      if (b.count <= 0) continue;
      // One offset quad is enough to draw the whole batch with the fuller program.
      useQuadProgram(b.offset ? quad : plainQuad);
      bindTexture(b.texture);
      applyBlend(b.blend);
      // The last argument is a byte offset into the index buffer: a batch starting at quad 3
      // begins at 3 * 6 * 2 = 36.
      glDrawElements(GL_TRIANGLES, b.count * 6, GL_UNSIGNED_SHORT,
                     reinterpret_cast<void*>(static_cast<intptr_t>(b.firstQuad) * 6 * sizeof(GLushort)));
      ++current.drawCalls;
      ++current.batches;
      if (recordDraws) drawLog.push_back(i < batchNames.size() ? batchNames[i] : "?");
    }
    current.quads += quadCount;
    current.vertices += quadCount * 4;
  }
  quadCount = 0;
  batches.clear();
  batchNames.clear();
  // Forces the next quad to look its texture up again and be placed in a new batch.
  keyValid = false;
  target = -1;
  boxesUpTo = 0;
  reordered = false;
}

// Starts the queue, counters and target stack afresh. The framebuffer bound at this moment becomes
// the frame's base target, so the caller binds it beforehand.
void Renderer::beginFrame(int fbWidth, int fbHeight, float stageWidth, float stageHeight, uint32_t clearRGBA) {
  Impl& I = *impl_;
  if (!I.ready) return;
  // Quads left over are dropped rather than drawn, since the target they were meant for may be
  // gone.
  if (I.quadCount > 0) logLine("render: beginFrame without endFrame; ", I.quadCount, " quads dropped");
  I.quadCount = 0;
  I.batches.clear();
  I.keyValid = false;
  I.target = -1;
  I.boxesUpTo = 0;
  I.reordered = false;
  I.current = {};
  I.batchNames.clear();
  I.drawLog.clear();
  I.setupGlState();
  I.drainDeletes();

  GLint fb = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
  // A frame left inside a target must not take that target for the default framebuffer.
  if (I.targets.size() > 1) fb = static_cast<GLint>(I.targets.front().framebuffer);
  TargetState base;
  base.framebuffer = static_cast<GLuint>(fb);
  base.pixelWidth = std::max(0, fbWidth);
  base.pixelHeight = std::max(0, fbHeight);
  // A stage size of zero or less falls back to pixels, one unit each; the floor of 1 avoids
  // dividing by zero.
  float sw = stageWidth > 0 ? stageWidth : static_cast<float>(std::max(1, fbWidth));
  float sh = stageHeight > 0 ? stageHeight : static_cast<float>(std::max(1, fbHeight));
  base.proj[0] = 2 / sw; base.proj[1] = -2 / sh; base.proj[2] = -1; base.proj[3] = 1;
  I.targets.assign(1, base);
  I.bindTarget(base);
  clearTo(clearRGBA);
}

void Renderer::endFrame() {
  Impl& I = *impl_;
  if (!I.ready) return;
  I.flush();
  // Drops targets the caller forgot to pop, so the next frame starts from the base again.
  if (I.targets.size() > 1) {
    logLine("render: ", I.targets.size() - 1, " render target(s) still pushed at endFrame");
    I.targets.resize(1);
    I.bindTarget(I.targets.front());
  }
  I.last = I.current;
  I.last.textureBytes = I.textureBytes;
  // Swapping lets the two logs reuse each other's memory from frame to frame.
  I.lastDrawLog.swap(I.drawLog);
  I.drawLog.clear();
}

// Only queues the quad; GL draws it at the next flush. rect is in the units of m, uv in texels.
void Renderer::drawQuad(const Texture* tex, const Matrix& m, const Rect& rect, const Rect& uv, const QuadStyle& s) {
  Impl& I = *impl_;
  if (!I.ready) return;
  // Comes before the key test because flush() clears the key, which the test then resolves again.
  if (I.quadCount == kMaxQuads) I.flush();
  // The version is part of the key, so a picture changed between two quads is uploaded before the
  // second.
  if (!I.keyValid || tex != I.keyTexture || s.blend != I.keyBlend || (tex && tex->version() != I.keyVersion)) {
    if (!I.switchState(tex, s.blend)) return;
  }

  const float l = rect.x, t = rect.y, r = rect.x + rect.width, b = rect.y + rect.height;
  // A corner is x = a * x + c * y + tx and y = b * x + d * y + ty. Each product is worked out once
  // and shared by the two corners that need it.
  const float al = m.a * l + m.tx, ar = m.a * r + m.tx, bl = m.b * l + m.ty, br = m.b * r + m.ty;
  const float ct = m.c * t, cb = m.c * b, dt = m.d * t, db = m.d * b;
  const float u0 = uv.x * I.invWidth, u1 = (uv.x + uv.width) * I.invWidth;
  const float v0 = uv.y * I.invHeight, v1 = (uv.y + uv.height) * I.invHeight;

  const float alpha = s.alpha < 0 ? 0 : (s.alpha > 1 ? 1 : s.alpha);
  // Colours are premultiplied here: red 1 at alpha 0.5 is stored as 128.
  const uint8_t c0 = unitToByte(s.r * alpha), c1 = unitToByte(s.g * alpha), c2 = unitToByte(s.b * alpha),
                c3 = unitToByte(alpha);
  const uint8_t o0 = offsetToByte(s.offsetR), o1 = offsetToByte(s.offsetG), o2 = offsetToByte(s.offsetB);
  Vertex* v = &I.vertices[static_cast<size_t>(I.quadCount) * 4];
  // Corners run top left, top right, bottom right, bottom left, the order that the index pattern
  // from init() expects.
  v[0] = {al + ct, bl + dt, u0, v0, {c0, c1, c2, c3}, {o0, o1, o2, 128}};
  v[1] = {ar + ct, br + dt, u1, v0, {c0, c1, c2, c3}, {o0, o1, o2, 128}};
  v[2] = {ar + cb, br + db, u1, v1, {c0, c1, c2, c3}, {o0, o1, o2, 128}};
  v[3] = {al + cb, bl + db, u0, v1, {c0, c1, c2, c3}, {o0, o1, o2, 128}};

  // Consecutive quads of one key go into the last batch; after a key change (or while they
  // join an earlier batch) each one is placed.
  if (I.target < 0 || I.target != static_cast<int>(I.batches.size()) - 1) I.target = I.place();
  Batch& batch = I.batches[static_cast<size_t>(I.target)];
  // A zero offset draws the same with either program, so an offset quad only marks its batch.
  if (o0 != 128 || o1 != 128 || o2 != 128) batch.offset = true;
  ++batch.count;
  // place() and flush() read this to find the quad's batch once batches are out of submission
  // order.
  I.quadBatch[static_cast<size_t>(I.quadCount)] = I.target;
  ++I.quadCount;
}

// Redirects drawing to a texture until popTarget(). Once past the first check, each path pushes
// one entry; on failure it repeats the current target, so the caller's pop still matches.
void Renderer::pushTarget(const TexturePtr& target, float logicalWidth, float logicalHeight, bool clear,
                          uint32_t clearRGBA) {
  Impl& I = *impl_;
  if (!I.ready || I.targets.empty()) return;
  // Queued quads belong to the target that is current until now.
  I.flush();
  if (!I.glStateKnown) I.setupGlState();
  TargetState s;
  if (!target) {
    logLine("render: pushTarget without a texture; drawing stays where it was");
    I.targets.push_back(I.targets.back());
    return;
  }
  if (!target->isRenderTarget())
    logLine("render: texture ", nameOf(target.get()), " used as a render target; its pixels get replaced on change");
  // An ordinary texture gets its own pixels uploaded first, so its GL name exists before the
  // framebuffer is attached.
  if (!target->isRenderTarget() && !I.textureName(target.get())) {
    I.targets.push_back(I.targets.back());
    return;
  }
  if (!I.ensureTargetObjects(target.get())) {
    I.targets.push_back(I.targets.back());  // keeps push/pop balanced
    return;
  }
  // readPixels() also relies on this: an entry without a texture is taken for the default
  // framebuffer.
  s.texture = target;
  s.framebuffer = target->framebuffer;
  s.pixelWidth = target->width();
  s.pixelHeight = target->height();
  float lw = logicalWidth > 0 ? logicalWidth : static_cast<float>(s.pixelWidth);
  float lh = logicalHeight > 0 ? logicalHeight : static_cast<float>(s.pixelHeight);
  // Logical top goes to texture row 0, where uploaded pictures keep their top row too, so a
  // target samples upright with the same uv as any other texture.
  s.proj[0] = 2 / lw; s.proj[1] = 2 / lh; s.proj[2] = -1; s.proj[3] = -1;
  I.targets.push_back(s);
  I.bindTarget(s);
  if (clear) clearTo(clearRGBA);
}

void Renderer::popTarget() {
  Impl& I = *impl_;
  if (!I.ready) return;
  // The base entry is never popped, because flush() and the drawing calls need a current target.
  if (I.targets.size() <= 1) {
    logLine("render: popTarget without pushTarget");
    return;
  }
  // Must come before the pop: flush() takes its projection from the top entry and draws into the
  // framebuffer still bound.
  I.flush();
  I.targets.pop_back();
  I.bindTarget(I.targets.back());
}

// Reads from the current target, with y counted from the top. The area is clipped to the target,
// so the picture can be smaller than asked for; it is empty if nothing is left or the renderer
// isn't ready.
PixelImage Renderer::readPixels(int x, int y, int width, int height) {
  Impl& I = *impl_;
  PixelImage img;
  if (!I.ready || I.targets.empty()) return img;
  I.flush();
  const TargetState& t = I.targets.back();
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // With x = -10 and width 50, x0 is 0 and x1 is 40, so 40 columns come back.
  int x1 = std::min(x + width, t.pixelWidth), y1 = std::min(y + height, t.pixelHeight);
  if (x1 <= x0 || y1 <= y0) return img;
  img.width = x1 - x0;
  img.height = y1 - y0;
  img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
  // Targets keep the top row at GL row 0; the default framebuffer has it at the far end.
  const bool flipped = t.texture == nullptr;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // GL counts the default framebuffer's rows from the bottom: rows 10 to 30 of 100 start at GL row
  // 100 - 30 = 70.
  glReadPixels(x0, flipped ? t.pixelHeight - y1 : y0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE,
               img.rgba.data());
  if (flipped) {
    const size_t stride = static_cast<size_t>(img.width) * 4;
    std::vector<uint8_t> tmp(stride);
    // Swaps rows from both ends towards the middle; with an odd height the middle row is already
    // in place.
    for (int r = 0; r < img.height / 2; ++r) {
      uint8_t* a = img.row(r);
      uint8_t* b = img.row(img.height - 1 - r);
      std::memcpy(tmp.data(), a, stride);
      std::memcpy(a, b, stride);
      std::memcpy(b, tmp.data(), stride);
    }
  }
  return img;
}

}  // namespace engine
