/*
 * Drives screen changes through the hub in a headless fixture and checks what the curtain, the new
 * screen and the saved play time do on the way. Probe stands in for a real screen: it appends its
 * data, init and closed calls to one static list, and the tests read that list to learn the order
 * of events. Game::startClass begins a change, and the ticks that follow carry it on. The later
 * tests use the same steps for the level catalogue, the time account and the toast.
 */
#include "engine/core/log.h"
#include "game/GameStart.h"
#include "game/LevelRef.h"
#include "game/level/Include.h"
#include "game/utils/GameTips.h"
#include "game_fixture.h"

using namespace engine;

namespace {

// A screen that records when it was built and told the curtain had opened.
struct Probe : ToolsRef {
  const char* className() const override { return "Probe"; }
  // The list is a function-local static, so it outlives the Probe that wrote to it and can be read
  // after that screen is gone.
  static std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
  }
  std::string tag;
  void onData(const DataList& d) override {
    // A first item of another type makes any_cast throw, so callers wrap the text in std::string;
    // a bare literal would be held as const char*.
    if (!d.empty()) tag = std::any_cast<std::string>(d[0]);
    events().push_back("data:" + tag);
  }
  void onInit() override { events().push_back("init:" + tag); }
  void onClosed() override { events().push_back("closed:" + tag); }
};

const ClassInfo& probeClass() {
  // The static reference registers the class once, on the first call, and later calls hand
  // startClass the same ClassInfo.
  static const ClassInfo& c = ClassInfo::add({"Probe", "test.Probe", [] { return std::make_shared<Probe>(); }});
  return c;
}

// Searches from the last child, the topmost, downwards. Children that aren't a ToolsRef are passed
// over, as is the curtain.
std::string topClass() {
  for (int i = Game::root->numChildren() - 1; i >= 0; --i)
    if (auto* t = dynamic_cast<ToolsRef*>(Game::root->childAt(i)); t && t != Game::cloud.get()) return t->className();
  return "";
}

struct Navigation : GameFixture {
  void SetUp() override {
    GameFixture::SetUp();
    // The events of the previous test in this process would otherwise still be in the static list.
    Probe::events().clear();
  }
};

TEST_F(Navigation, FirstStartClassUncoversWithoutACoveringPhase) {
  Game::startClass(&probeClass(), {std::any(std::string("a"))});
  ASSERT_TRUE(Game::cloud);
  // Built at once, on the same turn.
  EXPECT_EQ(Probe::events(), (std::vector<std::string>{"data:a", "init:a"}));
  // "close" is the label of the uncovering half and "open" that of the covering half, so the
  // curtain is uncovering here before a single tick has run.
  EXPECT_EQ(Game::cloud->_curtainClip->currentLabel(), "close");
  seconds(2);
  EXPECT_EQ(Probe::events().back(), "closed:a");
  EXPECT_FALSE(Game::cloud->isOpen());
}

TEST_F(Navigation, CurtainBlocksTouchesOnlyUntilTheCoveredCallbackReturned) {
  Game::startClass(&probeClass(), {std::any(std::string("a"))});
  seconds(2);
  EXPECT_FALSE(Game::cloud->touchable());
  Game::startClass(&probeClass(), {std::any(std::string("b"))});
  EXPECT_TRUE(Game::cloud->touchable());
  EXPECT_TRUE(Game::cloud->isOpen());
  int guard = 0;
  // Stops on the tick that builds b, and after 600 ticks at the latest, so a change that never
  // completes can't hang the test.
  while (std::find(Probe::events().begin(), Probe::events().end(), "init:b") == Probe::events().end() && guard++ < 600)
    tick();
  // The new screen is built and "close" plays; touches already pass.
  EXPECT_FALSE(Game::cloud->touchable());
  EXPECT_EQ(Game::cloud->_curtainClip->currentLabel(), "close");
}

TEST_F(Navigation, ANodePlacedWhileCoveringForAChangeDoesNotUncover) {
  Game::startClass(&probeClass(), {std::any(std::string("a"))});
  seconds(2);
  Game::startClass(&probeClass(), {std::any(std::string("b"))});
  tick(3);
  ASSERT_EQ(Game::cloud->_curtainClip->currentLabel(), "open");
  // Joins the root while the curtain is still covering. If this started the uncovering, the old
  // screen would show again before b is built.
  Game::pushClass(&probeClass(), DataList{std::any(std::string("late"))});  // e.g. a loss card
  EXPECT_EQ(Game::cloud->_curtainClip->currentLabel(), "open");
  int guard = 0;
  while (std::find(Probe::events().begin(), Probe::events().end(), "init:b") == Probe::events().end() && guard++ < 600)
    tick();
  EXPECT_EQ(topClass(), "Probe");
  EXPECT_EQ(Game::cloud->_curtainClip->currentLabel(), "close");
}

