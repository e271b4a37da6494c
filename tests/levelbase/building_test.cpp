// Symbols by name and the shared scene pieces.
#include "engine/display/image.h"
#include "engine/display/text_field.h"
#include "level_fixture.h"

using namespace engine;

namespace {

// Builds pieces through a running test level and checks what comes back: which bundle a symbol is
// taken from, how dialogs, struck figures and smoke are put together, and when their callbacks
// fire. Set-up calls the base fixture's first, because this override replaces it and the level is
// started on what it prepares. Pictures are compared by texture and region, not by name. Time
// moves only when a test ticks, so frame numbers and positions can be checked exactly or within a
// small tolerance.
struct Building : LevelFixture {
  std::shared_ptr<GameSceneTestLevel> level;
  void SetUp() override {
    LevelFixture::SetUp();
    level = startLevel();
  }
  // The bundle that owns an image's picture.
  std::string bundleOf(const std::shared_ptr<Image>& img) {
    // A missing image gives "none", so a failure tells it apart from a picture that no bundle
    // owns.
    if (!img) return "none";
    for (const auto& name : assets->bundleNames())
      for (const auto& t : assets->getBundle(name)->textures())
        if (t == img->region().texture) return name;
    return "unknown";
  }
  // Both parts must match, because different pictures can be regions of one texture. A null on
  // either side counts as different.
  static bool samePicture(const Image* a, const Image* b) {
    return a && b && a->region().texture == b->region().texture && a->region().region == b->region().region;
  }
};

TEST_F(Building, TheLevelsOwnSymbolWinsOverACommonOneOfTheSameName) {
  auto own = level->createClip("boom");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->totalFrames(), 5);  // the level's "mc_boom"; the common one has 10
  EXPECT_TRUE(own->isPlaying());
  EXPECT_EQ(own->currentFrame(), 0);
  auto common = level->createCommonClip("yanwu");
  ASSERT_TRUE(common);
  EXPECT_EQ(common->totalFrames(), 40);

  EXPECT_EQ(bundleOf(level->createImage("img_b1")), "GameSceneTestLevel");
  // The common lookup also tries the level first: "b1" gives the level's own picture, while
  // "manDie" below comes from the common bundle.
  EXPECT_TRUE(samePicture(level->createImage("img_b1").get(), level->createCommonImg("b1").get()));
  EXPECT_EQ(bundleOf(level->createCommonImg("manDie")), "LevelCommonMenu");
  EXPECT_TRUE(samePicture(level->createCommonImg("img_manDie").get(), level->createCommonImg("manDie").get()));
  EXPECT_TRUE(level->createSprite("spr_gameScene"));

  // A name with an underscore is taken as it stands; no bundle has these.
  EXPECT_FALSE(level->createClip("hero_walk"));
  EXPECT_FALSE(level->createImage("nothing"));
  EXPECT_FALSE(level->createButton("nothing"));
}

TEST_F(Building, DialogShowsItsColourWithTheBoxMirroredAndTheTextNot) {
  struct Case {
    std::string colour;
    bool mirrored;
    double scale;
    std::string label;
    float boxScaleX, boxScaleY;
  };
  const Case cases[] = {
      {"orange", true, 1, "orange", -1, 1},
      {"blue", false, 1, "blue", 1, 1},
      {"green", true, 2, "green", -2, 2},
      {"purple", false, 1, "blue", 1, 1},  // no such label: the first frame
  };
  for (const auto& c : cases) {
    auto d = level->createDialog(c.colour, "你好", 22, c.mirrored, c.scale);
    ASSERT_TRUE(d) << c.colour;
    // A playing clip would run on from the asked colour to the other labelled frames.
    EXPECT_FALSE(d->isPlaying()) << c.colour;
    EXPECT_EQ(d->currentLabel(), c.label) << c.colour;
    auto* word = d->childByName<TextField>("word");
    ASSERT_TRUE(word) << c.colour;
    EXPECT_EQ(word->text(), "你好");
    // The size is 22 * 0.7 = 15.4, and it stays so for the green case at scale 2, as only the box
    // is scaled.
    EXPECT_FLOAT_EQ(word->fontSize(), 15.4f);
    EXPECT_EQ(word->scaleX(), 1) << c.colour;
    DisplayObject* box = d->childByName((c.colour == "purple" ? std::string("blue") : c.colour) + "_box");
    ASSERT_TRUE(box) << c.colour;
    if (c.colour != "purple") {
      EXPECT_EQ(box->scaleX(), c.boxScaleX) << c.colour;
      EXPECT_EQ(box->scaleY(), c.boxScaleY) << c.colour;
    }
    EXPECT_FALSE(d->parent());
  }
}

