// White tiger cave as the build ships it: the bundle holds every symbol, instance name and label
// the level asks for, with touch targets of a usable size; then the level itself on that bundle,
// in a headless hub, for what play scripts cannot see (the mark's opacity, several fingers, the
// hero's tilt) and for a missing bundle.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_library.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "engine/platform/app.h"
#include "game/Game.h"
#include "game/level/GameSceneWhiteTiger.h"
#include "game/utils/TovuSDKConfig.h"
#include "sdk/TovuSDK.h"
#include "art_fixture.h"

namespace {

using namespace art_test;

namespace fs = std::filesystem;
using engine::Clip;
using engine::DisplayObject;
using engine::Point;
using engine::Rect;
using engine::Sprite;
using engine::TouchPhase;

const std::string kTag = "GameSceneWhiteTiger";

// First shown node of that instance name below `n` (depth first), or null.
DisplayObject* find(DisplayObject* n, const std::string& name) {
  // A hidden node ends the search for its whole branch, so a shown child under a hidden parent is
  // not found either.
  if (!n || !n->shown()) return nullptr;
  if (n->hasName(name)) return n;
  if (!n->isContainer()) return nullptr;
  for (const auto& c : static_cast<Sprite*>(n)->children())
    if (DisplayObject* hit = find(c.get(), name)) return hit;
  return nullptr;
}

// The shown child of that name, for clips whose pools hold several.
DisplayObject* shownChild(Clip& c, const std::string& name) {
  // Looks at direct children only. Stopping at the first child of that name could return one the
  // current frame keeps hidden, so hidden ones are passed over.
  for (const auto& ch : c.children())
    if (ch->hasName(name) && ch->shown()) return ch.get();
  return nullptr;
}

// ---- the bundle ----

class WhiteTigerArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}}); }
  // The bundle is loaded once for the suite, but the scene is made anew for each test, so a clip
  // posed by one test does not carry over to the next. The wrapper is needed because a fatal
  // failure inside requireLoaded() returns only from that function.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createSprite("spr_gameScene");
    ASSERT_NE(scene_, nullptr);
  }

  std::shared_ptr<Sprite> scene_;
};

TEST_F(WhiteTigerArt, SceneHoldsEveryNamedPieceOfTheRightKind) {
  EXPECT_NE(scene_->childByName<Clip>("tovu"), nullptr);
  EXPECT_NE(scene_->childByName<Clip>("tiger"), nullptr);
  for (const char* n : {"logo", "cao", "teng1", "teng2", "cao1"})
    EXPECT_NE(scene_->childByName<engine::Image>(n), nullptr) << n;
  auto* tiger = scene_->childByName<Clip>("tiger");
  ASSERT_NE(tiger, nullptr);
  EXPECT_NE(tiger->childByName<engine::Image>("hu"), nullptr);
  EXPECT_NE(lib()->getBundle(kTag)->createImage("img_zhua"), nullptr);
}

TEST_F(WhiteTigerArt, ClipsHaveEveryLabelTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"tovu", {"standby", "rightLook", "leftLook", "pa", "die", "pull", "liao", "fly", "CrightLook", "Creng", "smile",
                "walk"}},
      {"tiger", {"standby", "angry", "penti", "cat", "run", "zhua"}},
  };
  for (const auto& c : cases) {
    auto* clip = scene_->childByName<Clip>(c.clip);
    ASSERT_NE(clip, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(clip->hasLabel(l)) << c.clip << " " << l;
  }
}

