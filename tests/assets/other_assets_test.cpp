// Other assets: single files by base name, replacement, removal, broken files, restore event.
#include <gtest/gtest.h>

#include "asset_fixture.h"
#include "engine/assets/asset_paths.h"
#include "engine/core/log.h"

namespace engine {
namespace {

using test::AssetFolder;
using test::loadAll;
using test::ProgressLog;

TEST(OtherAssets, FilesAreFoundByBaseNameAndReplacedByLaterOnes) {
  AssetFolder dir;
  dir.write("UISound/click.mp3.wav", test::wavBytes(10));  // only the last extension goes
  // The two click.wav files differ in length, 300 frames here and 600 in alt, so the later check
  // on frames() can tell which one the store holds.
  dir.write("UISound/click.wav", test::wavBytes(300));
  dir.write("alt/click.wav", test::wavBytes(600));
  dir.write("icon/7.png", test::pngBytes(5, 3));
  dir.writeText("data/level.xml", "<level id=\"4\"><row/></level>");
  dir.writeText("data/catalog.json", R"({"apps": [1, 2]})");
  AssetLibrary lib(dir.path());
  OtherAssets& store = lib.others();
  ASSERT_TRUE(lib.enqueue({"UISound/click.wav", "UISound/click.mp3.wav", "icon/7.png", "data/level.xml",
                           "data/catalog.json"}));
  ASSERT_TRUE(loadAll(lib));

  ASSERT_NE(store.getSound("click"), nullptr);
  // Keeping the first sound alive matters: its address cannot be reused for the replacement, so
  // comparing the two pointers is meaningful, and its frame count can still be read afterwards.
  auto first = store.getSound("click");
  EXPECT_NE(store.getSound("click.mp3"), nullptr);
  auto tex = store.getTexture("7");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 5);
  EXPECT_EQ(tex->height(), 3);
  ASSERT_NE(store.getXml("level"), nullptr);
  EXPECT_EQ(store.getXml("level")->child("level").attribute("id").as_int(), 4);
  ASSERT_NE(store.getJson("catalog"), nullptr);
  EXPECT_EQ(*store.getJson("catalog"), R"({"apps": [1, 2]})");
  // "7" is held as a texture at this point, so a sound lookup under the same name must not find
  // it.
  EXPECT_EQ(store.getSound("7"), nullptr) << "kinds are kept apart";

  // The store's own queue replaces what is held under the same base name.
  ASSERT_TRUE(store.enqueue({"alt/click.wav"}));
  ProgressLog log;
  // loadAll would start the library's queue, not this one, so the store's load is started by hand.
  // Its progress still advances through lib.update(), which tickUntil calls.
  store.loadQueue(log.fn());
  ASSERT_TRUE(test::tickUntil(lib, [&] { return log.done(); }));
  ASSERT_NE(store.getSound("click"), nullptr);
  EXPECT_NE(store.getSound("click"), first);
  EXPECT_GT(store.getSound("click")->frames(), first->frames());

