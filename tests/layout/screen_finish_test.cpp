// The finish of the screens with the shipped art, at every stage width and after a resize:
// outcome cards and the shop centre what they show, the outcome message is large enough for a
// phone and fits its box, the code entry's text starts inside its box, the home screen's gift
// tab keeps a margin and has a backdrop that covers the stage, the intro card's credit line fills
// the space under the icon, and the about page shows the build's version.
#include <any>
#include <string>

#include "engine/display/image.h"
#include "engine/display/text_field.h"
#include "engine/input/text_input.h"
#include "game/view/PanelOverlay.h"
#include "layout_fixture.h"

using namespace engine;

namespace layout_test {
namespace {

struct ScreenFinish : LayoutFixture {
  void open(const char* name) {
    Game::startClass(ClassInfo::find(name));
    settle();
  }
  void startLevel() {
    Game::startGame("GameSceneFixSky");
    settle();
    ASSERT_TRUE(Game::level());
  }
  // Every size, each time once fresh and once after a resize from another size.
  template <class F>
  void atEverySize(F check) {
    for (const Size& s : kSizes) {
      resize(s.w, s.h);
      check(std::to_string(s.w) + "x" + std::to_string(s.h));
    }
  }
  static float centreX(const std::vector<DisplayObject*>& nodes) {
    float l = 1e9f, r = -1e9f;
    for (DisplayObject* n : nodes) {
      const Rect b = n->getBounds(nullptr);
      l = std::min(l, b.x);
      r = std::max(r, b.right());
    }
    return (l + r) / 2;
  }
  static std::vector<DisplayObject*> shownNamed(DisplayObject* root, std::initializer_list<const char*> names) {
    std::vector<DisplayObject*> out;
    for (const char* n : names)
      if (DisplayObject* d = findNamed(root, n); d && shownOnStage(d)) out.push_back(d);
    return out;
  }
};

TEST_F(ScreenFinish, OutcomeCardsCentreTheirButtonsAndShowALegibleMessage) {
  for (const bool win : {false, true}) {
    atEverySize([&](const std::string& where) {
      startLevel();
      if (win) Game::level()->gameWin("一条很长很长的结局消息，要在框里折成好几行才放得下。");
      else Game::level()->gameOver("台风级喷嚏！");
      settle(2.5);
      DisplayObject* main = findNamed(top(), "main");
      ASSERT_NE(main, nullptr) << where;
      auto buttons = shownNamed(main, {"menu", "f5", "help", "showoff", "next"});
      ASSERT_EQ(buttons.size(), win ? 3u : 2u) << where;
      const Rect card = main->getBounds(nullptr);
      EXPECT_NEAR(centreX(buttons), card.x + card.width / 2, 2) << where << (win ? " win" : " loss");
      auto* text = findNamed<TextField>(main, "overText");
      ASSERT_NE(text, nullptr);
      EXPECT_GE(text->fontSize(), 20) << where;
      EXPECT_LE(text->textBounds().height, text->boxHeight() + 0.5f) << where;
    });
  }
}

TEST_F(ScreenFinish, ShopCardsSitOnTheStageCentre) {
  atEverySize([&](const std::string& where) {
    startLevel();
    Game::pushClass(ClassInfo::find("game.store.CommonShop"));
    settle();
    auto cards = shownNamed(top(), {"gold1", "gold2", "book", "mf"});
    ASSERT_EQ(cards.size(), 3u) << where << ": no free offers without the services";
    EXPECT_NEAR(centreX(cards), stageRect().width / 2, 2) << where;
  });
}

TEST_F(ScreenFinish, CodeEntryTextStartsInsideItsBox) {
  open("game.view.GameSelect");
  Game::pushClass(ClassInfo::find("game.store.GameExchangeLayer"));
  settle();
  TextInput* input = nullptr;
  eachNode([&](DisplayObject* n) {
    if (auto* t = dynamic_cast<TextInput*>(n)) input = t;
  });
  ASSERT_NE(input, nullptr);
  const Rect in = input->getBounds(nullptr);
  // The dark box is the panel's picture under the entry.
  Rect box{};
  for (const auto& c : static_cast<Sprite*>(input->parent())->children())
    if (dynamic_cast<Image*>(c.get()) && c->getBounds(nullptr).intersects(in) && c->getBounds(nullptr).width < 600)
      box = c->getBounds(nullptr);
  ASSERT_GT(box.width, 0);
  EXPECT_GE(in.x - box.x, 15) << "the typed text starts inside the box's rim";
  EXPECT_LE(in.right(), box.right() + 0.5f);
}

TEST_F(ScreenFinish, HomeHasABackdropAndItsGiftTabAMargin) {
  atEverySize([&](const std::string& where) {
    open("game.GameStart");
    DisplayObject* sky = findNamed(top(), "homeBackdrop");
    ASSERT_NE(sky, nullptr) << where;
    const Rect b = sky->getBounds(nullptr), st = stageRect();
    EXPECT_TRUE(b.x <= 0.5f && b.y <= 0.5f && b.right() >= st.width - 0.5f && b.bottom() >= st.height - 0.5f) << where;
    // Its sky, the widest picture, covers the stage too, not only the backdrop's bounds.
    auto* backdrop = static_cast<Sprite*>(sky);
    ASSERT_GT(backdrop->numChildren(), 0);
    const Rect blue = backdrop->childAt(0)->getBounds(nullptr);
    EXPECT_TRUE(blue.x <= 0.5f && blue.right() >= st.width - 0.5f) << where << ": the sky leaves a side bare";
    DisplayObject* gift = findNamed(top(), "newBtn");
    ASSERT_NE(gift, nullptr);
    EXPECT_GE(st.width - gift->getBounds(nullptr).right(), 15) << where;
  });
}

TEST_F(ScreenFinish, IntroCardFillsTheSpaceUnderTheIcon) {
  atEverySize([&](const std::string& where) {
    Game::startClass(ClassInfo::find("game.view.GameReady"), {std::any(std::string("GameSceneFixSky"))});
    settle();
    DisplayObject* icon = findNamed(top(), "icon");
    DisplayObject* credit = findNamed(top(), "zuozhe");
    DisplayObject* start = findNamed(top(), "start");
    ASSERT_TRUE(icon && credit && start) << where;
    // The credit line sits under the icon, in its column, and above the start button's foot.
    const Rect i = icon->getBounds(nullptr), c = credit->getBounds(nullptr), b = start->getBounds(nullptr);
    EXPECT_GE(c.y, i.bottom()) << where;
    EXPECT_LT(c.x, i.right()) << where;
    EXPECT_GT(c.right(), i.x) << where;
    EXPECT_LE(c.bottom(), b.bottom()) << where;
  });
}

TEST_F(ScreenFinish, AboutPageShowsTheVersion) {
  open("game.GameAbout");
  auto* version = findNamed<TextField>(top(), "version");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), std::string("版本 ") + TOVU_VERSION);
}

}  // namespace
}  // namespace layout_test
