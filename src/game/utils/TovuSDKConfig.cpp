/*
 * Stands between the game and one shared bridge object. Requests go out through static methods,
 * mostly inside Try::doFunc; outcomes come back as events to static handlers, which change gold,
 * hints, volumes and saved values. onInit() has to run first, since it creates the bridge and
 * registers those handlers. Some state links a request to its later outcome: the saved "rebuyKey"
 * for purchases and the remembered volumes for videos. Texts that stand for amounts go through
 * toNumber() and toWhole() before anything is granted.
 */
#include "game/utils/TovuSDKConfig.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "CONFIG.h"
#include "debug/Try.h"
#include "engine/core/log.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "log.h"

std::shared_ptr<TovuSDK> TovuSDKConfig::tovusdk;
// Starts true, so pushData() withholds recommendations until getReview() has read false.
bool TovuSDKConfig::_isReview = true;
std::optional<std::string> TovuSDKConfig::_recommandData;
std::optional<double> TovuSDKConfig::_bgVolume;
std::optional<double> TovuSDKConfig::_effectVolume;

namespace {

// Inside guarded bodies only: a missing bridge is a failure the guard swallows.
TovuSDK& bridge() {
  if (!TovuSDKConfig::tovusdk) throw std::runtime_error("the services bridge is not set up");
  return *TovuSDKConfig::tovusdk;
}

// For the bridge's log line, where a missing text reads "null" like everywhere in our logs.
std::string orNull(const std::optional<std::string>& s) { return s ? *s : "null"; }

// Silent without a bridge, so it can serve as the log sink even before one is created.
void sendLog(const std::string& line) {
  if (TovuSDKConfig::tovusdk) TovuSDKConfig::tovusdk->log(line);
}

// Accepts an id stored as text or as an integer: 1001 comes back as "1001". Any other type gives
// none, and onPay() then grants nothing.
std::optional<std::string> savedText(const std::string& key) {
  engine::Value v = Game::read(key);
  if (v.isString()) return v.string();
  if (v.isInt()) return std::to_string(v.integer());
  return std::nullopt;
}

// The remembered values are not cleared here, so a second outcome event simply sets the same
// volumes again.
void restoreVolumes() {
  // Nothing remembered (no "video_start" came first): the volumes stay as they are.
  if (TovuSDKConfig::_bgVolume) Game::setBGVolume(*TovuSDKConfig::_bgVolume);
  if (TovuSDKConfig::_effectVolume) Game::setEffectVolume(*TovuSDKConfig::_effectVolume);
}

// Redemption answers are outside input and capped well above any real answer.
constexpr size_t kMaxExchangeAnswer = 64 * 1024;
constexpr int kLevelCount = 24;

}  // namespace

void TovuSDKConfig::onInit() {
  Try::doFunc("SDK Init", [] {
    // The sink looks up tovusdk on each line, so it keeps working when a later run replaces the
    // bridge object.
    setLogBridge([](const std::string& line) { sendLog(line); });
    log("初始化");
    tovusdk = TovuSDK::create();
    tovusdk->init();
    // Listeners belong to the bridge object, so each new one needs the full set. Outcomes of one
    // kind share a handler, which tells them apart by e.type.
    tovusdk->addEventListener(TovuSDKEvent::RECOMMENDS, pushData);
    tovusdk->addEventListener(TovuSDKEvent::SHARE_ERROR, onShare);
    tovusdk->addEventListener(TovuSDKEvent::SHARE_SUCCESS, onShare);
    tovusdk->addEventListener(TovuSDKEvent::VIDEO_START, onVideo);
    tovusdk->addEventListener(TovuSDKEvent::VIDEO_ERROR, onVideo);
    tovusdk->addEventListener(TovuSDKEvent::VIDEO_REWARD, onVideo);
    tovusdk->addEventListener(TovuSDKEvent::PAY_SUCCESS, onPay);
    tovusdk->addEventListener(TovuSDKEvent::PAY_ERROR, onPay);
    tovusdk->addEventListener(TovuSDKEvent::EXCHANGE_SUCCESS, onExchange);
    tovusdk->addEventListener(TovuSDKEvent::EXCHANGE_ERROR, onExchange);
    tovusdk->setVideoButtonUse(false);
  });
}

