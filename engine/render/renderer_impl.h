// Renderer internals shared by renderer.cpp, blur.cpp and blend.cpp; not for callers.
#pragma once
#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

// 24 bytes: position in logical units (already transformed), uv in 0..1, premultiplied colour,
// colour offset biased by 128 so that a zero offset is exact in every GLES2 implementation.
struct Vertex {
  float x, y, u, v;
  uint8_t color[4];
  uint8_t offset[4];
};

// glDrawElements with GL_UNSIGNED_SHORT reaches 65536 vertices: 16384 quads per draw.
constexpr int kMaxQuads = 16384;

void blendFactors(BlendMode mode, GLenum* src, GLenum* dst);

struct QuadProgram {
  GLuint program = 0;
  GLint proj = -1, tex = -1;
  float appliedProj[4] = {0, 0, 0, 0};  // what u_proj holds now
};

struct BlurProgram {
  GLuint program = 0;
  GLint proj = -1, tex = -1, step = -1, offsets = -1, weights = -1;
};

// Attribute slots are fixed for every program so vertex pointers survive program changes.
enum Attrib : GLuint { kAttribPos = 0, kAttribUv = 1, kAttribColor = 2, kAttribOffset = 3 };

bool buildQuadProgram(QuadProgram* out, bool withOffset);
bool buildBlurProgram(BlurProgram* out);

// Quads of one texture and blend. Without reordering a batch's quads are contiguous from
// firstQuad; a quad may also join (or start) a batch before others when it overlaps none of
// their quads (see Impl::place), and flush() then sorts the vertices by batch.
struct Batch {
  GLuint texture;
  BlendMode blend;
  int firstQuad;  // the first quad submitted into it
  bool offset = false;  // some quad of it has a colour offset: drawn with the offset program
  int count = 0;
};

// Axis-aligned bounds of a transformed quad, in logical units.
struct QuadBox {
  float x0, y0, x1, y1;
};

// How far back a quad looks for an earlier batch of its texture: quads it is tested against.
constexpr int kReorderLookback = 256;

struct TargetState {
  TexturePtr texture;  // null: the default framebuffer
  GLuint framebuffer = 0;
  int pixelWidth = 0, pixelHeight = 0;
  float proj[4] = {1, 1, 0, 0};  // logical -> clip: scale x, scale y, offset x, offset y
};

struct Renderer::Impl {
  bool ready = false;
  uint64_t generation = 0;
  GLint maxTextureSize = 2048;
  QuadProgram quad;        // colour offsets applied
  QuadProgram plainQuad;   // no colour offset: the common case
  BlurProgram blurProg;
  GLuint vertexBuffer = 0, indexBuffer = 0, whiteTexture = 0;

  // Pending quads of the open frame, drawn by flush().
  std::vector<Vertex> vertices;
  int quadCount = 0;
  std::vector<Batch> batches;
  std::vector<int> quadBatch;    // per pending quad: its batch
  std::vector<QuadBox> boxes;    // per pending quad, filled lazily up to boxesUpTo
  int boxesUpTo = 0;
  int target = -1;               // the batch quads of the current key go into; -1: to be found
  bool reordered = false;        // some quad joined a batch other than the last
  std::vector<Vertex> sorted;    // vertices in batch order when reordered

  // The state of the last quad: the hot path only compares these.
  bool keyValid = false;
  const Texture* keyTexture = nullptr;
  uint64_t keyVersion = 0;
  BlendMode keyBlend = BlendMode::Normal;
  GLuint keyName = 0;
  BlendMode keyResolved = BlendMode::Normal;
  float invWidth = 0, invHeight = 0;

  // What GL has right now, so that flush() skips redundant calls.
  bool glStateKnown = false;
  GLuint boundTexture = 0;
  GLuint usedProgram = 0;
  int appliedBlend = -1;

  std::vector<TargetState> targets;  // [0] is the default framebuffer
  FrameStats current, last;
  bool recordDraws = false;
  std::vector<std::string> batchNames;  // per batch, while recording
  std::vector<std::string> drawLog, lastDrawLog;
  int64_t textureBytes = 0;  // textures created in this context and not yet deleted
  std::unordered_set<const Texture*> refused;  // too big to upload: logged once
  TexturePtr blurScratch;  // the middle step of two-pass blurs, kept between calls

  // Takes tex/blend as the key of the following quads, uploading tex when needed. False: the
  // quad is skipped.
  bool switchState(const Texture* tex, BlendMode blend);
  // Chooses the batch of quad `quadCount` (its vertices written): the latest batch of the key
  // that nothing drawn after it overlaps the quad, else a new one, as early as that holds.
  int place();
  // A GL texture name for tex in this context, uploading or creating it when stale; 0 on failure.
  GLuint textureName(const Texture* tex);
  bool ensureTargetObjects(Texture* tex);
  void flush();
  void bindTexture(GLuint name);
  void applyBlend(BlendMode mode);
  void useProgram(GLuint program);
  void useQuadProgram(QuadProgram& program);
  void setupGlState();
  void bindTarget(const TargetState& t);
  void drainDeletes();
  void forgetGlObjects();
};

}  // namespace engine
