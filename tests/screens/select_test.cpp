// The level select: pages, dots and arrows, the saved level's page, drags, flicks and glides,
// the back button's interstitials and the recommendation wall built from outside text.
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "game/GameStart.h"
#include "game/view/GameReady.h"
#include "game/view/GameSelect.h"
#include "screens_fixture.h"

using namespace screens_test;
using namespace engine;

namespace {

// Drives the level select headlessly and reads its state directly: the current page, the page
// sprites, the dots, the glide speed and the wall tiles. Answers, saves and the recommendation
// text are set first, then the screen is built by open(), which goes through the curtain, or by
// rebuild(), which does not. Time moves only through the fixture's ticks, so glides and curtains
// need a wait before positions or the next screen are checked. The last test stands apart from the
// screen and checks the row-centring helper on bare quads.
struct Select : ScreensFixture {
  // Builds the screen as the home screen does and waits for the curtain to open.
  GameSelect* open() {
    Game::startClass(&GameSelect::classInfo());
    seconds(1);
    auto* s = topAs<GameSelect>();
    EXPECT_NE(s, nullptr);
    return s;
  }
  // A fresh screen with no curtain in between (several builds in one test).
  GameSelect* rebuild() {
    // The root is emptied first so that lookups from the top find only the new screen. The
    // returned pointer is raw and relies on the root to keep the screen alive, so a pointer from
    // an earlier rebuild must not be used after this.
    Game::removeAll();
    return static_cast<GameSelect*>(Game::pushClassNode(&GameSelect::classInfo()).get());
  }
  // Call this before the screen is built. The wall needs both halves: with the review flag still
  // true the text alone leaves the last page at 5.
  void showWall(const std::string& recommends) {
    ext->answer("isReview", false);
    TovuSDKConfig::_recommandData = recommends;
  }
  // Builds the outside text with n entries numbered from 0, comma between entries but not before
  // the first. Keep n at 10 or less if each icon is to load, as the fixture writes only app0 to
  // app9.
  static std::string entries(int n) {
    std::string out = "{\"data\":[";
    for (int i = 0; i < n; ++i)
      out += (i ? "," : "") + std::string("{\"icon\":\"rec/app") + std::to_string(i) + ".png\",\"state\":0,\"flag\":1,\"jumpUrl\":\"u" +
             std::to_string(i) + "\"}";
    return out + "]}";
  }
  // Tells a tile that got its picture from a plain one: the button's face must hold exactly one
  // child and that child must be an Image.
  static bool faceIsIcon(const std::shared_ptr<DisplayObject>& b) {
    auto* button = dynamic_cast<Button*>(b.get());
    return button && button->face().numChildren() == 1 && dynamic_cast<Image*>(button->face().childAt(0));
  }
};

TEST_F(Select, BuildsSixOpenLevelPagesOnPageZeroWithoutASavedLevel) {
  GameSelect* s = open();
  ASSERT_NE(s, nullptr);
  // With 24 levels at four a page the pages run from 0 to 5.
  EXPECT_EQ(s->currentPage(), 0);
  EXPECT_EQ(s->lastPage(), 5);  // review flag: no wall
  EXPECT_FALSE(shown(s, "left"));
  EXPECT_TRUE(shown(s, "right"));
  ASSERT_EQ(s->_sprs.size(), 6u);
  for (int i = 0; i < 24; ++i) {
    // Integer division finds the page: cells 0 to 3 are on page 0, and cell 23 is on page 5.
    auto* cell = findNamed<Sprite>(s->_sprs[i / 4], tagAt(i));
    ASSERT_NE(cell, nullptr) << i;
    EXPECT_EQ(findNamed<TextField>(cell, "levelNum")->text(), std::to_string(i + 1));
    EXPECT_EQ(findNamed<TextField>(cell, "levelName")->text(), "关卡" + std::to_string(i + 1));
    EXPECT_FALSE(shown(cell, "lock")) << "every level is open";
    // The symbol itself places the level name second, so an Image at index 1 shows that the icon
    // was slipped in above the background and below the labels.
    auto* icon = dynamic_cast<Image*>(cell->childAt(1));
    ASSERT_NE(icon, nullptr) << "the level icon is the cell's second child";
    EXPECT_FLOAT_EQ(icon->x(), 20.3f);
  }
  // Dots: one per page, the first one current; only the page in view is drawn.
  auto* dot0 = findNamed<Sprite>(s->_starSprite.get(), "star0");
  ASSERT_NE(dot0, nullptr);
  // A dot's second child is its "current" mark, visible on the dot of the page in view and hidden
  // on the others.
  EXPECT_TRUE(dot0->childAt(1)->visible());
  EXPECT_FALSE(findNamed<Sprite>(s->_starSprite.get(), "star1")->childAt(1)->visible());
  // This height holds without a wall; with one the dots move up to H() - 230.
  EXPECT_FLOAT_EQ(s->_starSprite->y(), H() - 161);
  EXPECT_TRUE(s->_sprs[0]->visible());
  EXPECT_FALSE(s->_sprs[3]->visible());
  // The side buttons sit 10 units from the stage edges.
  Sprite* main = static_cast<Sprite*>(s->childAt(1));
  // Bounds are taken in stage coordinates. The symbol has "back" at x 20 and the right edge of
  // "gsBtn" at 980, so these values come from the screen's own placing.
  EXPECT_NEAR(main->childByName("back")->getBounds(nullptr).x, 10, 0.01);
  EXPECT_NEAR(main->childByName("gsBtn")->getBounds(nullptr).right(), W() - 10, 0.01);
  EXPECT_FALSE(main->childByName("shequ")->visible());
  EXPECT_FALSE(main->childByName("weChatLogo")->visible()) << "review flag hides the link";
  // The hub keeps a weak reference to this button, which lets a purchase hide it later without
  // searching the screen.
  EXPECT_EQ(Game::_gsBtn.lock().get(), main->childByName("gsBtn"));
}

TEST_F(Select, OpensOnTheSavedLevelsPageAndGlidesThere) {
  // Level index 9 lies on page 9 / 4 = 2.
  Game::save("currentLevelClass", tagAt(9));
  GameSelect* s = open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->currentPage(), 2);
  EXPECT_TRUE(shown(s, "left"));
  EXPECT_TRUE(shown(s, "right"));
  seconds(2);
  // The page number is right before the movement ends, while the strip of pages needs time to
  // arrive; page 2 rests at minus two stage widths.
  EXPECT_NEAR(s->_levelSprite->x(), -2 * W(), 1);
  EXPECT_TRUE(s->_sprs[2]->visible());
  EXPECT_FALSE(s->_sprs[0]->visible());
}

