#include "TovuGame.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Startup.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/display/image.h"
#include "engine/display/text_field.h"
#include "engine/input/text_input.h"
#include "engine/platform/keys.h"
#include "engine/text/text.h"
#include "game/Game.h"
#include "game/level/Include.h"
#include "game/utils/GameMotionPad.h"
#include "game/utils/GameStatsPanel.h"
#include "game/utils/TapTargets.h"
#include "game/utils/TovuSDKConfig.h"
#include "log.h"
#include "sdk/TovuSDK.h"
#include "sdk/WebPage.h"

using namespace engine;

Stage* TovuGame::selftStage = nullptr;
App* TovuGame::context = nullptr;
std::shared_ptr<Sprite> TovuGame::splash_;
uint64_t TovuGame::splashUntilTick_ = 0;
bool TovuGame::splashDue_ = false;

namespace {

constexpr float kSimLabelWidth = 300, kSimLabelHeight = 20;

// Scales and centres `picture` so that it covers the whole stage at any aspect ratio (the
// edges that stick out are cut), leaving no margin of the stage colour.
void coverStage(DisplayObject& picture, float naturalWidth, float naturalHeight, float w, float h) {
  float s = std::max(h / naturalHeight, w / naturalWidth);
  picture.setScale(s);
  picture.setX(-(naturalWidth * s - w) / 2);
  picture.setY(-(naturalHeight * s - h) / 2);
}

// The splash picture is drawn by the program itself: a warm sky over green hills.
PixelImage makeSplashPicture() {
  PixelImage img;
  img.width = 1280;
  img.height = 795;
  img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
  for (int y = 0; y < img.height; ++y) {
    uint8_t* row = img.row(y);
    float t = y / static_cast<float>(img.height);
    for (int x = 0; x < img.width; ++x) {
      float hill = 560 + 40 * std::sin(x / 180.f) + 25 * std::sin(x / 67.f + 1.3f);
      uint8_t r, g, b;
      if (y > hill) {
        r = 0x7C; g = static_cast<uint8_t>(0xB8 - (y - hill) * 0.08f); b = 0x4A;
      } else {
        r = static_cast<uint8_t>(0xFF - 40 * t); g = static_cast<uint8_t>(0xE6 - 70 * t); b = static_cast<uint8_t>(0xB0 + 40 * t);
      }
      float sun = std::hypot(x - 980.f, y - 200.f);
      if (sun < 90) { r = 0xFF; g = 0xB5; b = 0x2E; }
      row[x * 4] = r; row[x * 4 + 1] = g; row[x * 4 + 2] = b; row[x * 4 + 3] = 0xFF;
    }
  }
  return img;
}

}  // namespace

std::string TovuGame::defaultAssetFolder() { return startup::chooseAssetFolder("").path; }

