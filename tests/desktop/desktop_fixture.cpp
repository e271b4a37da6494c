/*
 * Boots the game headless with a fresh save folder and turns a test's actions into SDL events.
 * boot comes first, since stepping and level loading use the app and game it creates. The key,
 * text, wheel and mouse methods just queue events; the game sees them when step pumps the queue,
 * which click does by itself.
 */
#include "desktop_fixture.h"

#include <random>

#include "engine/audio/mixer.h"
#include "game/GameMain.h"
#include "game/LevelRef.h"
#include "game/utils/GameLoadingEffect.h"
#include "sdk/TovuSDK.h"

using namespace engine;

void Desktop::boot(const std::string& services) {
  static std::mt19937 rng(std::random_device{}());
  store = std::filesystem::temp_directory_path() / ("tovu-desktop-" + std::to_string(rng()));
  app = App::create({.mode = App::Mode::Headless, .width = kWidth, .height = kHeight, .gl = true});
  ASSERT_TRUE(app);
  TovuSDK::resetForTests();
  TovuGame::Options o;
  o.storeFolder = store.string();
  o.assetFolder = std::string(TOVU_BINARY_DIR) + "/assets";
  o.audio = "record";
  o.services = services;
  o.lockstepLoading = true;
  o.desktop = true;
  bool booted = false;
  // The callback holds a reference to a local, so it is cleared once the boot is done; if the
  // assertion below returns early, TearDown clears it.
  GameMain::onBooted = [&booted] { booted = true; };
  game = std::make_unique<TovuGame>(*app, o);
  ASSERT_TRUE(stepUntil([&] { return booted; }));
  GameMain::onBooted = nullptr;
  // Events queued while booting are dropped, so a test's first step starts from its own input.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void Desktop::TearDown() {
  GameMain::onBooted = nullptr;
  // The game was built on a reference to the app, so it goes first.
  game.reset();
  TovuSDK::resetForTests();
  app.reset();
  std::error_code ec;
  std::filesystem::remove_all(store, ec);
}

void Desktop::step(int ticks) {
  // The queue is pumped once, before the first tick, so every tick of this step follows the input.
  app->pumpEvents();
  for (int i = 0; i < ticks; ++i) app->tick();
}

bool Desktop::stepUntil(const std::function<bool()>& done, int maxTicks) {
  for (int i = 0; i < maxTicks; ++i) {
    if (done()) return true;
    step();
  }
  return done();
}

void Desktop::key(SDL_Keycode k, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = k;
  SDL_PushEvent(&e);
}

void Desktop::text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Text longer than the event's fixed buffer is cut, still null-terminated.
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  SDL_PushEvent(&e);
}

void Desktop::wheel(float dx, float dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  // The cast drops fractions: -0.4 gives 0 here and survives in the precise fields.
  e.wheel.x = static_cast<Sint32>(dx);
  e.wheel.y = static_cast<Sint32>(dy);
  e.wheel.preciseX = dx;
  e.wheel.preciseY = dy;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

namespace {
// The window is as big as the device: window pixels are stage units times H / 795.
int toWindow(float stageUnits) { return static_cast<int>(stageUnits * Desktop::kHeight / App::kStageHeight + 0.5f); }
}  // namespace

void Desktop::mouseMove(Point p, bool held) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  // Width uses the height's scale too: 397.5 stage units become 360 pixels.
  e.motion.x = toWindow(p.x);
  e.motion.y = toWindow(p.y);
  e.motion.state = held ? SDL_BUTTON_LMASK : 0;
  SDL_PushEvent(&e);
}

void Desktop::mouseButton(Point p, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = toWindow(p.x);
  e.button.y = toWindow(p.y);
  SDL_PushEvent(&e);
}

void Desktop::click(Point p) {
  // Press and release get separate steps, so a tick runs between them.
  mouseButton(p, true);
  step();
  mouseButton(p, false);
  step();
}

Point Desktop::centre(const DisplayObject* node) {
  Rect b = node->getBounds(nullptr);
  return {b.x + b.width / 2, b.y + b.height / 2};
}

std::shared_ptr<LevelRef> Desktop::playLevel(const std::string& tag) {
  Game::startGame(tag);
  bool ready = stepUntil([&] {
    auto level = Game::level();
    return level && level->levelTag() == tag && level->accelerometerOn() && Game::cloud &&
           !Game::cloud->isOpen() && !Game::cloud->_curtainClip->isPlaying();
  });
  // ASSERT_TRUE can't be used in a function that returns a value, so callers check for null.
  EXPECT_TRUE(ready) << tag << " did not start";
  return ready ? Game::level() : nullptr;
}
