/*
 * Draws symbols of a built bundle with cairo. items() walks the symbol tree and flattens it into a
 * list in drawing order, where each entry carries its finished matrix, alpha and blend; bounds()
 * and draw() both work from that list. collectSymbol looks a symbol up by name and passes its
 * children to collect, which applies one placement and either adds pictures or text or returns to
 * collectSymbol for a nested symbol. Picture surfaces are cached by name and live until the
 * Composer is destroyed.
 */
#include "tools/bundler/compose.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "tools/bundler/affine.h"
#include "tools/bundler/svg_raster.h"

namespace bundler {

using engine::ChildPlacement;
using engine::Matrix;
using engine::Rect;
using engine::SymbolKind;

namespace {

// Ends the walk when a symbol contains itself, directly or through others.
constexpr int kMaxDepth = 32;
constexpr const char* kDefaultFont = "DejaVu Sans";

Matrix translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
Matrix scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }

// An empty or unknown name means normal drawing. Erase ignores the source's colour and removes
// what is below by the source's alpha.
cairo_operator_t blendOperator(const std::string& blend) {
  if (blend == "add") return CAIRO_OPERATOR_ADD;
  if (blend == "multiply") return CAIRO_OPERATOR_MULTIPLY;
  if (blend == "screen") return CAIRO_OPERATOR_SCREEN;
  if (blend == "erase") return CAIRO_OPERATOR_DEST_OUT;
  return CAIRO_OPERATOR_OVER;
}

void setFont(cairo_t* cr, const engine::TextFieldData& t) {
  cairo_select_font_face(cr, t.font.empty() ? kDefaultFont : t.font.c_str(),
                         t.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         t.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, t.size);
}

// Measures with the font currently set on cr, so setFont must come first. The advance is used, not
// the inked width, so spaces count too.
double textWidth(cairo_t* cr, const std::string& s) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  return e.x_advance;
}

}  // namespace

// One thing to draw, with everything inherited from its parents already applied. pic is borrowed
// from the Composer's cache and must not be destroyed here or used after the Composer is gone.
struct Composer::Item {
  cairo_surface_t* pic = nullptr;  // null: text
  Rect src, dst;                   // picture part (frame coordinates) drawn onto dst (local)
  Matrix m;
  float alpha = 1;
  std::string blend;
  ChildPlacement text;
  std::vector<std::string> lines;
};

engine::PixelImage surfaceToImage(cairo_surface_t* s) {
  // Drawing may still be pending; flushing makes the memory read below complete.
  cairo_surface_flush(s);
  engine::PixelImage img;
  argbToRgba(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), cairo_image_surface_get_width(s),
             cairo_image_surface_get_height(s), &img);
  return img;
}

// The caller owns the returned surface. An empty picture still gives a 1x1 surface, which stays
// transparent.
cairo_surface_t* imageToSurface(const engine::PixelImage& img) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, img.width), std::max(1, img.height));
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < img.height; ++y) {
    const uint8_t* src = img.row(y);
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = src + x * 4;
      // Cairo wants each pixel as one native 32-bit value with alpha on top: bytes 0x10, 0x20,
      // 0x30, 0xFF become 0xFF102030. The channels are copied as they are, and cairo reads them as
      // premultiplied.
      uint32_t v = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      std::memcpy(data + static_cast<size_t>(y) * stride + x * 4, &v, 4);
    }
  }
  // Tells cairo that the pixels were changed behind its back.
  cairo_surface_mark_dirty(s);
  return s;
}

// The 1x1 surface is never shown; it gives text a context to be measured in before there is a
// target.
Composer::Composer(const BuiltBundle& bundle) : b_(bundle) {
  scratch_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  measure_ = cairo_create(scratch_);
}

Composer::~Composer() {
  // Entries can be null, since failed lookups are cached as well.
  for (auto& [name, s] : pictures_)
    if (s) cairo_surface_destroy(s);
  cairo_destroy(measure_);
  cairo_surface_destroy(scratch_);
}