TovuGame::TovuGame(App& app, Options options) : app_(app), options_(std::move(options)) {
  // Stage set-up.
  selftStage = &app.stage();
  context = &app;
  Include::registerAll();
  Game::app = &app;
  if (options_.assetFolder.empty()) options_.assetFolder = defaultAssetFolder();
  assets_ = std::make_unique<AssetLibrary>(options_.assetFolder);
  assets_->setLockstep(options_.lockstepLoading);
  sdk::setPackagedAssetFolder(options_.assetFolder);
  Game::assets = assets_.get();
  Game::openStore(startup::storeFolderFor(options_.storeFolder, options_.services));
  Mixer::instance().start(options_.audio);
  auto extension = TovuSDK::makeExtension(options_.services);
  if (extension && options_.onServices) options_.onServices(*extension);
  TovuSDK::useExtension(std::move(extension));
  Game::servicesInit = [] { TovuSDKConfig::onInit(); };

  // Fonts: the one shipped with the assets serves every font name the game uses.
  auto& fonts = FontLibrary::instance();
  std::string font = options_.assetFolder + "/fonts/tovu.ttf";
  std::error_code ec;
  if (std::filesystem::is_regular_file(font, ec) && fonts.loadFont(font)) {
    fonts.alias("Verdana", font);
    fonts.alias("Helvetica", font);
  } else {
    fonts.alias("Verdana", kSystemFontPath);
    fonts.alias("Helvetica", kSystemFontPath);
  }

  installTextInputRouting(app);
  TextInput::setPlatformTextInputHook([&app](bool on) { app.setTextInputActive(on); });

  app.stage().setClearColor(0xFFFFFFFF);
  Game::init(&app.stage());
  if (app.mode() == App::Mode::Window) showWindowIcon();
  buildSplash();
  app.onActivation = [this](bool active) {
    if (active) onActivate();
    else onDeActivate();
  };
  app.onServicesTurn = [this] { servicesTurn(); };
  // After the text boxes' routing (Backspace), which keeps running first.
  app.onKey = [this, previous = std::move(app.onKey)](int code, bool down, bool* prevent) {
    if (previous) previous(code, down, prevent);
    onKey(code, down, prevent);
  };
  // Wraps the key handler above: letters typed into a box stay the box's.
  const bool desktop = options_.desktop.value_or(app.mode() == App::Mode::Window);
  accelSim_ = std::make_unique<AccelerometerSimulator>(app, AccelerometerSimulator::Options{.keys = desktop});
  GameMotionPad::simulator = accelSim_.get();
  GameMotionPad::desktopKeys = desktop;
  app.takesTap = takesTap;
  TexturePtr splashTex = splash_ ? static_cast<Image*>(splash_->childAt(0))->region().texture : nullptr;
  restore_ = std::make_unique<RestoreTextureUtils>(&app.stage(), &app, &assets_->others(), splashTex);
  app.onContextRestored = [this] {
    assets_->restoreTextures();
    restore_->onContextCreated();
  };
  if (app.renderer()) restore_->onContextCreated();  // the context exists already: its first creation

  // The root node: placed below the splash, it boots on placement.
  root_ = std::make_shared<GameMain>();
  app.stage().addChildAt(root_, 0);
  if (TovuSDK::isSimulation()) showSimulationLabel();
  resizeListener_ = app.stage().addEventListener(events::kResize, [this](Event&) { layoutOverlays(); });
}

TovuGame::~TovuGame() {
  app_.stage().removeEventListener(events::kResize, resizeListener_);
  TextInput::setPlatformTextInputHook(nullptr);
  app_.onActivation = nullptr;
  app_.onServicesTurn = nullptr;
  app_.onKey = nullptr;
  app_.onContextRestored = nullptr;
  app_.takesTap = nullptr;
  app_.setOverlay(nullptr);
  stats_.reset();
  GameMotionPad::simulator = nullptr;
  GameMotionPad::desktopKeys = false;
  accelSim_.reset();
  restore_.reset();
  Game::shutdown();
  TovuSDKConfig::shutdown();
  TovuSDK::shutdown();
  if (root_) root_->removeFromParent(true);
  root_.reset();
  if (splash_) splash_->removeFromParent(true);
  splash_.reset();
  splashDue_ = false;
  if (simLabel_) simLabel_->removeFromParent(true);
  simLabel_.reset();
  app_.juggler().purge();
  Mixer::instance().stopAll();
  Game::assets = nullptr;
  assets_.reset();
  Game::app = nullptr;
  selftStage = nullptr;
  context = nullptr;
}

void TovuGame::buildSplash() {
  splash_ = std::make_shared<Sprite>();
  splash_->addChild(std::make_shared<Image>(TextureRegion::whole(Texture::fromImage(makeSplashPicture()))));
  TextFormat f;
  f.size = 72;
  f.bold = true;
  f.color = 0x5A3A22;
  splash_->addChild(std::make_shared<TextField>(Game::stageWidth(), 140, "兔兔闯神话", f));
  app_.stage().addChild(splash_);
  splashUntilTick_ = app_.ticks() + static_cast<uint64_t>(std::lround(options_.splashMinSeconds * 60));
  splashDue_ = false;
  layoutOverlays();
}

void TovuGame::showWindowIcon() {
  std::string path = options_.assetFolder + "/desktop/tovu.png";
  std::ifstream in(path, std::ios::binary);
  PixelImage icon;
  std::string why = "cannot be read";
  if (in.is_open()) {
    why.clear();
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!decodePng(bytes.data(), bytes.size(), &icon, &why)) icon = {};
  }
  if (icon.empty()) {
    engine::logLine("window icon ", path, ": ", why.empty() ? "no picture" : why, "; the desktop shows its own");
    return;
  }
  app_.setWindowIcon(icon);
}

