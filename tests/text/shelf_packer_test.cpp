/*
 * Checks that ShelfPacker gives out separate, padded positions inside a fixed page, refuses boxes
 * once it is full and starts again from the corner after a reset.
 */
#include "engine/text/shelf_packer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::text::ShelfPacker;

struct Box {
  int x, y, w, h;
};

// Padding counts as part of a box so that neighbours never touch.
bool overlap(const Box& a, const Box& b, int pad) {
  // The comparisons are strict, so boxes exactly pad apart pass: with pad 1, a box at 1 of width 9
  // and one at 11 do not overlap, as 11 < 11 is false.
  return a.x < b.x + b.w + pad && b.x < a.x + a.w + pad && a.y < b.y + b.h + pad && b.y < a.y + a.h + pad;
}

TEST(ShelfPacker, PlacesMixedSizesInsideThePageWithoutTouching) {
  ShelfPacker packer(64, 64, 1);
  std::vector<Box> placed;
  const int sizes[][2] = {{10, 12}, {3, 3}, {8, 12}, {12, 9}, {5, 14}, {7, 7}, {10, 12}, {2, 11}, {6, 6}};
  for (int round = 0; round < 3; ++round)
    for (const auto& s : sizes) {
      Box b{0, 0, s[0], s[1]};
      if (!packer.insert(b.w, b.h, b.x, b.y)) continue;
      EXPECT_GE(b.x, 1);
      EXPECT_GE(b.y, 1);
      EXPECT_LE(b.x + b.w + 1, 64);
      EXPECT_LE(b.y + b.h + 1, 64);
      for (const auto& other : placed) EXPECT_FALSE(overlap(b, other, 1)) << b.x << "," << b.y;
      placed.push_back(b);
    }
  // Refused boxes are skipped above, so this minimum out of 27 catches a packer that passes by
  // refusing nearly everything.
  EXPECT_GE(placed.size(), 20u);
}

TEST(ShelfPacker, ReportsFullAndStartsOverAfterReset) {
  ShelfPacker packer(32, 32, 1);
  int x = 0, y = 0, count = 0;
  while (packer.insert(9, 9, x, y)) ++count;
  EXPECT_EQ(count, 9);  // three rows of three: 1 + 3 * (9 + 1) = 31 <= 32
  EXPECT_FALSE(packer.insert(40, 1, x, y));
  EXPECT_FALSE(packer.insert(0, 5, x, y));
  packer.reset();
  ASSERT_TRUE(packer.insert(9, 9, x, y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
}

}  // namespace
