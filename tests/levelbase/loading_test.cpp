// Loading, start, restart, release and pause of a level.
#include <algorithm>

#include "level_fixture.h"

using namespace engine;

namespace {

// A screen that is not a level. Starting it makes the hub leave the current level, after which
// Game::level() is empty.
struct ProbeScreen : ToolsRef {
  const char* className() const override { return "ProbeScreen"; }
};
const ClassInfo& probeScreen() {
  // The static local registers the class on the first call only; later calls, such as those from a
  // loop, get the same entry back.
  static const ClassInfo& c =
      ClassInfo::add({"ProbeScreen", "test.ProbeScreen", [] { return std::make_shared<ProbeScreen>(); }});
  return c;
}

// A level with no files at all.
struct BareLevel : LevelRef {
  BareLevel() : LevelRef("BareLevel") {}
  // Counts instead of flagging, so a level that started twice would show up as 2.
  int inits = 0;
  void onInit() override { ++inits; }
};

// Runs the hub's covered step (the curtain closes, then the callback builds).
void waitCurtain(LevelFixture& f) { f.seconds(1.5); }

using Loading = LevelFixture;

TEST_F(Loading, BundlePictureIsThePngWhenShippedElseAtfWithOneLogLine) {
  leveltest::writeFile(dir / "assets/Lonely/Lonely.xml", "<TextureAtlas imagePath=\"Lonely.png\"/>");
  struct Case {
    std::string listed;
    bool pngShipped;
    std::string expected;
  };
  const Case cases[] = {
      {"Lonely/Lonely.atf", true, "Lonely/Lonely.png"},
      {"Lonely/Lonely.png", true, "Lonely/Lonely.png"},
      {"Lonely/Lonely.atf", false, "Lonely/Lonely.atf"},
      {"Lonely/Lonely.png", false, "Lonely/Lonely.atf"},
  };
  for (const auto& c : cases) {
    // Removes the PNG of the case before; without this the third case would still find the one
    // written for the second.
    std::filesystem::remove(dir / "assets/Lonely/Lonely.png");
    if (c.pngShipped) leveltest::writeFile(dir / "assets/Lonely/Lonely.png", "png");
    // Must exist before the level is built, because the picture is chosen and logged in the
    // LevelRef constructor.
    LogCapture cap;
    LevelRef level("Lonely", {"Lonely/Lonely.xml", c.listed});
    EXPECT_EQ(level.assetList()[1], c.expected) << c.listed << " shipped " << c.pngShipped;
    int atfLines = static_cast<int>(std::count_if(cap.lines().begin(), cap.lines().end(),
                                                  [](const std::string& l) { return l.rfind("ATF ", 0) == 0; }));
    EXPECT_EQ(atfLines, c.pngShipped ? 0 : 1) << c.listed;
    if (!c.pngShipped) {
      // The line names the PNG that was looked for, even when the list itself asked for the .atf.
      EXPECT_TRUE(cap.contains("ATF Lonely:" + assets->folder() + "/Lonely/Lonely.png")) << c.listed;
    }
  }
}

TEST_F(Loading, NormalPathLoadsTablesSharedSoundsOnceThenBuildsWithHudAndMusic) {
  LogCapture cap;
  Game::startClass(&probeScreen());
  waitCurtain(*this);
  Game::startGame("GameSceneTestLevel");
  // startGame only begins the load, so the build counter is what tells that the scene is there.
  ASSERT_TRUE(tickUntil([] { return GameSceneTestLevel::builds > 0; }));
  auto level = std::dynamic_pointer_cast<GameSceneTestLevel>(Game::level());
  ASSERT_TRUE(level);

  // The curtain showed the percentage of the first phase and is opening now.
  EXPECT_EQ(Game::cloud->_curtainClip->currentLabel(), "close");
  EXPECT_TRUE(assets->getBundle("GameSceneTestLevel"));
  // No tip has been chosen yet, so the text reports the id as null. That differs from the message
  // of a level without a tips table.
  EXPECT_EQ(level->tipsString(), "这是个无效的提示ID[null]，我没办法给你提示。");
  level->setTips("tips1");
  EXPECT_EQ(level->tipsString(), "先看看石头");
  // "common/07" and "common/7" are one file, queued and logged once.
  EXPECT_EQ(std::count(cap.lines().begin(), cap.lines().end(), "CommonSound/common_sound_6.mp3 "), 1);
  EXPECT_TRUE(assets->others().getSound("common_sound_6"));
  EXPECT_TRUE(assets->others().getSound("common_sound_0"));
  // The HUD is above the level; the level's music plays from its start.
  EXPECT_GT(Game::root->childIndex(level->hud()), Game::root->childIndex(level.get()));
  EXPECT_EQ(plays("GameSceneTestLevel"), 1);
  EXPECT_EQ(Game::_currentBGSoundName, "GameSceneTestLevel");
  // The load delays onInit until after the hub has recorded the level. A restart loads nothing and
  // builds inside the add, so there the same flag is false.
  EXPECT_TRUE(level->hubKnewMeAtInit);
}

TEST_F(Loading, EmptyFileListStartsAtOnceWithoutTables) {
  auto level = std::make_shared<BareLevel>();
  LogCapture cap;
  Game::root->addChild(level);
  EXPECT_EQ(level->inits, 1);  // synchronously, inside the add
  EXPECT_FALSE(assets->isLoading());
  // With no sound table there is nothing to look the number up in: the call returns -1 and logs
  // the warning checked next.
  EXPECT_EQ(level->playEffect(1), -1);
  EXPECT_TRUE(cap.contains("警告：未配置sound.xml文件"));
  EXPECT_EQ(level->tipsString(), "亲，你没有配置tips.xml文件喔");
  EXPECT_FALSE(level->tipsIsRight());
}

TEST_F(Loading, RestartBuildsWithoutReloadingAndRestartsTheMusic) {
  Game::startGame("GameSceneTestLevel");
  ASSERT_TRUE(tickUntil([] { return GameSceneTestLevel::builds == 1; }));
  seconds(2);
  // Held to compare identity after the restart: equal pointers mean the same objects were kept,
  // not equal ones loaded again.
  auto bundle = assets->getBundle("GameSceneTestLevel");
  auto sound = assets->others().getXml("sound");
  // Drops the first start's play, so the count of 1 below belongs to the restart alone.
  Mixer::instance().clearRecords();

  Game::reset();
  bool loaded = false;
  // Looks at both loaders in every frame, since one check at the end would miss a load that had
  // already finished. The limit of 600 frames is 10 seconds of game time; if it runs out, the
  // build count is still 1 and the assertion below stops the test.
  for (int i = 0; i < 600 && GameSceneTestLevel::builds == 1; ++i) {
    tick();
    loaded = loaded || assets->isLoading() || assets->others().isLoading();
  }
  ASSERT_EQ(GameSceneTestLevel::builds, 2);
  EXPECT_FALSE(loaded);
  auto level = std::dynamic_pointer_cast<GameSceneTestLevel>(Game::level());
  ASSERT_TRUE(level);
  EXPECT_TRUE(level->isReset());
  EXPECT_FALSE(level->hubKnewMeAtInit);  // the hub records it after the add
  EXPECT_EQ(assets->getBundle("GameSceneTestLevel"), bundle);
  EXPECT_EQ(assets->others().getXml("sound"), sound);
  level->setTips("tips2");
  EXPECT_EQ(level->tipsString(), "把石头拖到目标上");
  // The music starts again from its beginning.
  ASSERT_EQ(plays("GameSceneTestLevel"), 1);
  // The lookup cannot come back empty, because the assertion above has already found one play in
  // the records.
  auto music = std::find_if(Mixer::instance().records().begin(), Mixer::instance().records().end(),
                            [](const PlayRecord& r) { return r.kind == PlayRecord::Kind::Play; });
  EXPECT_EQ(music->startMs, 0);
}

// Bundle, tables and the level's music go in both cases, even though the restarted level did not
// load them itself. Only the shared sounds differ: they go with a level from a normal start and
// stay after a restarted one.
TEST_F(Loading, LeavingReleasesFilesButARestartedLevelKeepsTheSharedSounds) {
  struct Case {
    bool restartFirst;
    bool sharedKept;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    Game::startGame("GameSceneTestLevel");
    // The counter is not reset between the two cases, so the wait compares with its value at this
    // point.
    int before = GameSceneTestLevel::builds;
    ASSERT_TRUE(tickUntil([&] { return GameSceneTestLevel::builds > before; }));
    if (c.restartFirst) {
      Game::reset();
      seconds(2);
      ASSERT_TRUE(Game::level() && Game::level()->isReset());
    }
    Game::startClass(&probeScreen());
    waitCurtain(*this);
    EXPECT_FALSE(Game::level());
    EXPECT_FALSE(assets->getBundle("GameSceneTestLevel")) << c.restartFirst;
    EXPECT_FALSE(assets->others().getXml("sound")) << c.restartFirst;
    EXPECT_FALSE(assets->others().getXml("tips")) << c.restartFirst;
    EXPECT_FALSE(assets->others().getSound("GameSceneTestLevel")) << c.restartFirst;
    EXPECT_EQ(bool(assets->others().getSound("common_sound_6")), c.sharedKept) << c.restartFirst;
    EXPECT_TRUE(assets->others().getSound("ding")) << "the level's own effects stay";
    if (c.sharedKept) {
      // Takes off by hand what the restarted level left, so that a case added after this one would
      // start without the shared sounds.
      assets->others().removeSound("common_sound_6");
      assets->others().removeSound("common_sound_0");
    }
  }
}

TEST_F(Loading, PauseSilencesAndShowsAdvertsEveryNthPauseCountedAcrossLevels) {
  ext->answer("getOnlineString", "pauseHz", "2");
  // The counter is static and outlives a level and a test, so it has to start from 0 here for the
  // advert positions to hold.
  LevelRef::pauseTimes = 0;
  std::vector<size_t> adsAfter;
  auto first = startLevel();
  for (int i = 0; i < 3; ++i) {
    first->pause();
    EXPECT_EQ(Mixer::instance().globalVolume(), 0);
    adsAfter.push_back(ads());
    first->resume();
    EXPECT_EQ(Mixer::instance().globalVolume(), 1);
  }
  first->removeFromParent(true);
  // The fourth pause is this level's first. With "2" as the answer, adverts come at pauses 2 and
  // 4, giving 0, 1, 1, 2, 2; a counter kept per level would show none at the fourth.
  auto second = startLevel();
  for (int i = 0; i < 2; ++i) {
    second->pause();
    adsAfter.push_back(ads());
    second->resume();
  }
  EXPECT_EQ(adsAfter, (std::vector<size_t>{0, 1, 1, 2, 2}));
  // The services hear of all five pauses, with or without an advert.
  EXPECT_EQ(ext->count("pause"), 5u);
  EXPECT_EQ(second->events, (std::vector<std::string>{"init", "stop", "play", "stop", "play"}));
}

TEST_F(Loading, WithoutServicesPausingShowsNoAdvert) {
  useServices(false);
  LevelRef::pauseTimes = 0;
  auto level = startLevel();
  for (int i = 0; i < 4; ++i) {
    level->pause();
    level->resume();
  }
  // Pauses are counted even when no services are there to show anything.
  EXPECT_EQ(LevelRef::pauseTimes, 4);
  EXPECT_EQ(level->events.back(), "play");
}

TEST_F(Loading, ALevelGoneWhilePausedGivesTheSoundBack) {
  for (bool disposedOnly : {false, true}) {
    auto level = startLevel();
    level->pause();
    ASSERT_EQ(Mixer::instance().globalVolume(), 0);
    // Both ways out must restore the volume. Silence is global to the mixer, so a level that left
    // without undoing it would mute whatever comes next.
    if (disposedOnly) level->dispose();  // a shutdown: no removal events
    else level->removeFromParent(true);
    EXPECT_EQ(Mixer::instance().globalVolume(), 1) << disposedOnly;
    EXPECT_FALSE(level->isPause());
    Game::removeAll();
  }
}

// The outcome needs two things, a resumed level and a running clock. The test gives it the clock
// without the resume, then neither, then the resume without the clock, and only at the end both.
TEST_F(Loading, AnOutcomeWaitsWhilePausedAndComesUpAfterResume) {
  auto level = startLevel();
  level->pause();  // the pause overlay is still sliding in: the clock runs
  level->gameOver("等一下");
  int passes = level->gameTimeMath;
  seconds(1);
  EXPECT_GT(level->gameTimeMath, passes);  // frame work goes on
  // The outcome is already noted in the state while it waits; the state becomes "ed" once the
  // overlay is up.
  EXPECT_EQ(level->gameState(), "gameOver");
  EXPECT_FALSE(outcome());
  app->juggler().setTimeScale(0);  // the overlay stopped the clock: no pass at all
  passes = level->gameTimeMath;
  seconds(1);
  EXPECT_EQ(level->gameTimeMath, passes);
  level->resume();
  seconds(0.1);
  EXPECT_FALSE(outcome());
  app->juggler().setTimeScale(1);
  // One pass is enough, so the waiting outcome is picked up by the first frame after the clock
  // runs again.
  tick();
  ASSERT_TRUE(outcome());
  EXPECT_EQ(outcome()->outcomeKind(), "gameOver");
  EXPECT_EQ(outcome()->outcomeMessage(), "等一下");
  EXPECT_EQ(level->gameState(), "ed");
}

TEST_F(Loading, ALevelLeftMidLoadReleasesWhatArrivesAndTheNextOneWaitsForTheLoader) {
  auto level = std::make_shared<GameSceneTestLevel>();
  Game::root->addChild(level);
  EXPECT_TRUE(assets->isLoading());
  level->removeFromParent(true);
  // Drops the test's own pointer too, so the clean-up after the load cannot depend on someone here
  // holding the level.
  level.reset();
  ASSERT_TRUE(tickUntil([&] { return !assets->isLoading() && !assets->others().isLoading(); }));
  // A few more frames after both loaders are idle, leaving time for the files that arrived to be
  // released.
  tick(3);
  EXPECT_FALSE(assets->getBundle("GameSceneTestLevel"));
  EXPECT_FALSE(assets->others().getXml("sound"));
  EXPECT_EQ(GameSceneTestLevel::builds, 0);

  // Left again mid-load, and the next level placed while that load still runs.
  level = std::make_shared<GameSceneTestLevel>();
  Game::root->addChild(level);
  level->removeFromParent(true);
  LogCapture cap;
  // Both levels use the same bundle and table names, so a late release for the one that left could
  // take away what this one needs. The checks below make sure its bundle, tips and scene are all
  // there.
  auto next = startLevel();
  EXPECT_TRUE(cap.contains("等待加载器空闲"));
  EXPECT_TRUE(assets->getBundle("GameSceneTestLevel"));
  next->setTips("tips1");
  EXPECT_EQ(next->tipsString(), "先看看石头");
  EXPECT_TRUE(next->scene);
}

}  // namespace