// Leaves the label font selected on cr, so the caller can draw the same text right away.
float Composer::labelWidth(cairo_t* cr, const std::string& text, float size) {
  cairo_select_font_face(cr, kDefaultFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  return static_cast<float>(textWidth(cr, text));
}

// The full (untrimmed) frame of a picture, from its atlas region or loose file.
cairo_surface_t* Composer::picture(const std::string& name) {
  if (auto it = pictures_.find(name); it != pictures_.end()) return it->second;
  cairo_surface_t* s = nullptr;
  // A loose picture wins over an atlas region of the same name and is already untrimmed.
  if (auto l = b_.loose.find(name); l != b_.loose.end()) {
    s = imageToSurface(l->second);
  } else if (const engine::AtlasRegion* r = b_.atlas.find(name)) {
    engine::PixelImage frame;
    // A region without a frame size uses its own size as the frame.
    frame.width = static_cast<int>(std::lround(r->frameWidth > 0 ? r->frameWidth : r->region.width));
    frame.height = static_cast<int>(std::lround(r->frameHeight > 0 ? r->frameHeight : r->region.height));
    // Starts fully transparent, which restores the border that trimming cut off.
    frame.rgba.assign(static_cast<size_t>(std::max(frame.width, 0)) * std::max(frame.height, 0) * 4, 0);
    const engine::PixelImage& atlas = b_.atlasPicture;
    int rx = static_cast<int>(r->region.x), ry = static_cast<int>(r->region.y);
    // The frame offsets are zero or negative for trimmed pictures: frameX -10 and frameY -5 put
    // the region's first pixel at (10, 5) of the frame.
    int ox = static_cast<int>(-r->frameX), oy = static_cast<int>(-r->frameY);
    for (int y = 0; y < static_cast<int>(r->region.height); ++y)
      for (int x = 0; x < static_cast<int>(r->region.width); ++x) {
        int ax = rx + x, ay = ry + y, fx = ox + x, fy = oy + y;
        // Skips pixels outside the atlas or the frame, so a region that does not fit cannot cause
        // access outside either buffer.
        if (ax < 0 || ay < 0 || ax >= atlas.width || ay >= atlas.height) continue;
        if (fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) continue;
        std::memcpy(frame.row(fy) + fx * 4, atlas.row(ay) + ax * 4, 4);
      }
    if (!frame.empty()) s = imageToSurface(frame);
  }
  // A null result is stored too, so a missing picture is looked up just once.
  pictures_[name] = s;
  return s;
}

// Fills lines and returns the box at the origin; a fixed width or height replaces the measured
// one. Splitting into words collapses runs of spaces.
Rect Composer::textBox(const ChildPlacement& p, std::vector<std::string>* lines) {
  setFont(measure_, p.text);
  // Explicit line breaks, then greedy word wrap inside a fixed width.
  std::istringstream in(p.text.text);
  std::string para;
  float widest = 0;
  while (std::getline(in, para)) {
    std::string line;
    std::istringstream words(para);
    std::string w;
    while (words >> w) {
      std::string tryLine = line.empty() ? w : line + " " + w;
      // A word wider than the box stays whole on its own line, because a break needs something
      // already on the line.
      if (p.width && !line.empty() && textWidth(measure_, tryLine) > *p.width) {
        lines->push_back(line);
        line = w;
      } else {
        line = tryLine;
      }
    }
    // Also runs for an empty paragraph, so blank lines between paragraphs keep their height.
    lines->push_back(line);
  }
  for (auto& l : *lines) widest = std::max(widest, static_cast<float>(textWidth(measure_, l)));
  // Line height is 1.2 times the font size, so three lines at size 20 take 72. draw() uses the
  // same factor, and the two must stay equal.
  float h = lines->size() * p.text.size * 1.2f;
  return {0, 0, p.width ? *p.width : widest, p.height ? *p.height : h};
}

void Composer::collectSymbol(SymbolKind kind, const std::string& name, const Matrix& m, float alpha,
                             const std::string& blend, int frame, int depth, std::vector<Item>* out) {
  if (depth > kMaxDepth) return;
  const engine::SymbolData& d = b_.data;
  auto children = [&](const std::vector<ChildPlacement>& list) {
    for (auto& c : list) collect(c, m, alpha, blend, frame, depth + 1, out);
  };
  switch (kind) {
    case SymbolKind::Sprite:
      if (auto it = d.sprites.find(name); it != d.sprites.end()) children(it->second);
      break;
    case SymbolKind::Button:
      if (auto it = d.buttons.find(name); it != d.buttons.end()) children(it->second);
      break;
    case SymbolKind::Component:
      if (auto it = d.components.find(name); it != d.components.end()) children(it->second);
      break;
    case SymbolKind::Clip:
    case SymbolKind::ClipAlt: {
      const engine::ClipData* clip = d.findClip(name);
      if (!clip || clip->frameCount() == 0) break;
      int n = clip->frameCount();
      // For a clip of 10 frames, frame 12 shows 2 when looping and 9 when not. Nested clips get
      // the same outer frame number, not one counted from when they appeared.
      int f = clip->loop ? frame % n : std::min(frame, n - 1);
      for (auto& fc : clip->frame(f)) {
        ChildPlacement p = fc.placement;
        // The pool's kind for a symbol takes precedence over the one in the placement.
        if (const engine::PoolEntry* pool = clip->findPool(p.symbol)) p.kind = pool->kind;
        collect(p, m, alpha, blend, frame, depth + 1, out);
      }
      break;
    }
    default: {
      // A plain picture or similar has no children, so it is wrapped in a default placement and
      // goes through collect at the same depth.
      ChildPlacement p;
      p.symbol = name;
      p.kind = kind;
      collect(p, m, alpha, blend, frame, depth, out);
    }
  }
}

void Composer::collect(const ChildPlacement& p, const Matrix& parent, float alpha, const std::string& parentBlend,
                       int frame, int depth, std::vector<Item>* out) {
  if (depth > kMaxDepth) return;
  // These two kinds take their size from width and height, so their scale is left out of the
  // matrix.
  bool boxed = p.kind == SymbolKind::NineSlice || p.kind == SymbolKind::ShapeImage;
  Matrix node = parent * placementMatrix(p.x, p.y, boxed ? 1 : p.scaleX, boxed ? 1 : p.scaleY, p.skewX, p.skewY);
  float a = alpha * p.alpha;
  // A child without its own blend inherits the one from above, while alpha multiplies down the
  // tree.
  const std::string& blend = p.blend.empty() ? parentBlend : p.blend;
  const engine::SymbolData& d = b_.data;
  auto addPicture = [&](cairo_surface_t* pic, Rect src, Rect dst, const Matrix& m) {
    Item it;
    it.pic = pic;
    it.src = src;
    it.dst = dst;
    it.m = m;
    it.alpha = a;
    it.blend = blend;
    out->push_back(std::move(it));
  };
  auto frameOf = [&](cairo_surface_t* pic) {
    return Rect{0, 0, static_cast<float>(cairo_image_surface_get_width(pic)),
                static_cast<float>(cairo_image_surface_get_height(pic))};
  };
  switch (p.kind) {
    case SymbolKind::Image:
    case SymbolKind::ShapeImage: {
      cairo_surface_t* pic = picture(p.symbol);
      if (!pic) return;
      Rect f = frameOf(pic);
      engine::Point pivot;
      auto& table = p.kind == SymbolKind::Image ? d.images : d.shapeImages;
      if (auto it = table.find(p.symbol); it != table.end()) pivot = it->second;
      // Moves the picture so that its pivot lands on the placement's position. For a shape image
      // the stretch below applies before this shift, so the pivot stays unscaled: 100 wide with
      // pivot 50, stretched to 200, covers -50 to 150.
      Matrix m = node * translate(-pivot.x, -pivot.y);
      if (p.kind == SymbolKind::ShapeImage && f.width > 0 && f.height > 0)
        m = m * scaling(p.width.value_or(f.width) / f.width, p.height.value_or(f.height) / f.height);
      addPicture(pic, f, f, m);
      return;
    }
    case SymbolKind::NineSlice: {
      cairo_surface_t* pic = picture(p.symbol);
      if (!pic) return;
      Rect f = frameOf(pic);
      // Without a grid record the middle cell is the whole picture, the border cells are empty and
      // it stretches as one piece.
      Rect g = f;
      if (auto it = d.nineSlices.find(p.symbol); it != d.nineSlices.end()) g = it->second;
      float w = p.width.value_or(f.width), h = p.height.value_or(f.height);
      float sx[4] = {0, g.x, g.right(), f.width}, sy[4] = {0, g.y, g.bottom(), f.height};
      float right = f.width - g.right(), bottom = f.height - g.bottom();
      // Borders keep their size and the middle takes the rest: a 100 wide picture with borders of
      // 20, drawn 200 wide, is cut at 0, 20, 180, 200. At width 30 the cuts are 0, 20, 20, 30, so
      // the middle vanishes and the right column shrinks to 10.
      float dx[4] = {0, g.x, std::max(g.x, w - right), std::max(g.x, w)};
      float dy[4] = {0, g.y, std::max(g.y, h - bottom), std::max(g.y, h)};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
          Rect src{sx[c], sy[r], sx[c + 1] - sx[c], sy[r + 1] - sy[r]};
          Rect dst{dx[c], dy[r], dx[c + 1] - dx[c], dy[r + 1] - dy[r]};
          // Leaving out empty cells also keeps draw() from dividing by a zero source size.
          if (!src.empty() && !dst.empty()) addPicture(pic, src, dst, node);
        }
      return;
    }
    case SymbolKind::Text: {
      Item it;
      it.m = node;
      it.alpha = a;
      it.blend = blend;
      it.text = p;
      it.dst = textBox(p, &it.lines);
      out->push_back(std::move(it));
      return;
    }
    case SymbolKind::Particle: {
      auto pt = d.particles.find(p.symbol);
      if (pt == d.particles.end()) return;
      cairo_surface_t* pic = picture(pt->second.picture);
      if (!pic) return;
      Rect f = frameOf(pic);
      // Shows the particle's picture once, centred on the placement; its config plays no part.
      addPicture(pic, f, f, node * translate(-f.width / 2, -f.height / 2));
      return;
    }
    default:
      collectSymbol(p.kind, p.symbol, node, a, blend, frame, depth, out);
  }
}

