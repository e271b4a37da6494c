// What each description entry becomes in the symbol data: scaled pictures, every symbol kind,
// decorations of children.
#include <gtest/gtest.h>

#include "fixture.h"

namespace bundler {
namespace {

using namespace bundler::test;

// Five entries share one 20x10 picture, so differences in the results come only from their ids,
// scales, kinds, pivots and grids. Pivots and grids are written in unscaled picture units and must
// come out in scaled pixels.
TEST(Kinds, ScaledPicturesScaleTheirPivotsAndGrids) {
  std::string sq = rectSvg(20, 10, 0, 0, 20, 10);
  std::string yaml = "bundle: K\nimages:\n"
                     "  img_a: {source: '" + sq + "', scale: 2, pivot: [5, 4]}\n"
                     "  img_c: {source: '" + sq + "', scale: 1.5, pivot: center}\n"
                     "  s9_box: {source: '" + sq + "', scale: 2, grid: [4, 2, 12, 6]}\n"
                     "  shape_dot: {source: '" + sq + "', pivot: [1, 2]}\n"
                     "  odd: {source: '" + sq + "', kind: shapeImg}\n";
  TempDir dir;
  BuiltBundle b;
  Diag diag;
  ASSERT_TRUE(buildText(dir, yaml, &b, &diag)) << diag.text();
  // Pivot [5, 4] times scale 2 gives (10, 8), just as the 20x10 source becomes a 40x20 region.
  EXPECT_EQ(b.data.images.at("img_a"), (engine::Point{10, 8}));
  EXPECT_EQ(b.atlas.find("img_a")->region.width, 40);
  EXPECT_EQ(b.atlas.find("img_a")->region.height, 20);
  // The rectangle fills the whole picture, so there is no clear border to trim away.
  EXPECT_FALSE(b.atlas.find("img_a")->trimmed);
  // The centre of 20x10 is (10, 5); times 1.5 that is (15, 7.5), so pivots must keep fractions.
  EXPECT_EQ(b.data.images.at("img_c"), (engine::Point{15, 7.5f}));
  EXPECT_EQ(b.data.nineSlices.at("s9_box"), (engine::Rect{8, 4, 24, 12}));
  // A nine-slice is filed only under its own kind, so a lookup among plain images must miss it.
  EXPECT_EQ(b.data.images.count("s9_box"), 0u);
  EXPECT_EQ(b.data.shapeImages.at("shape_dot"), (engine::Point{1, 2}));
  // The id has no telling prefix here; the explicit kind alone puts it among the shape images.
  EXPECT_TRUE(b.data.shapeImages.count("odd"));
  // Equal source text isn't merged: each of the five ids owns a region.
  EXPECT_EQ(b.atlas.regions.size(), 5u);
}

// One sprite holds a child of each placeable kind, and the checks rely on the children keeping
// their YAML order as kids[0] to kids[4].
TEST(Kinds, ChildrenCarryEveryDecoration) {
  std::string sq = rectSvg(8, 8, 0, 0, 8, 8);
  std::string yaml = "bundle: K\nimages:\n  img_a: {source: '" + sq + "'}\n  s9_b: {source: '" + sq +
                     "', grid: [2, 2, 4, 4]}\n" + R"(
components:
  comp_slot:
    - {symbol: img_a}
particles:
  fx_spark: {config: '<particleEmitterConfig><maxParticles value="20"/></particleEmitterConfig>', picture: img_a}
sprites:
  spr_all:
    - symbol: img_a
      name: ""
      x: 1.5
      scaleX: -1
      skewX: 10
      rotation: 5
      alpha: 0.25
      blend: add
      filter: [{type: glow, blurX: 20, blurY: 10}, {type: blur, blur: 4}]
    - {symbol: s9_b, width: 30, height: 12, filter: {type: shadow, blurX: 3}}
    - symbol: comp_slot
      properties: {label: "7", count: 7, on: true, ratio: 0.5, list: [1, two]}
    - {symbol: fx_spark, x: 3}
    - {kind: text, font: Bold Face, size: 18, italic: true, align: right, valign: bottom}
)";
  TempDir dir;
  BuiltBundle b;
  Diag diag;
  ASSERT_TRUE(buildText(dir, yaml, &b, &diag)) << diag.text();
  const auto& kids = b.data.sprites.at("spr_all");
  ASSERT_EQ(kids.size(), 5u);
  const engine::ChildPlacement& a = kids[0];
  // A written empty name is a value of its own, unlike the text child below, which gives no name
  // and gets nullopt.
  EXPECT_EQ(a.name, std::optional<std::string>(""));
  EXPECT_EQ(a.x, 1.5f);
  EXPECT_EQ(a.scaleX, -1);
  // skewX 10 plus rotation 5 gives 15, while skewY has only the rotation's 5.
  EXPECT_EQ(a.skewX, 15) << "rotation adds to both skews";
  EXPECT_EQ(a.skewY, 5);
  EXPECT_EQ(a.alpha, 0.25f);
  EXPECT_EQ(a.blend, "add");
  // The YAML lists glow first, yet blur must come out first, so the output order is not the
  // written one. A single blur value of 4 fills both axes.
  EXPECT_EQ(a.filters, (std::vector<engine::FilterSpec>{{"BlurFilter", 4, 4}, {"GlowFilter", 20, 10}}));
  EXPECT_EQ(kids[1].kind, engine::SymbolKind::NineSlice);
  EXPECT_EQ(kids[1].width, 30.f);
  // An axis that isn't given stays 0; it doesn't copy blurX.
  EXPECT_EQ(kids[1].filters, (std::vector<engine::FilterSpec>{{"DropShadowFilter", 3, 0}}));
  EXPECT_EQ(kids[2].kind, engine::SymbolKind::Component);
  // Quoted YAML stays text; plain numbers and booleans keep their type; keys sorted.
  EXPECT_EQ(kids[2].properties, R"({"count":7,"label":"7","list":[1,"two"],"on":true,"ratio":0.5})");
  EXPECT_EQ(kids[3].kind, engine::SymbolKind::Particle);
  EXPECT_EQ(b.data.particles.at("fx_spark").picture, "img_a");
  EXPECT_NE(b.data.particles.at("fx_spark").config.find("maxParticles"), std::string::npos);
  const engine::ChildPlacement& t = kids[4];
  EXPECT_EQ(t.kind, engine::SymbolKind::Text);
  // A text child refers to no symbol in the description, so it carries the fixed symbol "text".
  EXPECT_EQ(t.symbol, "text");
  EXPECT_EQ(t.name, std::nullopt);
  EXPECT_EQ(t.text.font, "Bold Face");
  EXPECT_EQ(t.text.size, 18);
  EXPECT_TRUE(t.text.italic);
  EXPECT_EQ(t.text.align, engine::TextAlign::Right);
  EXPECT_EQ(t.text.valign, engine::TextVAlign::Bottom);
  EXPECT_EQ(t.text.color, 0u);
  EXPECT_EQ(b.data.components.at("comp_slot").size(), 1u);
}

}  // namespace
}  // namespace bundler