TEST_F(Select, ArrowsStepAndClampAtTheLastLevelPage) {
  GameSelect* s = open();
  ASSERT_NE(s, nullptr);
  // Five presses reach page 5 and the other two must change nothing. The events go straight to the
  // button, so they arrive even after the arrow is hidden, and no ticks pass between them.
  for (int i = 0; i < 7; ++i) findNamed(s, "right")->dispatchEventWith(events::kTriggered, true);
  EXPECT_EQ(s->currentPage(), 5);
  EXPECT_FALSE(shown(s, "right"));
  EXPECT_TRUE(shown(s, "left"));
  findNamed(s, "left")->dispatchEventWith(events::kTriggered, true);
  EXPECT_EQ(s->currentPage(), 4);
}

TEST_F(Select, SlowDragSelectsThePageByPositionAndStartsTheTouchedCell) {
  GameSelect* s = open();
  ASSERT_NE(s, nullptr);
  auto* cell = findNamed(s->_sprs[0], tagAt(1));
  ASSERT_NE(cell, nullptr);
  // Steps of 15 units are slow enough not to count as a flick, and 0.6 of a width is past the
  // halfway point, so page 1 is nearer than page 0.
  drag(cell->getBounds(nullptr).center(), -0.6f * W(), 15);
  EXPECT_EQ(s->currentPage(), 1);
  seconds(1.5);
  ASSERT_NE(topAs<GameReady>(), nullptr);
  // The level started is the one under the finger at touch down, although the strip has moved on
  // to another page since.
  EXPECT_EQ(GameReady::_className, tagAt(1));
}

