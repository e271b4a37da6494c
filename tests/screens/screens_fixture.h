// A headless hub for the level select, hint, shop and package screens: a root on the stage, a
// temp store, a 24-level catalogue, the scripted services extension, and a small bundle
// "ScreensArt" with every symbol and child name the screens look up, written at test time
// with the level icons "icon/1.png" to "icon/24.png" and recommendation icons "rec/app0.png"
// to "rec/app9.png" (20 x 20) and "rec/broken.png" (not a picture).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "engine/audio/mixer.h"
#include "engine/core/image.h"
#include "engine/display/stage.h"
#include "engine/render/renderer.h"
#include "engine/symbols/atlas.h"
#include "engine/symbols/symbol_writer.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/GameTips.h"
#include "game/utils/TovuSDKConfig.h"
#include "game/view/PanelOverlay.h"
#include "sdk/ScriptedExtension.h"
#include "sdk/TovuSDK.h"

namespace screens_test {

namespace fs = std::filesystem;
using namespace engine;

inline std::vector<uint8_t> png(int w, int h, uint32_t rgba) {
  PixelImage img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = static_cast<uint8_t>(rgba >> 24);
    img.rgba[i + 1] = static_cast<uint8_t>(rgba >> 16);
    img.rgba[i + 2] = static_cast<uint8_t>(rgba >> 8);
    img.rgba[i + 3] = static_cast<uint8_t>(rgba);
  }
  std::vector<uint8_t> out;
  EXPECT_TRUE(encodePng(img, &out));
  return out;
}

// Placements of the one 16 x 16 picture, scaled to w x h; buttons of a 120 x 60 face.
inline ChildPlacement box(std::optional<std::string> name, float x, float y, float w, float h) {
  ChildPlacement p;
  p.symbol = "img_box";
  p.kind = SymbolKind::Image;
  p.x = x;
  p.y = y;
  p.scaleX = w / 16;
  p.scaleY = h / 16;
  p.name = std::move(name);
  return p;
}
inline ChildPlacement button(const std::string& name, float x, float y) {
  ChildPlacement p;
  p.symbol = "btn_box";
  p.kind = SymbolKind::Button;
  p.x = x;
  p.y = y;
  p.name = name;
  return p;
}
inline ChildPlacement text(const std::string& name, float x, float y, float w, float h) {
  ChildPlacement p;
  p.kind = SymbolKind::Text;
  p.x = x;
  p.y = y;
  p.width = w;
  p.height = h;
  p.name = name;
  p.text.size = 20;
  return p;
}

inline SymbolData screensSymbols() {
  SymbolData d;
  d.images["img_box"] = Point{0, 0};
  d.images["img_star1"] = Point{0, 0};
  d.images["img_star2"] = Point{0, 0};
  d.buttons["btn_box"] = {box(std::nullopt, 0, 0, 120, 60)};
  d.buttons["btn_leftRight"] = {box(std::nullopt, 0, 0, 60, 80)};
  d.sprites["spr_level"] = {box(std::nullopt, 0, 0, 1000, 600), button("back", 20, 20), button("gsBtn", 860, 20),
                            button("duihuan", 20, 500), button("shequ", 860, 500),
                            box("weChatLogo", 400, 500, 100, 60)};
  d.sprites["spr_selectCell"] = {box(std::nullopt, 0, 0, 250, 170), text("levelName", 0, 130, 250, 40),
                                 text("levelNum", 0, 0, 60, 40), box("lock", 200, 10, 40, 40),
                                 box("passed", 200, 60, 40, 40)};
  std::vector<ChildPlacement> tips = {box(std::nullopt, 0, 0, 800, 500)};
  for (int n = 1; n <= 3; ++n) {
    const float x = 20 + 140 * (n - 1);
    tips.push_back(button("tips" + std::to_string(n), x, 20));
    tips.push_back(box("tips_select" + std::to_string(n), x, 20, 120, 60));
    if (n > 1) tips.push_back(box("lock" + std::to_string(n), x + 90, 20, 30, 30));
    tips.push_back(text("tipsWord" + std::to_string(n), x, 20, 120, 60));
  }
  tips.push_back(text("tipsWord", 20, 100, 760, 200));
  tips.push_back(button("buy", 20, 420));
  tips.push_back(text("buyTxt", 20, 420, 120, 60));  // lies over "buy"
  tips.push_back(button("share", 200, 420));
  tips.push_back(button("close", 660, 420));
  d.sprites["spr_tipsLayer"] = tips;
  auto panel = [](std::vector<ChildPlacement> kids) {
    kids.insert(kids.begin(), box(std::nullopt, 0, 0, 600, 400));
    return kids;
  };
  d.sprites["spr_supplement"] = panel({button("buy", 40, 300), button("close", 400, 300)});
  d.sprites["spr_strategy"] = panel({button("buy", 40, 300), button("close", 400, 300), button("replyBuy", 220, 300)});
  d.sprites["spr_idea"] = panel({button("close", 400, 300)});
  d.sprites["spr_package_new"] = panel({button("buy", 40, 300), button("close", 400, 300)});
  d.sprites["spr_package_gs"] = panel({button("buy", 40, 300), button("close", 400, 300), button("replyBuy", 220, 300)});
  d.sprites["spr_exchange"] = panel({box("cdkey", 60, 70, 380, 90), button("exchange", 40, 300), button("close", 400, 300)});

  // The shop clip: one frame showing its background, six buttons and the "mf" heading.
  ClipData shop;
  shop.pool = {{"btn_box", SymbolKind::Button, 6}, {"img_box", SymbolKind::Image, 2}};
  FrameList frame;
  frame.push_back({box(std::nullopt, 0, 0, 900, 600), 0});
  const char* names[] = {"gold1", "gold2", "video", "share", "xgm", "book"};
  for (int i = 0; i < 6; ++i) frame.push_back({button(names[i], 40 + 140.f * i, 400), i});
  frame.push_back({box("mf", 40, 300, 300, 50), 1});
  shop.addFrame(frame);
  shop.loop = false;
  d.clips["mc_shop"] = shop;
  return d;
}

