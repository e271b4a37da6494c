/*
 * Holds the game-wide state and moves the player between screens and levels. Screens are children
 * of root: startClass() and startGame() clear them and add the next one under the loading cloud,
 * which stays in place during the change. Saved values go through one key-value store, opened on
 * first use, and the read functions convert whatever type is found there. The level catalogue is
 * an XML document whose element order defines the level indices, which the saved list of passed
 * levels relies on. Music and effects take their volumes from the same store.
 */
#include "game/Game.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <cmath>
#include <exception>

#include "engine/core/log.h"
#include "game/LevelRef.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/GameTips.h"
#include "game/view/GameOverLayer.h"
#include "CONFIG.h"
#include "log.h"

using namespace engine;

App* Game::app = nullptr;
AssetLibrary* Game::assets = nullptr;
std::shared_ptr<ToolsRef> Game::root;
std::shared_ptr<GameLoadingEffect> Game::cloud;
// Weak, because the root's child list owns the level; removing it there is enough to free it.
std::weak_ptr<LevelRef> Game::currentLevel;
std::shared_ptr<ToolsRef> Game::_spriteRoot;
std::shared_ptr<GameTips> Game::_tips;
double Game::_loseTimes = 0;
std::weak_ptr<DisplayObject> Game::_gsBtn;
XmlDoc Game::_configXML;
std::shared_ptr<SoundChannel> Game::_bgChannel;
std::string Game::_currentBGSoundName;
std::vector<std::shared_ptr<SoundChannel>> Game::_soundChannel;
std::function<double()> Game::clock;
std::unique_ptr<KeyValueStore> Game::store_;

namespace {
constexpr int kLastLevelIndex = 23;  // the bound of nextLevel is this fixed number
}

float Game::stageWidth() { return stage() ? stage()->stageWidth() : 0; }
float Game::stageHeight() { return stage() ? stage()->stageHeight() : 0; }

