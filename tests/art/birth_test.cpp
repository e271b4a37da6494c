// The birth as the build ships it: the scene holds every piece the level looks up, every clip
// has the labels the script plays, the frame scripts' frames fall inside the segments they belong
// to, and the things a player touches or drops on are big enough.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_library.h"
#include "engine/core/log.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/level/GameSceneBirth.h"
#include "game/utils/DialogTail.h"

#include "art_fixture.h"

namespace {

using namespace art_test;

namespace fs = std::filesystem;
using engine::Clip;
using engine::DisplayObject;
using engine::Point;
using engine::Rect;
using engine::Sprite;

const std::string kTag = "GameSceneBirth";

class BirthArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createSprite("spr_game");
    ASSERT_NE(scene_, nullptr);
  }

  std::shared_ptr<Sprite> scene_;
};

TEST_F(BirthArt, SceneHoldsEveryNamedPieceAndTheFlyingFather) {
  for (const char* n : {"man", "wss", "father", "mom", "beizi"}) EXPECT_NE(scene_->childByName<Clip>(n), nullptr) << n;
  for (const char* n : {"dao", "pipe", "wssRect"}) EXPECT_NE(scene_->childByName<engine::Image>(n), nullptr) << n;
  EXPECT_NE(lib()->getBundle(kTag)->createImage(GameSceneBirth::kFatherFlying), nullptr);
}

TEST_F(BirthArt, ClipsHaveEveryLabelTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"man", {"normal", "attck"}},
      {"wss", {"normal", "jieDao", "getMan", "getManRun", "zhuanshen", "manBirth"}},
      {"father",
       {"normal", "getDao", "getDao2", "getDao3", "getPipe", "xi", "hit", "lan1", "lan2", "kan_man", "kan_man2"}},
      {"mom", {"normal", "angry", "attck"}},
      {"beizi", {"normal", "move"}},
  };
  for (const auto& c : cases) {
    auto* clip = scene_->childByName<Clip>(c.clip);
    ASSERT_NE(clip, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(clip->hasLabel(l)) << c.clip << " " << l;
  }
}

// Frame scripts count clip frames from 1 over the whole timeline: each must land inside the
// segment that is playing when it is meant to fire, or it never fires.
TEST_F(BirthArt, FrameScriptsFallInsideTheirSegments) {
  struct Case {
    const char* clip;
    const char* label;
    std::vector<int> frames;
  } cases[] = {
      {"man", "attck", {30, 34, 57}},
      {"father", "xi", {38, 61}},
  };
  for (const auto& c : cases) {
    auto* clip = scene_->childByName<Clip>(c.clip);
    ASSERT_NE(clip, nullptr) << c.clip;
    const int start = clip->labelFrame(c.label);
    ASSERT_GE(start, 0) << c.label;
    int end = clip->totalFrames();
    for (const auto& l : clip->timeline()->labels())
      if (l.frame > start && l.frame < end) end = l.frame;
    for (int f : c.frames) {
      EXPECT_GE(f - 1, start) << c.clip << " " << c.label << " " << f;
      EXPECT_LT(f - 1, end) << c.clip << " " << c.label << " " << f;
    }
  }
}