// Writes the bundle and the icons into `folder`.
inline void writeArt(const fs::path& folder) {
  auto write = [&](const std::string& rel, const std::vector<uint8_t>& bytes) {
    fs::path p = folder / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
  };
  Atlas atlas;
  atlas.imagePath = "ScreensArt.png";
  auto region = [&](const char* name, float x, float w) {
    AtlasRegion r;
    r.name = name;
    r.region = {x, 0, w, w};
    r.frameWidth = w;
    r.frameHeight = w;
    atlas.regions.push_back(r);
  };
  region("img_box", 0, 16);
  region("img_star1", 16, 8);
  region("img_star2", 24, 8);
  const std::string xml = writeAtlas(atlas);
  write("ScreensArt/ScreensArt.xml", std::vector<uint8_t>(xml.begin(), xml.end()));
  write("ScreensArt/ScreensArt.png", png(32, 16, 0xC08040FF));
  write("ScreensArt/ScreensArt.bytes", writeSymbolData(screensSymbols()));
  for (int i = 1; i <= 24; ++i) write("icon/" + std::to_string(i) + ".png", png(8, 8, 0x336699FF));
  // Recommendation icons: ten good 20 x 20 ones and one that is not a PNG.
  for (int i = 0; i < 10; ++i) write("rec/app" + std::to_string(i) + ".png", png(20, 20, 0x66AA33FF));
  const std::string junk = "this is not a picture";
  write("rec/broken.png", std::vector<uint8_t>(junk.begin(), junk.end()));
}

// The tags and names of the test catalogue: "GameSceneL0" ... "GameSceneL23".
inline std::string tagAt(int i) { return "GameSceneL" + std::to_string(i); }

inline XmlDoc catalogue() {
  auto doc = std::make_shared<pugi::xml_document>();
  auto levels = doc->append_child("levels");
  for (int i = 0; i < 24; ++i) {
    auto l = levels.append_child("level");
    l.append_attribute("class") = tagAt(i).c_str();
    l.append_attribute("name") = ("关卡" + std::to_string(i + 1)).c_str();
    l.append_attribute("help") = ("帮帮我" + std::to_string(i + 1)).c_str();
    l.append_attribute("helpTitle") = "";
  }
  return doc;
}

// A level that is never placed: only its tag and its hint table matter here.
struct HintLevel : LevelRef {
  explicit HintLevel(std::string tag) : LevelRef(std::move(tag)) {
    _tipsConfig = std::make_shared<pugi::xml_document>();
    auto root = _tipsConfig->append_child("tips");
    for (int n = 1; n <= 3; ++n) {
      auto item = root.append_child("item");
      item.append_attribute("id") = ("tips" + std::to_string(n)).c_str();
      item.append_attribute("message") = (levelTag() + " 提示" + std::to_string(n)).c_str();
    }
  }
};

struct ScreensFixture : ::testing::Test {
  std::unique_ptr<App> app;
  std::unique_ptr<AssetLibrary> assets;
  sdk::ScriptedExtension* ext = nullptr;
  fs::path dir;

  static fs::path& artFolder() {
    static fs::path p;
    return p;
  }
  static void SetUpTestSuite() {
    static std::mt19937 rng(std::random_device{}());
    artFolder() = fs::temp_directory_path() / ("tovu-screens-art-" + std::to_string(rng()));
    writeArt(artFolder());
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(artFolder(), ec);
  }

