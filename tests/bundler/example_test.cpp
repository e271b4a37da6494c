// The example bundle end to end: built, written, read back with the engine's own readers.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/render/renderer.h"
#include "engine/symbols/atlas.h"
#include "engine/symbols/symbol_reader.h"
#include "fixture.h"
#include "tools/bundler/preview.h"

namespace bundler {
namespace {

using namespace bundler::test;

// Built once: rasterising is the slow part.
class Example : public ::testing::Test {
 protected:
  // Runs once, before the first test. It builds the example, turns it into the three output
  // formats in memory and parses those with the engine's readers. Afterwards built_ holds what the
  // bundler made, while data_, atlas_ and picture_ hold what the engine makes of it. The tests
  // share these and must not change them.
  static void SetUpTestSuite() {
    built_ = new BuiltBundle;
    Diag diag;
    Description d;
    // Loading has to succeed before building, and && skips the build if it did not; diag then
    // explains either failure.
    ASSERT_TRUE(loadDescription(exampleDescription(), {}, &d, &diag) && buildBundle(d, built_, &diag))
        << diag.text();
    std::vector<uint8_t> bytes = symbolBytes(*built_);
    std::string xml = atlasXmlText(*built_), err;
    std::vector<uint8_t> png = atlasPng(*built_);
    data_ = new engine::SymbolData;
    atlas_ = new engine::Atlas;
    picture_ = new engine::PixelImage;
    ASSERT_TRUE(engine::parseSymbolData(bytes.data(), bytes.size(), "Example", data_, &err)) << err;
    ASSERT_TRUE(engine::parseAtlas(xml.data(), xml.size(), "Example.xml", atlas_, &err)) << err;
    ASSERT_TRUE(engine::decodePng(png.data(), png.size(), picture_, &err)) << err;
  }
  // Also works when the set-up stopped half way: the pointers not yet set are null, and deleting
  // null does nothing.
  static void TearDownTestSuite() {
    delete built_;
    delete data_;
    delete atlas_;
    delete picture_;
  }
  static BuiltBundle* built_;
  static engine::SymbolData* data_;
  static engine::Atlas* atlas_;
  static engine::PixelImage* picture_;
};
// Static storage starts out null, which TearDownTestSuite relies on.
BuiltBundle* Example::built_;
engine::SymbolData* Example::data_;
engine::Atlas* Example::atlas_;
engine::PixelImage* Example::picture_;

TEST_F(Example, EverySymbolReadsBackWithPivotsAndFullSizeFrames) {
  const engine::SymbolData& d = *data_;
  // Compares the whole record at once; the checks below pin single values, so an error made
  // equally in building and reading still shows.
  EXPECT_EQ(d, built_->data) << "what the engine reads is what was built";
  struct Img {
    const char* name;
    // Full picture size, then the pivot, in the picture's own units.
    float w, h, px, py;
  } images[] = {{"img_head", 100, 100, 50, 94}, {"img_head_blink", 100, 100, 50, 94}, {"img_body", 90, 80, 45, 76},
                {"img_foot", 30, 18, 15, 8},    {"img_shadow", 90, 20, 45, 10}};
  for (auto& i : images) {
    SCOPED_TRACE(i.name);
    ASSERT_TRUE(d.images.count(i.name));
    EXPECT_EQ(d.images.at(i.name), (engine::Point{i.px, i.py}));
    const engine::AtlasRegion* r = atlas_->find(i.name);
    ASSERT_NE(r, nullptr);
    // Transparent borders are cut, but the frame keeps the picture's full size.
    EXPECT_TRUE(r->trimmed);
    EXPECT_EQ(r->frameWidth, i.w);
    EXPECT_EQ(r->frameHeight, i.h);
    EXPECT_LT(r->region.width, i.w);
    // The part cut on the left plus the part kept must fit in the full width. For img_head that is
    // 4 + 92 = 96, within 100.
    EXPECT_LE(-r->frameX + r->region.width, i.w);
    EXPECT_LE(-r->frameY + r->region.height, i.h);
  }
  // The head circle (r 44 + 1.5 stroke around 50, 50) starts 4 units in.
  EXPECT_EQ(atlas_->find("img_head")->frameX, -4);
  // The stroke's outer edge runs from 4.5 to 95.5. Whole pixels from 4 up to 96 cover it, which
  // makes 92.
  EXPECT_EQ(atlas_->find("img_head")->region.width, 92);
  ASSERT_TRUE(d.nineSlices.count("s9_panel"));
  EXPECT_EQ(d.nineSlices.at("s9_panel"), (engine::Rect{18, 18, 28, 28}));
  EXPECT_NE(atlas_->find("s9_panel"), nullptr);
  ASSERT_TRUE(d.sprites.count("spr_tovu"));
  EXPECT_EQ(d.sprites.at("spr_tovu").size(), 5u);
  // The fifth child has a name and the second has none, so a missing name must come back as
  // nullopt, not as an empty string.
  EXPECT_EQ(d.sprites.at("spr_tovu")[4].name, std::optional<std::string>("head"));
  EXPECT_EQ(d.sprites.at("spr_tovu")[1].name, std::nullopt);
  ASSERT_TRUE(d.buttons.count("btn_play"));
  const auto& face = d.buttons.at("btn_play");
  ASSERT_EQ(face.size(), 3u);
  EXPECT_EQ(face[0].kind, engine::SymbolKind::NineSlice);
  EXPECT_EQ(face[0].width, 180.f);
  EXPECT_EQ(face[1].skewX, -8.f);
  EXPECT_EQ(face[1].skewY, -8.f);
  const engine::ChildPlacement& label = face[2];
  EXPECT_EQ(label.kind, engine::SymbolKind::Text);
  EXPECT_EQ(label.text.text, "Play");
  EXPECT_EQ(label.text.color, 0x5A3A22u);
  EXPECT_EQ(label.text.align, engine::TextAlign::Center);
  EXPECT_EQ(label.text.valign, engine::TextVAlign::Center);
  EXPECT_TRUE(label.text.bold);
  ASSERT_NE(d.findClip("mc_tovu"), nullptr);
}

TEST_F(Example, AtlasRegionsSitInsideAndApart) {
  // The five pictures listed in the test above, plus s9_panel.
  ASSERT_EQ(atlas_->regions.size(), 6u);
  EXPECT_EQ(atlas_->imagePath, "Example.png");
  for (auto& a : atlas_->regions) {
    SCOPED_TRACE(a.name);
    // Room for the extruded edge on every side.
    EXPECT_GE(a.region.x, 1);
    EXPECT_GE(a.region.y, 1);
    EXPECT_LE(a.region.right() + 1, picture_->width);
    EXPECT_LE(a.region.bottom() + 1, picture_->height);
    for (auto& b : atlas_->regions) {
      // A region always overlaps itself, so it is skipped by address.
      if (&a == &b) continue;
      // Both boxes grow by 2 on each side, so they overlap when less than 4 pixels lie between the
      // regions on both axes. The extruded edges take up one pixel from each region.
      engine::Rect ga{a.region.x - 2, a.region.y - 2, a.region.width + 4, a.region.height + 4};
      engine::Rect gb{b.region.x - 2, b.region.y - 2, b.region.width + 4, b.region.height + 4};
      EXPECT_FALSE(ga.intersects(gb)) << "too close to " << b.name;
    }
  }
}

TEST_F(Example, ClipTimelineLabelsEventsAndPools) {
  const engine::ClipData& clip = *data_->findClip("mc_tovu");
  EXPECT_EQ(clip.frameCount(), 50);  // idle 30 + jump 20
  EXPECT_EQ(clip.labels, (std::vector<engine::FrameLabel>{{"idle", 0}, {"jump", 30}}));
  EXPECT_TRUE(clip.loop);
  // A segment event and a motion event, both moved to clip frames.
  EXPECT_EQ(clip.frameEvents.at(34), std::vector<std::string>{"jump_off"});
  // "jump" starts at clip frame 30, so 34 is its frame 4 and 46 its frame 16.
  EXPECT_EQ(clip.frameEvents.at(46), std::vector<std::string>{"land"});
  // Pool counts are the most instances of a symbol shown in any one frame.
  std::map<std::string, int> most;
  for (int f = 0; f < clip.frameCount(); ++f) {
    std::map<std::string, int> now;
    // now counts within one frame and most keeps the highest count so far. A frame with two
    // img_foot entries brings now to 1 and then 2, so most ends at 2 or more.
    for (auto& c : clip.frame(f)) most[c.placement.symbol] = std::max(most[c.placement.symbol], ++now[c.placement.symbol]);
  }
  for (auto& p : clip.pool) {
    SCOPED_TRACE(p.symbol);
    EXPECT_EQ(p.count, most[p.symbol]);
    EXPECT_EQ(p.kind, engine::SymbolKind::Image);
  }
  EXPECT_EQ(clip.findPool("img_foot")->count, 2);
  // The blink swaps the head picture from motion frame 22 to 24.
  auto headAt = [&](int f) {
    for (auto& c : clip.frame(f))
      if (c.placement.name == std::optional<std::string>("head")) return c.placement.symbol;
    // A frame without a head gives a readable mismatch instead of an empty name.
    return std::string("none");
  };
  // "idle" starts at clip frame 0, so its motion frames and clip frames have the same numbers. The
  // checks sit on both sides of each swap, and frame 24 still belongs to the blink.
  EXPECT_EQ(headAt(21), "img_head");
  EXPECT_EQ(headAt(22), "img_head_blink");
  EXPECT_EQ(headAt(24), "img_head_blink");
  EXPECT_EQ(headAt(25), "img_head");
}

TEST_F(Example, BuildsAreByteIdenticalAndMatchTheCMakeBuild) {
  BuiltBundle again;
  Diag diag;
  Description d;
  // Starts again from the description file, so loading has to give the same result each time as
  // well as building.
  ASSERT_TRUE(loadDescription(exampleDescription(), {}, &d, &diag) && buildBundle(d, &again, &diag)) << diag.text();
  EXPECT_EQ(symbolBytes(again), symbolBytes(*built_));
  EXPECT_EQ(atlasPng(again), atlasPng(*built_));
  EXPECT_EQ(atlasXmlText(again), atlasXmlText(*built_));
  // tovu_bundle() in tests/bundler/CMakeLists.txt ran the tool before this test was built.
  std::string out = BUNDLER_CMAKE_OUT;
  std::vector<uint8_t> bytes = symbolBytes(*built_), png = atlasPng(*built_);
  // Compares the tool's files with the bundle built in this process, so the command line must not
  // add or change anything.
  EXPECT_EQ(readFile(out + "/Example.bytes"), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(readFile(out + "/Example.png"), std::string(png.begin(), png.end()));
  EXPECT_EQ(readFile(out + "/Example.xml"), atlasXmlText(*built_));
}

TEST_F(Example, AtlasHoldsTheTrimmedPixelsWithExtrudedEdges) {
  const engine::AtlasRegion* r = atlas_->find("s9_panel");
  ASSERT_NE(r, nullptr);
  const engine::PixelImage& pic = *picture_;
  // Packs the four channels into one number, red highest and alpha lowest, so that a single
  // comparison covers the whole pixel.
  auto px = [&](int x, int y) {
    const uint8_t* p = pic.row(y) + x * 4;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  };
  int x0 = static_cast<int>(r->region.x), y0 = static_cast<int>(r->region.y);
  // right() and bottom() lie one past the region, so the last pixel is one less: x 10 with width 5
  // gives a right() of 15 and a last column of 14.
  int x1 = static_cast<int>(r->region.right()) - 1, y1 = static_cast<int>(r->region.bottom()) - 1;
  int midY = (y0 + y1) / 2, midX = (x0 + x1) / 2;
  // The panel's outline touches every edge of its trimmed region...
  EXPECT_GT(pic.row(midY)[x0 * 4 + 3], 0);
  EXPECT_GT(pic.row(y0)[midX * 4 + 3], 0);
  // ...and each edge is copied one pixel outward.
  EXPECT_EQ(px(x0 - 1, midY), px(x0, midY));
  EXPECT_EQ(px(x1 + 1, midY), px(x1, midY));
  EXPECT_EQ(px(midX, y0 - 1), px(midX, y0));
  EXPECT_EQ(px(midX, y1 + 1), px(midX, y1));
  // The corner has to be filled too, not just the four sides.
  EXPECT_EQ(px(x0 - 1, y0 - 1), px(x0, y0));
}

TEST_F(Example, PreviewsDrawSomething) {
  engine::PixelImage sheet, strip;
  std::string err;
  ASSERT_TRUE(renderSheet(*built_, &sheet, &err)) << err;
  EXPECT_EQ(sheet.width, kSheetWidth);
  // Frames count from the start of the label, so 0, 6 and 11 are clip frames 30, 36 and 41.
  ASSERT_TRUE(renderStrip(*built_, "mc_tovu", "jump", {0, 6, 11}, &strip, &err)) << err;
  // Some pixels carry the outline colour, so the art was really composed.
  auto hasOutline = [](const engine::PixelImage& img) {
    // Steps through whole RGBA pixels; the i + 3 test also makes an empty picture end at once. A
    // match must be fully opaque and within 5 of the outline colour in each channel.
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4)
      if (img.rgba[i + 3] == 255 && std::abs(img.rgba[i] - 0x5A) < 6 && std::abs(img.rgba[i + 1] - 0x3A) < 6 &&
          std::abs(img.rgba[i + 2] - 0x22) < 6)
        return true;
    return false;
  };
  EXPECT_TRUE(hasOutline(sheet));
  EXPECT_TRUE(hasOutline(strip));
  std::vector<uint8_t> png;
  EXPECT_TRUE(engine::encodePng(sheet, &png));
  EXPECT_FALSE(png.empty());
  // "jump" has 20 frames, 0..19, so 20 is the first one outside.
  EXPECT_FALSE(renderStrip(*built_, "mc_tovu", "jump", {20}, &strip, &err));
  EXPECT_NE(err.find("outside label 'jump'"), std::string::npos) << err;
  // A label the clip does not have must fail too, even with a frame number that would be fine
  // elsewhere.
  EXPECT_FALSE(renderStrip(*built_, "mc_tovu", "run", {0}, &strip, &err));
}

}  // namespace
}  // namespace bundler