void TovuSDKConfig::showAd() {
  Try::doFunc("show ad", [] { bridge().showAd(); });
}

void TovuSDKConfig::showVideo() {
  Try::doFunc("show video", [] { bridge().showVideoAd(); });
}

void TovuSDKConfig::purchase(const std::string& id) {
  Try::doFunc("purchase item", [&] {
    // With no bridge this throws before the save, and "rebuyKey" keeps its earlier value.
    bridge().pay(id);
    Game::save("rebuyKey", id);
  });
}

std::optional<std::string> TovuSDKConfig::getOnlineString(const std::string& key,
                                                          const std::optional<std::string>& defaultData) {
  // The default is handed to the bridge and not applied here, so a failed call returns none even
  // when a default was given. Callers that compare with "true" then read it as off.
  std::optional<std::string> out;
  Try::doFunc("get online string", [&] { out = bridge().getOnlineString(key, defaultData); });
  return out;
}

bool TovuSDKConfig::getReview() {
  // If the call fails, the assignment is skipped and the last known flag is returned, which is
  // true at the start.
  Try::doFunc("get review", [] { _isReview = bridge().isReview(); });
  return _isReview;
}

std::optional<std::string> TovuSDKConfig::getChannel() {
  try {
    return bridge().getChannel();
  } catch (...) {
    return "quill";
  }
}

std::optional<std::string> TovuSDKConfig::getRecommendData() {
  sendLog("推荐墙数据" + orNull(_recommandData));
  return _recommandData;
}

void TovuSDKConfig::share(const std::string& shareState) {
  Try::doFunc("share", [&] {
    std::optional<std::string> text = std::string(), title = std::string();
    if (shareState == "win" || shareState == "help") {
      auto level = Game::level();
      // The throw ends the guarded body, so nothing is shared when no level is running.
      if (!level) throw std::runtime_error("no level is being played");
      const bool win = shareState == "win";
      text = Game::getLevelData(level->levelTag(), win ? "winShowOff" : "help");
      title = Game::getLevelData(level->levelTag(), win ? "winTitle" : "helpTitle");
    } else if (shareState == "tovu") {
      text = getOnlineString("shareContext", CONFIG::SHARE_CONTENT);
      title = getOnlineString("shareTitle", CONFIG::SHARE_TITLE);
    }
    // The lookup has its own guard: a failure inside it leaves the link none and does not by
    // itself stop the share.
    std::optional<std::string> link = getOnlineString("sharePath", CONFIG::SHARE_URL);
    bridge().share(text, title, CONFIG::SHARE_ICON_URL, link, CONFIG::PKG);
  });
}

void TovuSDKConfig::openMoreGames() {
  Try::doFunc("open more games", [] { bridge().moreGame(); });
}

void TovuSDKConfig::feedback() {
  Try::doFunc("feedback", [] { bridge().feedback(); });
}

void TovuSDKConfig::goComment(bool) {}

void TovuSDKConfig::showBanner(const std::string& pos) {
  Try::doFunc("show banner", [&] {
    // Any other position shows no banner.
    if (pos == "Bottom") bridge().showBannerFromBottom();
    else if (pos == "Top") bridge().showBannerFromTop();
  });
}

void TovuSDKConfig::gameWin(const std::string& level) {
  Try::doFunc("game win", [&] { bridge().gameWin(level); });
}

void TovuSDKConfig::gameOver(const std::string& level) {
  Try::doFunc("game over", [&] { bridge().gameOver(level); });
}

void TovuSDKConfig::pause() {
  Try::doFunc("game pause", [] { bridge().pause(); });
}

// The next three are not guarded; without a bridge they only leave a log line.
void TovuSDKConfig::exchange(const std::optional<std::string>& id) {
  if (tovusdk) tovusdk->exchange(id);
  else engine::logLine("services: exchange before the services were set up");
}

void TovuSDKConfig::download(const std::string& path) {
  if (tovusdk) tovusdk->download(path);
  else engine::logLine("services: download before the services were set up");
}

void TovuSDKConfig::openApp(const std::string& project) {
  if (tovusdk) tovusdk->openApp(project);
  else engine::logLine("services: openApp before the services were set up");
}

void TovuSDKConfig::openRaiders(const std::string& path) {
  Try::doFunc("openRaiders", [&] {
    sendLog("我要打开攻略好吗");
    bridge().openWebPage(path);
  });
}

