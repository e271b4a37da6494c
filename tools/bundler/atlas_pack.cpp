/*
 * Packs pictures into one atlas image, choosing the smallest used area among several page widths.
 * packAtlas turns each picture into a cell with room for its repeated edges and padding, fixes one
 * placement order and runs maxRects for each width. maxRects puts every cell into the tightest
 * free rectangle, and splitFree then updates the free list, whose rectangles may overlap each
 * other. Once the best width is known, extrude copies the pictures in and repeats their edge
 * pixels outwards.
 */
#include "tools/bundler/atlas_pack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bundler {
namespace {

bool contains(const PackRect& a, const PackRect& b) {
  return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

bool overlaps(const PackRect& a, const PackRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Replaces each free rectangle that used touches by up to four full-length strips around it.
// Taking 4x4 from the top left of a 10x10 leaves 6x10 on the right and 10x6 below, which overlap,
// so a later cell can use either shape.
void splitFree(std::vector<PackRect>& free, const PackRect& used) {
  std::vector<PackRect> next;
  for (auto& f : free) {
    if (!overlaps(f, used)) {
      next.push_back(f);
      continue;
    }
    if (used.x > f.x) next.push_back({f.x, f.y, used.x - f.x, f.h});
    if (used.x + used.w < f.x + f.w) next.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
    if (used.y > f.y) next.push_back({f.x, f.y, f.w, used.y - f.y});
    if (used.y + used.h < f.y + f.h) next.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
  }
  // Drop free rectangles inside others (the first of two equal ones stays).
  free.clear();
  for (size_t i = 0; i < next.size(); ++i) {
    bool inside = false;
    for (size_t j = 0; j < next.size() && !inside; ++j)
      if (i != j && contains(next[j], next[i]) && (!contains(next[i], next[j]) || j < i)) inside = true;
    if (!inside) free.push_back(next[i]);
  }
}

// Writes up to kAtlasExtrude pixels beyond the picture on each side, so the caller must leave that
// room around px, py.
void extrude(engine::PixelImage& atlas, const engine::PixelImage& pic, int px, int py) {
  auto at = [&](int x, int y) { return atlas.row(y) + static_cast<size_t>(x) * 4; };
  for (int y = 0; y < pic.height; ++y)
    std::memcpy(at(px, py + y), pic.row(y), static_cast<size_t>(pic.width) * 4);
  for (int e = 1; e <= kAtlasExtrude; ++e) {
    for (int y = 0; y < pic.height; ++y) {
      std::memcpy(at(px - e, py + y), at(px, py + y), 4);
      std::memcpy(at(px + pic.width - 1 + e, py + y), at(px + pic.width - 1, py + y), 4);
    }
    // Whole rows, so the corners get the corner pixels.
    size_t rowBytes = static_cast<size_t>(pic.width + 2 * e) * 4;
    std::memmove(at(px - e, py - e), at(px - e, py - e + 1), rowBytes);
    std::memmove(at(px - e, py + pic.height - 1 + e), at(px - e, py + pic.height - 2 + e), rowBytes);
  }
}

}  // namespace

// placed is indexed like sizes, whatever the order. On false it is only partly filled and must not
// be used.
bool maxRects(const std::vector<PackRect>& sizes, const std::vector<size_t>& order, int binW, int binH,
              std::vector<PackRect>* placed) {
  placed->assign(sizes.size(), {});
  std::vector<PackRect> free = {{0, 0, binW, binH}};
  for (size_t i : order) {
    const PackRect& s = sizes[i];
    int bestShort = INT32_MAX, bestLong = INT32_MAX;
    PackRect best{};
    bool found = false;
    for (auto& f : free) {
      if (f.w < s.w || f.h < s.h) continue;
      int dw = f.w - s.w, dh = f.h - s.h;
      int sh = std::min(dw, dh), lg = std::max(dw, dh);
      // The smaller leftover side decides, then the larger. A 10x10 cell leaves 2 and 20 in a
      // 12x30 space but 5 and 5 in a 15x15 one, so it goes into the first.
      if (sh < bestShort || (sh == bestShort && lg < bestLong)) {
        bestShort = sh;
        bestLong = lg;
        best = {f.x, f.y, s.w, s.h};
        found = true;
      }
    }
    if (!found) return false;
    (*placed)[i] = best;
    splitFree(free, best);
  }
  return true;
}

// Places come back in input order. On failure only error is written and out keeps its old content.
bool packAtlas(const std::vector<PackInput>& in, int maxSide, PackResult* out, std::string* error) {
  const int border = 2 * kAtlasExtrude;
  std::vector<PackRect> cells;
  double area = 0;
  int widest = 1;
  for (auto& p : in) {
    int w = p.picture->width + border, h = p.picture->height + border;
    if (w > maxSide || h > maxSide) {
      *error = "picture '" + p.name + "' (" + std::to_string(p.picture->width) + "x" +
               std::to_string(p.picture->height) + ") is larger than the atlas (" + std::to_string(maxSide) +
               " a side); mark it loose: true or lower its scale";
      return false;
    }
    // Padding is added on the right and bottom only. The bin passed to maxRects is larger by the
    // same amount, so the padding of the last cells may hang over the page edge.
    cells.push_back({0, 0, w + kAtlasPadding, h + kAtlasPadding});
    area += static_cast<double>(cells.back().w) * cells.back().h;
    widest = std::max(widest, w);
  }
  // Big pictures first; names break ties so the order never depends on the input order.
  std::vector<size_t> order(in.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    int ma = std::max(cells[a].w, cells[a].h), mb = std::max(cells[b].w, cells[b].h);
    if (ma != mb) return ma > mb;
    if (cells[a].w * cells[a].h != cells[b].w * cells[b].h) return cells[a].w * cells[a].h > cells[b].w * cells[b].h;
    return in[a].name < in[b].name;
  });

  // Try widths from the square estimate up; keep the smallest used area.
  int startW = std::max(widest, static_cast<int>(std::ceil(std::sqrt(area))));
  startW = std::min(startW, maxSide);
  // With startW 960 the step is 20, which keeps the number of attempts bounded for large atlases;
  // small ones move by at least 8.
  int step = std::max(8, startW / 48);
  std::vector<int> widths;
  for (int w = startW; w < std::min(maxSide, startW * 3); w += step) widths.push_back(w);
  // The loop stops short of maxSide, so the full width is added as the last chance to fit
  // everything.
  widths.push_back(maxSide);
  std::vector<PackRect> best, placed;
  long bestArea = -1;
  int bestW = 0, bestH = 0;
  for (int w : widths) {
    if (!maxRects(cells, order, w + kAtlasPadding, maxSide + kAtlasPadding, &placed)) continue;
    int usedW = 1, usedH = 1;
    for (auto& r : placed) {
      // Takes the trailing padding off again, so the image ends at the last extruded pixel.
      usedW = std::max(usedW, r.x + r.w - kAtlasPadding);
      usedH = std::max(usedH, r.y + r.h - kAtlasPadding);
    }
    long a = static_cast<long>(usedW) * usedH;
    // Equal areas go to the squarer page: 64x64 wins over 32x128.
    if (bestArea < 0 || a < bestArea || (a == bestArea && std::max(usedW, usedH) < std::max(bestW, bestH))) {
      bestArea = a;
      best = placed;
      bestW = usedW;
      bestH = usedH;
    }
  }
  if (bestArea < 0) {
    *error = "the " + std::to_string(in.size()) + " atlas pictures do not fit in " + std::to_string(maxSide) + "x" +
             std::to_string(maxSide) + "; mark big ones loose: true, lower scales or split the bundle";
    return false;
  }
  out->picture = engine::PixelImage();
  out->picture.width = bestW;
  out->picture.height = bestH;
  out->picture.rgba.assign(static_cast<size_t>(bestW) * bestH * 4, 0);
  out->places.resize(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    // Points at the picture's own top left pixel, inside its ring of repeated edges.
    out->places[i] = {best[i].x + kAtlasExtrude, best[i].y + kAtlasExtrude};
    extrude(out->picture, *in[i].picture, out->places[i].x, out->places[i].y);
  }
  return true;
}

}  // namespace bundler