TEST_F(Select, FlickGlidesWithFallingSpeedAndNeverStartsALevel) {
  GameSelect* s = open();
  ASSERT_NE(s, nullptr);
  s->updateIndex(1);
  seconds(2);
  // The release frame already glides: 40 units, then 80 % of the speed each frame.
  drag(findNamed(s->_sprs[1], tagAt(5))->getBounds(nullptr).center(), -200, 40);
  // A leftward swipe gives a positive speed. The last step was 40, the release frame moved by that
  // much, and 40 * 0.8 leaves 32.
  EXPECT_EQ(s->_gox, 32);
  int speed = 32;
  // Each frame moves by the old speed and only then lowers it, dropping the fraction: 32 gives
  // 25.6, kept as 25, then 20, 16 and 12.8, kept as 12.
  for (int expected : {25, 20, 16, 12}) {
    const float x = s->_levelSprite->x();
    tick();
    EXPECT_FLOAT_EQ(s->_levelSprite->x(), x - speed);
    EXPECT_EQ(s->_gox, expected);
    speed = expected;
  }
  // Eight more frames use up the speed, 12, 9, 7, 5, 4, 3, 2, 1, so 20 ticks are ample.
  tick(20);
  EXPECT_EQ(s->_gox, 0);
  seconds(2);
  // The 376 is 200 dragged, 40 in the release frame and 136 from 32 down to 1.
  EXPECT_EQ(s->currentPage(), 1) << "376 units of travel stay nearer to page 1";
  EXPECT_NEAR(s->_levelSprite->x(), -W(), 1);
  EXPECT_EQ(top(), s) << "a swipe does not start the cell it began on";
}

TEST_F(Select, FlickStopsAtOnceOnTheFirstAndLastPages) {
  GameSelect* s = open();
  ASSERT_NE(s, nullptr);
  s->updateIndex(4);
  seconds(2);
  drag(findNamed(s->_sprs[4], tagAt(17))->getBounds(nullptr).center(), -300, 100);
  // The limit of 60 frames keeps a glide that falls short from hanging the test; the assertion
  // after the loop then reports it.
  int frames = 0;
  while (s->currentPage() != 5 && frames++ < 60) tick();
  ASSERT_EQ(s->currentPage(), 5);
  EXPECT_EQ(s->_gox, 0) << "the glide ends on reaching the last page";
  EXPECT_FALSE(shown(s, "right"));
  seconds(2);
  EXPECT_NEAR(s->_levelSprite->x(), -5 * W(), 1);

  s->updateIndex(0);
  seconds(2);
  // The same at the other end: there is no page to the left of page 0, so one tick is enough to
  // bring the speed to zero.
  drag(findNamed(s->_sprs[0], tagAt(0))->getBounds(nullptr).center(), 300, 100);
  tick();
  EXPECT_EQ(s->_gox, 0);
  seconds(2);
  EXPECT_NEAR(s->_levelSprite->x(), 0, 1);
}

TEST_F(Select, BackCountsInterstitialsPerScreenWhileInReview) {
  struct Case {
    const char* hz;
    int taps;
    size_t ads;
  };
  // An ad comes on each hz-th tap, counted anew for each screen. Three taps precede the third
  // case, so a total carried across screens would reach 4 there, a multiple of 2, and show an ad
  // where none is expected.
  for (const Case& c : {Case{"1", 1, 1}, Case{"1", 2, 2}, Case{"2", 1, 0}, Case{"2", 2, 1}}) {
    ext->answer("getOnlineString", "backToStartHz", c.hz);
    // Drops the calls of the previous case, so that adsShown() counts this one alone.
    ext->clearCalls();
    GameSelect* s = open();
    ASSERT_NE(s, nullptr);
    auto* back = findNamed(s, "back");
    // Sent with no tick in between, so the second tap arrives before the screen has left.
    for (int i = 0; i < c.taps; ++i) back->dispatchEventWith(events::kTriggered, true);
    EXPECT_EQ(adsShown(), c.ads) << c.hz << " x" << c.taps;
    seconds(1.5);
    EXPECT_TRUE(onRoot<GameStart>()) << "back home";
  }
  // Out of review no tap counts.
  ext->answer("isReview", false);
  ext->answer("getOnlineString", "backToStartHz", "1");
  ext->clearCalls();
  findNamed(open(), "back")->dispatchEventWith(events::kTriggered, true);
  EXPECT_EQ(adsShown(), 0u);
}

