// The money tree as the build ships it: the scene sprite holds every instance name and label the
// level plays, the frames its scripts wait for lie inside the labels they belong to, the things a
// player touches are big enough and lie above what they overlap, and the tree keeps one ingot
// node across its labels, so hiding it holds whatever the tree plays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "art_fixture.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"

namespace {

using namespace art_test;
using engine::Clip;
using engine::DisplayObject;
using engine::Rect;
using engine::Sprite;

const std::string kTag = "GameSceneNineteen";

class MoneyTreeArt : public BundleSuite {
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

TEST_F(MoneyTreeArt, SceneHoldsEveryNamedPieceWithTheLabelsTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"xiaotovu", {"normal", "xmove", "haipa", "pa", "ku3", "jian", "diu1", "diu2", "ku2", "sjmove", "sao", "happy"}},
      {"tree", {"normal", "yao"}},
      {"iPhone", {"normal", "shu", "hb", "open"}},
      {"pelice", {"no", "move", "zhan", "zhua"}},
      {"shitou", {"normal", "diu", "diu2", "diaodi"}},
      {"yuanbao", {"normal"}},
  };
  for (const auto& c : cases) {
    Clip* k = clip(c.clip);
    ASSERT_NE(k, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(k->hasLabel(l)) << c.clip << " " << l;
  }
  for (const char* n : {"select", "code"}) EXPECT_NE(scene_->childByName<engine::Image>(n), nullptr) << n;
  EXPECT_NE(clip("tree")->childByName<engine::Image>("treeYuanbao"), nullptr);
}

// Frame scripts count from 1 over the whole clip: the ingot hides at 86 and the hero cries at
// 130, both while "pa" plays.
TEST_F(MoneyTreeArt, ClimbFramesFallInsideTheClimb) {
  Clip* hero = clip("xiaotovu");
  for (int frame : {86, 130}) {
    EXPECT_GE(frame - 1, hero->labelFrame("pa")) << frame;
    EXPECT_LE(frame - 1, segmentEnd(hero, "pa")) << frame;
  }
}

TEST_F(MoneyTreeArt, TouchTargetsAreBigEnoughAndOnTop) {
  clip("xiaotovu")->gotoAndStop("normal");
  clip("shitou")->gotoAndStop("normal");
  for (const char* n : {"xiaotovu", "shitou", "code", "select"}) {
    Rect r = scene_->childByName(n)->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
  // The crown's touch area lies under the code, the stone and the hero, and over the tree.
  const int crown = scene_->childIndex(scene_->childByName("select"));
  EXPECT_GT(crown, scene_->childIndex(clip("tree")));
  for (const char* n : {"code", "shitou", "xiaotovu"}) EXPECT_GT(scene_->childIndex(scene_->childByName(n)), crown) << n;
  // At the start the hero covers neither the stone nor the code.
  Rect hero = clip("xiaotovu")->getBounds(scene_.get());
  for (const char* n : {"shitou", "code"}) EXPECT_FALSE(hero.intersects(scene_->childByName(n)->getBounds(scene_.get()))) << n;
}

TEST_F(MoneyTreeArt, TheTreeKeepsOneIngotNodeWhileShaken) {
  Clip* tree = clip("tree");
  tree->gotoAndStop("normal");
  DisplayObject* resting = tree->childByName("treeYuanbao");
  ASSERT_NE(resting, nullptr);
  tree->gotoAndStop("yao");
  EXPECT_EQ(tree->childByName("treeYuanbao"), resting);
  tree->gotoAndStop(tree->labelFrame("yao") + 60);
  EXPECT_EQ(tree->childByName("treeYuanbao"), resting);
}

}  // namespace