// Milliseconds since the epoch, unless a replacement clock has been set.
double Game::now() {
  if (clock) return clock();
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::function<void()> Game::servicesInit;

void Game::init(Stage*) {
  // The services facade is started here (and again by the boot loader).
  if (servicesInit) servicesInit();
}

void Game::initRoot(std::shared_ptr<ToolsRef> node) { root = std::move(node); }

// ---- navigation ---------------------------------------------------------------------------

void Game::startClass(const ClassInfo* pClass, DataList ret) {
  log("启动", pClass);
  // Captures by value, since the cloud may run this after startClass() has returned. The old
  // screens go first, so the new one starts in an otherwise empty root.
  auto covered = [pClass, ret] {
    removeAll();
    clearAllSoundChannel();
    pushClass(pClass, ret);
  };
  if (cloud) {
    cloud->reset(covered);
  } else if (root) {
    // Without a cloud there is nothing to wait for: it is created and the change happens at once.
    cloud = std::make_shared<GameLoadingEffect>();
    root->addChild(cloud);
    covered();
  }
  // Play time stops counting once the whole game has been passed.
  if (!readBoolean("isAllPass")) accountPlayTime();
}

// Adds the time since the last call to the total and restarts the interval. With initTime 1000,
// gameTime 5000 and a clock at 61000, gameTime becomes 65000. A missing or zero initTime counts as
// now, so the first call adds nothing.
void Game::accountPlayTime() {
  double t = now();
  double init = std::floor(readNumber("initTime"));
  if (std::isnan(init) || init == 0) init = t;
  double total = std::floor(readNumber("gameTime"));
  if (std::isnan(total)) total = 0;
  store().set("gameTime", total + (t - init));
  save("initTime", t);
}

std::shared_ptr<ToolsRef> Game::pushClassNode(const ClassInfo* pClass, std::optional<DataList> datas) {
  if (!pClass || !root) return nullptr;
  auto node = pClass->create();
  if (!node) return nullptr;
  // Data is handed over before the node joins the tree, so it is there when the screen is added.
  // An empty list still triggers onData(); only nullopt skips it.
  if (datas) node->onData(*datas);
  root->addChild(node);
  return node;
}

void Game::pushClass(const ClassInfo* pClass, std::optional<DataList> datas) { pushClassNode(pClass, std::move(datas)); }

void Game::pushObject(const NodePtr& display) {
  if (root && display) root->addChild(display);
}

void Game::removeAll() {
  if (!root) return;
  // Runs backwards because each removal shifts the children behind it. The cloud is skipped so
  // that it can keep covering the change.
  for (int i = root->numChildren() - 1; i >= 0; --i) {
    DisplayObject* c = root->childAt(i);
    if (c && c != cloud.get()) root->removeChildAt(i, true);
  }
}

void Game::startGame(const std::string& levelCalss, bool isReset) {
  try {
    // A null class adds no screen, but the call makes sure the cloud exists and brings the play
    // time up to date.
    startClass(nullptr);
    if (levelCalss != "StartCG") store().set("currentLevelClass", levelCalss);
    // Brings the cloud to the front, above the screens it has to hide.
    if (cloud && root) root->setChildIndex(cloud.get(), root->numChildren() - 1);
    if (!cloud) return;
    cloud->reset([levelCalss, isReset] {
      auto old = currentLevel.lock();
      if (isReset && old) old->lockRes();
      // Drops this extra reference before removeAll(); otherwise the old level would stay alive
      // while the new one is being built.
      old.reset();
      removeAll();
      // The tag "GameSceneFixSky" becomes "game.level.GameSceneFixSky". If the lookup or the cast
      // fails, the old screens are already gone and only the cloud remains in the root.
      const ClassInfo* cls = ClassInfo::find("game.level." + levelCalss);
      if (!cls) {
        log("开始游戏关卡", levelCalss, "失败", "no such level class");
        return;
      }
      auto node = std::dynamic_pointer_cast<LevelRef>(cls->create());
      if (!node) {
        log("开始游戏关卡", levelCalss, "失败", "not a level");
        return;
      }
      // Called before the node is added, so the level knows it is a restart by the time it enters
      // the tree.
      if (isReset) node->onReset();
      root->addChild(node);
      currentLevel = node;
    });
  } catch (const std::exception& e) {
    log("开始游戏关卡", levelCalss, "失败", std::string(e.what()) + "\n");
  }
}

void Game::reset() {
  // Forgetting the track name makes playBGSound() start the same music again instead of treating
  // it as already playing.
  _currentBGSoundName.clear();
  if (auto l = level()) startGame(l->levelTag(), true);
}

void Game::next() {
  // The level may handle the step itself; only when it returns false does the game go on to the
  // next level.
  auto l = level();
  if (l && l->next()) return;
  nextLevel();
}

void Game::nextLevel() {
  auto l = level();
  // With no level, or a tag missing from the catalogue, the index is -1 and the game continues at
  // level 0. Index 22 leads to 23, and 23 leads to the all-passed screen.
  int i = l ? getLevelIndex(l->levelTag()) : -1;
  if (i < kLastLevelIndex) {
    auto tag = getLevelNameFormIndex(i + 1);
    startClass(ClassInfo::find("game.view.GameReady"), {std::any(tag.value_or(""))});
  } else {
    log("你已全通关！");
    startClass(ClassInfo::find("game.view.GameAllPass"));
  }
}

void Game::showMessage(const std::string& str) {
  if (!_tips) _tips = std::make_shared<GameTips>(str);
  // A tip that is still showing is kept, and the new message is dropped.
  if (_tips->onStage()) return;
  _tips->setMessage(str);
  if (root) root->addChild(_tips);
}

// ---- saved state --------------------------------------------------------------------------

void Game::openStore(const std::string& folder) {
  store_ = KeyValueStore::open(folder.empty() ? KeyValueStore::defaultFolder() : folder, CONFIG::SAVE_ID);
}

KeyValueStore& Game::store() {
  // Opens the default folder if openStore() was not called earlier, so a custom folder has to be
  // set before the first read or save.
  if (!store_) openStore("");
  return *store_;
}

void Game::save(const std::string& key, Value data) { store().setAndFlush(key, std::move(data)); }
void Game::saveLater(const std::string& key, Value data) { store().set(key, std::move(data)); }

Value Game::read(const std::string& key) {
  const Value* v = store().get(key);
  return v ? *v : Value();
}

int32_t Game::readInt(const std::string& key) {
  Value v = read(key);
  switch (v.type()) {
    case Value::Type::Int: return v.integer();
    case Value::Type::Bool: return v.boolean() ? 1 : 0;
    case Value::Type::Number: {
      double d = v.number();
      if (!std::isfinite(d)) return 0;
      // As a 32-bit conversion would: wrap modulo 2^32.
      double t = std::fmod(std::trunc(d), 4294967296.0);
      // fmod keeps the sign, so negatives are shifted into the unsigned range first: -1 becomes
      // 4294967295, which converts back to -1. A stored 4294967297 wraps to 1.
      if (t < 0) t += 4294967296.0;
      return static_cast<int32_t>(static_cast<uint32_t>(t));
    }
    case Value::Type::String: {
      try {
        size_t used = 0;
        // stod reads a leading number and ignores what follows, so "12px" gives 12; text without a
        // number throws and gives 0.
        double d = std::stod(v.string(), &used);
        return std::isfinite(d) ? static_cast<int32_t>(std::trunc(d)) : 0;
      } catch (...) {
        return 0;
      }
    }
    default: return 0;
  }
}

// Returns NaN for missing or unreadable values, so callers can tell "not set" from a real 0, as
// the volume getters do.
double Game::readNumber(const std::string& key) {
  Value v = read(key);
  switch (v.type()) {
    case Value::Type::Number: return v.number();
    case Value::Type::Int: return v.integer();
    case Value::Type::Bool: return v.boolean() ? 1 : 0;
    case Value::Type::String: {
      try {
        return std::stod(v.string());
      } catch (...) {
        return NAN;
      }
    }
    default: return NAN;
  }
}

double Game::lossTimes() {
  const double n = readNumber("lossTimes");
  return std::isfinite(n) && n > 0 ? std::floor(n) : 0;
}

namespace {

std::vector<double> passedLevels() {
  const engine::Value v = Game::read("passedLevels");
  if (v.isNumberList()) return v.numberList();
  if (!v.isNone()) logLine("saved passedLevels is a ", engine::typeName(v.type()), ", not a list; nothing read as won");
  return {};
}

}  // namespace

bool Game::levelPassed(int index) {
  if (index < 0) return false;
  const std::vector<double> list = passedLevels();
  return static_cast<size_t>(index) < list.size() && list[static_cast<size_t>(index)] == 1;
}

void Game::markLevelPassed(const std::string& tag) {
  const int index = getLevelIndex(tag);
  if (index < 0 || levelPassed(index)) return;
  std::vector<double> list = passedLevels();
  // Grows the list up to the index and fills gaps with 0: marking level 4 in a list of two gives
  // five entries, with 2 and 3 not passed.
  if (list.size() <= static_cast<size_t>(index)) list.resize(static_cast<size_t>(index) + 1, 0);
  list[static_cast<size_t>(index)] = 1;
  save("passedLevels", std::move(list));
}

bool Game::readBoolean(const std::string& key) {
  Value v = read(key);
  switch (v.type()) {
    case Value::Type::Bool: return v.boolean();
    case Value::Type::Int: return v.integer() != 0;
    case Value::Type::Number: return v.number() != 0 && !std::isnan(v.number());
    // Any non-empty text counts as true, even "0" or "false".
    case Value::Type::String: return !v.string().empty();
    case Value::Type::NumberList: return true;
    default: return false;
  }
}

void Game::addGold(int num) {
  save("gold", static_cast<int32_t>(readInt("gold") + num));
  // Runs after the save, so that a display reading the store sees the new amount.
  if (auto l = level()) l->refreshHud();
}

bool Game::consumeGold(int num) {
  // Too little gold changes nothing; an exact match is accepted and leaves 0.
  if (readInt("gold") < num) return false;
  addGold(-num);
  return true;
}

void Game::addTips(int i) {
  // Added in 64 bits so that the sum cannot overflow before it is clamped to 0..INT32_MAX.
  int64_t n = static_cast<int64_t>(getTips()) + i;
  if (n < 0) n = 0;
  if (n > INT32_MAX) n = INT32_MAX;
  save("tipsCount", static_cast<int32_t>(n));
}

int Game::getTips() {
  const Value* v = store().get("tipsCount");
  // A player without a saved count starts with 3 tips, while a saved 0 stays 0.
  if (!v || v->isNone()) return 3;
  return readInt("tipsCount");
}

// ---- catalogue ----------------------------------------------------------------------------

void Game::initLevelConfig(XmlDoc xml) {
  _configXML = std::move(xml);
  log("初始化关卡配置：", _configXML != nullptr);
}

namespace {
pugi::xml_node levelsRoot() {
  // An empty node has no children, so the loops below simply find nothing before the catalogue is
  // loaded.
  if (!Game::_configXML) return {};
  return Game::_configXML->document_element();
}
}  // namespace

int Game::getLevelCount() {
  int n = 0;
  for (auto c = levelsRoot().first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) ++n;
  return n;
}

int Game::getLevelIndex(const std::string& className) {
  int i = 0;
  for (auto c = levelsRoot().first_child(); c; c = c.next_sibling()) {
    // Only elements are counted, so XML comments do not shift the indices. getLevelNameFormIndex()
    // must count the same way, and reordering the catalogue changes which levels the saved
    // passedLevels refers to.
    if (c.type() != pugi::node_element) continue;
    if (className == c.attribute("class").value()) return i;
    ++i;
  }
  return -1;
}

std::optional<std::string> Game::getLevelNameFormIndex(int classIndex) {
  if (classIndex < 0) return std::nullopt;
  int i = 0;
  for (auto c = levelsRoot().first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (i == classIndex) return std::string(c.attribute("class").value());
    ++i;
  }
  return std::nullopt;
}

std::optional<std::string> Game::getLevelData(const std::string& className, const std::string& key) {
  for (auto c = levelsRoot().first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    // A known level without that attribute gives an empty string; nullopt means the level itself
    // was not found.
    if (className == c.attribute("class").value()) return std::string(c.attribute(key.c_str()).value());
  }
  return std::nullopt;
}

std::optional<std::string> Game::getLevelName(const std::string& className) { return getLevelData(className, "name"); }

// ---- music and effects --------------------------------------------------------------------

void Game::playBGSound(const std::optional<std::string>& levelTag) {
  std::shared_ptr<Sound> sound = levelTag && assets ? assets->others().getSound(*levelTag) : nullptr;
  // No tag, no asset library and an unknown sound all end here, stopping the current music.
  if (!sound) {
    _currentBGSoundName.clear();
    if (_bgChannel) _bgChannel->stop();
    _bgChannel.reset();
    return;
  }
  // Asking for the track already recorded leaves it running instead of restarting it.
  if (*levelTag == _currentBGSoundName) return;
  if (_bgChannel) _bgChannel->stop();
  _currentBGSoundName = *levelTag;
  _bgChannel = Mixer::instance().play(sound, 0, 99999);
  applyBGSoundConfig(_bgChannel);
}

double Game::getEffectVolume() {
  double v = readNumber("effectVolume");
  return std::isnan(v) ? 1 : v;
}

double Game::getBGVolume() {
  double v = readNumber("bgVolume");
  return std::isnan(v) ? 1 : v;
}

void Game::setEffectVolume(double num) {
  // Stored first, because applyEffectSoundConfig() reads the volume back from the store. Only
  // monitored channels are updated.
  store().set("effectVolume", num);
  for (auto& c : _soundChannel) applyEffectSoundConfig(c);
  store().flush();
}

void Game::setBGVolume(double num) {
  store().set("bgVolume", num);
  if (_bgChannel) applyBGSoundConfig(_bgChannel);
  store().flush();
}

void Game::applyEffectSoundConfig(const std::shared_ptr<SoundChannel>& sound) {
  if (sound) sound->setVolume(getEffectVolume());
}

void Game::applyBGSoundConfig(const std::shared_ptr<SoundChannel>& sound) {
  if (sound) sound->setVolume(getBGVolume());
}

void Game::monitoringSoundChannel(const std::shared_ptr<SoundChannel>& channel) {
  if (channel) _soundChannel.push_back(channel);
}

void Game::cannelMonitorSoundChannel(const std::shared_ptr<SoundChannel>& channel) {
  for (auto it = _soundChannel.begin(); it != _soundChannel.end(); ++it)
    if (*it == channel) {
      _soundChannel.erase(it);
      return;
    }
}

// Only ends the monitoring; the channels are not stopped here.
void Game::clearAllSoundChannel() { _soundChannel.clear(); }

std::shared_ptr<SoundChannel> Game::playEffectOnce(const std::string& name) {
  auto sound = assets ? assets->others().getSound(name) : nullptr;
  if (!sound) return nullptr;
  auto ch = Mixer::instance().play(sound);
  // The channel is not added to the monitored list, so a caller that wants later volume changes
  // applied must register it.
  applyEffectSoundConfig(ch);
  return ch;
}

void Game::shutdown() {
  // Disposed while the store and the other state still exist, so screens can use them during their
  // clean-up.
  if (root) root->dispose();
  root.reset();
  cloud.reset();
  currentLevel.reset();
  _spriteRoot.reset();
  _tips.reset();
  _loseTimes = 0;
  // Class-wide counters start afresh with the next launch, as in a new process.
  LevelRef::pauseTimes = 0;
  GameOverLayer::restartCounters();
  _gsBtn.reset();
  _configXML.reset();
  if (_bgChannel) _bgChannel->stop();
  _bgChannel.reset();
  _currentBGSoundName.clear();
  _soundChannel.clear();
  // Released last; a later store() call would open the default folder again.
  store_.reset();
}
