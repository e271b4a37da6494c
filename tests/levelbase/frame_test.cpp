// The frame pass: frame scripts, per-frame nodes, the depth group, name tags and the highlight.
#include <cmath>

#include "engine/display/image.h"
#include "game/utils/NameTips.h"
#include "level_fixture.h"

using namespace engine;

namespace {

struct FramePass : LevelFixture {
  std::shared_ptr<GameSceneTestLevel> level;
  void SetUp() override {
    LevelFixture::SetUp();
    level = startLevel();
  }
  // A clip of the level's bundle placed in the level: "hero" has 41 frames and plays once,
  // "loop" has 10 and loops. Both advance one frame per tick.
  std::shared_ptr<Clip> clip(const std::string& name) {
    auto c = level->createClip(name);
    EXPECT_TRUE(c) << name;
    if (c) level->addChild(c);
    return c;
  }
};

TEST_F(FramePass, AScriptRunsOnceEachTimeThePassSeesItsFrame) {
  auto once = clip("hero");
  auto looping = clip("loop");
  std::vector<int> seen;
  int loops = 0;
  level->addScript(once, 18, [&] { seen.push_back(once->currentFrame()); });
  level->addScript(looping, 3, [&] { ++loops; });
  seconds(1);  // 60 frames: the first clip ends at 40 and stays there
  EXPECT_EQ(seen, std::vector<int>{17});
  EXPECT_EQ(loops, 6);
}

TEST_F(FramePass, OnlyTheFirstScriptOfAFrameRunsUntilItIsRemoved) {
  auto c = clip("hero");
  std::vector<std::string> runs;
  level->addScript(c, 5, [&] { runs.push_back("first"); });
  level->addScript(c, 5, [&] { runs.push_back("second"); });
  seconds(1);
  level->removeScript(c.get(), 5);
  c->gotoAndPlay(0);
  seconds(1);
  EXPECT_EQ(runs, (std::vector<std::string>{"first", "second"}));
  level->removeScript(c.get(), 5);
  EXPECT_FALSE(level->hasScript(c.get()));  // the last script gone: the entry goes too
  level->removeScript(c.get(), 9);           // nothing left: ignored
}

TEST_F(FramePass, AClipStoppedOnItsScriptedFrameRunsItOnce) {
  auto c = clip("hero");
  int runs = 0;
  level->addScript(c.get(), 10, [&] {
    ++runs;
    c->stop();
  });
  seconds(1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(c->currentFrame(), 9);
}

TEST_F(FramePass, ScriptsMayAddAndRemoveScriptsWhileThePassRuns) {
  auto a = clip("hero");
  auto b = clip("hero");
  auto stopped = clip("hero");
  stopped->gotoAndStop(3);
  std::vector<std::string> runs;
  level->addScript(a, 5, [&] {
    runs.push_back("a5");
    level->addScript(a, 10, [&] { runs.push_back("a10"); });           // later in the same play
    level->addScript(stopped, 4, [&] { runs.push_back("stopped4"); });  // new entry, clip already there
    level->removeScript(b.get());                                      // b's own script never runs
  });
  level->addScript(b, 7, [&] { runs.push_back("b7"); });
  level->addScript(a, 20, [&] {
    runs.push_back("a20");
    level->removeScript(a.get());  // everything of a, from inside its own script
  });
  seconds(1);
  a->gotoAndPlay(0);
  seconds(1);
  EXPECT_EQ(runs, (std::vector<std::string>{"a5", "stopped4", "a10", "a20"}));
}

TEST_F(FramePass, ALoopingClipsScriptWaitsWhileTheClockIsFrozen) {
  auto c = clip("loop");
  int runs = 0;
  level->addScript(c, 3, [&] { ++runs; });
  seconds(0.5);
  const int before = runs;
  app->juggler().setTimeScale(0);  // a pause overlay is up: clips go on, the pass does not
  seconds(0.5);
  EXPECT_EQ(runs, before);
  app->juggler().setTimeScale(1);
  int guard = 0;
  while (c->currentFrame() != 2 && guard++ < 20) tick();
  EXPECT_EQ(runs, before + 1);
}

TEST_F(FramePass, DepthGroupKeepsTheBlockOfItsLowestMember) {
  auto box = std::make_shared<Sprite>();
  level->addChild(box);
  std::vector<std::shared_ptr<Quad>> q;
  for (int i = 0; i < 10; ++i) {
    q.push_back(std::make_shared<Quad>(10, 10));
    box->addChild(q.back());
  }
  q[4]->setY(300);
  q[7]->setY(100);
  q[9]->setY(200);
  level->pushAutoChindIndex(q[4]);
  level->pushAutoChindIndex(q[7]);
  level->pushAutoChindIndex(q[9]);
  level->pushAutoChindIndex(std::make_shared<Quad>(1, 1));  // no parent: skipped
  tick();
  EXPECT_EQ(box->childIndex(q[7].get()), 4);
  EXPECT_EQ(box->childIndex(q[9].get()), 5);
  EXPECT_EQ(box->childIndex(q[4].get()), 6);
  q[7]->setY(900);  // walks down the screen: now drawn in front
  tick();
  EXPECT_EQ(box->childIndex(q[7].get()), 6);
  EXPECT_EQ(LevelRef::sort(q[4].get(), q[9].get()), 1);
}

TEST_F(FramePass, HighlightPulsesWithAPeriodOf26Frames) {
  auto a = std::make_shared<Quad>(10, 10), b = std::make_shared<Quad>(10, 10);
  level->addChild(a);
  level->obvious({a});
  level->obvious({b});  // one highlight at a time
  std::vector<int> tops, bottoms;
  double prev = level->lightValue();
  bool rising = true;
  for (int frame = 1; frame <= 80; ++frame) {
    int passes = level->gameTimeMath;
    tick();
    ASSERT_EQ(level->gameTimeMath, passes + 1);
    double v = level->lightValue();
    EXPECT_FLOAT_EQ(a->brightness(), static_cast<float>(v));
    if (rising && v < prev) tops.push_back(frame - 1);
    if (!rising && v > prev) bottoms.push_back(frame - 1);
    rising = v > prev;
    prev = v;
  }
  ASSERT_GE(tops.size(), 2u);
  EXPECT_EQ(tops[1] - tops[0], 26);
  ASSERT_GE(bottoms.size(), 2u);
  EXPECT_EQ(bottoms[1] - bottoms[0], 26);
  EXPECT_EQ(b->brightness(), 0);
  level->unobvious();
  EXPECT_EQ(a->brightness(), 0);
}

TEST_F(FramePass, HighlightValuesFromTheFirstPass) {
  // 0.05 steps: up to 0.6 in 12 passes, down to -0.05 in 13, up again in 13.
  auto bare = std::make_shared<LevelRef>("Bare");  // no files: starts inside the add
  Game::root->addChild(bare);
  ASSERT_EQ(bare->gameTimeMath, 0);
  std::vector<double> v;
  for (int i = 0; i < 38; ++i) {
    tick();
    v.push_back(bare->lightValue());
  }
  EXPECT_NEAR(v[11], 0.6, 1e-9);
  EXPECT_NEAR(v[24], -0.05, 1e-9);
  EXPECT_NEAR(v[37], 0.6, 1e-9);
  EXPECT_GT(v[23], 0);
}

struct Counter : Quad, LevelFrameNode {
  Counter(std::vector<std::string>* log, std::string name) : Quad(1, 1), log_(log), name_(std::move(name)) {}
  void onFrame() override {
    log_->push_back(name_);
    if (then) then();
  }
  std::function<void()> then;
  std::vector<std::string>* log_;
  std::string name_;
};

TEST_F(FramePass, PerFrameNodesRunInListOrderAndLeaveAtOnce) {
  std::vector<std::string> calls;
  auto a = std::make_shared<Counter>(&calls, "a");
  auto b = std::make_shared<Counter>(&calls, "b");
  auto c = std::make_shared<Counter>(&calls, "c");
  level->addToFrame(a);
  level->addToFrame(b);
  level->addToFrame(c);
  level->addToFrame(std::make_shared<Quad>(1, 1));  // no onFrame: left alone
  a->then = [&] { level->removeToFrame(c.get()); };
  tick();
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
  level->removeToFrame(b);
  level->removeToFrame(b);  // not in the list: ignored
  calls.clear();
  tick();
  EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

TEST_F(FramePass, NameTagSitsOnItsObjectAndStaysNextToItInDepth) {
  auto box = std::make_shared<Sprite>();
  level->addChild(box);
  auto hero = std::make_shared<Quad>(40, 100);
  hero->setPivot(20, 50);
  hero->setPosition(100, 200);  // bounds from (80, 150), 40 wide
  box->addChild(std::make_shared<Quad>(5, 5));
  box->addChild(hero);
  box->addChild(std::make_shared<Quad>(5, 5));
  auto tag = level->addNameToDisplay(hero, "兔兔");
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->x(), 100);
  EXPECT_EQ(tag->y(), 150);
  EXPECT_EQ(level->getNameTips(hero.get()), tag);
  for (int i = 0; i < 4; ++i) {
    hero->setX(hero->x() + 10);
    tick();
    EXPECT_EQ(std::abs(box->childIndex(tag.get()) - box->childIndex(hero.get())), 1);
    EXPECT_EQ(tag->x(), hero->x());
  }
  level->updateNameTipsPoint(hero.get(), 0, 0);  // a new offset from here on
  hero->setX(hero->x() + 5);
  tick();
  EXPECT_EQ(tag->x(), 5);
  LogCapture cap;
  level->updateNameTipsPoint(box.get(), 1, 1);
  EXPECT_FALSE(cap.lines().empty());
  level->removeNameTips(hero.get());
  EXPECT_FALSE(tag->parent());
  EXPECT_FALSE(level->getNameTips(hero.get()));
}

}  // namespace
