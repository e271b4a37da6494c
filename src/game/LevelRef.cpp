// LevelRef: construction, loading behind the curtain, start, pause, removal and release.
#include "game/LevelRef.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "game/Game.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/TovuSDKConfig.h"
#include "game/view/GameState.h"
#include "log.h"

using namespace engine;

double LevelRef::pauseTimes = 0;

namespace {

// Edits s in place at the first match; without a match s stays as it was.
void replaceFirst(std::string& s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
}

// Everything a finished load needs to release when its level is gone by then.
struct Leftovers {
  std::string bundle, music;
  std::vector<std::string> shared;
  // Each asset is looked up before it is removed, so a release that runs twice, or after a load
  // that brought in part of the files, passes over what is not there.
  void release() const {
    if (!Game::assets) return;
    auto& o = Game::assets->others();
    if (Game::assets->getBundle(bundle)) Game::assets->removeBundle(bundle);
    if (o.getXml("sound")) o.removeXml("sound");
    if (o.getXml("tips")) o.removeXml("tips");
    for (const auto& s : shared)
      if (o.getSound(s)) o.removeSound(s);
    if (o.getSound(music)) o.removeSound(music);
  }
};

}  // namespace

LevelRef::LevelRef(std::string levelTag, std::vector<std::string> assets)
    : _levetTag(std::move(levelTag)), _assests(std::move(assets)) {
  // A bundle picture is a PNG when one is shipped, else a GPU-compressed ".atf" file.
  for (auto& path : _assests) replaceFirst(path, ".atf", ".png");
  // A path whose file is missing is logged and switched from .png to .atf; a missing mp3 or xml is
  // logged too but keeps its path, having no .png to replace.
  if (Game::assets) {
    for (auto& path : _assests) {
      if (Game::assets->fileExists(path)) continue;
      log("ATF " + _levetTag + ":" + Game::assets->folder() + "/" + path);
      replaceFirst(path, ".png", ".atf");
    }
  }
}

LevelRef::~LevelRef() { endAccelerometer(); }

// Empty for a level that no shared_ptr owns (it is then never placed on a stage).
std::weak_ptr<LevelRef> LevelRef::weakSelf() {
  return std::static_pointer_cast<LevelRef>(weak_from_this().lock());
}

// An empty fn gives back an empty function, so it can still be tested. The locked pointer also
// holds the level until fn returns.
std::function<void()> LevelRef::guard(std::function<void()> fn) {
  if (!fn) return {};
  return [weak = weakSelf(), fn = std::move(fn)] {
    auto self = weak.lock();
    if (self && self->alive()) fn();
  };
}

// Call this before the level is removed: onRemove and the load callbacks read the flag to decide
// whether the files are released.
void LevelRef::lockRes() {
  log("资源锁定");
  _isLock = true;
}

// ---- loading ------------------------------------------------------------------------------

void LevelRef::onStageAdded() {
  if (_started || _removed) return;  // a node is used once
  _started = true;
  if (_assests.empty()) {
    gameInit();
    return;
  }
  // A restarted level loads nothing; it picks up the documents its predecessor kept through
  // lockRes.
  if (_isReset) {
    initData();
    gameInit();
    return;
  }
  if (!Game::assets) {
    log("关卡", _levetTag, "没有资源库，直接开始");
    gameInit();
    return;
  }
  waitForLoader([this] { startLoading(); });
}

// The loader takes one load at a time: wait for a running one (a level left mid-load).
void LevelRef::waitForLoader(std::function<void()> then) {
  // Both are asked because the shared sounds load through the loose-file store's own queue.
  auto busy = [] { return Game::assets->isLoading() || Game::assets->others().isLoading(); };
  if (!busy()) {
    then();
    return;
  }
  log("关卡", _levetTag, "等待加载器空闲");
  _waitListener = addEventListener(events::kEnterFrame, [this, busy, then = std::move(then)](Event&) {
    if (busy() || !alive()) return;
    removeEventListener(events::kEnterFrame, _waitListener);
    // Cleared before then() runs, so that a new wait begun inside it keeps its own listener id.
    _waitListener = 0;
    auto keep = weak_from_this().lock();
    then();
  });
}