TEST_F(BirthArt, TouchTargetsAreBigEnoughAndTheBallStartsOffTheDropZone) {
  for (const char* n : {"man", "dao", "pipe", "wssRect"}) {
    Rect r = scene_->childByName(n)->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
  // Otherwise a plain tap on the ball would already win.
  Rect ball = scene_->childByName("man")->getBounds(scene_.get());
  Rect zone = scene_->childByName("wssRect")->getBounds(scene_.get());
  EXPECT_FALSE(ball.intersects(zone));
  EXPECT_TRUE(zone.contains(scene_->childByName("wss")->getBounds(scene_.get()).center()));
}

// The level hangs the room by the middle of its top edge at y 74; its wall and floor must reach
// both sides of the widest stage (1766) and its bottom (795), centred on the room's middle.
TEST_F(BirthArt, RoomFillsTheWidestStageAroundItsMiddle) {
  const Rect b = scene_->localBounds();
  const float margin = (1766 - 600) / 2.0f;
  EXPECT_NEAR(b.x + b.width / 2, 300, 1);
  EXPECT_LE(b.x, -margin);
  EXPECT_GE(b.x + b.width, 600 + margin);
  EXPECT_EQ(b.y, 0);
  EXPECT_GE(b.y + b.height, 795 - 74);
}

// ---- the level on that bundle ----

class BirthLevel : public LevelHubTest {
 protected:
  void placeLevel() {
    level_ = place<GameSceneBirth>([this](GameSceneBirth& l) { return (scene_ = findScene(l)) != nullptr; });
  }
  static Sprite* findScene(GameSceneBirth& level) {
    for (const auto& c : level.children())
      if (auto* s = dynamic_cast<Sprite*>(c.get()); s && s->childByName("wss")) return s;
    return nullptr;
  }
  Clip* shownBubble() const {
    for (const auto& c : scene_->children())
      if (auto* b = dynamic_cast<Clip*>(c.get()); b && b->shown() && b->childByName("word")) return b;
    return nullptr;
  }
  void press(const char* name) {
    const auto p = scene_->childByName(name)->getBounds(nullptr).center();
    app()->injectTouch(1, engine::TouchPhase::Began, p.x, p.y);
    tick();
  }
  std::shared_ptr<GameSceneBirth> level_;
  Sprite* scene_ = nullptr;
};

// Each bubble's tail ends on its speaker, in the top part of him, and the bubble stays on the
// 16:9 stage.
TEST_F(BirthLevel, EveryBubblePointsAtItsSpeaker) {
  struct Case {
    const char* touch;
    double seconds;
    const char* speaker;
  } cases[] = {
      {"dao", 0.6, "father"},   // 给我出来吧！
      {"dao", 2.7, "wss"},      // 刀下留人！
      {"pipe", 2.5, "mom"},     // 叫你想办法，你却在抽事后烟？
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.touch) + " " + c.speaker);
    ASSERT_NO_FATAL_FAILURE(placeLevel());
    press(c.touch);
    tick(static_cast<int>(c.seconds * 60));
    Clip* bubble = shownBubble();
    ASSERT_NE(bubble, nullptr);
    const Point tip = bubble->localToGlobal(dialogTailTip(*bubble));
    const Rect who = scene_->childByName(c.speaker)->getBounds(nullptr);
    EXPECT_GE(tip.x, who.x);
    EXPECT_LE(tip.x, who.x + who.width);
    EXPECT_GE(tip.y, who.y - 10);
    EXPECT_LE(tip.y, who.y + who.height / 3);
    const Rect b = bubble->getBounds(nullptr);
    EXPECT_GE(b.x, 0);
    EXPECT_LE(b.x + b.width, 1413);
    EXPECT_GE(b.y, 0);
    clear();
  }
}

// The glow round Uncle Wang shows where to bring the ball, and goes once it has been handed over.
TEST_F(BirthLevel, TheDropZoneGoesOnceTheBallIsHandedOver) {
  ASSERT_NO_FATAL_FAILURE(placeLevel());
  DisplayObject* zone = scene_->childByName("wssRect");
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(zone->shown());
  const auto from = scene_->childByName("man")->getBounds(nullptr).center();
  const auto to = zone->getBounds(nullptr).center();
  app()->injectTouch(1, engine::TouchPhase::Began, from.x, from.y);
  tick();
  for (int i = 1; i <= 10; ++i) {
    app()->injectTouch(1, engine::TouchPhase::Moved, from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10);
    tick();
  }
  app()->injectTouch(1, engine::TouchPhase::Ended, to.x, to.y);
  tick();
  EXPECT_FALSE(zone->shown());
}

}  // namespace
