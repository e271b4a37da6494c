// The divine bird's egg as the build ships it: the scene sprite holds every instance name and
// label the level plays, the frames its scripts wait for lie inside the labels they belong to,
// and the things a player touches are big enough.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_library.h"
#include "engine/core/log.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/level/GameSceneFourteen.h"
#include "game/utils/DialogTail.h"

#include "art_fixture.h"

namespace {

using namespace art_test;

namespace fs = std::filesystem;
using engine::Clip;
using engine::Point;
using engine::Image;
using engine::Rect;
using engine::Sprite;

const std::string kTag = "GameSceneFourteen";

class DivineEggArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createSprite("spr_game");
    ASSERT_NE(scene_, nullptr);
  }
  Clip* clip(const char* name) const { return scene_->childByName<Clip>(name); }

  std::shared_ptr<Sprite> scene_;
};

TEST_F(DivineEggArt, SceneHoldsEveryNamedPieceWithTheLabelsTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"xiaotovu", {"normal", "fu", "meng3", "jian", "diu1", "diu2", "die", "bao", "baoqi", "ren", "mengbi",
                    "jianjiyi", "xiu", "hei"}},
      {"egg", {"normal", "lie", "light", "beidiu", "chenxiaqu", "sq", "shu"}},
      {"xiaoniao", {"normal", "fei"}},
      {"yan", {"normal"}},
      {"guang", {}},
      {"pen", {"normal"}},
      {"feiji", {"normal", "buding"}},
  };
  for (const auto& c : cases) {
    Clip* k = clip(c.clip);
    ASSERT_NE(k, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(k->hasLabel(l)) << c.clip << " " << l;
  }
  for (const char* n : {"jiyi", "shitou", "yongjian"}) EXPECT_NE(scene_->childByName<Image>(n), nullptr) << n;
}

// Frame scripts count from 1 over the whole clip: each scripted frame must fall inside the
// segment that is playing when the script waits for it.
TEST_F(DivineEggArt, ScriptedFramesFallInsideTheirLabels) {
  struct Case {
    const char* clip;
    const char* label;
    int frame;
  } cases[] = {
      {"egg", "light", 40}, {"egg", "light", 60}, {"egg", "chenxiaqu", 102}, {"pen", "normal", 44},
      {"xiaotovu", "hei", 104},
  };
  for (const auto& c : cases) {
    Clip* k = clip(c.clip);
    ASSERT_NE(k, nullptr) << c.clip;
    EXPECT_GE(c.frame - 1, k->labelFrame(c.label)) << c.clip << " " << c.frame;
    EXPECT_LE(c.frame - 1, art_test::segmentEnd(k, c.label)) << c.clip << " " << c.frame;
  }
}

TEST_F(DivineEggArt, TouchTargetsAreBigEnoughAndApart) {
  clip("xiaotovu")->gotoAndStop("normal");
  clip("egg")->gotoAndStop("normal");
  for (const char* n : {"xiaotovu", "jiyi", "shitou", "yongjian"}) {
    Rect r = scene_->childByName(n)->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
  // At the start the hero must not already lie on the egg, or the first drop would win.
  Rect hero = clip("xiaotovu")->getBounds(scene_.get());
  Rect egg = clip("egg")->getBounds(scene_.get());
  EXPECT_FALSE(hero.intersects(egg));
}

// ---- the level on that bundle ----

class DivineEggLevel : public LevelHubTest {
 protected:
  void placeLevel() {
    level_ = place<GameSceneFourteen>([this](GameSceneFourteen& l) { return (scene_ = findScene(l)) != nullptr; });
  }
  static Sprite* findScene(GameSceneFourteen& level) {
    for (const auto& c : level.children())
      if (auto* s = dynamic_cast<Sprite*>(c.get()); s && s->childByName("egg")) return s;
    return nullptr;
  }
  Clip* shownBubble() const {
    for (const auto& c : scene_->children())
      if (auto* b = dynamic_cast<Clip*>(c.get()); b && b->shown() && b->childByName("word")) return b;
    return nullptr;
  }
  void tap(const char* name) {
    const auto p = scene_->childByName(name)->getBounds(nullptr).center();
    app()->injectTouch(1, engine::TouchPhase::Began, p.x, p.y);
    tick();
    app()->injectTouch(1, engine::TouchPhase::Ended, p.x, p.y);
    tick();
  }
  std::shared_ptr<GameSceneFourteen> level_;
  Sprite* scene_ = nullptr;
};

// The bird speaks from its egg when the stone hits it, the hero when he throws the egg into the
// fire: each bubble's tail ends on the top part of its speaker, and the bird's bubble leaves the
// egg itself in view.
TEST_F(DivineEggLevel, BubblesPointAtTheirSpeakers) {
  struct Case {
    const char* touch;
    double seconds;
    const char* speaker;
  } cases[] = {
      {"shitou", 0.85, "egg"},
      {"yongjian", 2.8, "xiaotovu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.touch);
    ASSERT_NO_FATAL_FAILURE(placeLevel());
    tap(c.touch);
    tick(static_cast<int>(c.seconds * 60));
    Clip* bubble = shownBubble();
    ASSERT_NE(bubble, nullptr);
    const Point tip = bubble->localToGlobal(dialogTailTip(*bubble));
    const Rect who = scene_->childByName(c.speaker)->getBounds(nullptr);
    EXPECT_GE(tip.x, who.x);
    EXPECT_LE(tip.x, who.x + who.width);
    EXPECT_GE(tip.y, who.y - 10);
    EXPECT_LE(tip.y, who.y + who.height / 2);
    if (std::string(c.speaker) == "egg") EXPECT_FALSE(bubble->getBounds(nullptr).contains(who.center()));
    clear();
  }
}

}  // namespace