TEST_F(Navigation, TwoStartClassCallsOnOneTurnBuildOnlyTheSecond) {
  Game::startClass(&probeClass(), {std::any(std::string("a"))});
  seconds(2);
  Probe::events().clear();
  Game::startClass(&probeClass(), {std::any(std::string("b"))});
  // No tick runs between the two calls, so the covered callback of b is still pending when c
  // arrives.
  Game::startClass(&probeClass(), {std::any(std::string("c"))});
  seconds(3);
  // Both are constructed with their data; only the second covered callback builds.
  EXPECT_EQ(std::count(Probe::events().begin(), Probe::events().end(), "init:b"), 0);
  EXPECT_EQ(std::count(Probe::events().begin(), Probe::events().end(), "init:c"), 1);
}

TEST_F(Navigation, CoveredCallbackRunsAfterAPendingUncoveredOne) {
  Game::startClass(&probeClass(), {std::any(std::string("a"))});
  seconds(2);
  std::vector<std::string> order;
  Game::cloud->close([&] { order.push_back("uncovered"); });  // idle curtain: only recorded
  // Starts covering while the callback given to close still waits; that one has to run first.
  Game::cloud->reset([&] { order.push_back("covered"); });
  seconds(2);
  EXPECT_EQ(order, (std::vector<std::string>{"uncovered", "covered"}));
}

TEST_F(Navigation, NextLevelWalksTheCatalogueToTheAllPassScreenAfterPosition23) {
  Include::registerAll();
  // The lambda is called on the spot and writes one level per tag, in the order of
  // Include::tags(), so a level's catalogue position is its index there.
  writeAsset("level.xml", [] {
    std::string x = "<levels>";
    for (auto& t : Include::tags()) x += "<level class=\"" + t + "\" name=\"n\"/>";
    return x + "</levels>";
  }());
  loadOthers({"level.xml"});
  Game::initLevelConfig(assets->others().getXml("level"));
  Game::startClass(&probeClass(), {std::any(std::string("x"))});
  seconds(2);
  Game::startGame("GameSceneVillageGod");
  seconds(2);
  ASSERT_TRUE(Game::level());
  EXPECT_EQ(Game::level()->levelTag(), "GameSceneVillageGod");
  EXPECT_EQ(Game::read("currentLevelClass").string(), "GameSceneVillageGod");
  LogCapture cap;
  Game::nextLevel();
  seconds(2);
  EXPECT_TRUE(cap.contains("你已全通关！"));
  EXPECT_EQ(topClass(), "GameAllPass");

  Game::startGame("GameSceneHelpMother");  // position 11
  seconds(2);
  // The capture still holds the all-passed line of the first walk, which would make the
  // EXPECT_FALSE below fail.
  cap.clear();
  Game::nextLevel();
  seconds(2);
  EXPECT_FALSE(cap.contains("你已全通关！"));
  EXPECT_EQ(topClass(), "GameReady");
}

TEST_F(Navigation, PlayTimeIsAccountedPerChangeAndStopsAfterAllPass) {
  Game::save("initTime", Game::now());
  seconds(10);
  Game::startClass(&probeClass(), {std::any(std::string("a"))});
  EXPECT_NEAR(Game::readNumber("gameTime"), 10000, 50);
  seconds(5);
  // The account restarts at each change: 10 s give 10000 and 5 s more give 15000. Were initTime
  // left at the start, this change would add 15000 and reach 25000.
  Game::startClass(&probeClass(), {std::any(std::string("b"))});
  EXPECT_NEAR(Game::readNumber("gameTime"), 15000, 50);
  Game::save("isAllPass", true);
  double before = Game::readNumber("gameTime"), init = Game::readNumber("initTime");
  seconds(5);
  Game::startClass(&probeClass(), {std::any(std::string("c"))});
  EXPECT_EQ(Game::readNumber("gameTime"), before);
  EXPECT_EQ(Game::readNumber("initTime"), init);
}

TEST_F(Navigation, ToastIsDroppedWhileShowingAndFreezesWithTheClock) {
  Game::startClass(&probeClass(), {std::any(std::string("a"))});
  seconds(2);
  Game::showMessage("购买成功");
  ASSERT_TRUE(Game::_tips && Game::_tips->onStage());
  Game::showMessage("购买失败");
  EXPECT_EQ(Game::_tips->message(), "购买成功");
  seconds(1);
  // One second of the toast has played when the clock stops, and ten seconds of ticks leave it
  // where it was. After the clock runs again, 1.6 s more, 2.6 s in all, take it off the stage.
  app->juggler().setTimeScale(0);
  float y = Game::_tips->y();
  seconds(10);
  EXPECT_TRUE(Game::_tips->onStage());
  EXPECT_EQ(Game::_tips->y(), y);
  app->juggler().setTimeScale(1);
  seconds(1.6);
  EXPECT_FALSE(Game::_tips->onStage());
  Game::showMessage("分享成功");
  EXPECT_EQ(Game::_tips->message(), "分享成功");
}

}  // namespace
