// The real game with its built assets on the SDL platform layer (offscreen video driver), for
// window resizes pushed as SDL events. Screens are opened through the hub and measured in
// stage units; screenshots need GL and are skipped without it.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TovuGame.h"
#include "engine/display/button.h"
#include "engine/display/stage.h"
#include "engine/display/text_field.h"
#include "engine/render/renderer.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/GameTips.h"

namespace layout_test {

using namespace engine;

struct Size {
  int w, h;
  float stageW;  // the stage it must give
};

// 4:3, 16:9 and 21:9 drawables, a square window (letterboxed) and a very wide one.
inline const std::vector<Size> kSizes = {
    {1060, 795, 1060}, {1413, 795, 1413}, {1855, 795, 1855}, {900, 900, 1060}, {1400, 600, 1855}};

struct LayoutFixture : ::testing::Test {
  std::filesystem::path store;
  std::unique_ptr<App> app;
  std::unique_ptr<TovuGame> game;

  void SetUp() override {
    static std::mt19937 rng(std::random_device{}());
    store = std::filesystem::temp_directory_path() / ("tovu-layout-" + std::to_string(rng()));
    app = App::create({.mode = App::Mode::Headless, .width = 1413, .height = 795, .gl = true});
    if (!app || !app->renderer()) GTEST_SKIP() << "no SDL video or GL here";
    TovuGame::Options o;
    o.storeFolder = store.string();
    o.assetFolder = std::string(TOVU_BINARY_DIR) + "/assets";
    o.audio = "record";
    o.lockstepLoading = true;
    bool booted = false;
    GameMain::onBooted = [&booted] { booted = true; };
    game = std::make_unique<TovuGame>(*app, o);
    for (int i = 0; i < 900 && !booted; ++i) app->tick();
    GameMain::onBooted = nullptr;
    ASSERT_TRUE(booted);
    settle();
  }
  void TearDown() override {
    GameMain::onBooted = nullptr;
    game.reset();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(store, ec);
  }

  // A window size change as the platform reports it, handled at once.
  void resize(int w, int h) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = w;
    e.window.data2 = h;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    app->pumpEvents();
  }
  // A left click at a stage point, as window mouse events at the device pixel it is drawn at.
  void click(Point stagePoint) {
    const auto& v = app->viewport();
    const int x = static_cast<int>(v.x + stagePoint.x * v.unit()), y = static_cast<int>(v.y + stagePoint.y * v.unit());
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x;
      e.button.y = y;
      SDL_PushEvent(&e);
      app->pumpEvents();
      app->tick();
    }
  }

  void ticks(int n) {
    for (int i = 0; i < n; ++i) app->tick();
  }
  bool curtainSettled() const {
    auto c = Game::cloud;
    return !c || !c->_curtainClip || (!c->isOpen() && !c->_curtainClip->isPlaying());
  }
  // Until the curtain has drawn back (at most 30 s of ticks), then a little more for slides.
  void settle(double extraSeconds = 1.5) {
    for (int i = 0; i < 1800 && !curtainSettled(); ++i) app->tick();
    ASSERT_TRUE(curtainSettled()) << "the curtain never drew back";
    ticks(static_cast<int>(extraSeconds * 60));
  }

  // The topmost screen or overlay under the root, the curtain and toast left out.
  ToolsRef* top() const {
    for (int i = Game::root->numChildren() - 1; i >= 0; --i) {
      auto* t = dynamic_cast<ToolsRef*>(Game::root->childAt(i));
      if (t && t != Game::cloud.get() && !dynamic_cast<GameTips*>(t) && t->visible()) return t;
    }
    return nullptr;
  }

  Rect stageRect() const { return {0, 0, app->stage().stageWidth(), app->stage().stageHeight()}; }

  static bool shownOnStage(DisplayObject* n) {
    for (DisplayObject* p = n; p; p = p->parent())
      if (!p->shown() || p->alpha() <= 0) return false;
    return n->stage() != nullptr;
  }
  static bool isTouchTarget(DisplayObject* n) {
    if (dynamic_cast<Button*>(n)) return true;
    auto* s = dynamic_cast<Sprite*>(n);
    return s && s->touchGroup() && n->name() && !n->name()->empty();
  }
  // Visits every node under the root but the curtain and the toast.
  template <class F>
  static void eachNode(F f) {
    std::vector<DisplayObject*> stack;
    for (const auto& c : Game::root->children())
      if (c.get() != Game::cloud.get() && !dynamic_cast<GameTips*>(c.get())) stack.push_back(c.get());
    while (!stack.empty()) {
      DisplayObject* n = stack.back();
      stack.pop_back();
      f(n);
      if (n->isContainer())
        for (const auto& c : static_cast<Sprite*>(n)->children()) stack.push_back(c.get());
    }
  }

  // Stage bounds of the shown buttons, touch groups and text fields, by name and occurrence.
  static std::map<std::string, Rect> namedBounds() {
    std::map<std::string, Rect> out;
    std::map<std::string, int> seen;
    eachNode([&](DisplayObject* n) {
      if (!n->name() || n->name()->empty() || !shownOnStage(n)) return;
      if (!isTouchTarget(n) && !dynamic_cast<TextField*>(n)) return;
      const std::string key = *n->name() + "#" + std::to_string(seen[*n->name()]++);
      out[key] = n->getBounds(nullptr);
    });
    return out;
  }

  // Every shown touch target lies on the stage (a unit of slack for anti-aliased edges).
  void expectTargetsOnStage(const std::string& where) const {
    const Rect s = stageRect();
    eachNode([&](DisplayObject* n) {
      if (!isTouchTarget(n) || !n->touchable() || !shownOnStage(n)) return;
      const Rect b = n->getBounds(nullptr);
      if (b.empty()) return;
      EXPECT_TRUE(b.x >= s.x - 1 && b.y >= s.y - 1 && b.right() <= s.right() + 1 && b.bottom() <= s.bottom() + 1)
          << where << ": " << (n->name() ? *n->name() : std::string("(unnamed)")) << " at " << b.x << ", " << b.y
          << " (" << b.width << " x " << b.height << ") leaves the " << s.width << " x " << s.height << " stage";
    });
  }

  // No column at the stage's left or right edge shows only the white behind the screens, and
  // bars round a boxed stage are black.
  void expectCovered(const std::string& where) {
    PixelImage img = app->screenshot();
    ASSERT_FALSE(img.rgba.empty()) << where;
    // TOVU_LAYOUT_SHOTS=DIR keeps every picture checked here, to look at.
    if (const char* dir = std::getenv("TOVU_LAYOUT_SHOTS"); dir && *dir) {
      std::string file = where;
      for (char& c : file)
        if (c == ' ') c = '_';
      savePng(img, std::string(dir) + "/" + file + ".png");
    }
    const auto& v = app->viewport();
    auto white = [&](int x, int y) {
      const uint8_t* p = img.row(y) + static_cast<size_t>(x) * 4;
      return p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    for (int x : {v.x, v.x + v.width - 1}) {
      int whites = 0;
      for (int y = v.y; y < v.y + v.height; ++y) whites += white(x, y);
      EXPECT_LT(whites, v.height * 9 / 10) << where << ": the stage column at pixel " << x << " is uncovered";
    }
    if (v.y > 0) {
      const uint8_t* p = img.row(0) + static_cast<size_t>(img.width / 2) * 4;
      EXPECT_EQ(p[0] + p[1] + p[2], 0) << where << ": the bar above the stage is not black";
    }
  }
};

}  // namespace layout_test
