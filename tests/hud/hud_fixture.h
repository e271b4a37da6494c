// A headless hub for the HUD, overlay and outcome screen tests: a root on the stage, a temp
// store, the recording mixer, the scripted services, and a small bundle "HudTest" with every
// symbol those screens look up (spr_state, spr_pause, spr_setting_web, spr_failure, spr_win,
// spr_proload, spr_allPass). The catalogue holds 24 levels "HudLevel1".."HudLevel24", each a
// TestLevel: an empty level that counts its delayed calls and frame passes.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/symbols/atlas.h"
#include "engine/symbols/symbol_writer.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/TovuSDKConfig.h"
#include "game/view/GameOverLayer.h"
#include "game/view/PanelOverlay.h"
#include "game/view/Placeholder.h"
#include "sdk/ScriptedExtension.h"
#include "sdk/TovuSDK.h"

namespace hud {

// An empty level: a delayed call every 0.1 s and a count of its frame passes.
struct TestLevel : LevelRef {
  explicit TestLevel(std::string tag) : LevelRef(std::move(tag)) {}
  int calls = 0;
  int frames = 0;
  void onInit() override { again(); }
  void again() {
    setTimeout(0.1, [this] {
      ++calls;
      again();
    });
  }
  void onFrame() override {
    LevelRef::onFrame();
    ++frames;
  }
};

inline std::string levelTag(int position) { return "HudLevel" + std::to_string(position + 1); }

// Counts the nodes made through the class registered under a qualified name (the real
// screen or its stand-in), for as long as it lives.
class CreationSpy {
 public:
  CreationSpy(const std::string& qualifiedName, bool overlay);
  ~CreationSpy() { info_->create = original_; }
  int made() const { return *made_; }

 private:
  ClassInfo* info_;
  std::function<std::shared_ptr<ToolsRef>()> original_;
  std::shared_ptr<int> made_ = std::make_shared<int>(0);
};

struct HudFixture : ::testing::Test {
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::AssetLibrary> assets;
  std::filesystem::path dir;
  sdk::ScriptedExtension* ext = nullptr;

  // Override to start without the test bundle.
  virtual bool withBundle() const { return true; }

  void SetUp() override;
  void TearDown() override;

  void tick(int n = 1);
  void seconds(double s) { tick(static_cast<int>(s * 60 + 0.5)); }
  void writeAsset(const std::string& rel, const std::string& bytes);

  // Starts the level at this catalogue position and waits until its curtain has opened.
  TestLevel* play(int position = 0);
  TestLevel* level() { return dynamic_cast<TestLevel*>(Game::level().get()); }

  // The topmost node under the root of this type (the curtain excluded).
  template <class T>
  T* top() {
    for (int i = Game::root->numChildren() - 1; i >= 0; --i)
      if (auto* t = dynamic_cast<T*>(Game::root->childAt(i)); t && Game::root->childAt(i) != Game::cloud.get())
        return t;
    return nullptr;
  }
  // The topmost node named `name` under the root.
  engine::DisplayObject* named(const std::string& name);
  // A finger down and up on the centre of the node; the tap lands on the next tick.
  void tap(engine::DisplayObject* node);
  void tap(const std::string& name);

  // Interstitials asked of the services so far.
  size_t ads() const { return ext->count("showInterstitial"); }
  // Plays of the other-asset sound `sound` on the recording mixer, with their heard volume.
  std::vector<double> playsOf(const std::string& sound) const;
  // The first node under the root that an outcome card is; null when none is up.
  GameOverLayer* card() { return top<GameOverLayer>(); }
};

}  // namespace hud
