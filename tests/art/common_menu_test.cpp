// The common screen bundles as the build ships them: CommonMenu and CommonShop load through the
// asset library with the 24 level icons, hold every symbol, label and instance name the screens
// look up, and their pieces have the shapes the screen code relies on: the curtain covers the
// widest stage and clears it again, the home screen's side buttons keep their origins and places,
// whole-screen pages cover any stage, the level card leaves room for the icon, panels fit the
// narrowest stage and buttons are big enough to touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_library.h"
#include "engine/core/log.h"
#include "engine/display/button.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "engine/display/text_field.h"

#include "art_fixture.h"

namespace {

using namespace art_test;

namespace fs = std::filesystem;
using engine::AssetLibrary;
using engine::Bundle;
using engine::Clip;
using engine::DisplayObject;
using engine::Rect;
using engine::Sprite;

constexpr float kStageH = 795, kNarrowW = 1060, kWideW = 1855;  // 4:3 to 21:9
constexpr int kIcons = 24;

// One library with both bundles and the icons loaded, as the game's start-up queues them.
class CommonArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::string> icons;
    for (int n = 1; n <= kIcons; ++n) icons.push_back("icon/" + std::to_string(n) + ".png");
    load({{"CommonMenu", bundleFiles("CommonMenu")}, {"CommonShop", bundleFiles("CommonShop")}, {"", icons}});
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    ASSERT_NE(lib()->getBundle("CommonMenu"), nullptr);
    ASSERT_NE(lib()->getBundle("CommonShop"), nullptr);
  }
  static std::shared_ptr<Sprite> sprite(const std::string& name) { return lib()->createSprite(name); }
  static std::shared_ptr<Clip> clip(const std::string& name) { return lib()->createClip(name); }
};

// Own-space bounds of a node (before its own transform).
Rect ownBounds(const DisplayObject& d) { return d.getBounds(&d); }
// Bounds of a node in the space of one of its ancestors.
Rect boundsIn(const DisplayObject& d, const DisplayObject& ancestor) { return d.getBounds(&ancestor); }

bool inside(const Rect& outer, const Rect& inner, float slack = 0.5f) {
  return outer.x <= inner.x + slack && outer.y <= inner.y + slack &&
         outer.x + outer.width >= inner.x + inner.width - slack &&
         outer.y + outer.height >= inner.y + inner.height - slack;
}

