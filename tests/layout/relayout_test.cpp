// A window resize lays the screen that is up out again, the same as a screen built at the
// new size, at every aspect ratio from 4:3 to 21:9 and boxed beyond it.
#include <cmath>

#include "engine/display/clip.h"
#include "game/GameAbout.h"
#include "game/GameStart.h"
#include "layout_fixture.h"

namespace layout_test {
namespace {

// Checks that resizing a running game gives the same layout as building the screen at that size. A
// table pairs screen names with functions that open them, and one parameterised test runs each
// entry through the fixture's sizes, comparing named bounds. The remaining tests resize with fixed
// content up: the bare viewport, the curtain, the toast with the level's pause button, and a click
// through the bars. Opening a screen has to end in settle, since bounds read while the curtain or
// a slide still moves would not be comparable.
const ClassInfo* cls(const char* name) {
  const ClassInfo* c = ClassInfo::find(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Opens the screen from wherever the game is; returns with the curtain drawn back.
struct Screen {
  // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::function<void(LayoutFixture&)> open;
};

void startScreen(LayoutFixture& f, const char* name, DataList data = {}) {
  Game::startClass(cls(name), std::move(data));
  f.settle();
}
void startLevel(LayoutFixture& f) {
  Game::startGame("GameSceneFixSky");
  f.settle();
  ASSERT_TRUE(Game::level()) << "the level did not start";
}
// The level has to be up and its curtain gone before the overlay is pushed, hence a settle on both
// sides.
void overLevel(LayoutFixture& f, const char* overlay) {
  startLevel(f);
  Game::pushClass(cls(overlay));
  f.settle();
}

// The intro's argument is wrapped as a std::string because std::any matches only the exact stored
// type; a bare literal would be stored as a const char*.
const std::vector<Screen> kScreens = {
    {"home", [](LayoutFixture& f) { startScreen(f, "game.GameStart"); }},
    {"select", [](LayoutFixture& f) { startScreen(f, "game.view.GameSelect"); }},
    {"intro", [](LayoutFixture& f) { startScreen(f, "game.view.GameReady", {std::any(std::string("GameSceneFixSky"))}); }},
    {"about", [](LayoutFixture& f) { startScreen(f, "game.GameAbout"); }},
    {"allPassed", [](LayoutFixture& f) { startScreen(f, "game.view.GameAllPass"); }},
    {"settings",
     [](LayoutFixture& f) {
       startScreen(f, "game.GameStart");
       Game::pushClass(cls("game.view.GameSettingLayer"));
       f.settle();
     }},
    {"levelWithHud", startLevel},
    {"pause", [](LayoutFixture& f) { overLevel(f, "game.view.GamePauseLayer"); }},
    {"hints", [](LayoutFixture& f) { overLevel(f, "game.view.GameTipsLayer"); }},
    {"shop", [](LayoutFixture& f) { overLevel(f, "game.store.CommonShop"); }},
    {"outcome",
     [](LayoutFixture& f) {
       startLevel(f);
       Game::level()->gameOver("测试");
       // Waits 2.5 * 60 = 150 ticks after the curtain check instead of the usual 90, for the
       // outcome card to come to rest.
       f.settle(2.5);
     }},
};

// GoogleTest finds this by argument lookup and prints the name for a failing parameter, where it
// would otherwise dump the object's bytes.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

struct Relayout : LayoutFixture, ::testing::WithParamInterface<Screen> {};

TEST_P(Relayout, ResizedScreenMatchesOneBuiltAtTheNewSize) {
  const Screen& screen = GetParam();
  for (const Size& to : kSizes) {
    const std::string where = std::string(screen.name) + " at " + std::to_string(to.w) + "x" + std::to_string(to.h);
    resize(to.w, to.h);
    screen.open(*this);
    const auto fresh = namedBounds();
    ASSERT_FALSE(fresh.empty()) << where;

    // The start must differ from the target or the resize would test nothing: 1413x795 is reached
    // from 1060x795, the other sizes from 1413x795.
    const Size from = to.w == 1413 && to.h == 795 ? kSizes[0] : kSizes[1];
    resize(from.w, from.h);
    screen.open(*this);
    const std::string before = top() ? top()->className() : "";
    resize(to.w, to.h);
    // The stage follows at once, before any tick.
    EXPECT_EQ(app->stage().stageWidth(), to.stageW) << where;
    EXPECT_EQ(app->stage().stageHeight(), 795) << where;
    ticks(1);  // the level select culls its pages in its frame pass
    EXPECT_EQ(top() ? top()->className() : "", before) << where << ": the resize changed the screen";
    const auto relaid = namedBounds();
    // Keys carry an occurrence number, such as a second "menu" becoming "menu#1", so nodes sharing
    // a name pair up only if both builds are walked in the same order.
    for (const auto& [name, b] : fresh) {
      auto it = relaid.find(name);
      if (it == relaid.end()) {
        ADD_FAILURE() << where << ": " << name << " is shown when built at this size, not after the resize";
        continue;
      }
      EXPECT_NEAR(it->second.x, b.x, 1.5) << where << ": " << name;
      EXPECT_NEAR(it->second.y, b.y, 1.5) << where << ": " << name;
    }
    expectTargetsOnStage(where);
    expectCovered(where);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, Relayout, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

struct Resize : LayoutFixture {};

TEST_F(Resize, StageSizeAndViewportFollowTheWindow) {
  struct Case {
    int w, h;
    float stageW;
    App::Viewport viewport;
  };
  // The stage width is 795 * w / h, cut to a whole number and held within 1060 to 1855: 2340x1080
  // gives 1722.5, so 1722. For 900x900 the width stops at 1060, the picture is 900 * 795 / 1060 =
  // 675 high, and the 225 left over puts it at y 112.
  const Case cases[] = {
      {2048, 1536, 1060, {0, 0, 2048, 1536}},  // 4:3
      {2340, 1080, 1722, {0, 0, 2340, 1080}},  // 19.5:9
      {800, 480, 1325, {0, 0, 800, 480}},
      {1920, 1080, 1413, {0, 0, 1920, 1080}},
      {900, 900, 1060, {0, 112, 900, 675}},     // narrower than 4:3: letterboxed
      {3000, 795, 1855, {572, 0, 1855, 795}},   // wider than 21:9: pillarboxed
  };
  for (const Case& c : cases) {
    resize(c.w, c.h);
    EXPECT_EQ(app->stage().stageWidth(), c.stageW) << c.w << "x" << c.h;
    EXPECT_EQ(app->viewport(), c.viewport) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(app->stage().rasterScale(), c.viewport.height / 795.f) << c.w << "x" << c.h;
  }
}

TEST_F(Resize, CurtainCoversTheWholeStageAtEverySize) {
  Game::cloud->reset();
  for (int i = 0; i < 600 && Game::cloud->_curtainClip->isPlaying(); ++i) app->tick();
  // Open here means drawn across the screen, the reverse of what settle waits for.
  ASSERT_TRUE(Game::cloud->isOpen());
  for (const Size& s : kSizes) {
    const std::string where = std::to_string(s.w) + "x" + std::to_string(s.h);
    resize(s.w, s.h);
    const Rect stage = stageRect();
    const Rect clip = Game::cloud->_curtainClip->getBounds(nullptr);
    EXPECT_TRUE(clip.x <= 0 && clip.right() >= stage.right() && clip.y <= 0 && clip.bottom() >= stage.bottom())
        << where << ": curtain " << clip.x << ".." << clip.right() << " over a " << stage.width << " stage";
    EXPECT_EQ(Game::cloud->_bg->getBounds(nullptr).width, stage.width) << where;
    expectCovered(where);
    // The loading plaque stays in the middle.
    if (auto* plaque = Game::cloud->_proTextBox)
      EXPECT_NEAR(plaque->getBounds(nullptr).center().x, stage.width / 2, 2) << where;
  }
}

TEST_F(Resize, ToastStaysCentredAndTheHudAtItsEdges) {
  startLevel(*this);
  Game::showMessage("提示");
  ticks(10);
  for (const Size& s : kSizes) {
    resize(s.w, s.h);
    const float W = app->stage().stageWidth();
    EXPECT_FLOAT_EQ(Game::_tips->x(), W / 2 - 250) << s.w << "x" << s.h;
    DisplayObject* pause = nullptr;
    eachNode([&](DisplayObject* n) {
      if (n->hasName("pause") && dynamic_cast<Button*>(n)) pause = n;
    });
    ASSERT_NE(pause, nullptr);
    // Measured in global coordinates, since the button's own x is relative to its parent; at stage
    // width 1855 the origin must be at 1795.
    EXPECT_FLOAT_EQ(pause->localToGlobal({0, 0}).x, W - 60) << s.w << "x" << s.h;
  }
}

TEST_F(Resize, ClicksFindTheirButtonThroughTheBars) {
  resize(900, 900);  // letterboxed: 112 black pixels above and below the stage
  DisplayObject* newBtn = nullptr;
  eachNode([&](DisplayObject* n) {
    if (n->hasName("newBtn")) newBtn = n;
  });
  ASSERT_NE(newBtn, nullptr);
  // The bounds are in stage units, and click adds the viewport's offset, so a button is hit only
  // if the app takes the 112 pixel bar off again.
  click(newBtn->getBounds(nullptr).center());
  settle();
  ASSERT_NE(top(), nullptr);
  EXPECT_STREQ(top()->className(), "GamePackageNewLayer");
}

}  // namespace
}  // namespace layout_test
