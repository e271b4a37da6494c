// Shelf packing of glyph bitmaps into one atlas page: rows ("shelves") of similar height,
// filled left to right, each bitmap followed by `padding` empty pixels so that filtering
// never bleeds a neighbour in.
//   ShelfPacker p(1024, 1024);
//   int x, y;
//   if (!p.insert(w, h, x, y)) { /* page full */ }
#pragma once
#include <vector>

namespace engine::text {

class ShelfPacker {
 public:
  ShelfPacker(int width, int height, int padding = 1);
  // Finds room for a w x h bitmap and returns its top-left corner; false when it does not fit.
  bool insert(int w, int h, int& x, int& y);
  void reset();
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  struct Shelf {
    int y, height, cursor;
  };
  std::vector<Shelf> shelves_;
  int width_, height_, padding_;
  int nextY_;
};

}  // namespace engine::text