bool meets(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

DisplayObject* findDeep(DisplayObject* root, const std::string& name) {
  auto* s = dynamic_cast<Sprite*>(root);
  if (!s) return nullptr;
  for (int i = 0; i < s->numChildren(); ++i) {
    DisplayObject* c = s->childAt(i);
    if (c->hasName(name)) return c;
    if (DisplayObject* d = findDeep(c, name)) return d;
  }
  return nullptr;
}

enum class Kind { Button, Text, Image, Clip, Any };

bool isKind(DisplayObject* d, Kind k) {
  switch (k) {
    case Kind::Button: return dynamic_cast<engine::Button*>(d) != nullptr;
    case Kind::Text: return dynamic_cast<engine::TextField*>(d) != nullptr;
    case Kind::Image: return dynamic_cast<engine::Image*>(d) != nullptr;
    case Kind::Clip: return dynamic_cast<Clip*>(d) != nullptr;
    case Kind::Any: return true;
  }
  return false;
}

struct Part {
  const char* name;
  Kind kind;
  bool deep = false;  // inside another child (a button's face, a child clip) rather than direct
};

struct SymbolCase {
  const char* bundle;
  const char* symbol;
  std::vector<Part> parts;
};

constexpr Kind B = Kind::Button, T = Kind::Text, I = Kind::Image, C = Kind::Clip, A = Kind::Any;

const std::vector<SymbolCase>& symbolCases() {
  static const std::vector<SymbolCase> cases = {
      {"CommonMenu", "mc_loading", {{"loadTxt", C}, {"txt", T, true}}},
      {"CommonMenu", "mc_home",
       {{"playBtn", B}, {"setting", B}, {"idea", B}, {"feedback", B}, {"newBtn", B}, {"moreGame", B},
        {"title5816", I}}},
      {"CommonMenu", "spr_level", {{"back", B}, {"gsBtn", B}, {"duihuan", B}, {"shequ", B}, {"weChatLogo", A}}},
      {"CommonMenu", "spr_selectCell", {{"levelName", T}, {"levelNum", T}, {"lock", I}}},
      {"CommonMenu", "spr_state",
       {{"pause", B}, {"strategy", B}, {"skip", B}, {"gold", B}, {"tips", B}, {"goldTxt", T, true}}},
      {"CommonMenu", "spr_pause", {{"back", B}, {"home", B}, {"f5", B}, {"music_close", B}, {"music_open", B}}},
      {"CommonMenu", "spr_setting_web",
       {{"close", B}, {"about", B}, {"dianping", B}, {"tousu", B}, {"music_close", B}, {"music_open", B},
        {"motion_close", B}, {"motion_open", B}}},
      {"CommonMenu", "spr_failure", {{"overText", T}, {"menu", B}, {"f5", B}, {"help", B}}},
      {"CommonMenu", "spr_win", {{"overText", T}, {"menu", B}, {"f5", B}, {"next", B}, {"showoff", B}}},
      {"CommonMenu", "spr_proload",
       {{"back", B}, {"start", B}, {"levelName", T}, {"message", T}, {"zuozhe", T}}},
      {"CommonMenu", "spr_allPass",
       {{"seal", C}, {"lossTimes", T}, {"time", T}, {"minute", T}, {"home", B}, {"share", B}, {"more", B}}},
      {"CommonMenu", "spr_tipsLayer",
       {{"tips1", B}, {"tips2", B}, {"tips3", B}, {"buy", B}, {"share", B}, {"close", B}, {"tips_select1", I},
        {"tips_select2", I}, {"tips_select3", I}, {"lock2", I}, {"lock3", I}, {"tipsWord1", T}, {"tipsWord2", T},
        {"tipsWord3", T}, {"tipsWord", T}, {"buyTxt", T}}},
      {"CommonMenu", "spr_supplement", {{"buy", B}, {"close", B}}},
      {"CommonMenu", "spr_strategy", {{"buy", B}, {"close", B}, {"replyBuy", B}}},
      {"CommonMenu", "spr_idea", {{"close", B}}},
      {"CommonMenu", "spr_about", {{"back", B}, {"list", C}, {"mianze", I, true}, {"weChat", I, true}}},
      {"CommonShop", "mc_shop",
       {{"gold1", B}, {"gold2", B}, {"video", B}, {"share", B}, {"xgm", B}, {"book", B}, {"mf", A}}},
      {"CommonShop", "spr_package_new", {{"buy", B}, {"close", B}}},
      {"CommonShop", "spr_package_gs", {{"buy", B}, {"close", B}, {"replyBuy", B}}},
      {"CommonShop", "spr_exchange", {{"exchange", B}, {"close", B}, {"cdkey", A}}},
  };
  return cases;
}

std::shared_ptr<Sprite> create(Bundle& b, const std::string& symbol) {
  if (symbol.rfind("mc_", 0) == 0) return b.createClip(symbol);
  return b.createSprite(symbol);
}

TEST_F(CommonArt, LoadsCleanlyWithSmallAtlasesAndEveryIcon) {
  for (const char* name : {"CommonMenu", "CommonShop"})
    for (const auto& tex : lib()->getBundle(name)->textures()) {
      SCOPED_TRACE(name);
      EXPECT_LE(tex->width(), 2048);
      EXPECT_LE(tex->height(), 2048);
    }
  for (int n = 1; n <= kIcons; ++n) {
    SCOPED_TRACE("icon " + std::to_string(n));
    auto icon = lib()->others().getTexture(std::to_string(n));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width(), 180);
    EXPECT_EQ(icon->height(), 180);
  }
}

TEST_F(CommonArt, EverySymbolHoldsTheNamesTheScreensLookUp) {
  for (const auto& c : symbolCases()) {
    SCOPED_TRACE(c.symbol);
    auto bundle = lib()->getBundle(c.bundle);
    auto node = create(*bundle, c.symbol);
    ASSERT_NE(node, nullptr) << "not in " << c.bundle;
    for (const auto& p : c.parts) {
      SCOPED_TRACE(p.name);
      // Screens look most children up among the symbol's own children.
      DisplayObject* d = p.deep ? findDeep(node.get(), p.name) : node->childByName(p.name);
      ASSERT_NE(d, nullptr);
      EXPECT_TRUE(isKind(d, p.kind));
      if (p.kind == Kind::Button) {
        EXPECT_GE(d->width(), 60) << "too small to touch";
        EXPECT_GE(d->height(), 60) << "too small to touch";
      }
    }
  }
  auto menu = lib()->getBundle("CommonMenu");
  for (const char* img : {"img_star1", "img_star2"}) EXPECT_TRUE(menu->hasImage(img)) << img;
  EXPECT_TRUE(menu->hasButton("btn_leftRight"));
  // Both page dots take the same slot, so swapping them keeps the row in line.
  EXPECT_EQ(lib()->createImage("img_star1")->width(), lib()->createImage("img_star2")->width());
  // The about text is text fields in "list", not pictures.
  auto about = sprite("spr_about");
  auto* list = about->childByName<Clip>("list");
  ASSERT_NE(list, nullptr);
  int texts = 0;
  for (int i = 0; i < list->numChildren(); ++i) texts += dynamic_cast<engine::TextField*>(list->childAt(i)) != nullptr;
  EXPECT_GE(texts, 3);
}

