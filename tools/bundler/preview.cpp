/*
 * Draws symbols as framed cells with a caption and an origin cross, on cairo surfaces that end up
 * in a PixelImage. Both renderers take the same path: Composer measures the content, fit picks a
 * scale, the cell gets a position, drawCell paints it, and finish hands over the pixels and frees
 * the surface. The sheet flows its symbols into rows, while the strip gives its frames one shared
 * box and scale. A bundle passed through reloadBaked first is drawn from its decoded files.
 */
#include "tools/bundler/preview.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "engine/render/renderer.h"
#include "engine/symbols/symbol_reader.h"
#include "tools/bundler/compose.h"

namespace bundler {

using engine::Rect;
using engine::SymbolKind;

namespace {

constexpr float kMargin = 16;
constexpr float kLabelSize = 13;
constexpr float kLabelGap = 6;
// The width left between the two side margins: 2000 - 2 * 16 = 1968.
constexpr float kMaxCellW = kSheetWidth - 2 * kMargin, kMaxCellH = 900;
constexpr int kMaxSheetHeight = 16000;

// bounds is in the symbol's own units, whereas w and h are that size after scale. x and y place
// the content's top left corner on the sheet, so the caption lies outside w and h.
struct Cell {
  SymbolKind kind;
  std::string name, caption;
  int frame = 0;
  Rect bounds;
  float scale = 1, w = 0, h = 0;  // drawn size of the content
  float x = 0, y = 0;
};

void checkerboard(cairo_t* cr, int w, int h) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.89, 0.89, 0.89);
  // Odd rows start 10 px in, which makes the squares alternate: y = 10 gives x = 10, 30, 50. The
  // squares gather in one path and are filled once.
  for (int y = 0; y < h; y += 10)
    for (int x = (y / 10) % 2 * 10; x < w; x += 20) cairo_rectangle(cr, x, y, 10, 10);
  cairo_fill(cr);
}

void caption(cairo_t* cr, const std::string& text, float x, float y) {
  Composer::labelWidth(cr, text, kLabelSize);  // selects the label font
  cairo_set_source_rgb(cr, 0.2, 0.13, 0.08);
  // cairo places text by its baseline, so y, the top of the line, moves down by the text size.
  cairo_move_to(cr, x, y + kLabelSize);
  cairo_show_text(cr, text.c_str());
}

// The outer save undoes the move to the cell, the inner one only the content's scale. Frame and
// cross are therefore drawn unscaled and keep their line width and arm length however small the
// symbol gets.
void drawCell(cairo_t* cr, Composer& comp, const Cell& c) {
  cairo_save(cr);
  cairo_translate(cr, c.x, c.y);
  cairo_set_source_rgba(cr, 0.35, 0.23, 0.13, 0.35);
  cairo_set_line_width(cr, 1);
  // Half a pixel outside the content, so the 1 px line surrounds the picture without covering it.
  cairo_rectangle(cr, -0.5, -0.5, std::max(c.w, 1.f) + 1, std::max(c.h, 1.f) + 1);
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_scale(cr, c.scale, c.scale);
  // Runs under the scale, hence in symbol units: it moves the top left of bounds to the cell's
  // corner. With bounds.x = -50 and scale 0.5 the content starts at 0 and the origin lands at 25.
  cairo_translate(cr, -c.bounds.x, -c.bounds.y);
  comp.draw(cr, c.kind, c.name, c.frame);
  cairo_restore(cr);
  // Origin cross.
  double ox = -c.bounds.x * c.scale, oy = -c.bounds.y * c.scale;
  cairo_set_source_rgba(cr, 0.85, 0.1, 0.1, 0.9);
  cairo_move_to(cr, ox - 5, oy);
  cairo_line_to(cr, ox + 5, oy);
  cairo_move_to(cr, ox, oy - 5);
  cairo_line_to(cr, ox, oy + 5);
  cairo_stroke(cr);
  cairo_restore(cr);
  caption(cr, c.caption, c.x, c.y + c.h + kLabelGap);
}