TEST_F(WhiteTigerArt, TouchTargetsAreBigEnoughAndWhiskersStayWithTheCat) {
  for (const char* n : {"logo", "cao", "teng2"}) {
    Rect r = scene_->childByName(n)->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
  // The whiskers answer in the tiger's pose and, after the change, in the cat's.
  auto* tiger = scene_->childByName<Clip>("tiger");
  // Each pose may show a different child called "hu", so the clip is moved to the label first and
  // the shown child looked up afterwards, never kept from one pass to the next.
  for (const char* label : {"standby", "cat"}) {
    tiger->gotoAndStop(label);
    DisplayObject* hu = shownChild(*tiger, "hu");
    ASSERT_NE(hu, nullptr) << label;
    Rect r = hu->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << label;
    EXPECT_GE(r.height, 30) << label;  // thin whiskers; wide enough to grab
  }
  // The mark sits on the dozing tiger's head.
  tiger->gotoAndStop("standby");
  // The loop left the tiger in the cat's pose, hence the return to "standby" before measuring.
  // Both boxes are in scene coordinates, and `head` is the box of the whole clip.
  Rect logo = scene_->childByName("logo")->getBounds(scene_.get());
  Rect head = tiger->getBounds(scene_.get());
  EXPECT_TRUE(head.contains(logo.center()));
}

// ---- the level on that bundle ----

class WhiteTigerLevel : public ::testing::Test {
 public:
  void SetUp() override {
    // Checked before anything starts, so a missing asset is reported by name instead of as a load
    // that runs into the time limit.
    const std::string missing = missingOf(commonFiles()) + missingOf(bundleFiles(kTag));
    ASSERT_TRUE(missing.empty()) << "build the assets first; missing: " << missing;
    start(kAssets);
  }

  // Builds a whole headless hub around the given asset folder. The app and the library must exist
  // before the Game pointers are set to them, and the root must be on the stage before initRoot. A
  // test may call this again after TearDown() to run on another folder.
  void start(const std::string& assetDir) {
    // Static, so the generator is seeded once per process and each later start draws a new number:
    // every hub gets a store folder of its own.
    static std::mt19937 rng(std::random_device{}());
    dir_ = fs::temp_directory_path() / ("tovu-whitetiger-" + std::to_string(rng()));
    fs::create_directories(dir_);
    app_ = engine::App::create({.mode = engine::App::Mode::Headless, .width = 1920, .height = 1080, .gl = false});
    engine::Mixer::instance().start("record");
    // The mixer is a singleton that outlives each test; records left by an earlier one would be
    // counted by plays().
    engine::Mixer::instance().clearRecords();
    assets_ = std::make_unique<engine::AssetLibrary>(assetDir);
    Game::app = app_.get();
    Game::assets = assets_.get();
    Game::openStore(dir_.string());
    // Game time follows the ticks and not the wall clock: 60 ticks move it on by 1000 ms however
    // long they take to run.
    Game::clock = [this] { return 1.7e12 + app_->ticks() * 1000.0 / 60; };
    TovuSDKConfig::resetForTests();
    TovuSDK::resetForTests();
    auto root = std::make_shared<ToolsRef>();
    app_->stage().addChild(root);
    Game::initRoot(root);
    // Only the real asset folder has the common menu's files; a start on an empty folder goes
    // without them.
    if (assetDir == kAssets) {
      assets_->enqueueBundle("LevelCommonMenu", commonFiles(), 60);
      bool done = false;
      // `done` latches: once progress has reached 1, a later call with a smaller value cannot take
      // it back.
      assets_->loadQueue([&](double p) { done = done || p >= 1; });
      ASSERT_TRUE(waitFor([&] { return done; }));
    }
  }

  // Takes the hub down in reverse: the level goes first, then the Game's state, and the Game's
  // pointers are cleared before the library and the app they point to are destroyed. The clock
  // goes too, as it captures this fixture and reads app_.
  void TearDown() override {
    level_.reset();
    Game::shutdown();
    TovuSDKConfig::resetForTests();
    TovuSDK::resetForTests();
    Game::clock = nullptr;
    Game::app = nullptr;
    Game::assets = nullptr;
    assets_.reset();
    engine::Mixer::instance().stopAll();
    app_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      app_->tick();
      assets_->update();
      engine::Mixer::instance().update();
    }
  }
  // Half a tick is added so the cast rounds to the nearest tick instead of cutting off: 0.6 s is
  // 36 ticks, 2.5 s is 150.
  void seconds(double s) { tick(static_cast<int>(s * 60 + 0.5)); }
  // Loading takes real time, so the limit is 20 seconds of wall clock, with a short sleep before
  // each tick. The number of ticks that pass therefore varies from run to run. A condition that
  // already holds costs no tick at all.
  bool waitFor(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      tick();
    }
    return true;
  }

  // The level placed as the hub places one, once its scene stands (or its set-up gave up).
  void placeLevel() {
    level_ = std::make_shared<GameSceneWhiteTiger>();
    Game::root->addChild(level_);
    Game::currentLevel = level_;
    ASSERT_TRUE(waitFor([&] { return node("tovu") != nullptr; }));
    logo_ = node("logo");
  }
  // Takes the level, its HUD and any outcome card off the root.
  void endLevel() {
    // logo_ points into the level's tree without owning it, so it is cleared along with the level.
    // The sound records are emptied so that the next case counts from zero.
    Game::root->removeChildren(true);
    level_.reset();
    logo_ = nullptr;
    engine::Mixer::instance().clearRecords();
  }

  DisplayObject* node(const std::string& name) const { return find(level_.get(), name); }
  // Stage coordinates, as injectTouch takes them. The node must be shown: node() gives null for a
  // hidden or absent one, and it is dereferenced here.
  Point spot(const std::string& name) const { return node(name)->getBounds(nullptr).center(); }

  // One tick per event, so the level sees each one in a frame of its own.
  void touch(int id, TouchPhase phase, Point p) {
    app_->injectTouch(id, phase, p.x, p.y);
    tick();
  }
  void tap(const std::string& name, int id = 1) {
    // Taken once, before the press, so the release lands on the same point even if the press makes
    // the target move or hide.
    Point p = spot(name);
    touch(id, TouchPhase::Began, p);
    touch(id, TouchPhase::Ended, p);
  }
  // One rub of the mark: began, `moves` moves, ended.
  void rub(int moves) {
    Point p = spot("logo");
    touch(1, TouchPhase::Began, p);
    // The offset runs from 1 to 20 and starts over, so every move differs from the one before
    // while the finger stays near the mark's centre.
    for (int i = 0; i < moves; ++i) touch(1, TouchPhase::Moved, {p.x + 1.0f + i % 20, p.y});
    touch(1, TouchPhase::Ended, p);
  }
  static int plays(const std::string& part) {
    int n = 0;
    for (const auto& r : engine::Mixer::instance().records())
      if (r.kind == engine::PlayRecord::Kind::Play && r.sound.find(part) != std::string::npos) ++n;
    return n;
  }

  fs::path dir_;
  std::unique_ptr<engine::App> app_;
  std::unique_ptr<engine::AssetLibrary> assets_;
  std::shared_ptr<GameSceneWhiteTiger> level_;
  DisplayObject* logo_ = nullptr;  // found while shown; kept for when it is hidden
};