TEST_F(Building, StruckFigureWithDefaultsGrowsThenSinks) {
  int hits = 0, falls = 0;
  // With no parent given the figure is returned unattached, yet its movement still runs, unlike
  // the smoke clip, which needs the stage to advance.
  auto hero = level->hitManDie(nullptr, 0, 0, false, [&] { ++falls; }, 0, 0, true, [&] { ++hits; });
  ASSERT_TRUE(hero);
  EXPECT_FALSE(hero->parent());
  EXPECT_FLOAT_EQ(hero->scaleX(), 0.6f);
  EXPECT_EQ(hero->x(), 0);
  EXPECT_EQ(hero->y(), -220);
  tick(19);
  EXPECT_FLOAT_EQ(hero->scaleX(), 1);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(falls, 0);
  seconds(1.8);
  // It sinks by 100, from -220 to -120, and only then is the fall reported; the hit came earlier,
  // once the figure had reached full size.
  EXPECT_NEAR(hero->y(), -120, 0.01);
  EXPECT_EQ(falls, 1);
  EXPECT_EQ(hits, 1);
}

TEST_F(Building, StruckFigureWithAPalmBehindIt) {
  auto box = std::make_shared<Sprite>();
  level->addChild(box);
  box->addChild(std::make_shared<Quad>(5, 5));
  auto hero = level->hitManDie(box.get(), 300, 400, true, {}, 50, -20, false, {}, 100, 1.5f);
  ASSERT_TRUE(hero);
  // The quad already there, the palm and the figure. The palm must be the child just before the
  // figure, so that it is drawn directly behind it.
  ASSERT_EQ(box->numChildren(), 3);
  auto* palm = dynamic_cast<Image*>(box->childAt(box->childIndex(hero.get()) - 1));
  ASSERT_TRUE(palm);
  EXPECT_TRUE(samePicture(palm, level->createCommonImg("right").get()));
  EXPECT_EQ(palm->x(), 300);
  // The palm stands 320 above the given y of 400. The figure ends at 300 + 50 = 350, while the
  // palm keeps x 300.
  EXPECT_EQ(palm->y(), 80);
  EXPECT_FLOAT_EQ(palm->scaleX(), 1.5f);
  seconds(0.4);
  EXPECT_NEAR(hero->x(), 350, 0.01);
  EXPECT_EQ(palm->x(), 300);  // the palm does not move
}

TEST_F(Building, SmokeCoversAtFrameIndex17AndLeavesAtIndex33) {
  int coverFrame = -1, endFrame = -1, ends = 0;
  std::shared_ptr<Clip> smoke;
  // The callbacks read smoke by reference, and it is assigned only when this call returns. That
  // works because neither fires before the clip advances on the stage.
  smoke = level->createYanwu(nullptr, 10, 20, [&] { coverFrame = smoke->currentFrame(); }, [&] {
    ++ends;
    endFrame = smoke->currentFrame();
  });
  ASSERT_TRUE(smoke);
  EXPECT_FALSE(smoke->parent());  // shows nothing until the caller adds it
  seconds(0.5);
  EXPECT_EQ(coverFrame, -1);      // off the stage it does not advance
  level->addChild(smoke);
  seconds(1);
  EXPECT_EQ(coverFrame, 17);
  // The clip takes itself off its parent at the end; the test's pointer keeps it alive for the
  // checks that follow.
  EXPECT_FALSE(smoke->parent());
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(endFrame, 33);
  EXPECT_EQ(smoke->x(), 10);

  auto box = std::make_shared<Sprite>();
  level->addChild(box);
  auto inBox = level->createYanwu(box.get());
  EXPECT_EQ(inBox->parent(), box.get());
}

TEST_F(Building, BackgroundsGoBehindEverythingAtTheStageCentre) {
  auto front = std::make_shared<Quad>(5, 5);
  level->addChild(front);
  level->createYellowBg();
  // Index 0 is drawn first, so the background must have been put before the quad added earlier. A
  // quad still there would fail the cast.
  auto* bg = dynamic_cast<Image*>(level->childAt(0));
  ASSERT_TRUE(bg);
  EXPECT_TRUE(samePicture(bg, level->createCommonImg("bgYellow").get()));
  EXPECT_EQ(bg->x(), Game::stageWidth() / 2);
  EXPECT_EQ(bg->y(), Game::stageHeight() / 2);
}

}  // namespace