TEST_F(Select, TenRecommendationsMakeTwoWallPagesAndMoveTheDotsUp) {
  showWall(entries(10));
  GameSelect* s = open();
  ASSERT_NE(s, nullptr);
  // Nine tiles fit a page, so ten entries need pages 6 and 7.
  EXPECT_EQ(s->lastPage(), 7) << "wall pages count before their icons load";
  // The tiles themselves appear only after their icons have been dealt with on the loading thread,
  // hence the wait.
  waitFor([&] { return s->appList.size() == 10; });
  ASSERT_EQ(s->appList.size(), 10u);
  EXPECT_FLOAT_EQ(s->_starSprite->y(), H() - 230);
  EXPECT_NEAR(s->_starSprite->x(), W() / 2 - s->_starSprite->width() / 2, 0.01);
  EXPECT_NE(findNamed(s->_starSprite.get(), "star7"), nullptr);
  EXPECT_EQ(findNamed(s->_starSprite.get(), "star8"), nullptr);
  for (size_t k = 0; k < 10; ++k) {
    const auto& b = s->appList[k];
    EXPECT_TRUE(faceIsIcon(b)) << k;
    // Tiles fill rows of three. Tile 4 is in row 1, column 1, at x -277.5 + 2.5 * 20 = -227.5 and
    // y -0.9 * 20 = -18; tile 9 starts again at slot 0 on page 7.
    const int slot = static_cast<int>(k % 9), r = slot / 3, c = slot % 3;
    EXPECT_FLOAT_EQ(b->x(), -277.5f + (1.7f * c + 0.8f) * 20) << k;
    EXPECT_FLOAT_EQ(b->y(), (1.8f * r - 2.7f) * 20) << k;
    EXPECT_FLOAT_EQ(b->parent()->x(), W() / 2 + (6 + static_cast<int>(k / 9)) * W()) << k;
  }
  // An index past the end is clamped to the last wall page.
  s->updateIndex(9);
  EXPECT_EQ(s->currentPage(), 7);
  EXPECT_FALSE(shown(s, "right"));
}

TEST_F(Select, WallTapOpensInstalledAppsAndFetchesOthersUnlessFlagThree) {
  // The entries vary type as well as value: state "1" and flag "3" as text count like the numbers,
  // while a numeric projectKey or a jumpUrl in an array leads to no call. The last entry has
  // neither state nor flag and is still fetched.
  showWall(
      R"({"data":[
        {"icon":"rec/app0.png","state":1,"flag":3,"projectKey":"pk0","jumpUrl":"u0"},
        {"icon":"rec/app1.png","state":0,"flag":1,"projectKey":"pk1","jumpUrl":"u1"},
        {"state":"1","projectKey":"pk2"},
        {"state":0,"flag":3,"jumpUrl":"u3"},
        {"state":0,"flag":"3","jumpUrl":"u4"},
        {"state":1,"projectKey":7},
        {"jumpUrl":["u6"]},
        {"jumpUrl":"u7"}]})");
  GameSelect* s = open();
  ASSERT_NE(s, nullptr);
  waitFor([&] { return s->appList.size() == 8; });
  ASSERT_EQ(s->appList.size(), 8u);
  // The taps are real touches at the tile's centre, so the wall page must be in view and at rest
  // first.
  s->updateIndex(6);
  seconds(2);
  struct Expect {
    const char* call;
    const char* arg;
  };
  // In the order of the entries. The first shows that flag 3 does not matter for an installed app,
  // and a null call means that the tap does nothing.
  const Expect expected[] = {{"openApp", "pk0"}, {"download", "u1"}, {"openApp", "pk2"}, {nullptr, nullptr},
                             {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {"download", "u7"}};
  for (size_t k = 0; k < 8; ++k) {
    ext->clearCalls();
    tap(s->appList[k].get());
    // Both kinds are added up, so a tap that makes the wrong call, or both calls, fails too.
    const size_t calls = ext->count("openApp") + ext->count("download");
    if (!expected[k].call) {
      EXPECT_EQ(calls, 0u) << k;
      continue;
    }
    ASSERT_EQ(calls, 1u) << k;
    ASSERT_TRUE(ext->last(expected[k].call)) << k;
    EXPECT_EQ(ext->last(expected[k].call)->args[0].text(), expected[k].arg) << k;
  }
  EXPECT_EQ(top(), s) << "a wall tile never starts a level";
}

