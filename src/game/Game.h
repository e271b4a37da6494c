// The static hub: navigation behind the curtain, the toast, saved state, the level catalogue,
// music and effect volumes, and the engine services every screen uses.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_library.h"
#include "engine/audio/mixer.h"
#include "engine/platform/app.h"
#include "engine/storage/key_value_store.h"
#include "game/ToolsRef.h"

class GameLoadingEffect;
class GameTips;
class LevelRef;

class Game {
 public:
  // Engine services, set once at start-up.
  static engine::App* app;
  static engine::AssetLibrary* assets;
  static engine::Juggler& juggler() { return app->juggler(); }
  static engine::Stage* stage() { return app ? &app->stage() : nullptr; }
  static float stageWidth();
  static float stageHeight();

  // Navigation state.
  static std::shared_ptr<ToolsRef> root;
  static std::shared_ptr<GameLoadingEffect> cloud;
  static std::weak_ptr<LevelRef> currentLevel;
  static std::shared_ptr<ToolsRef> _spriteRoot;
  static std::shared_ptr<GameTips> _tips;
  static double _loseTimes;
  static std::weak_ptr<engine::DisplayObject> _gsBtn;
  static std::shared_ptr<LevelRef> level() { return currentLevel.lock(); }

  // Start-up. init starts the services facade through servicesInit.
  static void init(engine::Stage* stage);
  static std::function<void()> servicesInit;
  static void initRoot(std::shared_ptr<ToolsRef> node);

  // Navigation (every change goes behind the curtain).
  static void startClass(const ClassInfo* pClass, DataList ret = {});
  static void pushClass(const ClassInfo* pClass, std::optional<DataList> datas = std::nullopt);
  static std::shared_ptr<ToolsRef> pushClassNode(const ClassInfo* pClass, std::optional<DataList> datas = std::nullopt);
  static void pushObject(const NodePtr& display);
  static void removeAll();
  static void startGame(const std::string& levelCalss, bool isReset = false);
  static void reset();
  static void next();
  static void nextLevel();
  static void showMessage(const std::string& str);

  // Saved state ("com.quillmere.tovu13.0").
  static void openStore(const std::string& folder);  // before first use; default folder otherwise
  static engine::KeyValueStore& store();
  static void save(const std::string& key, engine::Value data);
  static void saveLater(const std::string& key, engine::Value data);  // written with the next save
  static engine::Value read(const std::string& key);                  // None when absent
  static int32_t readInt(const std::string& key);
  static double readNumber(const std::string& key);
  static bool readBoolean(const std::string& key);
  // "lossTimes" as a count: 0 when absent or unreadable; an integer left by an older build
  // counts the same.
  static double lossTimes();
  // "passedLevels": won levels by catalogue position (1 = won). Absent or of another type
  // (logged), nothing counts as won.
  static bool levelPassed(int index);
  static void markLevelPassed(const std::string& tag);
  static void addGold(int num);
  static bool consumeGold(int num);
  static void addTips(int i);
  static int getTips();

  // Level catalogue.
  static void initLevelConfig(engine::XmlDoc xml);
  static int getLevelCount();
  static int getLevelIndex(const std::string& className);
  static std::optional<std::string> getLevelNameFormIndex(int classIndex);
  static std::optional<std::string> getLevelData(const std::string& className, const std::string& key);
  static std::optional<std::string> getLevelName(const std::string& className);
  static engine::XmlDoc _configXML;

  // Music and effects.
  static void playBGSound(const std::optional<std::string>& levelTag);
  static double getEffectVolume();
  static double getBGVolume();
  static void setEffectVolume(double num);
  static void setBGVolume(double num);
  static void applyEffectSoundConfig(const std::shared_ptr<engine::SoundChannel>& sound);
  static void applyBGSoundConfig(const std::shared_ptr<engine::SoundChannel>& sound);
  static void monitoringSoundChannel(const std::shared_ptr<engine::SoundChannel>& channel);
  static void cannelMonitorSoundChannel(const std::shared_ptr<engine::SoundChannel>& channel);
  static void clearAllSoundChannel();
  // Plays an other-asset sound once at the effect volume, unregistered (clicks, jingles).
  static std::shared_ptr<engine::SoundChannel> playEffectOnce(const std::string& name);
  static std::shared_ptr<engine::SoundChannel> _bgChannel;
  static std::string _currentBGSoundName;
  static std::vector<std::shared_ptr<engine::SoundChannel>> _soundChannel;

  // Milliseconds since 1970 (overridable for tests).
  static double now();
  static std::function<double()> clock;

  // Drops all class-wide state (tests; a new launch in one process).
  static void shutdown();

 private:
  static void accountPlayTime();
  static std::unique_ptr<engine::KeyValueStore> store_;
};