// Sizes below 1 count as 1, which keeps the divisions valid for empty symbols. The scale never
// exceeds 1, so small symbols are not enlarged: 3936x500 in 1968x900 gives scale 0.5 and a drawn
// size of 1968x250.
void fit(Cell& c, float maxW, float maxH) {
  float w = std::max(c.bounds.width, 1.f), h = std::max(c.bounds.height, 1.f);
  c.scale = std::min({1.f, maxW / w, maxH / h});
  c.w = w * c.scale;
  c.h = h * c.scale;
}

// Takes over the surface and destroys it on success and failure alike, so callers must not touch
// it afterwards. cairo keeps the first error in the surface's status, which is why one check at
// the end is enough here.
bool finish(cairo_surface_t* s, engine::PixelImage* out, std::string* error) {
  bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
  if (ok) *out = surfaceToImage(s);
  else *error = std::string("cairo: ") + cairo_status_to_string(cairo_surface_status(s));
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace

// in and out must be different objects, because *out is cleared before in is read. The first
// failing step returns at once and leaves out partly filled.
bool reloadBaked(const BuiltBundle& in, BuiltBundle* out, std::string* error) {
  *out = BuiltBundle();
  out->name = in.name;
  std::vector<uint8_t> bytes = symbolBytes(in), png = atlasPng(in);
  std::string xml = atlasXmlText(in);
  if (!engine::parseSymbolData(bytes.data(), bytes.size(), in.name, &out->data, error)) return false;
  if (!engine::parseAtlas(xml.data(), xml.size(), in.name + ".xml", &out->atlas, error)) return false;
  if (!engine::decodePng(png.data(), png.size(), &out->atlasPicture, error)) return false;
  // None of the three decoded files sets this, so it is carried over from the input.
  out->loose = in.loose;
  return true;
}

bool renderSheet(const BuiltBundle& b, engine::PixelImage* out, std::string* error) {
  Composer comp(b);
  std::vector<Cell> cells;
  auto add = [&](SymbolKind kind, const std::string& name, std::string caption) {
    Cell c{kind, name, std::move(caption)};
    // Measured at frame 0, the same frame drawCell will draw, since Cell::frame keeps its default.
    c.bounds = comp.bounds(kind, name, 0);
    fit(c, kMaxCellW, kMaxCellH);
    cells.push_back(std::move(c));
  };
  const engine::SymbolData& d = b.data;
  for (auto& [n, v] : d.images) add(SymbolKind::Image, n, n + (b.loose.count(n) ? " (loose)" : ""));
  for (auto& [n, v] : d.nineSlices) add(SymbolKind::NineSlice, n, n);
  for (auto& [n, v] : d.shapeImages) add(SymbolKind::ShapeImage, n, n);
  for (auto& [n, v] : d.sprites) add(SymbolKind::Sprite, n, n);
  for (auto& [n, v] : d.buttons) add(SymbolKind::Button, n, n);
  for (auto& [n, v] : d.components) add(SymbolKind::Component, n, n);
  for (auto& [n, v] : d.clips) add(SymbolKind::Clip, n, n + " (" + std::to_string(v.frameCount()) + " frames)");
  for (auto& [n, v] : d.particles) add(SymbolKind::Particle, n, n);

  // Flow the cells into rows.
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* pc = cairo_create(probe);
  // The first row starts below the title line: 16 + 13 + 16 = 45.
  float x = kMargin, y = kMargin + kLabelSize + kMargin, rowH = 0;
  for (auto& c : cells) {
    float w = std::max(c.w, Composer::labelWidth(pc, c.caption, kLabelSize));
    // A cell wraps when it would cross the right margin: x = 1500 with w = 600 reaches 2100, past
    // 1984. The x > kMargin test keeps a too wide cell from wrapping when it is already first in
    // its row.
    if (x > kMargin && x + w > kSheetWidth - kMargin) {
      x = kMargin;
      y += rowH + kMargin;
      rowH = 0;
    }
    c.x = x;
    c.y = y;
    x += w + kMargin;
    rowH = std::max(rowH, c.h + kLabelGap + kLabelSize + 4);
  }
  cairo_destroy(pc);
  cairo_surface_destroy(probe);
  int height = static_cast<int>(std::ceil(std::min<float>(y + rowH + kMargin, kMaxSheetHeight)));

  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSheetWidth, height);
  cairo_t* cr = cairo_create(s);
  checkerboard(cr, kSheetWidth, height);
  caption(cr, b.name + ": " + std::to_string(cells.size()) + " symbols, atlas " +
                  std::to_string(b.atlasPicture.width) + "x" + std::to_string(b.atlasPicture.height),
          kMargin, kMargin);
  // The height is capped at kMaxSheetHeight, so cells that start below the cut are skipped.
  for (auto& c : cells)
    if (c.y < height) drawCell(cr, comp, c);
  cairo_destroy(cr);
  return finish(s, out, error);
}

