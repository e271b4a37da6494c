#include "engine/text/shelf_packer.h"

#include <algorithm>

namespace engine::text {

ShelfPacker::ShelfPacker(int width, int height, int padding)
    : width_(std::max(0, width)), height_(std::max(0, height)), padding_(std::max(0, padding)), nextY_(padding_) {}

void ShelfPacker::reset() {
  shelves_.clear();
  nextY_ = padding_;
}

bool ShelfPacker::insert(int w, int h, int& x, int& y) {
  if (w <= 0 || h <= 0) return false;
  const int needW = w + padding_;
  // Best fit: the lowest shelf that is tall enough keeps the waste above short glyphs small.
  Shelf* best = nullptr;
  for (auto& s : shelves_) {
    if (s.height < h || s.cursor + needW > width_) continue;
    if (!best || s.height < best->height) best = &s;
  }
  // A much taller shelf wastes space; open a new one instead while the page has room.
  const bool roomForShelf = nextY_ + h + padding_ <= height_ && padding_ + needW <= width_;
  if (best && best->height > h + h / 2 + 2 && roomForShelf) best = nullptr;
  if (!best) {
    if (!roomForShelf) return false;
    shelves_.push_back({nextY_, h, padding_});
    nextY_ += h + padding_;
    best = &shelves_.back();
  }
  x = best->cursor;
  y = best->y;
  best->cursor += needW;
  return true;
}

}  // namespace engine::text