std::string TovuSDKConfig::raidersAddress(int catalogueIndex) {
  // Pages are numbered from 1, so index 0 gives 1.html and index 4 gives 5.html.
  return "file:///android_asset/Raiders/" + std::to_string(catalogueIndex + 1) + ".html";
}

// ---- outcome handlers ---------------------------------------------------------------------

void TovuSDKConfig::pushData(const TovuSDKEvent& e) {
  // The review flag as last read: asking the extension again here would change its timing.
  if (getOnlineString("isPushGames", std::string("false")) == "true" && !_isReview) _recommandData = e.targetData;
  else _recommandData = std::string();
}

void TovuSDKConfig::onVideo(const TovuSDKEvent& e) {
  if (e.type == TovuSDKEvent::VIDEO_START) {
    // Both volumes must be read before they are set to 0, or restoreVolumes() would bring back
    // silence.
    _bgVolume = Game::getBGVolume();
    _effectVolume = Game::getEffectVolume();
    Game::setBGVolume(0);
    Game::setEffectVolume(0);
  } else if (e.type == TovuSDKEvent::VIDEO_ERROR) {
    Game::showMessage("未完整观看视频");
    restoreVolumes();
  } else if (e.type == TovuSDKEvent::VIDEO_REWARD) {
    restoreVolumes();
    // The text decides the hints: "3" adds 3 and "2.9" adds 2, while none or an unreadable text
    // adds 0.
    Game::addTips(toWhole(getOnlineString("video_reward", std::string("3"))));
  }
}

void TovuSDKConfig::onPay(const TovuSDKEvent& e) {
  if (e.type == TovuSDKEvent::PAY_ERROR) {
    Game::showMessage("购买失败");
    return;
  }
  // Keeps the grants below to PAY_SUCCESS alone, should this handler ever be registered for
  // another type.
  if (e.type != TovuSDKEvent::PAY_SUCCESS) return;
  Game::showMessage("购买成功");
  // What was asked for when the request went out decides the grant, not the event's data.
  const std::optional<std::string> product = savedText("rebuyKey");
  sendLog("购买成功：" + orNull(product));
  // Without a saved id nothing is granted, although the success message has been shown; an id
  // outside the list below ends the same way.
  if (!product) return;
  if (*product == "1001") {
    Game::addGold(100);
  } else if (*product == "1002") {
    Game::addGold(800);
  } else if (*product == "1003") {
    Game::addGold(150);
    Game::save("isBuyStrategy", true);
  } else if (*product == "1004") {
    Game::addGold(3500);
  } else if (*product == "1005") {
    Game::addGold(1500);
    Game::save("isBuyPackageGs", true);
    // The button is held weakly and may no longer exist; the saved flag above is written either
    // way.
    if (auto button = Game::_gsBtn.lock()) button->setVisible(false);
    // Replaces the whole saved list with 24 entries of 3.0, whatever it held before.
    Game::save("tipsUnlockState", std::vector<double>(kLevelCount, 3.0));
  } else if (*product == "1006") {
    Game::addGold(150);
  }
}

void TovuSDKConfig::onShare(const TovuSDKEvent& e) {
  if (e.type == TovuSDKEvent::SHARE_ERROR) {
    Game::showMessage("分享失败");
  } else if (e.type == TovuSDKEvent::SHARE_SUCCESS) {
    Game::showMessage("分享成功");
    Game::addTips(1);
  }
}

