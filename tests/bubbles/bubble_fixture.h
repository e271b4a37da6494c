// A headless hub for the bubble, name tag and key tests: stage, clock, temp store, recording
// mixer and an asset folder, plus a small level stand-in that runs the per-frame list and
// counts frames the way a level does, and a test bundle with the bubble and key pictures.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/audio/mixer.h"
#include "engine/render/renderer.h"
#include "engine/symbols/atlas.h"
#include "engine/symbols/symbol_writer.h"
#include "game/FollowRef.h"
#include "game/Game.h"

// What a bubble needs of a level, with its frame pass: per-frame nodes, then the counter.
struct FakeLevel : ToolsRef {
  int gameTimeMath = 0;
  bool digOne = true;
  bool restarted = false;
  std::vector<NodePtr> frameNodes;

  bool isReset() const { return restarted; }
  void addToFrame(const NodePtr& n) { frameNodes.push_back(n); }
  void removeToFrame(const NodePtr& n) {
    auto it = std::find(frameNodes.begin(), frameNodes.end(), n);
    if (it != frameNodes.end()) frameNodes.erase(it);
  }
  void onInit() override {
    addEventListener(engine::events::kEnterFrame, [this](engine::Event&) {
      auto nodes = frameNodes;  // a bubble leaves the list from inside its own step
      for (auto& n : nodes)
        if (auto* f = dynamic_cast<FollowRef*>(n.get())) f->onFrame();
      ++gameTimeMath;
    });
  }
};

struct BubbleFixture : ::testing::Test {
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::AssetLibrary> assets;
  std::filesystem::path dir;
  std::shared_ptr<FakeLevel> level;

  void SetUp() override {
    static std::mt19937 rng(std::random_device{}());
    dir = std::filesystem::temp_directory_path() / ("tovu-bubbles-" + std::to_string(rng()));
    std::filesystem::create_directories(dir / "store");
    std::filesystem::create_directories(dir / "assets");
    app = engine::App::create({.mode = engine::App::Mode::Headless, .width = 1920, .height = 1080, .gl = false});
    engine::Mixer::instance().start("record");
    engine::Mixer::instance().clearRecords();
    assets = std::make_unique<engine::AssetLibrary>((dir / "assets").string());
    Game::app = app.get();
    Game::assets = assets.get();
    Game::openStore((dir / "store").string());
    auto root = std::make_shared<ToolsRef>();
    app->stage().addChild(root);
    Game::initRoot(root);
    level = std::make_shared<FakeLevel>();
    root->addChild(level);
  }

  void TearDown() override {
    level.reset();
    Game::shutdown();
    Game::app = nullptr;
    Game::assets = nullptr;
    assets.reset();
    engine::Mixer::instance().stopAll();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      app->tick();
      assets->update();
      engine::Mixer::instance().update();
    }
  }
  // Files load on a worker thread: real time between ticks.
  void tickUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 4000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      assets->update();
    }
    ASSERT_TRUE(done());
  }
  void touch(engine::TouchPhase phase, float x, float y, int id = 0) {
    app->injectTouch(id, phase, x, y);
    tick();
  }
  void tap(float x, float y) {
    touch(engine::TouchPhase::Began, x, y);
    touch(engine::TouchPhase::Ended, x, y);
  }

  void write(const std::string& rel, const std::vector<uint8_t>& bytes) {
    auto p = dir / "assets" / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  }
  // A mono 16-bit WAV (the decoder goes by content, so it may carry an .mp3 name).
  static std::vector<uint8_t> wav(int ms) {
    int rate = 22050, n = rate * ms / 1000;
    std::vector<uint8_t> d;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { d.push_back(static_cast<uint8_t>(v)); d.push_back(static_cast<uint8_t>(v >> 8)); };
    for (char c : std::string("RIFF")) d.push_back(c);
    u32(36 + n * 2);
    for (char c : std::string("WAVEfmt ")) d.push_back(c);
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    for (char c : std::string("data")) d.push_back(c);
    u32(n * 2);
    for (int i = 0; i < n; ++i) u16(static_cast<uint16_t>((i % 50) * 20));
    return d;
  }
  void writeTypingSound() { write("UISound/message.mp3", wav(200)); }

  // Bundle "Art": s9_dialog_box (40 x 40), s9_name (40 x 30), img_xunijian (60 x 40) and a
  // one-frame clip mc_next.
  void loadArt() {
    engine::Atlas atlas;
    atlas.imagePath = "Art.png";
    auto region = [&](const char* name, float x, float w, float h) {
      engine::AtlasRegion r;
      r.name = name;
      r.region = {x, 0, w, h};
      r.frameWidth = w;
      r.frameHeight = h;
      atlas.regions.push_back(r);
    };
    region("s9_dialog_box", 0, 40, 40);
    region("s9_name", 40, 40, 30);
    region("img_xunijian", 80, 60, 40);
    region("img_arrow", 140, 10, 10);
    engine::SymbolData data;
    data.nineSlices["s9_dialog_box"] = {10, 10, 20, 20};
    data.nineSlices["s9_name"] = {10, 10, 20, 10};
    data.images["img_xunijian"] = {0, 0};
    data.images["img_arrow"] = {0, 0};
    engine::ClipData clip;
    clip.pool.push_back({"img_arrow", engine::SymbolKind::Image, 1});
    engine::FrameChild fc;
    fc.placement.symbol = "img_arrow";
    fc.placement.kind = engine::SymbolKind::Image;
    clip.addFrame({fc}, 2);
    data.clips["mc_next"] = std::move(clip);
    std::string xml = engine::writeAtlas(atlas);
    write("Art/Art.xml", std::vector<uint8_t>(xml.begin(), xml.end()));
    engine::PixelImage img;
    img.width = 160;
    img.height = 40;
    img.rgba.assign(160 * 40 * 4, 255);
    std::vector<uint8_t> png;
    ASSERT_TRUE(engine::encodePng(img, &png));
    write("Art/Art.png", png);
    write("Art/Art.bytes", engine::writeSymbolData(data));
    bool done = false;
    ASSERT_TRUE(assets->enqueueBundle("Art", {"Art/Art.xml", "Art/Art.png", "Art/Art.bytes"}));
    assets->loadQueue([&](double p) { done = p >= 1; });
    tickUntil([&] { return done; });
    ASSERT_TRUE(assets->getBundle("Art"));
  }
};