TEST_F(WhiteTigerLevel, RubbingCountsEachMoveInDoublePrecision) {
  struct Case {
    std::vector<int> rubs;
    bool cat;
  } cases[] = {
      {{89}, false},      // 0.11: still a tiger
      {{90}, true},       // just under 0.1
      {{60, 29}, false},  // rubs add up ...
      {{60, 30}, true},   // ... to the same threshold
  };
  for (const auto& c : cases) {
    placeLevel();
    // Each move takes 0.01 off the opacity, and lifting the finger between rubs does not give it
    // back: 60 moves leave 0.4, and 30 more reach the threshold.
    for (int moves : c.rubs) rub(moves);
    EXPECT_EQ(level_->isCat(), c.cat) << c.rubs.size() << " rubs, last " << c.rubs.back();
    EXPECT_EQ(plays("tuihua"), c.cat ? 1 : 0);
    EXPECT_FALSE(level_->isGameOver());
    endLevel();
  }
}

TEST_F(WhiteTigerLevel, OpacityStopsAtZeroAndTheChangeHappensOnce) {
  placeLevel();
  Point p = spot("logo");
  touch(1, TouchPhase::Began, p);
  // 150 moves of 0.01 would bring the opacity to -0.5 if nothing stopped it; the check below asks
  // for exactly zero.
  for (int i = 0; i < 150; ++i) touch(1, TouchPhase::Moved, {p.x + 1.0f + i % 20, p.y});
  EXPECT_EQ(level_->logoOpacity(), 0.0);
  EXPECT_FALSE(level_->isCat());  // only the end of a touch changes it
  touch(1, TouchPhase::Ended, p);
  EXPECT_TRUE(level_->isCat());
  seconds(0.6);
  // Read through the kept pointer, since node("logo") no longer finds a hidden mark.
  EXPECT_FALSE(logo_->visible());
  auto* tiger = static_cast<Clip*>(node("tiger"));
  EXPECT_EQ(tiger->currentLabel(), "cat");
  // The end of any touch can trigger the change while the opacity is low enough, so two more taps
  // would play the sound again if the change could repeat.
  tap("tovu");
  tap("tovu");
  EXPECT_EQ(plays("tuihua"), 1);
  EXPECT_FALSE(level_->isGameOver());
}

TEST_F(WhiteTigerLevel, EndOfAnyTouchTurnsTheTigerWhileTheRubbingFingerStaysDown) {
  placeLevel();
  Point p = spot("logo");
  touch(1, TouchPhase::Began, p);
  for (int i = 0; i < 90; ++i) touch(1, TouchPhase::Moved, {p.x + 1.0f + i % 20, p.y});
  EXPECT_FALSE(level_->isCat());
  // A second finger taps the hero, away from the mark. Its release alone sets off the change, and
  // the first finger's release afterwards must not do so again.
  tap("tovu", 2);
  EXPECT_TRUE(level_->isCat());
  touch(1, TouchPhase::Ended, p);
  EXPECT_EQ(plays("tuihua"), 1);
}

