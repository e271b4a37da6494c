// A small host for runner tests: a scene of named nodes that record the touches they get,
// a scripted services extension that hears notifications, a store in the run's folder, and
// stand-ins for the game's root, curtain, toast and outcome overlay.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "CONFIG.h"
#include "engine/audio/mixer.h"
#include "engine/display/button.h"
#include "engine/display/image.h"
#include "engine/display/text_field.h"
#include "engine/storage/key_value_store.h"
#include "game/ToolsRef.h"
#include "script/OutcomeView.h"
#include "script/ScriptRunner.h"
#include "sdk/ScriptedExtension.h"

namespace script_test {

using engine::NodePtr;

// A screen of the given class name.
class FakeScreen : public ToolsRef {
 public:
  explicit FakeScreen(const char* cls) : cls_(cls) {}
  const char* className() const override { return cls_; }

 private:
  const char* cls_;
};

class FakeOutcome : public FakeScreen, public script::OutcomeView {
 public:
  FakeOutcome(std::string kind, std::string message)
      : FakeScreen("GameOverLayer"), kind_(std::move(kind)), message_(std::move(message)) {}
  std::string outcomeKind() const override { return kind_; }
  std::string outcomeMessage() const override { return message_; }

 private:
  std::string kind_, message_;
};

class SceneHost : public script::ScriptHost {
 public:
  // Builds the content of each launch after the standard parts are set up.
  std::function<void(engine::App&, SceneHost&)> scene;

  std::unique_ptr<sdk::ScriptedExtension> ext;
  std::vector<std::pair<std::string, std::string>> heard;  // notifications delivered
  std::unique_ptr<engine::KeyValueStore> store;
  std::shared_ptr<ToolsRef> rootNode;
  NodePtr curtainNode_, toastNode_;
  script::CurtainState curtainState;
  std::optional<std::string> toastText;
  std::function<double()> clock;
  std::map<std::string, int> touches;  // "name phase" -> count, e.g. "piece moved"
  int builds = 0;
  std::string assetFolder;

  std::string what() const override { return "the test scene"; }
  std::string defaultAssetFolder() const override { return assetFolder; }
  void build(engine::App& app, const script::Launch& launch) override {
    ++builds;
    clock = launch.clock;
    store = engine::KeyValueStore::open(launch.storeFolder, CONFIG::SAVE_ID);
    ext = std::make_unique<sdk::ScriptedExtension>();
    ext->subscribe([this](const std::string& code, const std::string& level) { heard.push_back({code, level}); });
    app.onServicesTurn = [this] { ext->deliverPending(); };
    if (scene) scene(app, *this);
  }
  void teardown() override {
    rootNode.reset();
    curtainNode_.reset();
    toastNode_.reset();
    store.reset();
    ext.reset();
  }
  engine::Value saved(const std::string& key) override {
    const engine::Value* v = store ? store->get(key) : nullptr;
    return v ? *v : engine::Value();
  }
  engine::DisplayObject* root() const override { return rootNode.get(); }
  const engine::DisplayObject* curtainNode() const override { return curtainNode_.get(); }
  const engine::DisplayObject* toastNode() const override { return toastNode_.get(); }
  script::CurtainState curtain() const override { return curtainState; }
  std::optional<std::string> toast() const override { return toastText; }
  sdk::ScriptedExtension* services() override { return ext.get(); }