TEST_F(Select, BrokenRecommendationTextsLeaveNoWallOrPlainTiles) {
  struct Case {
    const char* text;
    int lastPage;
    size_t tiles;
  };
  // Text without a usable "data" list gives no wall at all, but each element of a list gets a
  // tile, even a bare number or null. The last case has nine entries, exactly one page, and one of
  // them names a level icon that exists and still is not shown.
  const Case cases[] = {
      {"not json at all", 5, 0},
      {"", 5, 0},
      {"[1, 2]", 5, 0},
      {R"({"data": 5})", 5, 0},
      {R"({"data": []})", 5, 0},
      {R"({"other": [{"icon": "rec/app0.png"}]})", 5, 0},
      {R"({"data": [5, "x", null]})", 6, 3},
      {R"({"data": [{"icon": 5}, {"icon": "../x.png"}, {"icon": "http://host/x.png"}, {"icon": "/etc/passwd"},
                    {"icon": "rec/missing.png"}, {"icon": "rec/broken.png"}, {"icon": "icon/3.png"},
                    {"icon": "rec\\app1.png"}, {"icon": ""}]})",
       6, 9},
  };
  for (const Case& c : cases) {
    // Starts before the build, so a refusal logged during it is caught, and ends with the case.
    LogCapture cap;
    showWall(c.text);
    GameSelect* s = rebuild();
    ASSERT_NE(s, nullptr);
    // With no tiles to wait for, a few ticks give a wrongly built wall the chance to appear.
    if (c.tiles) waitFor([&] { return s->appList.size() == c.tiles; });
    else tick(3);
    EXPECT_EQ(s->lastPage(), c.lastPage) << c.text;
    ASSERT_EQ(s->appList.size(), c.tiles) << c.text;
    for (const auto& b : s->appList) EXPECT_FALSE(faceIsIcon(b)) << c.text;
    if (!c.tiles) {
      EXPECT_FALSE(cap.lines().empty()) << "a refusal says why: " << c.text;
    }
    // The level pages are untouched.
    EXPECT_EQ(s->_sprs.size(), 6u);
  }
}

TEST_F(Select, ATileWithoutItsIconKeepsEveryButtonInPlace) {
  // Returns the positions by value, because the next rebuild removes the screen they were read
  // from.
  auto positions = [&](const std::string& text) {
    showWall(text);
    GameSelect* s = rebuild();
    waitFor([&] { return s->appList.size() == 3; });
    std::vector<Point> out;
    for (const auto& b : s->appList) out.push_back({b->x(), b->y()});
    return out;
  };
  const auto good = positions(R"({"data":[{"icon":"rec/app0.png"},{"icon":"rec/app1.png"},{"icon":"rec/app2.png"}]})");
  ASSERT_EQ(good.size(), 3u);
  const auto broken = positions(R"({"data":[{"icon":"rec/app0.png"},{"icon":"../../app1.png"},{"icon":"rec/app2.png"}]})");
  ASSERT_EQ(broken.size(), 3u);
  // The screen on top is the second build, the one whose middle icon was refused.
  auto* s = topAs<GameSelect>();
  EXPECT_TRUE(faceIsIcon(s->appList[0]));
  EXPECT_FALSE(faceIsIcon(s->appList[1]));
  EXPECT_TRUE(faceIsIcon(s->appList[2]));
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(broken[k].x, good[k].x) << k;
    EXPECT_FLOAT_EQ(broken[k].y, good[k].y) << k;
  }
}

TEST_F(Select, NoWallWithoutTheExtension) {
  TovuSDKConfig::resetForTests();
  TovuSDK::resetForTests();
  TovuSDKConfig::onInit();  // "none": the review flag stays true
  // This text makes two wall pages in another test, so the missing wall here is due to the review
  // flag and not to the data.
  TovuSDKConfig::_recommandData = entries(10);
  GameSelect* s = open();
  ASSERT_NE(s, nullptr);
  tick(5);
  EXPECT_EQ(s->lastPage(), 5);
  EXPECT_TRUE(s->appList.empty());
}