  store.removeSound("click");
  store.removeTexture("7");
  store.removeXml("level");
  store.removeJson("catalog");
  EXPECT_EQ(store.getSound("click"), nullptr);
  EXPECT_EQ(store.getTexture("7"), nullptr);
  EXPECT_EQ(store.getXml("level"), nullptr);
  EXPECT_EQ(store.getJson("catalog"), nullptr);
  // Removal takes the exact base name: dropping "click" leaves "click.mp3" in place.
  EXPECT_NE(store.getSound("click.mp3"), nullptr);
  LogCapture cap;
  store.removeTexture("7");
  EXPECT_TRUE(cap.contains("no texture '7' to remove"));
}

// Each case queues one bad file ahead of a good picture, in a fresh folder and library so that
// nothing carries over. The bad file must be logged with its path and leave no asset, and the load
// must still reach progress 1.
TEST(OtherAssets, BrokenFilesAreLoggedWithTheirPathAndYieldNothing) {
  auto png = test::pngBytes(32, 32);
  std::string badJson = "{\"a\": [1, 2";
  struct Case {
    const char* path;
    bool exists;
    std::vector<uint8_t> bytes;
    const char* reason;  // part of the log line, or null when the decoder words it
  } cases[] = {
      {"pic/cut.png", true, std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), "broken PNG"},
      {"pic/text.png", true, {'h', 'i'}, "not a PNG file"},
      {"doc/bad.xml", true, {'<', 'a', '>', '<', 'b', '>', '<', '/', 'a', '>'}, "invalid XML"},
      {"doc/bad.json", true, std::vector<uint8_t>(badJson.begin(), badJson.end()), "invalid JSON"},
      {"snd/noise.mp3", true, std::vector<uint8_t>(400, 0x55), "not MP3, WAV or Ogg"},
      {"snd/id3only.mp3", true, {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}, nullptr},
      {"snd/empty.wav", true, {}, "no data"},
      {"snd/missing.wav", false, {}, "file not found"},
      {"Level/Tag.atf", false, {}, "file not found"},
      {"notes.txt", true, {'x'}, "unsupported file type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    AssetFolder dir;
    // Cases marked as not existing skip the write, so the path is accepted into the queue and
    // fails only when the file is opened for loading.
    if (c.exists) dir.write(c.path, c.bytes);
    dir.write("ok.png", png);
    AssetLibrary lib(dir.path());
    LogCapture cap;
    ASSERT_TRUE(lib.enqueue({c.path, "ok.png"}));
    ProgressLog log;
    ASSERT_TRUE(loadAll(lib, &log));
    EXPECT_EQ(log.values.back(), 1.0);
    EXPECT_TRUE(cap.contains(std::string("cannot load '") + c.path + "'")) << testing::PrintToString(cap.lines());
    if (c.reason) {
      EXPECT_TRUE(cap.contains(c.reason)) << testing::PrintToString(cap.lines());
    }
    std::string name = assetBaseName(c.path);
    OtherAssets& s = lib.others();
    // The table mixes pictures, documents and sounds, so the name is looked up under all four
    // kinds, whatever the extension suggests.
    EXPECT_FALSE(s.getSound(name) || s.getTexture(name) || s.getXml(name) || s.getJson(name));
    EXPECT_NE(s.getTexture("ok"), nullptr) << "the rest of the load goes on";
  }
}

TEST(OtherAssets, RestoredEventComesOnTheNextUpdateAndKeepsPictures) {
  AssetFolder dir;
  dir.write("p.png", test::pngBytes(4, 4, 0x11223344));
  AssetLibrary lib(dir.path());
  ASSERT_TRUE(lib.enqueue({"p.png"}));
  ASSERT_TRUE(loadAll(lib));
  auto before = lib.others().getTexture("p");
  ASSERT_NE(before, nullptr);
  // This is a copy of the pixel data, not a reference, so the comparison at the end would notice a
  // change made in place.
  auto pixels = before->pixels().rgba;

  int a = 0, b = 0;
  int idA = lib.others().addTexturesRestoredListener([&] { ++a; });
  // The id is known only once the add call returns, but the listener needs it to remove itself.
  // The lambda therefore captures the variable by reference and reads it when the event is raised,
  // by which time it has been assigned.
  int idB = -1;
  idB = lib.others().addTexturesRestoredListener([&] {
    ++b;
    lib.others().removeTexturesRestoredListener(idB);  // listeners may leave while being told
  });
  lib.restoreTextures();
  EXPECT_EQ(a + b, 0) << "not raised synchronously";
  lib.update();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  lib.update();
  EXPECT_EQ(a, 1) << "raised once per restore";
  // The store's own restore call raises the same event. Listener a goes from 1 to 2, while b stays
  // at 1 because it removed itself during the first event.
  lib.others().restoreTextures();
  lib.update();
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
  lib.others().removeTexturesRestoredListener(idA);
  lib.restoreTextures();
  lib.update();
  EXPECT_EQ(a, 2);
  // The store must still hold the same texture object, so pointers taken before a restore remain
  // valid.
  EXPECT_EQ(lib.others().getTexture("p"), before);
  EXPECT_EQ(before->pixels().rgba, pixels);
}

}  // namespace
}  // namespace engine
