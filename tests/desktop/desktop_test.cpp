#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CONFIG.h"
#include "desktop_fixture.h"
#include "engine/display/button.h"
#include "engine/input/accelerometer.h"
#include "engine/storage/key_value_store.h"
#include "game/GameStart.h"
#include "game/LevelRef.h"
#include "game/store/GameExchangeLayer.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/GameMotionPad.h"
#include "game/utils/GameStatsPanel.h"
#include "game/view/GameSelect.h"
#include "game/view/GameSettingLayer.h"
#include "game/view/PanelOverlay.h"
#include "game/view/Placeholder.h"
#include "sdk/ScriptedExtension.h"
#include "sdk/TovuSDK.h"

using namespace engine;

namespace {

template <class T>
T* topOf() {
  for (int i = Game::root->numChildren() - 1; i >= 0; --i)
    if (auto* t = dynamic_cast<T*>(Game::root->childAt(i))) return t;
  return nullptr;
}

// Waits for an overlay's panel to finish sliding in, so that taps land on its buttons.
void settlePanel(Desktop& d) { d.step(45); }

// ---- keys ---------------------------------------------------------------------------------

TEST_F(Desktop, CodeBoxTakesTypingAndBackspaceWhileLettersShakeNothing) {
  boot();
  Game::pushClass(&GameExchangeLayer::classInfo());
  step();
  auto* layer = topOf<GameExchangeLayer>();
  ASSERT_TRUE(layer && layer->codeInput());
  text("AB1z");
  key(SDLK_z, true);  // the key of a typed letter comes too; it must not shake
  step(2);
  EXPECT_EQ(layer->codeInput()->text(), "AB1z");
  press(SDLK_BACKSPACE);
  step();
  press(SDLK_BACKSPACE);
  step();
  EXPECT_EQ(layer->codeInput()->text(), "AB");
  EXPECT_EQ(game->accelerometerSimulator().queuedTicks(), 0);
}

TEST_F(Desktop, EscapeWithoutServicesSavesAndQuits) {
  boot("none");
  Game::saveLater("currentLevelClass", std::string("GameSceneFlowerFairy"));  // kept for the next write
  press(SDLK_ESCAPE);
  step();
  EXPECT_TRUE(app->quitRequested());
  auto onDisk = KeyValueStore::open(store.string(), CONFIG::SAVE_ID);
  const Value* v = onDisk->get("currentLevelClass");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->string(), "GameSceneFlowerFairy");
}

TEST_F(Desktop, EscapeWithServicesLeavesTheAnswerToThem) {
  boot("scripted");
  auto* ext = dynamic_cast<sdk::ScriptedExtension*>(&TovuSDK::extension());
  ASSERT_NE(ext, nullptr);
  press(SDLK_ESCAPE);
  step();
  press(SDLK_ESCAPE);
  step();
  EXPECT_EQ(ext->count("exit"), 2u);
  EXPECT_FALSE(app->quitRequested());
}

TEST_F(Desktop, F3ShowsTheRenderersFiguresWithoutCountingItself) {
  boot();
  press(SDLK_F3);
  step(GameStatsPanel::kRefreshTicks + 1);
  GameStatsPanel* panel = game->statsPanel();
  ASSERT_NE(panel, nullptr);
  // The same scene drawn with and without the panel: the figures are the scene's alone,
  // though the panel was drawn (the renderer's whole frame had more quads).
  ASSERT_TRUE(app->render(true));
  const FrameStats with = app->lastStats();
  EXPECT_GT(app->renderer()->stats().quads, with.quads);
  app->setOverlay(nullptr);
  ASSERT_TRUE(app->render(true));
  EXPECT_EQ(app->lastStats().drawCalls, with.drawCalls);
  EXPECT_EQ(app->lastStats().quads, with.quads);
  EXPECT_GT(with.textureBytes, 0);
  app->setOverlay(panel->self());
  step(GameStatsPanel::kRefreshTicks);
  // fps, update, draw, draw calls, quads, texture memory, nodes: one line each.
  std::vector<std::string> lines;
  std::string f = panel->figures();
  for (size_t at = 0, nl; at <= f.size(); at = nl + 1) {
    nl = f.find('\n', at);
    if (nl == std::string::npos) nl = f.size();
    lines.push_back(f.substr(at, nl - at));
  }
  ASSERT_EQ(lines.size(), 7u) << f;
  EXPECT_NE(lines[1].find(" ms"), std::string::npos);
  EXPECT_NE(lines[2].find(" ms"), std::string::npos);
  EXPECT_EQ(lines[3], std::to_string(app->lastStats().drawCalls));
  EXPECT_EQ(lines[4], std::to_string(app->lastStats().quads));
  EXPECT_NE(lines[5].find(" MB"), std::string::npos);
  EXPECT_EQ(lines[6], std::to_string(GameStatsPanel::countNodes(&app->stage())));
  EXPECT_FALSE(panel->onStage());  // drawn over the stage, never hit or counted as a node

  press(SDLK_F3);
  step();
  EXPECT_EQ(game->statsPanel(), nullptr);
}