void LevelRef::startLoading() {
  std::vector<std::string> bundleFiles, others;
  const std::string ownXml = _levetTag + ".xml";
  // Sorts files by kind: for tag GameSceneGumiho, sound.xml and the mp3 files are loose, while
  // GameSceneGumiho.xml, .png and .bytes form the bundle. The walk runs backwards, and the two
  // reversals below restore the given order.
  for (auto it = _assests.rbegin(); it != _assests.rend(); ++it) {
    const std::string& p = *it;
    bool loose = p.find("mp3") != std::string::npos ||
                 (p.find("xml") != std::string::npos && p.find(ownXml) == std::string::npos);
    (loose ? others : bundleFiles).push_back(p);
  }
  std::reverse(bundleFiles.begin(), bundleFiles.end());
  std::reverse(others.begin(), others.end());
  if (!bundleFiles.empty()) Game::assets->enqueueBundle(_levetTag, bundleFiles, static_cast<float>(_fps));
  // Music follows levelTag(), so setLevelTag changes it, while the bundle keeps the constructor
  // tag.
  others.push_back("BGSound/" + levelTag() + ".mp3");
  Game::assets->enqueue(others);

  // Names are copied by value because the callback may need them after the level is destroyed.
  Leftovers left{_levetTag, levelTag(), {}};
  Game::assets->loadQueue([weak = weakSelf(), left](double ratio) {
    auto self = weak.lock();
    // A level taken off mid-load gets no more progress. The last report then frees the files,
    // unless the level still exists and is locked.
    if (self && !self->_removed) self->onLoading(ratio);
    else if (ratio >= 1 && !(self && self->_isLock)) left.release();
  });
}

// At ratio 1 the level reads its sound.xml; a reference with a slash means a shared sound, which
// needs a second load before gameInit. Without such sounds the level starts right here.
void LevelRef::onLoading(double ratio) {
  if (Game::cloud) Game::cloud->pro(ratio);
  if (ratio < 1) return;
  initData();
  std::vector<std::string> files;
  if (_soundConfig) {
    for (auto row : _soundConfig->document_element().children()) {
      if (row.type() != pugi::node_element) continue;
      std::string ref = row.attribute("sound").value();
      if (ref.find('/') == std::string::npos) continue;
      std::optional<int> n = sharedSoundNumber(ref);
      if (!n) {
        log("警告：sound.xml的共享音效", ref, "无效");
        continue;
      }
      // File numbers are one lower than the reference: "common/7" loads common_sound_6.mp3.
      std::string path = "CommonSound/common_sound_" + std::to_string(*n - 1) + ".mp3";
      if (std::find(files.begin(), files.end(), path) != files.end()) continue;  // "common/07" = "common/7"
      log(path);
      files.push_back(path);
      if (!_commonSound) _commonSound.emplace();
      _commonSound->push_back(ref);
    }
  }
  if (files.empty()) {
    gameInit();
    return;
  }
  waitForLoader([this, files] {
    auto& store = Game::assets->others();
    if (!store.enqueue(files)) {
      gameInit();
      return;
    }
    std::vector<std::string> shared;
    for (const auto& r : *_commonSound) shared.push_back(soundAssetName(r));
    Leftovers left{_levetTag, levelTag(), shared};
    store.loadQueue([weak = weakSelf(), left](double ratio) {
      auto self = weak.lock();
      if (self && !self->_removed) self->onSounding(ratio);
      else if (ratio >= 1 && !(self && self->_isLock)) left.release();
    });
  });
}

void LevelRef::onSounding(double ratio) {
  if (ratio >= 1) gameInit();
}

void LevelRef::initData() {
  _soundConfig = Game::assets ? Game::assets->others().getXml("sound") : nullptr;
  _tipsConfig = Game::assets ? Game::assets->others().getXml("tips") : nullptr;
}

// onInit runs first, so the frame pass and HUD meet a finished scene. It may also take the level
// off; keep holds the object for the check that follows.
void LevelRef::gameInit() {
  auto keep = weak_from_this().lock();
  onInit();
  if (_removed) return;
  // A repeated gameInit must not add a second listener, or onFrame would run twice per frame.
  if (!_frameListener) {
    _frameListener = addEventListener(events::kEnterFrame, [this](Event&) {
      // A juggler time scale of 0 also halts the level's frame pass.
      if (Game::app && Game::juggler().timeScale() != 0 && onStage() && parent()) onFrame();
    });
  }
  state();
  Game::playBGSound(std::nullopt);
  Game::playBGSound(levelTag());
}

