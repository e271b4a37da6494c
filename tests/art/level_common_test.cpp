// The shared level bundle as the build ships it: it loads through the asset library with the
// fifteen loose pictures, holds every symbol and instance name the level code asks for, and its
// pieces have the shapes that code relies on (backdrops cover the widest stage, the smoke hides
// its spot from frame 17, a mirrored bubble stays behind its text, the hero stands on his origin).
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
#include "engine/display/text_field.h"
#include "game/utils/DialogTail.h"

#include "art_fixture.h"

namespace {

using namespace art_test;

namespace fs = std::filesystem;
using engine::AssetLibrary;
using engine::Clip;
using engine::DisplayObject;
using engine::Rect;

const std::string kBundle = "LevelCommonMenu";

const char* const kLoose[] = {"img_bgGreen", "img_bgYellow", "img_manDie", "img_left", "img_right",
                              "img_light",   "img_fight1",   "img_fight2", "img_b1",   "img_b2",
                              "img_y1",      "img_y2",       "img_y3",     "img_y4",   "img_y5"};

// One library with the bundle loaded, shared by the tests of this file.
class LevelCommonArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kBundle, commonFiles()}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    ASSERT_NE(lib()->getBundle(kBundle), nullptr);
  }

  static std::shared_ptr<Clip> clip(const std::string& name) { return lib()->createClip(name); }
};

bool covers(const Rect& outer, const Rect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
         outer.y + outer.height >= inner.y + inner.height;
}

// Shown children of a clip at its current frame.
std::vector<DisplayObject*> shownChildren(const Clip& c) {
  std::vector<DisplayObject*> out;
  for (int i = 0; i < c.numChildren(); ++i)
    if (DisplayObject* d = c.childAt(i); d && d->shown()) out.push_back(d);
  return out;
}

TEST_F(LevelCommonArt, LoadsCleanlyWithEveryLoosePicture) {
  auto bundle = lib()->getBundle(kBundle);
  for (const char* name : kLoose) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(bundle->hasImage(name));
    auto img = lib()->createImage(name);
    ASSERT_NE(img, nullptr);
    // A loose picture is its own texture, not a region of the atlas page.
    EXPECT_EQ(img->region().texture->width(), static_cast<int>(img->region().width()));
  }
}

TEST_F(LevelCommonArt, PicturesHaveUsableSizes) {
  struct Case {
    const char* name;
    float minW, minH, maxW, maxH;
  } cases[] = {
      {"img_bgGreen", 1722, 795, 2400, 1200}, {"img_bgYellow", 1722, 795, 2400, 1200},
      {"img_manDie", 300, 300, 700, 700},     {"img_left", 200, 200, 600, 600},
      {"img_right", 200, 200, 600, 600},      {"img_light", 300, 300, 1000, 1000},
      {"img_xunijian", 60, 60, 140, 140},     {"img_y3", 180, 150, 500, 400},
      {"img_b1", 100, 100, 400, 400},         {"img_fight1", 200, 160, 500, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto img = lib()->createImage(c.name);
    ASSERT_NE(img, nullptr);
    Rect r = img->getBounds(nullptr);
    EXPECT_GE(r.width, c.minW);
    EXPECT_GE(r.height, c.minH);
    EXPECT_LE(r.width, c.maxW);
    EXPECT_LE(r.height, c.maxH);
  }
}

TEST_F(LevelCommonArt, CentredPicturesCoverAroundTheirOrigin) {
  // Backdrops are placed at the stage centre, struck figure, palms, bursts and puffs at a spot.
  Rect widestStage{-861, -397.5f, 1722, 795};
  for (const char* name : {"img_bgGreen", "img_bgYellow"}) {
    auto img = lib()->createImage(name);
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(covers(img->getBounds(nullptr), widestStage)) << name;
  }
  for (const char* name : kLoose) {
    auto img = lib()->createImage(name);
    ASSERT_NE(img, nullptr);
    Rect r = img->getBounds(nullptr);
    EXPECT_NEAR(r.x + r.width / 2, 0, 2) << name;
    EXPECT_NEAR(r.y + r.height / 2, 0, 2) << name;
  }
}

TEST_F(LevelCommonArt, ClipsHaveTheirLabelsAndLengths) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
    int minFrames, maxFrames;
  } cases[] = {
      {"mc_yanwu", {}, 34, 60},
      {"mc_boom", {}, 20, 45},
      {"mc_next", {}, 20, 45},
      {"mc_Dialog", {"blue", "green", "orange"}, 3, 30},
      {"mc_tovu",
       {"idle", "walk", "run", "jump", "fall", "cry", "laugh", "throw", "pickup", "knockedout"},
       200,
       2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    auto m = clip(c.clip);
    ASSERT_NE(m, nullptr);
    EXPECT_GE(m->totalFrames(), c.minFrames);
    EXPECT_LE(m->totalFrames(), c.maxFrames);
    for (const char* label : c.labels) EXPECT_TRUE(m->hasLabel(label)) << label;
  }
  // Every hero motion has room to play.
  auto hero = clip("mc_tovu");
  const auto& labels = hero->timeline()->labels();
  for (size_t i = 0; i < labels.size(); ++i) {
    int end = i + 1 < labels.size() ? labels[i + 1].frame : hero->totalFrames();
    EXPECT_GE(end - labels[i].frame, 24) << labels[i].name;
  }
}

