// The entry class: sets up the stage, the engine services and the splash, starts the root
// node, and handles activation, deactivation and GPU context restores.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/assets/asset_library.h"
#include "engine/input/accelerometer_simulator.h"
#include "engine/platform/app.h"
#include "game/GameMain.h"
#include "sdk/Extension.h"

class GameStatsPanel;
class RestoreTextureUtils;

class TovuGame {
 public:
  struct Options {
    std::string assetFolder;   // empty: next to the program, or $TOVU_ASSETS
    std::string storeFolder;   // empty: the user's data folder, or $TOVU_STORE_DIR
    std::string services = "none";  // "none", "scripted" (tests), "sim" (development)
    std::string audio = "sdl";      // "sdl", "null", "record"
    bool lockstepLoading = false;   // one loaded file per tick: the same ticks every run (scripts)
    double splashMinSeconds = 0;    // the splash stays up at least this long (a real window: 1)
    // Called with the chosen services extension before anything asks it (scripted answers).
    std::function<void(sdk::Extension&)> onServices;
    // The desktop shell: accelerometer keys and their on-screen note. Unset: in a window.
    std::optional<bool> desktop;
  };

  // Builds the game on `app` (which it does not own) and starts booting.
  TovuGame(engine::App& app, Options options);
  ~TovuGame();

  void onActivate();
  void onDeActivate();
  // One tick of engine services that run beside the stage (assets, sound ends, services).
  void servicesTurn();

  static engine::Stage* selftStage;
  static engine::App* context;
  // Boot completion: takes the splash down, or once its minimum time has passed.
  static void removeSplash();
  static bool splashShown();
  static std::string defaultAssetFolder();

  engine::AssetLibrary& assets() { return *assets_; }
  // Stands in for the accelerometer: keys on desktops, the on-screen controls everywhere.
  engine::AccelerometerSimulator& accelerometerSimulator() { return *accelSim_; }
  GameStatsPanel* statsPanel() const { return stats_.get(); }
  std::shared_ptr<GameMain> root() const { return root_; }
  // The splash picture covers the screen while textures come back after a GPU context loss.
  bool restoreCoverShown() const;

 private:
  void buildSplash();
  void showSimulationLabel();
  void onKey(int code, bool down, bool* prevent);
  void showStats(bool on);
  void showWindowIcon();
  void layoutOverlays();  // splash and simulation label follow the stage size
  static void takeSplashDown();
  engine::App& app_;
  Options options_;
  std::unique_ptr<engine::AssetLibrary> assets_;
  std::shared_ptr<GameMain> root_;
  std::unique_ptr<RestoreTextureUtils> restore_;
  std::shared_ptr<engine::Sprite> simLabel_;
  std::unique_ptr<engine::AccelerometerSimulator> accelSim_;
  std::shared_ptr<GameStatsPanel> stats_;
  int resizeListener_ = 0;
  static std::shared_ptr<engine::Sprite> splash_;
  static uint64_t splashUntilTick_;
  static bool splashDue_;  // boot completed while the splash had time left
};

// Covers the screen with the splash picture while textures are restored after a GPU loss.
class RestoreTextureUtils {
 public:
  RestoreTextureUtils(engine::Stage* stage, engine::App* context, engine::OtherAssets* assets,
                      engine::TexturePtr picture);
  ~RestoreTextureUtils();
  void onContextCreated();
  void onTexturesRestored();
  bool covering() const { return picture_ && picture_->parent(); }
  bool _runing = false;

 private:
  engine::Stage* stage_;
  engine::OtherAssets* assets_;
  std::shared_ptr<engine::Image> picture_;
  int listener_ = 0;
};
