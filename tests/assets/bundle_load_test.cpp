// Bundles through the library: registration, loose pictures, lookups across bundles, removal,
// and bundles whose files are missing or broken.
#include <gtest/gtest.h>

#include "asset_fixture.h"
#include "engine/core/log.h"
#include "engine/symbols/zlib.h"

namespace engine {
namespace {

using test::AssetFolder;
using test::loadAll;

// Symbols are requested from the library by name alone, with no bundle given, so the two bundles
// use different prefixes to keep every symbol name unique.
TEST(BundleLoad, RegistersBundlesAndCreatesSymbolsFromAnyOfThem) {
  AssetFolder dir;
  auto hero = dir.writeBundle("Hero", "hero");
  auto menu = dir.writeBundle("Menu", "menu");
  dir.write("Menu/icons/menu_icon.png", test::pngBytes(6, 5));
  // writeBundle returned only its own three paths. The extra picture has to be added to the list
  // by hand, or nothing would load it.
  menu.push_back("Menu/icons/menu_icon.png");
  AssetLibrary lib(dir.path());
  ASSERT_TRUE(lib.enqueueBundle("Hero", hero, 30));
  ASSERT_TRUE(lib.enqueueBundle("Menu", menu));
  ASSERT_TRUE(loadAll(lib));

  auto b = lib.getBundle("Hero");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->fps(), 30);
  EXPECT_TRUE(b->hasClip("hero_clip"));
  // Bundle names are matched with case: "Hero" is registered, "hero" is not.
  EXPECT_EQ(lib.getBundle("hero"), nullptr);

  auto img = lib.createImage("menu_img");
  ASSERT_NE(img, nullptr);
  // The region points into the shared 16 x 16 page, while its own size stays the 8 x 8 that the
  // atlas file gives it.
  EXPECT_EQ(img->region().texture->width(), 16) << "the atlas page";
  EXPECT_EQ(img->region().region.width, 8);
  auto clip = lib.createClip("hero_clip");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->totalFrames(), 3);
  EXPECT_NE(lib.createSprite("menu_spr"), nullptr);
  // A loose picture joins its bundle and is found by base name like an atlas region.
  auto icon = lib.createImage("menu_icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->region().texture->width(), 6);
  // The atlas page and the loose picture make two.
  EXPECT_EQ(lib.getBundle("Menu")->textures().size(), 2u);
  EXPECT_EQ(lib.others().getTexture("menu_icon"), nullptr) << "not an other asset";

  LogCapture cap;
  EXPECT_EQ(lib.createClip("menu_spr"), nullptr) << "a sprite is not a clip";
  EXPECT_TRUE(cap.contains("no loaded bundle has clip 'menu_spr'"));
}

TEST(BundleLoad, RemovingABundleDropsItsTextures) {
  AssetFolder dir;
  AssetLibrary lib(dir.path());
  ASSERT_TRUE(lib.enqueueBundle("Hero", dir.writeBundle("Hero", "hero")));
  ASSERT_TRUE(loadAll(lib));
  // A weak pointer watches the page without keeping it alive, so expired() below proves that the
  // removal released the last strong reference. Holding a shared pointer here would make that
  // check fail.
  std::weak_ptr<Texture> page = lib.getBundle("Hero")->textures().at(0);
  lib.removeBundle("Hero");
  EXPECT_EQ(lib.getBundle("Hero"), nullptr);
  EXPECT_TRUE(page.expired());
  LogCapture cap;
  EXPECT_EQ(lib.createImage("hero_img"), nullptr);
  // Removing a name that is no longer loaded must do no more than log a line.
  lib.removeBundle("Hero");
  EXPECT_TRUE(cap.contains("no bundle 'Hero' is loaded"));
}

// Each case spoils the symbol data of one bundle and loads it together with an intact one. The
// load must still run to progress 1, register the intact bundle and name the broken file in the
// log.
TEST(BundleLoad, BrokenSymbolDataSkipsOnlyThatBundle) {
  // The array and the object are both left open, so the text unpacks correctly but cannot be
  // parsed.
  std::string notJson = "{\"img\": [";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // of Bad/Bad.bytes; empty: not written
    const char* reason;
  } cases[] = {
      {"invalid zlib", {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'}, "Bad"},
      {"valid zlib, bad JSON", deflateZlib(reinterpret_cast<const uint8_t*>(notJson.data()), notJson.size()), "Bad"},
      {"missing", {}, "file not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AssetFolder dir;
    auto bad = dir.writeBundle("Bad", "bad");
    // writeBundle has just written a valid symbol file. It is deleted first so that the "missing"
    // case, whose bytes are empty, really leaves no file behind; the other cases write their own
    // bytes in its place.
    std::filesystem::remove(std::filesystem::path(dir.path()) / "Bad/Bad.bytes");
    if (!c.bytes.empty()) dir.write("Bad/Bad.bytes", c.bytes);
    auto good = dir.writeBundle("Good", "good");
    AssetLibrary lib(dir.path());
    ASSERT_TRUE(lib.enqueueBundle("Bad", bad));
    ASSERT_TRUE(lib.enqueueBundle("Good", good));
    LogCapture cap;
    test::ProgressLog log;
    ASSERT_TRUE(loadAll(lib, &log));
    EXPECT_TRUE(cap.contains("cannot load 'Bad/Bad.bytes'")) << testing::PrintToString(cap.lines());
    EXPECT_TRUE(cap.contains(c.reason));
    EXPECT_TRUE(cap.contains("bundle 'Bad' not registered"));
    EXPECT_EQ(lib.getBundle("Bad"), nullptr);
    EXPECT_NE(lib.getBundle("Good"), nullptr);
    EXPECT_EQ(log.values.back(), 1.0);
  }
}

TEST(BundleLoad, MissingAtlasPictureStillRegistersWithEmptyImages) {
  AssetFolder dir;
  auto files = dir.writeBundle("Hero", "hero");
  std::filesystem::remove(std::filesystem::path(dir.path()) / "Hero/Hero.png");
  // The level base may list the compressed variant; it is never shipped, so it is missing.
  files[1] = "Hero/Hero.atf";
  AssetLibrary lib(dir.path());
  EXPECT_FALSE(lib.fileExists(files[1]));
  ASSERT_TRUE(lib.enqueueBundle("Hero", files));
  LogCapture cap;
  ASSERT_TRUE(loadAll(lib));
  EXPECT_TRUE(cap.contains("cannot load 'Hero/Hero.atf': file not found"));
  // The atlas XML still names Hero.png, so this message carries the .png path although the file
  // list asked for the .atf.
  EXPECT_TRUE(cap.contains("atlas picture 'Hero/Hero.png'"));
  ASSERT_NE(lib.getBundle("Hero"), nullptr);
  // Drops the load messages, so that a line found below can only come from createImage.
  cap.clear();
  EXPECT_EQ(lib.createImage("hero_img"), nullptr);
  EXPECT_FALSE(cap.lines().empty()) << "the empty image is logged";
}

}  // namespace
}  // namespace engine