std::vector<Composer::Item> Composer::items(SymbolKind kind, const std::string& name, int frame) {
  std::vector<Item> out;
  collectSymbol(kind, name, Matrix{}, 1, "", frame, 0, &out);
  return out;
}

Rect Composer::bounds(SymbolKind kind, const std::string& name, int frame) {
  Rect r;
  bool any = false;
  for (auto& it : items(kind, name, frame)) {
    Rect b = it.m.applyRect(it.dst);
    // The first box replaces the default rectangle; joining with that one would pull the origin
    // into the result. A symbol with no items returns the default.
    r = any ? r.united(b) : b;
    any = true;
  }
  return r;
}

void Composer::draw(cairo_t* cr, SymbolKind kind, const std::string& name, int frame) {
  for (auto& it : items(kind, name, frame)) {
    // A matrix that cannot be inverted would put the cairo context into an error state, and
    // nothing after it would be drawn.
    if (std::fabs(it.m.a * it.m.d - it.m.b * it.m.c) < 1e-9f || it.alpha <= 0) continue;  // nothing visible
    cairo_save(cr);
    cairo_matrix_t m;
    cairo_matrix_init(&m, it.m.a, it.m.b, it.m.c, it.m.d, it.m.tx, it.m.ty);
    cairo_transform(cr, &m);
    cairo_set_operator(cr, blendOperator(it.blend));
    if (it.pic) {
      // The clip is set in local coordinates, before the shift and scale below. The paint has no
      // edge of its own, and with padding it would smear the border pixels over the whole target.
      cairo_rectangle(cr, it.dst.x, it.dst.y, it.dst.width, it.dst.height);
      cairo_clip(cr);
      cairo_translate(cr, it.dst.x, it.dst.y);
      // Stretches the source part onto dst. The offset in the next call is in source pixels
      // because it applies inside this scale.
      cairo_scale(cr, it.dst.width / it.src.width, it.dst.height / it.src.height);
      cairo_set_source_surface(cr, it.pic, -it.src.x, -it.src.y);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      // Repeats the edge pixels, so filtering at the picture's border does not fade into
      // transparency.
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      cairo_paint_with_alpha(cr, it.alpha);
    } else {
      const engine::TextFieldData& t = it.text.text;
      setFont(cr, t);
      cairo_font_extents_t fe;
      cairo_font_extents(cr, &fe);
      float lineH = t.size * 1.2f;
      float blockH = it.lines.size() * lineH;
      // Can be negative when the text is taller than its box: 72 of text centred in 50 starts at
      // -11 and sticks out evenly at both ends.
      float y0 = t.valign == engine::TextVAlign::Center   ? (it.dst.height - blockH) / 2
                 : t.valign == engine::TextVAlign::Bottom ? it.dst.height - blockH
                                                          : 0;
      // The colour holds red, green and blue in its low 24 bits; opacity comes from the item's
      // alpha.
      cairo_set_source_rgba(cr, ((t.color >> 16) & 255) / 255.0, ((t.color >> 8) & 255) / 255.0,
                            (t.color & 255) / 255.0, it.alpha);
      for (size_t i = 0; i < it.lines.size(); ++i) {
        double w = textWidth(cr, it.lines[i]);
        double x = t.align == engine::TextAlign::Center  ? (it.dst.width - w) / 2
                   : t.align == engine::TextAlign::Right ? it.dst.width - w
                                                         : 0;
        cairo_move_to(cr, x, y0 + i * lineH + (lineH - (fe.ascent + fe.descent)) / 2 + fe.ascent);
        cairo_show_text(cr, it.lines[i].c_str());
      }
    }
    cairo_restore(cr);
  }
}

}  // namespace bundler