TEST_F(LevelCommonArt, SmokeHidesItsSpotFromFrame17UntilItClears) {
  auto smoke = clip("mc_yanwu");
  ASSERT_NE(smoke, nullptr);
  EXPECT_FALSE(smoke->loop()) << "a smoke puff left alone must not start again";
  Rect spot{-100, -80, 200, 160};
  for (int f : {17, 22, 29}) {
    SCOPED_TRACE(f);
    smoke->gotoAndStop(f);
    bool hidden = false;
    for (DisplayObject* d : shownChildren(*smoke))
      hidden = hidden || (d->alpha() >= 0.999f && covers(d->getBounds(smoke.get()), spot));
    EXPECT_TRUE(hidden) << "no fully opaque piece covers the spot";
  }
  smoke->gotoAndStop(smoke->totalFrames() - 1);
  for (DisplayObject* d : shownChildren(*smoke)) EXPECT_LT(d->alpha(), 0.05f) << "left over at the end";
}

TEST_F(LevelCommonArt, DialogShowsTheBoxOfItsColourBehindTheWord) {
  const char* colours[] = {"blue", "green", "orange"};
  for (const char* colour : colours) {
    SCOPED_TRACE(colour);
    auto bubble = clip("mc_Dialog");
    ASSERT_NE(bubble, nullptr);
    bubble->gotoAndStop(colour);
    auto* box = bubble->childByName<engine::Image>(std::string(colour) + "_box");
    auto* word = bubble->childByName<engine::TextField>("word");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(word, nullptr);
    EXPECT_TRUE(box->shown());
    EXPECT_TRUE(word->shown());
    EXPECT_EQ(word->format().font, "Verdana");
    for (const char* other : colours) {
      if (std::string(other) == colour) continue;
      if (auto* o = bubble->childByName(std::string(other) + "_box")) {
        EXPECT_FALSE(o->shown()) << other;
      }
    }
    // The level code mirrors and scales only the box; the text must stay on the bubble.
    Rect text = word->getBounds(bubble.get());
    EXPECT_TRUE(covers(box->getBounds(bubble.get()), text));
    box->setScaleX(-1);
    EXPECT_TRUE(covers(box->getBounds(bubble.get()), text)) << "mirrored";
    box->setScaleX(-0.8f);
    box->setScaleY(0.8f);
    EXPECT_TRUE(covers(box->getBounds(bubble.get()), text)) << "mirrored and smaller";
  }
}