TEST_F(Select, PackageButtonFollowsTheSavedPurchaseAndHidesOnIt) {
  Game::save("isBuyPackageGs", true);
  GameSelect* s = open();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(shown(s, "gsBtn"));

  Game::save("isBuyPackageGs", false);
  // Built anew so that the button is set up from the changed save.
  s = rebuild();
  ASSERT_TRUE(shown(s, "gsBtn"));
  TovuSDKConfig::purchase("1005");
  // No tick of the stage follows, so the button must be hidden while the outcome is being
  // delivered.
  deliver("pay", "success");
  EXPECT_FALSE(shown(s, "gsBtn")) << "hidden at once through the hub's reference";
}

TEST_F(Select, LinkLogoShowsOnlyOutOfReviewUnlessSwitchedOff) {
  ext->answer("isReview", false);
  struct Case {
    sdk::ExtValue isShowLink;
    bool logo;
  };
  // An answer with no value counts as on; of these three only "false" hides the logo.
  for (const Case& c : {Case{{}, true}, Case{"true", true}, Case{"false", false}}) {
    ext->answer("getOnlineString", "isShowLink", c.isShowLink);
    EXPECT_EQ(shown(rebuild(), "weChatLogo"), c.logo) << c.isShowLink.describe();
  }
}

}  // namespace

namespace {

// A won level's cell shows its seal, from the saved "passedLevels"; a value of another type
// marks nothing.
TEST_F(Select, WonLevelsShowTheirSeal) {
  // The list is read by level index and may be shorter than the catalogue: levels 6 to 23 have no
  // entry and count as not won.
  Game::save("passedLevels", std::vector<double>{1, 0, 1, 0, 0, 1});
  GameSelect* s = open();
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 24; ++i) {
    auto* cell = findNamed<Sprite>(s->_sprs[i / 4], tagAt(i));
    ASSERT_NE(cell, nullptr) << i;
    EXPECT_EQ(shown(cell, "passed"), i == 0 || i == 2 || i == 5) << i;
  }
  Game::save("passedLevels", std::string("0,1"));
  s = rebuild();
  for (int i = 0; i < 24; ++i) EXPECT_FALSE(shown(findNamed<Sprite>(s->_sprs[i / 4], tagAt(i)), "passed")) << i;
}

// A row of buttons with some hidden: the shown ones sit side by side with the row's spacing,
// centred where the whole row was, for every combination.
TEST(CentreShownRow, ShownButtonsAreCentredWhereTheRowWas) {
  // Each bit of the mask shows one button; none shown and all shown are left out. Mask 5 shows "a"
  // and "c": 100 + 30 + 100 = 230 units around centre 265, so from 150 to 380.
  for (int mask = 1; mask < 15; ++mask) {
    auto main = std::make_shared<Sprite>();
    std::vector<const char*> names = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
      auto q = std::make_shared<Quad>(100.f, 40, 0xFFFFFF);
      q->setName(std::string(names[i]));
      q->setPosition(20.f + 130 * i, 300);
      q->setVisible((mask >> i) & 1);
      main->addChild(q);
    }
    const float centre = (20 + 510) / 2.f;  // the full row runs from 20 to 510, 30 between
    centreShownRow(main.get(), names);
    float left = 1e9, right = -1e9, lastRight = -1e9;
    for (int i = 0; i < 4; ++i) {
      DisplayObject* d = main->childAt(i);
      if (!d->visible()) continue;
      const Rect r = d->getBounds(main.get());
      // The first shown button has no left neighbour, which the starting value of lastRight marks.
      if (lastRight > -1e8) EXPECT_NEAR(r.x - lastRight, 30, 0.01) << mask;
      lastRight = r.right();
      left = std::min(left, r.x);
      right = std::max(right, r.right());
      EXPECT_EQ(r.y, 300) << mask;
    }
    EXPECT_NEAR((left + right) / 2, centre, 0.01) << mask;
  }
}

}  // namespace