  void SetUp() override {
    static std::mt19937 rng(std::random_device{}());
    dir = fs::temp_directory_path() / ("tovu-screens-" + std::to_string(rng()));
    fs::create_directories(dir / "store");
    app = App::create({.mode = App::Mode::Headless, .width = 1920, .height = 1080, .gl = false});
    Mixer::instance().start("record");
    assets = std::make_unique<AssetLibrary>(artFolder().string());
    Game::app = app.get();
    Game::assets = assets.get();
    Game::openStore((dir / "store").string());
    Game::clock = [this] { return 1.7e12 + app->ticks() * 1000.0 / 60; };
    auto root = std::make_shared<ToolsRef>();
    app->stage().addChild(root);
    Game::initRoot(root);
    Game::initLevelConfig(catalogue());

    TovuSDKConfig::resetForTests();
    TovuSDK::resetForTests();
    auto e = std::make_unique<sdk::ScriptedExtension>();
    ext = e.get();
    ext->answer("isReview", true);
    TovuSDK::useExtension(std::move(e));
    TovuSDKConfig::onInit();

    std::vector<std::string> icons;
    for (int i = 1; i <= 24; ++i) icons.push_back("icon/" + std::to_string(i) + ".png");
    bool done = false;
    assets->enqueueBundle("ScreensArt", {"ScreensArt/ScreensArt.xml", "ScreensArt/ScreensArt.png",
                                         "ScreensArt/ScreensArt.bytes"});
    assets->enqueue(icons);
    assets->loadQueue([&](double p) { done = p >= 1; });
    waitFor([&] { return done; });
    ASSERT_TRUE(done);
  }

  void TearDown() override {
    Game::shutdown();
    Game::clock = nullptr;
    Game::app = nullptr;
    Game::assets = nullptr;
    TovuSDKConfig::resetForTests();
    TovuSDK::resetForTests();
    assets.reset();
    Mixer::instance().stopAll();
    app.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      app->tick();
      assets->update();
      TovuSDK::pump();
      Mixer::instance().update();
    }
  }
  void seconds(double s) { tick(static_cast<int>(s * 60 + 0.5)); }
  // Ticks with real sleeps (files load on a worker thread) until `done` or about 10 s.
  template <class F>
  void waitFor(F done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      tick();
    }
  }

  // The services' outcome for a request, delivered on the next services turn.
  void deliver(const std::string& code, const std::string& level) {
    ext->notify(code, level);
    TovuSDK::pump();
  }
  size_t adsShown() const { return ext->count("showInterstitial"); }

  // A finger down and up at the node's centre, one tick each.
  void tap(DisplayObject* node) {
    ASSERT_NE(node, nullptr);
    const Point c = node->getBounds(nullptr).center();
    app->injectTouch(0, TouchPhase::Began, c.x, c.y);
    tick();
    app->injectTouch(0, TouchPhase::Ended, c.x, c.y);
    tick();
  }
  // A drag from `from` by dx in steps of at most `step` units, one tick per step.
  void drag(Point from, float dx, float step) {
    app->injectTouch(0, TouchPhase::Began, from.x, from.y);
    tick();
    float moved = 0;
    while (std::fabs(moved) < std::fabs(dx)) {
      float s = std::min(step, std::fabs(dx) - std::fabs(moved));
      moved += dx < 0 ? -s : s;
      app->injectTouch(0, TouchPhase::Moved, from.x + moved, from.y);
      tick();
    }
    app->injectTouch(0, TouchPhase::Ended, from.x + moved, from.y);
    tick();
  }

  // The topmost screen or overlay under the root, the curtain and toast left out.
  ToolsRef* top() const {
    for (int i = Game::root->numChildren() - 1; i >= 0; --i) {
      auto* t = dynamic_cast<ToolsRef*>(Game::root->childAt(i));
      if (t && t != Game::cloud.get() && !dynamic_cast<GameTips*>(t)) return t;
    }
    return nullptr;
  }
  template <class T>
  T* topAs() const {
    return dynamic_cast<T*>(top());
  }
  // The same, kept alive: for checks after the node has left the stage.
  template <class T>
  std::shared_ptr<T> topPtr() const {
    for (int i = Game::root->numChildren() - 1; i >= 0; --i)
      if (top() == Game::root->childAt(i)) return std::dynamic_pointer_cast<T>(Game::root->childPtrAt(i));
    return nullptr;
  }
  template <class T>
  bool onRoot() const {
    for (const auto& c : Game::root->children())
      if (dynamic_cast<T*>(c.get())) return true;
    return false;
  }
  // The last toast asked for since the previous call ("" for none).
  std::string toast() {
    std::string m = Game::_tips ? Game::_tips->message() : "";
    Game::_tips.reset();
    return m;
  }
  static bool shown(DisplayObject* root, const char* name) {
    DisplayObject* d = findNamed(root, name);
    return d && d->visible();
  }
  float W() const { return Game::stageWidth(); }
  float H() const { return Game::stageHeight(); }
};

}  // namespace screens_test