  // Counts every touch phase the node gets under "name began|moved|ended".
  void listen(engine::DisplayObject& node, const std::string& name) {
    node.addEventListener(engine::events::kTouch, [this, name](engine::Event& e) {
      if (!e.touch) return;
      const char* phase = e.touch->phase == engine::TouchPhase::Began   ? "began"
                          : e.touch->phase == engine::TouchPhase::Moved ? "moved"
                                                                        : "ended";
      ++touches[name + " " + phase];
    });
  }
};

template <class T>
std::shared_ptr<T> place(engine::Sprite& parent, std::shared_ptr<T> node, const char* name, float x, float y) {
  node->setName(std::string(name));
  node->setPosition(x, y);
  parent.addChild(node);
  return node;
}

// The scene most tests share (stage 1413 x 795):
//   play    a button at (100, 100), 200 x 80; a tap calls pay("1001") and plays a click
//   boxed   a quad at (400, 100) under the quad "lid", which covers all of it
//   half    a quad at (700, 100), 200 x 80, its left half under the quad "cover"
//   ghost   a quad inside an untouchable sprite at (1000, 100)
//   part    a quad inside the touch-group sprite "group" at (100, 300)
//   piece   a 50 x 50 quad at (400, 300) that follows drags
//   score   a text field "12" at (700, 300); "hiddenText" the same, hidden
//   far     a quad at (3000, 300), off the stage
inline void standardScene(engine::App& app, SceneHost& host) {
  using namespace engine;
  Stage& stage = app.stage();
  auto play = place(stage, std::make_shared<Button>(), "play", 100, 100);
  play->face().addChild(std::make_shared<Quad>(200, 80));
  play->addEventListener(events::kTriggered, [&host](Event&) {
    host.ext->call("pay", {sdk::ExtValue("1001")});
    Mixer::instance().play(std::make_shared<Sound>("UISound/click.mp3", std::vector<int16_t>(64)));
  });
  place(stage, std::make_shared<Quad>(100, 50), "boxed", 400, 100);
  place(stage, std::make_shared<Quad>(120, 70), "lid", 390, 90);
  auto half = place(stage, std::make_shared<Quad>(200, 80), "half", 700, 100);
  host.listen(*half, "half");
  place(stage, std::make_shared<Quad>(100, 80), "cover", 700, 100);
  auto shy = place(stage, std::make_shared<Sprite>(), "shy", 1000, 100);
  shy->setTouchable(false);
  place(*shy, std::make_shared<Quad>(50, 50), "ghost", 0, 0);
  auto group = place(stage, std::make_shared<Sprite>(), "group", 100, 300);
  group->setTouchGroup(true);
  host.listen(*group, "group");
  place(*group, std::make_shared<Quad>(60, 60), "part", 0, 0);
  auto piece = place(stage, std::make_shared<Quad>(50, 50), "piece", 400, 300);
  host.listen(*piece, "piece");
  Quad* raw = piece.get();
  piece->addEventListener(events::kTouch, [raw](Event& e) {
    if (e.touch && e.touch->phase == TouchPhase::Moved) {
      Point m = e.touch->global - e.touch->previousGlobal;
      raw->setPosition(raw->x() + m.x, raw->y() + m.y);
    }
  });
  place(stage, std::make_shared<TextField>(100, 40, "12"), "score", 700, 300);
  place(stage, std::make_shared<TextField>(100, 40, "34"), "hiddenText", 700, 360)->setVisible(false);
  place(stage, std::make_shared<Quad>(50, 50), "far", 3000, 300);
}

struct RunnerTest : ::testing::Test {
  SceneHost host;
  std::filesystem::path dir;
  std::unique_ptr<script::ScriptRunner> runner;

  void SetUp() override {
    static std::mt19937 rng(std::random_device{}());
    dir = std::filesystem::temp_directory_path() / ("tovu-script-test-" + std::to_string(rng()));
    std::filesystem::create_directories(dir);
    host.scene = standardScene;
    host.assetFolder = (dir / "assets").string();
  }
  void TearDown() override {
    runner.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  script::RunOptions options() const {
    script::RunOptions o;
    o.storeFolder = (dir / "store").string();
    o.scriptFolder = dir.string();
    o.gl = false;
    return o;
  }
  // Runs a script on a new runner (kept for inspection until the next run).
  std::optional<script::Failure> run(const std::string& text) {
    runner.reset();
    runner = std::make_unique<script::ScriptRunner>(host, options());
    return runner->run(text);
  }
  // The failure reason, or "" when the script held.
  std::string reason(const std::string& text) {
    auto f = run(text);
    return f ? f->reason : std::string();
  }
};

}  // namespace script_test