bool renderStrip(const BuiltBundle& b, const std::string& clipName, const std::string& label,
                 const std::vector<int>& frames, engine::PixelImage* out, std::string* error) {
  const engine::ClipData* clip = b.data.findClip(clipName);
  if (!clip) {
    *error = "no clip '" + clipName + "' in bundle " + b.name;
    return false;
  }
  // A label runs up to the next label in the list, or to the clip's end for the last one; this
  // relies on labels being in frame order. With "walk" at 10 and the next label at 26, offsets 0
  // to 15 are accepted.
  int start = -1, end = clip->frameCount();
  for (size_t i = 0; i < clip->labels.size(); ++i)
    if (clip->labels[i].name == label) {
      start = clip->labels[i].frame;
      if (i + 1 < clip->labels.size()) end = clip->labels[i + 1].frame;
    }
  if (start < 0) {
    *error = "clip '" + clipName + "' has no label '" + label + "'";
    return false;
  }
  if (frames.empty()) {
    *error = "no frames chosen";
    return false;
  }
  Composer comp(b);
  Rect box;
  bool any = false;
  for (int f : frames) {
    if (f < 0 || start + f >= end) {
      *error = "frame " + std::to_string(f) + " is outside label '" + label + "' (0.." +
               std::to_string(end - start - 1) + ")";
      return false;
    }
    Rect r = comp.bounds(SymbolKind::Clip, clipName, start + f);
    // A frame with no extent must not stretch the shared box towards its position.
    if (r.width <= 0 && r.height <= 0) continue;
    box = any ? box.united(r) : r;
    any = true;
  }
  Cell proto{SymbolKind::Clip, clipName, ""};
  proto.bounds = box;
  // Splits the sheet width evenly after the margins: three frames get (2000 - 64) / 3, about 645
  // each. The empty list was refused above, so the divisor is at least 1. The floor of 32 below
  // lets a long strip grow wider than the sheet.
  float maxW = (kSheetWidth - kMargin * (frames.size() + 1)) / frames.size();
  fit(proto, std::max(maxW, 32.f), kMaxCellH);
  // Leaves room for the caption when the picture itself is narrow.
  float cellW = std::max(proto.w, 130.f);
  int width = static_cast<int>(std::ceil(kMargin + frames.size() * (cellW + kMargin)));
  int height = static_cast<int>(std::ceil(kMargin * 2 + proto.h + kLabelGap + kLabelSize + 4));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(s);
  checkerboard(cr, width, height);
  for (size_t i = 0; i < frames.size(); ++i) {
    // The copy brings along the shared bounds and scale, so the origin falls on the same spot in
    // every cell.
    Cell c = proto;
    c.frame = start + frames[i];
    c.caption = label + " +" + std::to_string(frames[i]) + " (frame " + std::to_string(c.frame) + ")";
    c.x = kMargin + i * (cellW + kMargin);
    c.y = kMargin;
    drawCell(cr, comp, c);
  }
  cairo_destroy(cr);
  return finish(s, out, error);
}

}  // namespace bundler
