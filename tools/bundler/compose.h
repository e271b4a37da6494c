// Draws a bundle's symbols on the CPU from its baked data (symbol records, atlas picture and
// loose pictures) with cairo: affine placement, bilinear sampling, alpha, simple blend modes.
// Filters are not drawn. Used for previews, so it needs no GPU.
//   Composer c(bundle);
//   engine::Rect r = c.bounds(SymbolKind::Clip, "mc_hero", 5);
//   c.draw(cr, SymbolKind::Clip, "mc_hero", 5);   // in the symbol's own coordinates
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "tools/bundler/bundle_build.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace bundler {

class Composer {
 public:
  explicit Composer(const BuiltBundle& bundle);
  ~Composer();
  Composer(const Composer&) = delete;
  Composer& operator=(const Composer&) = delete;

  // Empty (0 size) when the symbol draws nothing or does not exist.
  engine::Rect bounds(engine::SymbolKind kind, const std::string& name, int frame);
  void draw(cairo_t* cr, engine::SymbolKind kind, const std::string& name, int frame);

  // Text in the preview's label font; returns the drawn width. For sheet captions.
  static float labelWidth(cairo_t* cr, const std::string& text, float size);

 private:
  struct Item;
  void collect(const engine::ChildPlacement& p, const engine::Matrix& parent, float alpha,
               const std::string& blend, int frame, int depth, std::vector<Item>* out);
  void collectSymbol(engine::SymbolKind kind, const std::string& name, const engine::Matrix& m, float alpha,
                     const std::string& blend, int frame, int depth, std::vector<Item>* out);
  std::vector<Item> items(engine::SymbolKind kind, const std::string& name, int frame);
  cairo_surface_t* picture(const std::string& name);
  engine::Rect textBox(const engine::ChildPlacement& p, std::vector<std::string>* lines);

  const BuiltBundle& b_;
  std::map<std::string, cairo_surface_t*> pictures_;
  cairo_surface_t* scratch_ = nullptr;
  cairo_t* measure_ = nullptr;
};

// Premultiplied RGBA picture of a cairo image surface and back.
engine::PixelImage surfaceToImage(cairo_surface_t* s);
cairo_surface_t* imageToSurface(const engine::PixelImage& img);

}  // namespace bundler