// The levels ask for size 22 (18 for the divine bird): as createDialog sets it (size x 0.7), the
// word must still read on a phone, about 20 units on the stage, and fit inside the bubble; the
// tail's tip, where a level puts the speaker's mouth, lies below the text on the tail's side.
TEST_F(LevelCommonArt, DialogTextReadsOnAPhoneAndTheTailLeavesBelowIt) {
  struct Case {
    double size;
    float least;
  } sizes[] = {{22, 23}, {18, 19}};
  for (const char* colour : {"blue", "green", "orange"}) {
    for (bool mirrored : {false, true}) {
      SCOPED_TRACE(std::string(colour) + (mirrored ? " mirrored" : ""));
      auto bubble = clip("mc_Dialog");
      ASSERT_NE(bubble, nullptr);
      bubble->gotoAndStop(colour);
      auto* word = bubble->childByName<engine::TextField>("word");
      auto* box = bubble->childByName(std::string(colour) + "_box");
      ASSERT_NE(word, nullptr);
      ASSERT_NE(box, nullptr);
      if (mirrored) box->setScaleX(-1);
      for (const auto& c : sizes) {
        word->setFontSize(static_cast<float>(c.size * 0.7));
        EXPECT_GE(word->fontSize() * word->scaleY(), c.least) << c.size;
      }
      word->setText("蛇精病啊，哪个神仙家的水龙头没关好！");  // the longest bubble of the seven levels
      const Rect lines = word->textBounds();
      const Rect text = word->getBounds(bubble.get());
      EXPECT_LE(lines.height * word->scaleY(), text.height + 8) << "three lines fit the box";
      EXPECT_TRUE(covers(box->getBounds(bubble.get()), text));

      const engine::Point mouth{400, 300};
      pointDialogAt(*bubble, mouth);
      const Rect onStage = word->getBounds(nullptr);
      EXPECT_GT(mouth.y, onStage.y + onStage.height);
      if (mirrored) EXPECT_LT(mouth.x, onStage.x + 20);
      else EXPECT_GT(mouth.x, onStage.x + onStage.width - 20);
      const engine::Point tip = dialogTailTip(*bubble);
      EXPECT_NEAR(bubble->x() + tip.x, mouth.x, 0.01);
      EXPECT_NEAR(bubble->y() + tip.y, mouth.y, 0.01);
    }
  }
}

TEST_F(LevelCommonArt, NineSlicesStretchToTheBoxesTheCodeAsksFor) {
  auto box = lib()->createNineSlice("s9_dialog_box");
  ASSERT_NE(box, nullptr);
  box->setSize(240, 100);
  EXPECT_EQ(box->getBounds(nullptr).width, 240);
  auto tag = lib()->createNineSlice("s9_name");
  ASSERT_NE(tag, nullptr);
  EXPECT_GE(tag->sliceHeight(), 24) << "room for a 16-unit name";
  EXPECT_LE(tag->sliceHeight(), 40);
  tag->setSize(200, tag->sliceHeight());
  EXPECT_EQ(tag->getBounds(nullptr).width, 200);
}

TEST_F(LevelCommonArt, HeroStandsOnHisOrigin) {
  auto standing = lib()->createSprite("spr_tovu");
  ASSERT_NE(standing, nullptr);
  for (const char* part : {"body", "head", "face"}) EXPECT_NE(standing->childByName(part), nullptr) << part;
  auto hero = clip("mc_tovu");
  ASSERT_NE(hero, nullptr);
  for (const auto& shape : {standing->getBounds(standing.get()), hero->getBounds(hero.get())}) {
    EXPECT_NEAR(shape.y + shape.height, 0, 14) << "his feet are at y 0";
    EXPECT_NEAR(shape.x + shape.width / 2, 0, 12) << "centred on x 0";
    EXPECT_GE(shape.height, 150);
    EXPECT_LE(shape.height, 230);
  }
  EXPECT_NE(hero->childByName("head"), nullptr);
  EXPECT_NE(hero->childByName("body"), nullptr);
}

}  // namespace