TEST_F(WhiteTigerLevel, LossesOnTheVineAndTheGrassRestoreAHalfRubbedMark) {
  struct Case {
    const char* target;
    double opacity;
  } cases[] = {{"teng2", 1.0}, {"cao", 1.0}, {"hu", 0.5}};
  for (const auto& c : cases) {
    placeLevel();
    // Fifty moves leave the mark at 0.5, far from the threshold, so the tiger is still a tiger
    // when the target is tapped. Pulling the whiskers is the one loss here that leaves the mark as
    // it was.
    rub(50);
    ASSERT_NEAR(level_->logoOpacity(), 0.5, 1e-9);
    tap(c.target);
    EXPECT_TRUE(level_->isGameOver()) << c.target;
    EXPECT_NEAR(level_->logoOpacity(), c.opacity, 1e-9) << c.target;
    EXPECT_NEAR(logo_->alpha(), c.opacity, 1e-6) << c.target;
    // Input is closed: rubbing no longer fades the mark.
    rub(10);
    // Were input still open, ten more moves would have taken another 0.1 off.
    EXPECT_NEAR(level_->logoOpacity(), c.opacity, 1e-9) << c.target;
    endLevel();
  }
}

TEST_F(WhiteTigerLevel, TheHeroStaysTiltedOnOddWobblesOnly) {
  struct Case {
    const char* target;
    double at;  // seconds after the touch: climbing, pulling, tickling
    float rotation;
  } cases[] = {{"teng2", 2.5, -0.15f}, {"hu", 2.5, -0.15f}, {"cao", 3.5, 0.0f}};
  for (const auto& c : cases) {
    placeLevel();
    tap(c.target);
    // The moment matters, because the tilt is read in the middle of the animation: 150 ticks after
    // the touch for the vine and the whiskers, 210 for the grass.
    seconds(c.at);
    EXPECT_NEAR(node("tovu")->rotation(), c.rotation, 1e-4) << c.target;
    endLevel();
  }
}

TEST_F(WhiteTigerLevel, EachChainEndsInItsOwnOutcome) {
  struct Case {
    // The table's lambdas reach the helpers through a reference to the base fixture, where
    // protected members would be refused to a test's derived class; this is why the fixture's
    // members are public.
    std::function<void(WhiteTigerLevel&)> play;
    double wait;
    const char* state;
    std::string message;
  } cases[] = {
      {[](WhiteTigerLevel& t) { t.tap("teng2"); }, 6, "ed", "掉下来，还想爬上去？~"},
      {[](WhiteTigerLevel& t) { t.tap("hu"); }, 7, "ed", "老虎的胡须——拔不得！"},
      {[](WhiteTigerLevel& t) { t.tap("cao"); }, 7, "ed", "台风级喷嚏！"},
      {[](WhiteTigerLevel& t) {
         // Ninety moves turn the tiger into a cat, and 0.6 s lets the change finish. The same tap
         // on the grass then leads to another ending than in the case above.
         t.rub(90);
         t.seconds(0.6);
         t.tap("cao");
       },
       10, "ed", "喂喂，给我站住，怎么说我也是只老虎，尊重一下我好吗！"},
  };
  for (const auto& c : cases) {
    placeLevel();
    c.play(*this);
    seconds(c.wait);
    EXPECT_EQ(level_->gameState(), c.state) << c.message;
    EXPECT_EQ(level_->gameMessage(), c.message);
    endLevel();
  }
}

TEST_F(WhiteTigerLevel, WithoutItsBundleTheLevelLogsAndStaysInert) {
  // SetUp() has already started a hub on the real assets, so it is taken down by hand before the
  // second start. The framework calls TearDown() once more at the end, for the new hub.
  TearDown();
  const fs::path empty = fs::temp_directory_path() / "tovu-whitetiger-empty";
  fs::create_directories(empty);
  start(empty.string());
  // Must exist before the level is made, or the line the wait looks for could be logged unheard.
  engine::LogCapture cap;
  level_ = std::make_shared<GameSceneWhiteTiger>();
  Game::root->addChild(level_);
  Game::currentLevel = level_;
  // placeLevel() cannot serve here: it waits for the hero, who never appears without the bundle.
  // The log line marks the point where the set-up has given up.
  ASSERT_TRUE(waitFor([&] { return cap.contains("白虎洞：没有场景 spr_gameScene"); }));
  app_->injectTouch(1, TouchPhase::Began, 300, 300);
  app_->injectTouch(1, TouchPhase::Ended, 300, 300);
  tick(3);
  EXPECT_EQ(level_->gameState(), "");
  EXPECT_FALSE(level_->isGameOver());
  std::error_code ec;
  // The overload with an error code does not throw when the clean-up fails, so a leftover folder
  // cannot fail the test.
  fs::remove_all(empty, ec);
}

}  // namespace