// ---- shaking and tilting ------------------------------------------------------------------

// Readings as the levels get them, through the app's one accelerometer.
struct Readings {
  std::vector<AccelReading> got;
  Accelerometer::SubscriberId id = 0;
  Readings() {
    id = LevelRef::sharedAccelerometer()->subscribe([this](const AccelReading& r) { got.push_back(r); });
  }
  ~Readings() {
    if (auto* acc = LevelRef::sharedAccelerometer(false)) acc->unsubscribe(id);
  }
  float maxX() const {
    float m = -10;
    for (const auto& r : got) m = std::max(m, r.x);
    return m;
  }
};

TEST_F(Desktop, KeysShakeAndTiltInTheWindowAndTheirNoteShows) {
  boot();
  auto level = playLevel("GameSceneFlowerFairy");
  ASSERT_TRUE(level);
  auto* pad = dynamic_cast<GameMotionPad*>(level->getMotionPad().get());
  ASSERT_NE(pad, nullptr);
  ASSERT_NE(pad->keyNote(), nullptr);
  EXPECT_TRUE(pad->keyNote()->onStage());
  EXPECT_EQ(pad->shakeButton(), nullptr);  // motion is on: keys only
  // The note keeps to the bottom-right corner, clear of the HUD's buttons.
  Rect note = pad->keyNote()->getBounds(nullptr);
  EXPECT_GT(note.x, app->stage().stageWidth() / 2);
  EXPECT_LE(note.y + note.height, app->stage().stageHeight());

  // Held L tilts the device onto its side, as far as a level asks (x over 0.9).
  {
    Readings r;
    key(SDLK_l, true);
    step(40);
    EXPECT_GT(r.maxX(), 0.9f);
    key(SDLK_l, false);
    step(40);
    EXPECT_FLOAT_EQ(r.got.back().z, -1);
  }
  EXPECT_EQ(level->gameState(), "");  // tilting is no shake

  // Four presses of Z, one shake each: the fairy's trick.
  for (int i = 0; i < 4; ++i) {
    press(SDLK_z);
    step(12);
  }
  EXPECT_TRUE(stepUntil([&] { return level->gameState() == "gameWin" || level->gameState() == "ed"; }, 1200));
}

TEST_F(Desktop, WithMotionOffTheOnScreenControlsShakeAndTilt) {
  boot();
  GameMotionPad::setMotionOn(false);
  auto first = playLevel("GameSceneFlowerFairy");
  ASSERT_TRUE(first);
  // A restart takes the old controls away with the old level: one set shows.
  Game::reset();
  std::shared_ptr<LevelRef> level;
  ASSERT_TRUE(stepUntil([&] {
    level = Game::level();
    return level && level != first && level->getMotionPad() && !Game::cloud->isOpen() &&
           !Game::cloud->_curtainClip->isPlaying();
  }));
  first.reset();
  int pads = 0;
  for (int i = 0; i < Game::root->numChildren(); ++i)
    pads += dynamic_cast<GameMotionPad*>(Game::root->childAt(i)) != nullptr;
  EXPECT_EQ(pads, 1);
  auto* pad = dynamic_cast<GameMotionPad*>(level->getMotionPad().get());
  ASSERT_TRUE(pad && pad->shakeButton() && pad->tiltPad());
  // Small, in the corner, and not over the HUD's pause button.
  const float W = app->stage().stageWidth(), H = app->stage().stageHeight();
  const DisplayObject* controls[] = {pad->shakeButton(), pad->tiltPad()};
  for (const DisplayObject* c : controls) {
    Rect b = c->getBounds(nullptr);
    EXPECT_GT(b.x, W * 0.7f);
    EXPECT_GT(b.y, H * 0.75f);
    EXPECT_LE(b.width, 140);
  }

  // Dragging the knob to the pad's right rim tilts the device onto its side; letting go
  // brings it back to rest.
  {
    Readings r;
    const Point c = centre(pad->tiltPad());
    mouseButton(c, true);
    step();
    mouseMove({c.x + GameMotionPad::kPadRadius + 20, c.y}, true);
    step(3);
    EXPECT_GT(r.maxX(), 0.9f);
    mouseButton({c.x + GameMotionPad::kPadRadius + 20, c.y}, false);
    step(3);
    EXPECT_FLOAT_EQ(r.got.back().z, -1);
  }

  for (int i = 0; i < 4; ++i) {
    click(pad->shakeButton());
    step(12);
  }
  EXPECT_TRUE(stepUntil([&] { return level->gameState() == "gameWin" || level->gameState() == "ed"; }, 1200));
}