TEST_F(CommonArt, ClipsHaveTheirLabels) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {{"mc_loading", {"open", "close"}}, {"mc_seal", {"action"}}};
  for (const auto& c : cases) {
    auto cl = clip(c.clip);
    ASSERT_NE(cl, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(cl->hasLabel(l)) << c.clip << " " << l;
  }
  // The seal is reached by its instance name and must be able to play its stamp.
  auto card = sprite("spr_allPass");
  auto* seal = card->childByName<Clip>("seal");
  ASSERT_NE(seal, nullptr);
  EXPECT_TRUE(seal->hasLabel("action"));
  EXPECT_FALSE(seal->loop()) << "the stamp plays once and stays";
}

// Every sample point of the stage lies in a shown, opaque piece of the curtain.
bool coversStage(Clip& c, float stageW) {
  for (float y = 0; y <= kStageH; y += 15)
    for (float x = 0; x <= stageW; x += 15) {
      bool hit = false;
      for (int i = 0; i < c.numChildren() && !hit; ++i) {
        DisplayObject* d = c.childAt(i);
        if (!d->shown() || d->alpha() < 0.99f) continue;
        Rect r = boundsIn(*d, c);
        hit = x - c.x() >= r.x && x - c.x() <= r.x + r.width && y >= r.y && y <= r.y + r.height;
      }
      if (!hit) return false;
    }
  return true;
}

TEST_F(CommonArt, CurtainCoversAnyStageWhenClosedAndClearsItWhenOpen) {
  for (float w : {kNarrowW, 1413.f, kWideW}) {
    SCOPED_TRACE(w);
    auto c = clip("mc_loading");
    ASSERT_NE(c, nullptr);
    ASSERT_GE(c->width(), kWideW);
    c->setX(w / 2 - c->width() / 2);  // where the game puts it
    const int close = c->labelFrame("close");
    const int frames = c->totalFrames();
    EXPECT_GE(close, 12) << "open";
    EXPECT_LE(close, 48) << "open";
    EXPECT_GE(frames - close, 12) << "close";
    EXPECT_LE(frames - close, 48) << "close";

    c->gotoAndStop(close - 1);  // "open" has ended
    EXPECT_TRUE(coversStage(*c, w));
    auto* box = c->childByName<Clip>("loadTxt");
    ASSERT_NE(box, nullptr);
    EXPECT_GT(box->alpha(), 0.99f) << "the progress shows while covered";
    Rect b = boundsIn(*box, *c);
    EXPECT_NEAR(c->x() + b.x + b.width / 2, w / 2, 5) << "the progress is centred";

    c->gotoAndStop(frames - 1);  // "close" has ended
    const Rect stage{0, 0, w, kStageH};
    for (int i = 0; i < c->numChildren(); ++i) {
      DisplayObject* d = c->childAt(i);
      if (!d->shown() || d->alpha() <= 0) continue;
      Rect r = boundsIn(*d, *c);
      r.x += c->x();
      EXPECT_FALSE(meets(r, stage)) << "child " << i << " still on the stage";
    }
  }
}

TEST_F(CommonArt, HomeSideButtonsHaveTheirOriginsAndStayWhereTheGamePutsThem) {
  auto home = clip("mc_home");
  ASSERT_NE(home, nullptr);
  EXPECT_LE(home->width(), kNarrowW);
  auto* feedback = home->childByName("feedback");
  auto* more = home->childByName("moreGame");
  auto* fresh = home->childByName("newBtn");
  ASSERT_TRUE(feedback && more && fresh);
  // feedback and moreGame grow right from their origins, newBtn left (its x is stage width - 5).
  EXPECT_GE(ownBounds(*feedback).x, -0.5f);
  EXPECT_GE(ownBounds(*more).x, -0.5f);
  Rect nb = ownBounds(*fresh);
  EXPECT_LE(nb.x + nb.width, 0.5f);
  // At x 5 and 55 on the same middle line, feedback and moreGame must not overlap.
  Rect fb = ownBounds(*feedback), mb = ownBounds(*more);
  fb.x += 5;
  mb.x += 55;
  EXPECT_FALSE(meets(fb, mb));
  for (auto* d : {feedback, more, fresh}) EXPECT_LE(d->width(), 110) << "a small side button";

  // The game places them once; the clip's own playback must not move them back.
  feedback->setPosition(5, 400);
  more->setPosition(55, 400);
  fresh->setPosition(1000, 400);
  for (int i = 0; i < home->totalFrames() + 3; ++i) home->step();
  EXPECT_EQ(feedback->x(), 5);
  EXPECT_EQ(more->x(), 55);
  EXPECT_EQ(fresh->x(), 1000);
  EXPECT_EQ(fresh->y(), 400);
}

