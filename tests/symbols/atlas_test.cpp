/*
 * Checks the texture atlas reader and writer and the paths built for a bundle's files. Atlases go
 * from memory to XML and back, or from hand-written XML to expected regions. Two kinds of damage
 * are kept apart: a broken document fails with a reason and an empty result, while a bad region is
 * only skipped and logged. The name given to parseAtlas serves as the prefix of both kinds of
 * message.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/symbols/atlas.h"
#include "engine/symbols/bundle_files.h"

namespace engine {
namespace {

// Fixes the file name, which the tests below expect at the start of error and log messages.
bool parse(const std::string& xml, Atlas* out, std::string* err) {
  return parseAtlas(xml.data(), xml.size(), "Hero.xml", out, err);
}

TEST(Atlas, RoundTripWithAndWithoutFrames) {
  Atlas a;
  a.imagePath = "Hero.png";
  // The last field says whether the region has a frame of its own. Without one, the offset is 0
  // and the frame size repeats the region's size, here 10 by 12.
  a.regions.push_back({"plain", {0, 0, 10, 12}, 0, 0, 10, 12, false});
  a.regions.push_back({"trimmed", {10.5f, 0, 8, 9}, -2, -3.25f, 14, 16, true});
  a.regions.push_back({"empty", {0, 20, 0, 0}, 0, 0, 0, 0, false});
  std::string xml = writeAtlas(a);
  // Both searches look for the first frameX after a name. If "plain" had one too, its search would
  // stop earlier than the one for "trimmed" and the positions would differ. A frame that was not
  // written at all shows up in the comparison with a below.
  EXPECT_EQ(xml.find("frameX", xml.find("\"plain\"")), xml.find("frameX", xml.find("\"trimmed\"")))
      << "frame attributes belong to trimmed regions only:\n" << xml;
  Atlas back;
  std::string err;
  LogCapture cap;
  ASSERT_TRUE(parse(xml, &back, &err)) << err;
  EXPECT_TRUE(cap.lines().empty());
  EXPECT_EQ(back, a);
  // Compares addresses: find points into the regions vector and does not return a copy.
  EXPECT_EQ(back.find("trimmed"), &back.regions[1]);
  EXPECT_EQ(back.find("none"), nullptr);
}

TEST(Atlas, ReadsHandWrittenFile) {
  Atlas a;
  std::string err;
  // The second region shows the leniency and the defaults: " 12 " reads as 12 and "+0" as 0, and
  // with no frame attributes the frame becomes 0, 0, 4.5, 3.
  ASSERT_TRUE(parse(R"(<?xml version="1.0"?>
<TextureAtlas imagePath="X.png">
  <SubTexture name="img_a" x="0" y="1" width="10" height="11" frameX="-2" frameY="-3" frameWidth="14" frameHeight="16"/>
  <SubTexture name="img_b" x=" 12 " y="+0" width="4.5" height="3"/>
</TextureAtlas>)", &a, &err)) << err;
  EXPECT_EQ(a.imagePath, "X.png");
  ASSERT_EQ(a.regions.size(), 2u);
  EXPECT_EQ(a.regions[0], (AtlasRegion{"img_a", {0, 1, 10, 11}, -2, -3, 14, 16, true}));
  EXPECT_EQ(a.regions[1], (AtlasRegion{"img_b", {12, 0, 4.5f, 3}, 0, 0, 4.5f, 3, false}));
}

TEST(Atlas, BrokenFilesFailWithReason) {
  struct Case {
    const char* xml;
    const char* reason;
  } cases[] = {
      {"<TextureAtlas imagePath=\"X.png\"><SubTexture", "broken XML"},
      {"", "broken XML"},
      {"<Other/>", "no TextureAtlas"},
      {"<TextureAtlas/>", "no imagePath"},
      {"<TextureAtlas imagePath=\"../secret.png\"/>", "not a plain file name"},
      {"<TextureAtlas imagePath=\"/etc/x.png\"/>", "not a plain file name"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.xml);
    Atlas a;
    // Left over from an imagined earlier load; a failed parse must clear it, which the comparison
    // with Atlas{} checks.
    a.imagePath = "stale";
    std::string err;
    EXPECT_FALSE(parse(c.xml, &a, &err));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(err.rfind("Hero.xml: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(a, Atlas{});
  }
}

TEST(Atlas, BadRegionsAreSkipped) {
  Atlas a;
  std::string err;
  LogCapture cap;
  // The parse as a whole succeeds although only the first region is usable. The x value "1O" ends
  // in a letter, and a frame needs all four attributes or none.
  ASSERT_TRUE(parse(R"(<TextureAtlas imagePath="X.png">
    <SubTexture name="good" x="0" y="0" width="1" height="1"/>
    <SubTexture x="0" y="0" width="1" height="1"/>
    <SubTexture name="noheight" x="0" y="0" width="1"/>
    <SubTexture name="letter" x="1O" y="0" width="1" height="1"/>
    <SubTexture name="inf" x="inf" y="0" width="1" height="1"/>
    <SubTexture name="negative" x="0" y="0" width="-1" height="1"/>
    <SubTexture name="partial" x="0" y="0" width="1" height="1" frameX="-1"/>
    <SubTexture name="negframe" x="0" y="0" width="1" height="1" frameX="0" frameY="0" frameWidth="-4" frameHeight="1"/>
    <SubTexture name="good" x="5" y="5" width="1" height="1"/>
  </TextureAtlas>)", &a, &err)) << err;
  ASSERT_EQ(a.regions.size(), 1u);
  // Two regions are named "good", at x 0 and x 5; the 0 shows that the first one wins.
  EXPECT_EQ(a.regions[0].region.x, 0);
  // Regions are counted from 0 in the messages, so the nameless second one is SubTexture 1. A
  // region with a name is reported by it.
  for (const char* line : {"Hero.xml: SubTexture 1 skipped: no name",
                           "'noheight' skipped: missing height",
                           "'letter' skipped: x=\"1O\" is not a number",
                           "'inf' skipped: x=\"inf\" is not a number",
                           "'negative' skipped: negative size",
                           "'partial' skipped: frameX, frameY, frameWidth and frameHeight",
                           "'negframe' skipped: negative frame size",
                           "'good' skipped: name already used"})
    EXPECT_TRUE(cap.contains(line)) << line;
}

TEST(BundleFiles, NamesMustStayInTheirFolder) {
  BundleFiles f;
  ASSERT_TRUE(bundleFiles("assets", "Hero", &f));
  EXPECT_EQ(f.atlasXml, "assets/Hero/Hero.xml");
  EXPECT_EQ(f.atlasPicture, "assets/Hero/Hero.png");
  EXPECT_EQ(f.symbols, "assets/Hero/Hero.bytes");
  // The name becomes both a folder and a file name, so "../Hero" would otherwise lead to
  // assets/../Hero. Separators, drive-like colons, dot names, line breaks and the empty name are
  // all refused.
  for (const char* bad : {"", ".", "..", "../Hero", "a/b", "a\\b", "C:x", "a\nb"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(bundleFiles("assets", bad, &f));
  }
}

}  // namespace
}  // namespace engine
