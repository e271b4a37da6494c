// GLES2-level batch renderer. One code path for desktop, headless (offscreen) and browser.
// Usage:
//   Renderer r; r.init();                       // with a current GL context
//   r.beginFrame(fbW, fbH, stageW, stageH, 0xFFFFFFFF);
//   r.drawQuad(tex, matrix, rect, uv, style);  // consecutive compatible quads batch
//   r.endFrame();                               // flushes; stats() tells what it cost
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

enum class BlendMode : uint8_t { Auto, None, Normal, Add, Multiply, Screen, Erase, Below };

// Parses the names "auto", "none", "normal", "add", "multiply", "screen", "erase", "below".
bool blendModeFromName(std::string_view name, BlendMode* out);

// Colour of a quad: tint multiplies the texture (straight RGB, 0..1), alpha multiplies all,
// offset adds to RGB after the tint (scaled by the pixel's alpha; brightness = equal offsets).
struct QuadStyle {
  float r = 1, g = 1, b = 1;
  float alpha = 1;
  float offsetR = 0, offsetG = 0, offsetB = 0;
  BlendMode blend = BlendMode::Normal;  // Auto is resolved by the caller; treated as Normal
};

struct FrameStats {
  int drawCalls = 0;
  int batches = 0;       // quads grouped into one draw
  int quads = 0;
  int vertices = 0;
  int textureBinds = 0;
  int textureUploads = 0;
  int64_t textureBytes = 0;  // GPU memory of the textures this renderer holds, at frame end
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Needs a current GL context. Returns false (and logs) when shaders cannot be built.
  bool init();
  bool ready() const;
  // Drops every GL object without touching GL (the context is gone); init() again after
  // a new context exists. Textures re-upload themselves on next use.
  void contextLost();

  // Starts a frame on the default framebuffer: viewport (0, 0, fbWidth, fbHeight), logical
  // units (0..stageWidth, 0..stageHeight) stretched onto it, cleared to clearRGBA (0xRRGGBBAA).
  void beginFrame(int fbWidth, int fbHeight, float stageWidth, float stageHeight, uint32_t clearRGBA);
  void endFrame();
  const FrameStats& stats() const;  // of the last finished frame
  // Draws the quads queued so far and returns the open frame's figures up to here.
  FrameStats flushStats();
  // Diagnostics: with recording on, the texture of each draw call of the last finished frame
  // (its debug name, "(solid)" for untextured quads), in drawing order.
  void recordDraws(bool on);
  const std::vector<std::string>& lastDraws() const;

  // Draws local rectangle `rect` transformed by `m` (logical units), sampling `uv` given in
  // texture pixels. tex may be null: a solid quad of the style's colour.
  void drawQuad(const Texture* tex, const Matrix& m, const Rect& rect, const Rect& uv, const QuadStyle& style);

  // Render targets: draws after push go into target (a Texture::blank(..., true)), with
  // logical units (0..logicalWidth, 0..logicalHeight) stretched onto the whole texture.
  void pushTarget(const TexturePtr& target, float logicalWidth, float logicalHeight, bool clear = true,
                  uint32_t clearRGBA = 0x00000000);
  void popTarget();

  // Gaussian-like blur of src by radii in texture pixels; returns a new texture of src's size.
  TexturePtr blur(const TexturePtr& src, float radiusX, float radiusY);

  // Reads pixels of the current target (top row first, premultiplied RGBA8).
  PixelImage readPixels(int x, int y, int width, int height);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// PNG files: decode gives a premultiplied image; encode un-premultiplies.
bool decodePng(const uint8_t* data, size_t size, PixelImage* out, std::string* error);
bool encodePng(const PixelImage& image, std::vector<uint8_t>* out);
bool savePng(const PixelImage& image, const std::string& path);

}  // namespace engine