TEST_F(CommonArt, WholeScreenPagesCoverAnyStage) {
  for (const char* name : {"spr_level", "spr_proload", "spr_about"}) {
    SCOPED_TRACE(name);
    auto s = sprite(name);
    Rect b = ownBounds(*s);
    EXPECT_GE(b.width, kWideW);
    EXPECT_GE(b.height, kStageH);
  }
  // The level select's frame is centred on its board (x 880), which the game centres on the stage.
  const Rect level = ownBounds(*sprite("spr_level"));
  EXPECT_NEAR(level.x + level.width / 2, 880, 0.5f);
  // The about page hangs from the top of the stage.
  EXPECT_LE(ownBounds(*sprite("spr_about")).y, 0.5f);

  // On the narrowest stage, "back" (x = 10 + its width, art left of its origin) sits 10 from the
  // left edge of the centred page.
  for (const char* name : {"spr_proload", "spr_about"}) {
    SCOPED_TRACE(name);
    auto s = sprite(name);
    Rect b = ownBounds(*s);
    auto* back = s->childByName("back");
    ASSERT_NE(back, nullptr);
    back->setX(10 + back->width());
    float stageLeft = kNarrowW / 2 - (b.x + b.width / 2);  // page x minus its pivot
    Rect bb = boundsIn(*back, *s);
    EXPECT_NEAR(stageLeft + bb.x, 10, 3);
  }
}

TEST_F(CommonArt, LevelCardLeavesRoomForTheIconAndTheRowsFitAboveTheDots) {
  auto cell = sprite("spr_selectCell");
  Rect b = ownBounds(*cell);
  EXPECT_TRUE(inside(b, Rect{20.3f, 28.7f, 180, 180}));
  // Rows at -40 - (h + 62) and -40 from the stage middle; the dots sit at stage height - 161.
  const float mid = kStageH / 2;
  EXPECT_GE(mid - 40 - (b.height + 62), 0);
  EXPECT_LE(mid - 40 + b.height, kStageH - 161);
  EXPECT_LE(2 * b.width + 10, kNarrowW - 2 * 80) << "two columns between the arrows";

  // The intro card's icon slot lies on its card.
  auto card = sprite("spr_proload");
  EXPECT_TRUE(inside(ownBounds(*card), Rect{222.6f, 217, 180, 180}));
}

TEST_F(CommonArt, PanelsFitTheNarrowestStage) {
  for (const char* name : {"spr_pause", "spr_setting_web", "spr_failure", "spr_win", "spr_allPass", "spr_tipsLayer",
                           "spr_supplement", "spr_strategy", "spr_idea", "spr_package_new", "spr_package_gs",
                           "spr_exchange"}) {
    SCOPED_TRACE(name);
    auto s = sprite(name);
    ASSERT_NE(s, nullptr);
    Rect b = ownBounds(*s);
    EXPECT_LE(b.width, kNarrowW);
    EXPECT_LE(b.height, kStageH);
  }
  EXPECT_LE(clip("mc_shop")->width(), kNarrowW);
}

TEST_F(CommonArt, PanelPartsTheGameMovesOrCoversStayOnTheirPanel) {
  // The walkthrough offer moves "buy" to x = stage width / 2 - its width.
  auto strategy = sprite("spr_strategy");
  Rect panel = ownBounds(*strategy);
  auto* buy = strategy->childByName("buy");
  ASSERT_NE(buy, nullptr);
  for (float w : {kNarrowW, 1413.f, kWideW}) {
    SCOPED_TRACE(w);
    buy->setX(w / 2 - buy->width());
    EXPECT_TRUE(inside(panel, boundsIn(*buy, *strategy)));
  }
  // The code entry goes at (60, 70), 380 x 90, over "cdkey".
  auto exchange = sprite("spr_exchange");
  EXPECT_TRUE(inside(ownBounds(*exchange), Rect{60, 70, 380, 90}));
  auto* key = exchange->childByName("cdkey");
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(inside(Rect{50, 60, 400, 110}, boundsIn(*key, *exchange)));
  // The HUD's pause button is put 60 units left of the stage's right edge.
  auto hud = sprite("spr_state");
  auto* pause = hud->childByName("pause");
  ASSERT_NE(pause, nullptr);
  Rect pb = ownBounds(*pause);
  EXPECT_GE(pb.x, -1);
  EXPECT_LE(pb.x + pb.width, 61);
}

}  // namespace