TEST_F(Desktop, SettingsMotionSwitchIsSavedAsABoolean) {
  boot();
  EXPECT_TRUE(GameMotionPad::motionOn());  // nothing saved: on
  Game::pushClass(&GameSettingLayer::classInfo());
  step();
  settlePanel(*this);
  auto* layer = topOf<GameSettingLayer>();
  ASSERT_NE(layer, nullptr);
  auto* on = findNamed(layer->panel(), "motion_open");
  auto* off = findNamed(layer->panel(), "motion_close");
  ASSERT_TRUE(on && off);
  EXPECT_TRUE(on->visible());
  EXPECT_FALSE(off->visible());
  click(on);
  EXPECT_TRUE(Game::read(GameMotionPad::kStoreKey).isBool());
  EXPECT_FALSE(GameMotionPad::motionOn());
  EXPECT_TRUE(off->visible());
  EXPECT_FALSE(on->visible());
  click(off);
  EXPECT_TRUE(GameMotionPad::motionOn());

  // A value of another type (an older or broken save) reads as on.
  Game::save(GameMotionPad::kStoreKey, std::string("yes"));
  EXPECT_TRUE(GameMotionPad::motionOn());
}

// ---- level select -------------------------------------------------------------------------

TEST_F(Desktop, LevelSelectPagesTurnWithTheWheelAndTheArrowKeys) {
  boot();
  Game::startClass(screenClass("game.view.GameSelect", false));
  GameSelect* select = nullptr;
  ASSERT_TRUE(stepUntil([&] { return (select = topOf<GameSelect>()) != nullptr && !Game::cloud->isOpen(); }));
  ASSERT_EQ(select->currentPage(), 0);

  struct Case {
    const char* what;
    std::function<void()> act;
    int page;
  };
  const Case cases[] = {
      {"wheel down", [&] { wheel(0, -1); }, 1},
      {"wheel right", [&] { wheel(1, 0); }, 2},
      {"wheel up", [&] { wheel(0, 1); }, 1},
      {"trackpad: small steps add up", [&] { wheel(0, -0.4f), wheel(0, -0.4f), wheel(0, -0.4f); }, 2},
      {"right arrow", [&] { press(SDLK_RIGHT); }, 3},
      {"left arrow", [&] { press(SDLK_LEFT); }, 2},
      {"left arrow", [&] { press(SDLK_LEFT); }, 1},
      {"left arrow", [&] { press(SDLK_LEFT); }, 0},
      {"left arrow on the first page", [&] { press(SDLK_LEFT); }, 0},
  };
  for (const auto& c : cases) {
    c.act();
    step();
    EXPECT_EQ(select->currentPage(), c.page) << c.what;
  }

  // Under an overlay the page stays.
  Game::pushClass(&GameExchangeLayer::classInfo());
  step();
  press(SDLK_RIGHT);
  wheel(0, -1);
  step();
  EXPECT_EQ(select->currentPage(), 0);

  // Once the screen has gone, the wheel and the arrows reach nothing of it.
  Game::startClass(&GameStart::classInfo());
  ASSERT_TRUE(stepUntil([&] { return !topOf<GameSelect>() && !Game::cloud->isOpen(); }));
  press(SDLK_RIGHT);
  wheel(0, -1);
  step(2);
}

// ---- the cursor ---------------------------------------------------------------------------

TEST_F(Desktop, HandCursorOverWhatTakesATap) {
  boot();
  auto level = playLevel("GameSceneFlowerFairy");
  ASSERT_TRUE(level);
  auto hover = [&](Point p) {
    mouseMove(p);
    step();
    return app->cursor();
  };
  const auto* hud = findNamed(Game::root.get(), "pause");
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hover(centre(hud)), App::Cursor::Hand);  // a HUD button
  auto* chili = findNamed(level.get(), "lajiao");
  ASSERT_NE(chili, nullptr);
  EXPECT_EQ(hover(centre(chili)), App::Cursor::Hand);  // a named scene object
  // The wall above the clock is background.
  auto* clock = findNamed(level.get(), "clock");
  ASSERT_NE(clock, nullptr);
  Rect cb = clock->getBounds(nullptr);
  EXPECT_EQ(hover({cb.x + cb.width / 2, cb.y - 40}), App::Cursor::Arrow);
  auto* pad = dynamic_cast<GameMotionPad*>(level->getMotionPad().get());
  ASSERT_TRUE(pad && pad->keyNote());
  EXPECT_EQ(hover(centre(pad->keyNote())), App::Cursor::Arrow);  // a note: taps go through it

  // Leaving the window gives the arrow back.
  EXPECT_EQ(hover(centre(chili)), App::Cursor::Hand);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_LEAVE;
  SDL_PushEvent(&e);
  step();
  EXPECT_EQ(app->cursor(), App::Cursor::Arrow);
}

}  // namespace
