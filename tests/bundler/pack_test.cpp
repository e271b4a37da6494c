// Atlas packing: everything inside, apart, stable; edges extruded.
#include <gtest/gtest.h>

#include "tools/bundler/atlas_pack.h"
#include "tools/bundler/svg_raster.h"

namespace bundler {
namespace {

// Makes an opaque grey picture. The fill sets all bytes to 255 and the loop then overwrites three
// of every four, which leaves alpha at 255.
engine::PixelImage solid(int w, int h, uint8_t shade) {
  engine::PixelImage p;
  p.width = w;
  p.height = h;
  p.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
  for (size_t i = 0; i < p.rgba.size(); i += 4) p.rgba[i] = p.rgba[i + 1] = p.rgba[i + 2] = shade;
  return p;
}

TEST(Pack, ManyPicturesInsideApartAndStable) {
  std::vector<engine::PixelImage> pics;
  // A fixed seed repeats the same draws on each run, so a failure can be reproduced. The
  // arithmetic is unsigned, so overflow simply wraps.
  uint32_t seed = 7;
  auto next = [&](int lo, int hi) {
    seed = seed * 1664525u + 1013904223u;
    // The low 8 bits are dropped before the modulo because they vary least in this kind of
    // generator. The + 1 makes hi reachable.
    return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
  };
  for (int i = 0; i < 80; ++i) pics.push_back(solid(next(1, 120), next(1, 90), static_cast<uint8_t>(i)));
  std::vector<PackInput> in;
  // The inputs point into pics, so pics must be complete by now: another push_back could move the
  // pictures and leave the pointers dangling.
  for (size_t i = 0; i < pics.size(); ++i) in.push_back({"p" + std::to_string(1000 + i), &pics[i]});
  PackResult r, again;
  std::string err;
  ASSERT_TRUE(packAtlas(in, kMaxAtlasSide, &r, &err)) << err;
  ASSERT_TRUE(packAtlas(in, kMaxAtlasSide, &again, &err)) << err;
  // The same input packed twice must give the same bytes, not merely a valid layout.
  EXPECT_EQ(r.picture.rgba, again.picture.rgba);
  double used = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const PackPlace& a = r.places[i];
    int aw = pics[i].width, ah = pics[i].height;
    // Each picture is charged 4 extra pixels per axis, the least gap demanded below, so required
    // spacing counts as used area.
    used += double(aw + 4) * (ah + 4);
    // At least one pixel must remain on each side of the picture for its extruded edge, hence 1
    // here and the + 1 in the upper bounds.
    EXPECT_GE(a.x, 1);
    EXPECT_GE(a.y, 1);
    EXPECT_LE(a.x + aw + 1, r.picture.width);
    EXPECT_LE(a.y + ah + 1, r.picture.height);
    // Pixels land where the place says.
    EXPECT_EQ(r.picture.row(a.y)[a.x * 4], static_cast<uint8_t>(i));
    // Starting at i + 1 checks each pair once. A pair is apart as soon as one axis separates it.
    for (size_t j = i + 1; j < in.size(); ++j) {
      const PackPlace& b = r.places[j];
      int bw = pics[j].width, bh = pics[j].height;
      // Extruded edge plus padding on both: at least 4 pixels between the pictures themselves.
      bool apart = a.x + aw + 4 <= b.x || b.x + bw + 4 <= a.x || a.y + ah + 4 <= b.y || b.y + bh + 4 <= a.y;
      EXPECT_TRUE(apart) << in[i].name << " and " << in[j].name;
    }
  }
  EXPECT_GT(used / (double(r.picture.width) * r.picture.height), 0.6) << "the atlas is mostly used";
}

TEST(Pack, EdgesAreExtrudedAndOversizeFails) {
  engine::PixelImage p = solid(3, 2, 0);
  p.rgba[0] = 200;  // top-left pixel differs
  std::vector<PackInput> in = {{"a", &p}};
  PackResult r;
  std::string err;
  ASSERT_TRUE(packAtlas(in, kMaxAtlasSide, &r, &err)) << err;
  // One extruded pixel on each side turns 3x2 into 5x4, with no padding at the atlas border. The
  // picture itself starts at (1, 1).
  EXPECT_EQ(r.picture.width, 5);
  EXPECT_EQ(r.picture.height, 4);
  EXPECT_EQ(r.picture.row(0)[0], 200) << "corner copies the corner pixel";
  EXPECT_EQ(r.picture.row(1)[0], 200);
  EXPECT_EQ(r.picture.row(0)[1 * 4], 200) << "the top row copies the picture's first row";
  // Column 4 is the right border, which copies the top-right pixel of shade 0 and not the bright
  // one.
  EXPECT_EQ(r.picture.row(0)[4 * 4], 0);
  // Offset 4 * 4 + 3 is the alpha of the bottom-right corner: extrusion must copy alpha as well as
  // colour.
  EXPECT_EQ(r.picture.row(3)[4 * 4 + 3], 255);

  engine::PixelImage huge = solid(100, 10, 1);
  std::vector<PackInput> tooWide = {{"img_wide", &huge}};
  // A 100-pixel picture cannot fit a side of 64. The message has to name the picture and mention
  // the setting that keeps it out of the atlas.
  EXPECT_FALSE(packAtlas(tooWide, 64, &r, &err));
  EXPECT_NE(err.find("'img_wide'"), std::string::npos) << err;
  EXPECT_NE(err.find("loose: true"), std::string::npos) << err;
}

TEST(Pack, TrimFindsCoverage) {
  engine::PixelImage p = solid(10, 8, 0);
  // Clears only the alpha bytes, which start at offset 3 and repeat every 4.
  for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 0;
  auto box = findTrim(p);
  EXPECT_EQ(box.width, 1) << "a fully clear picture keeps one pixel";
  // Alpha 1 at (3, 2) already counts as covered. With (7, 6) the box spans columns 3 to 7 and rows
  // 2 to 6, so both sides are 5.
  p.rgba[(2 * 10 + 3) * 4 + 3] = 1;
  p.rgba[(6 * 10 + 7) * 4 + 3] = 9;
  box = findTrim(p);
  EXPECT_EQ(box.x, 3);
  EXPECT_EQ(box.y, 2);
  EXPECT_EQ(box.width, 5);
  EXPECT_EQ(box.height, 5);
}

TEST(Pack, RasterKeepsPremultipliedColour) {
  engine::PixelImage img;
  std::string err;
  ASSERT_TRUE(rasterizeSvg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2\" height=\"1\">"
                           "<rect width=\"1\" height=\"1\" fill=\"#FF8000\" fill-opacity=\"0.5\"/>"
                           "<rect x=\"1\" width=\"1\" height=\"1\" fill=\"#102030\"/></svg>",
                           "", 2, &img, &err))
      << err;
  // Scale 2 turns the 2x1 drawing into 4x2 pixels, so each unit rectangle covers a 2x2 block.
  ASSERT_EQ(img.width, 4);
  ASSERT_EQ(img.height, 2);
  const uint8_t* half = img.row(1);
  // Premultiplied at half opacity, red 255 becomes about 128 and green 128 becomes 64. The
  // tolerance of 1 allows for rounding.
  EXPECT_NEAR(half[0], 128, 1);
  EXPECT_NEAR(half[1], 64, 1);
  EXPECT_EQ(half[2], 0);
  EXPECT_NEAR(half[3], 128, 1);
  // Pixel 3 lies in the opaque right-hand rectangle, where premultiplying changes nothing and the
  // bytes must match exactly.
  const uint8_t* solidPx = img.row(0) + 3 * 4;
  EXPECT_EQ(solidPx[0], 0x10);
  EXPECT_EQ(solidPx[1], 0x20);
  EXPECT_EQ(solidPx[2], 0x30);
  EXPECT_EQ(solidPx[3], 255);
}

}  // namespace
}  // namespace bundler