void LevelRef::state() {
  const ClassInfo* cls = ClassInfo::find("game.view.GameState");
  NodePtr hud = cls ? std::static_pointer_cast<DisplayObject>(cls->create()) : nullptr;
  if (!hud) {
    log("没有GameState，只打开幕布");
    hud = std::make_shared<ToolsRef>();  // placed under the root, it still opens the curtain
  }
  curState = hud;
  Game::pushObject(hud);
}

void LevelRef::refreshHud() {
  // The plain node that state() falls back to is no GameState, so the cast skips it.
  if (auto* hud = dynamic_cast<GameState*>(curState.get())) hud->refreshState();
}

void LevelRef::onTips(const std::string& id) { log("处理提示：", id); }

// ---- pause ----------------------------------------------------------------------------------

void LevelRef::pause() {
  _pause = true;
  Mixer::instance().setGlobalVolume(0);
  TovuSDKConfig::pause();
  pauseTimes += 1;
  std::optional<double> n = TovuSDKConfig::toNumber(TovuSDKConfig::getOnlineString("pauseHz", std::string("1")));
  // With pauseHz "3" an ad is requested at pauses 3, 6 and 9, counted across levels because
  // pauseTimes is static. Zero, text or an infinite value requests none.
  if (n && *n != 0 && std::isfinite(*n) && std::fmod(pauseTimes, *n) == 0) TovuSDKConfig::showAd();
  onStop();
}

void LevelRef::resume() {
  _pause = false;
  Mixer::instance().setGlobalVolume(1);
  onPlay();
}

// ---- removal --------------------------------------------------------------------------------

void LevelRef::onRemove() {
  if (_removed) return;
  auto keep = weak_from_this().lock();
  // Set before the teardown, so alive() and the load callbacks already see the level as gone while
  // it runs.
  _removed = true;
  // When another level has already taken this slot, it is left in place.
  if (Game::currentLevel.lock().get() == this || Game::currentLevel.expired()) Game::currentLevel.reset();

  Game::playBGSound(std::nullopt);
  Mixer::instance().stopAll();
  Game::clearAllSoundChannel();
  endPauseSilence();

  // Nothing of this level may run after it left: calls, tweens, readings.
  removeAllTimeout();
  if (Game::app) {
    Game::juggler().cancelCallsIn(this);
    Game::juggler().removeTweensIn(this);
  }
  stopOwnTweens();
  endAccelerometer();
  ToolsRef::onRemove();  // children disposed, listeners gone
  _frameListener = _waitListener = 0;

  // Comes after sounds, tweens and children are stopped, since those use the files. A locked level
  // leaves them loaded for its successor.
  if (!_isLock) releaseFiles();

  _screenshot.reset();
  renders.clear();
  _pictures.reset();
  _scripts.clear();
  _frameSprites.clear();
  _childIndexs.clear();
  _names.clear();
  _lights.clear();
  _sounds.clear();
  _gameKey.reset();
  curState.reset();
}

// Covers a level disposed while paused without onRemove; after onRemove the pause flag is already
// clear and this changes nothing.
void LevelRef::dispose() {
  endPauseSilence();
  ToolsRef::dispose();
}

// A level that goes while paused must not leave the whole game silent.
void LevelRef::endPauseSilence() {
  // The volume is touched only for a paused level, and clearing the flag makes a second call
  // harmless.
  if (!_pause) return;
  _pause = false;
  Mixer::instance().setGlobalVolume(1);
}

void LevelRef::releaseFiles() {
  Leftovers left{_levetTag, levelTag(), {}};
  // The shared names are collected before the list is reset, as release needs them.
  if (_commonSound)
    for (const auto& r : *_commonSound) left.shared.push_back(soundAssetName(r));
  _commonSound.reset();
  // A load of this level still running releases again on completion.
  left.release();
  _soundConfig.reset();
  _tipsConfig.reset();
}

// Kept as weak pointers, so this list does not prolong a tween's life. Null passes straight
// through.
std::shared_ptr<Tween> LevelRef::ownTween(std::shared_ptr<Tween> t) {
  if (t) _ownTweens.push_back(t);
  return t;
}

// Entries whose tween has already gone fail to lock and are skipped.
void LevelRef::stopOwnTweens() {
  for (auto& w : _ownTweens)
    if (auto t = w.lock(); t && Game::app) Game::juggler().removeTween(t.get());
  _ownTweens.clear();
}