void TovuGame::layoutOverlays() {
  float h = Game::stageHeight(), w = Game::stageWidth();
  if (splash_ && splash_->numChildren() >= 2) {
    auto* picture = static_cast<Image*>(splash_->childAt(0));
    coverStage(*picture, picture->region().width(), picture->region().height(), w, h);
    auto* title = static_cast<TextField*>(splash_->childAt(1));
    title->setBoxSize(w, title->boxHeight());
    title->setY(h * 0.3f);
  }
  // A thin strip at the bottom centre, where no screen puts a button.
  if (simLabel_) simLabel_->setPosition(std::floor((w - kSimLabelWidth) / 2), h - kSimLabelHeight);
}

void TovuGame::showSimulationLabel() {
  // A development aid must never pass for the real services.
  TextFormat f;
  f.size = 13;
  f.color = 0xFFFFFF;
  f.bold = true;
  f.wordWrap = false;
  auto label = std::make_shared<Sprite>();
  auto back = std::make_shared<Quad>(kSimLabelWidth, kSimLabelHeight, 0xB03030);
  back->setAlpha(0.8f);
  label->addChild(back);
  label->addChild(std::make_shared<TextField>(kSimLabelWidth, kSimLabelHeight, "服务模拟 · development simulation", f));
  label->setTouchable(false);
  label->setName(std::string("servicesSimulation"));
  simLabel_ = label;
  app_.stage().addChildAt(label, app_.stage().childIndex(root_.get()) + 1);
  layoutOverlays();
}

bool TovuGame::restoreCoverShown() const { return restore_ && restore_->covering(); }

void TovuGame::removeSplash() {
  if (context && context->ticks() < splashUntilTick_) {
    splashDue_ = true;
    return;
  }
  takeSplashDown();
}

void TovuGame::takeSplashDown() {
  splashDue_ = false;
  if (splash_) splash_->removeFromParent();
  if (context) context->stage().markChanged();
}

bool TovuGame::splashShown() { return splash_ && splash_->parent(); }

void TovuGame::onActivate() {
  Mixer::instance().setGlobalVolume(1);
}

void TovuGame::onDeActivate() {
  Mixer::instance().setGlobalVolume(0);
}

void TovuGame::servicesTurn() {
  if (splashDue_ && app_.ticks() >= splashUntilTick_) takeSplashDown();
  assets_->update();
  Mixer::instance().update();
  TovuSDK::pump();
  if (app_.statsOverlay() != (stats_ != nullptr)) showStats(app_.statsOverlay());
  if (stats_) stats_->sample(app_);
}

void TovuGame::showStats(bool on) {
  stats_ = on ? std::make_shared<GameStatsPanel>() : nullptr;
  app_.setOverlay(stats_);
}

void TovuGame::onKey(int code, bool down, bool* prevent) {
  if (!down || !root_ || !root_->handleKeys(code)) return;
  if (prevent) *prevent = true;
  // The back key asks the services to leave; with none there, the game leaves by itself.
  if (code == keys::kBack && !TovuSDK::contextOpen()) {
    log("没有原生服务，退出游戏");
    Game::store().flush();
    app_.quit();
  }
}

// ---- GPU context restore ------------------------------------------------------------------

RestoreTextureUtils::RestoreTextureUtils(Stage* stage, App*, OtherAssets* assets, TexturePtr picture)
    : stage_(stage), assets_(assets) {
  if (picture) {
    picture_ = std::make_shared<Image>(TextureRegion::whole(picture));
    picture_->setTouchable(false);
  }
  if (assets_) listener_ = assets_->addTexturesRestoredListener([this] { onTexturesRestored(); });
}

RestoreTextureUtils::~RestoreTextureUtils() {
  if (assets_ && listener_) assets_->removeTexturesRestoredListener(listener_);
  if (picture_) picture_->removeFromParent();
}

void RestoreTextureUtils::onContextCreated() {
  if (!_runing) {
    _runing = true;
    return;
  }
  if (!picture_ || !stage_) return;
  // The same fit as the splash, for the stage size of the moment.
  coverStage(*picture_, picture_->region().width(), picture_->region().height(), stage_->stageWidth(),
             stage_->stageHeight());
  stage_->addChild(picture_);
}

void RestoreTextureUtils::onTexturesRestored() {
  if (picture_) picture_->removeFromParent();
}