void TovuSDKConfig::onExchange(const TovuSDKEvent& e) {
  sendLog("兑换" + orNull(e.targetData));
  if (e.type == TovuSDKEvent::EXCHANGE_ERROR) {
    Game::showMessage("兑换失败");
    return;
  }
  if (e.type != TovuSDKEvent::EXCHANGE_SUCCESS) return;
  // The answer is outside input: anything but {"data":[{"value":<number>}, ...]} grants nothing.
  const std::string text = e.targetData.value_or("");
  if (text.size() > kMaxExchangeAnswer) {
    engine::logLine("services: exchange answer of ", text.size(), " bytes is too long; nothing granted");
    return;
  }
  // The false turns parse exceptions off: malformed text yields a discarded document, which is
  // tested below.
  auto doc = nlohmann::json::parse(text, nullptr, false);
  // Points into doc, so doc has to outlive every use of it.
  const nlohmann::json* value = nullptr;
  if (!doc.is_discarded() && doc.is_object()) {
    auto data = doc.find("data");
    if (data != doc.end() && data->is_array() && !data->empty() && (*data)[0].is_object()) {
      auto v = (*data)[0].find("value");
      if (v != (*data)[0].end()) value = &*v;
    }
  }
  std::optional<std::string> amount;
  // Numbers are turned back into text so that 5 and "5" take the same path through toWhole(). A
  // string counts only if toNumber() can read it.
  if (value && value->is_number()) amount = value->dump();
  else if (value && value->is_string() && toNumber(value->get<std::string>())) amount = value->get<std::string>();
  if (!amount) {
    engine::logLine("services: exchange answer is not {\"data\":[{\"value\":number}]}; nothing granted");
    return;
  }
  const int n = toWhole(amount);
  Game::addTips(n);
  Game::showMessage("成功兑换" + std::to_string(n) + "个提示");
}

// ---- numbers and the frequency rule -------------------------------------------------------

std::optional<double> TovuSDKConfig::toNumber(const std::optional<std::string>& text) {
  if (!text) return 0.0;
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  size_t b = 0, end = text->size();
  while (b < end && isSpace((*text)[b])) ++b;
  while (end > b && isSpace((*text)[end - 1])) --end;
  // Text made only of white space counts as 0, not as unreadable.
  if (b == end) return 0.0;
  // std::from_chars does not accept a leading plus, so "+5" is read from the 5 on.
  if ((*text)[b] == '+') ++b;
  double v = 0;
  const char* first = text->data() + b;
  const char* last = text->data() + end;
  auto [ptr, ec] = std::from_chars(first, last, v);
  // The whole text has to be consumed: "12abc" stops after two characters and gives none. A value
  // too large for a double also gives none, but "inf" parses and is left for toWhole() to turn
  // into 0.
  if (ec != std::errc() || ptr != last || std::isnan(v)) return std::nullopt;
  return v;
}

int TovuSDKConfig::toWhole(const std::optional<std::string>& text) {
  std::optional<double> v = toNumber(text);
  if (!v || !std::isfinite(*v)) return 0;
  double whole = std::trunc(*v);
  // The bound is checked before the cast, because converting a double outside int's range is
  // undefined. "2500000" is held at 1000000.
  if (std::fabs(whole) > kMaxGrant) {
    engine::logLine("services: ", orNull(text), " is out of range; held at ", whole < 0 ? -kMaxGrant : kMaxGrant);
    return whole < 0 ? -kMaxGrant : kMaxGrant;
  }
  return static_cast<int>(whole);
}

TovuSDKConfig::FrequencyCounter::FrequencyCounter(std::string key, std::string defaultText, Rule rule)
    : key_(std::move(key)), default_(std::move(defaultText)), rule_(rule) {}

bool TovuSDKConfig::FrequencyCounter::step(const std::optional<std::string>& frequencyText) {
  // Counts before looking at the text, so actions under "0" still advance it: after two of those,
  // a change to "3" makes the next action due.
  ++counter_;
  std::optional<double> n = toNumber(frequencyText);
  // Also keeps a zero divisor away from std::fmod below.
  if (!n || *n == 0) return false;
  if (rule_ == Rule::EqualsThenRestart) {
    // The match is exact. With "3" the results run false, false, true and then start over; "2.5"
    // never matches a whole count.
    if (static_cast<double>(counter_) != *n) return false;
    counter_ = 0;
    return true;
  }
  // The counter is not reset here; with "3" it is due at 3, 6, 9 and so on.
  return std::fmod(static_cast<double>(counter_), *n) == 0;
}

bool TovuSDKConfig::FrequencyCounter::stepAndShowAd() {
  // A failed lookup gives none, which step() reads as 0: the action is counted but no ad is shown.
  if (!step(getOnlineString(key_, default_))) return false;
  showAd();
  return true;
}

void TovuSDKConfig::shutdown() {
  // Detaches the log sink before the bridge is released. FrequencyCounter objects belong to the
  // places that use them and keep their counts through this call.
  setLogBridge(nullptr);
  tovusdk.reset();
  _isReview = true;
  _recommandData.reset();
  _bgVolume.reset();
  _effectVolume.reset();
}
