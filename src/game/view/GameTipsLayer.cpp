/*
 * Shows one of three hints at a time and sells the next locked one. The saved count for the
 * current level and curSelect together decide everything on the panel: taps change curSelect,
 * buying changes the saved count, and both end in refresh(), which reads the count anew and
 * redraws.
 */
#include "game/view/GameTipsLayer.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/TovuSDKConfig.h"
#include "game/view/GameSupplementLayer.h"

using namespace engine;

TOVU_REGISTER(GameTipsLayer, "game.view.GameTipsLayer")

namespace {

constexpr int kHints = 3;
// Shortest length a saved list gets when a purchase writes it.
constexpr size_t kLevelSlots = 24;

// The saved list, or an empty one (with a log line) when something else is stored there.
std::vector<double> savedUnlockState() {
  const Value v = Game::read("tipsUnlockState");
  if (v.isNumberList()) return v.numberList();
  if (!v.isNone()) logLine("hints: saved tipsUnlockState is a ", typeName(v.type()), ", not a list; read as empty");
  return {};
}

}  // namespace

int GameTipsLayer::currentLevelIndex() {
  auto level = Game::level();
  return level ? Game::getLevelIndex(level->levelTag()) : -1;
}

int GameTipsLayer::unlockedHints(int levelIndex) {
  if (levelIndex < 0) return 0;
  const std::vector<double> list = savedUnlockState();
  if (static_cast<size_t>(levelIndex) >= list.size()) return 0;
  const double u = list[levelIndex];
  if (!std::isfinite(u)) return 0;
  // Saved numbers are cut to whole hints within 0 to 3: 2.7 counts as 2, -1 as 0 and 7 as 3. NaN
  // and infinity were sent back as 0 above, as their conversion to int would be undefined.
  return static_cast<int>(std::clamp(std::trunc(u), 0.0, static_cast<double>(kHints)));
}

void GameTipsLayer::onInit() {
  Sprite* main = buildPanel("spr_tipsLayer", {.pausing = true}, {"tipsWord", "buyTxt"},
                            {{"tips1", "提示1"}, {"tips2", "提示2"}, {"tips3", "提示3"}, {"buy", "购买"},
                             {"share", "分享"}, {"close", "关闭"}});
  // Texts and pictures over the buttons let taps through.
  for (int n = 1; n <= kHints; ++n) {
    for (const std::string name : {"tipsWord", "tips_select"})
      if (auto* d = findNamed(main, name + std::to_string(n))) d->setTouchable(false);
  }
  for (const char* name : {"lock2", "lock3", "buyTxt"})
    if (auto* d = findNamed(main, name)) d->setTouchable(false);
  setNamedText(main, "buyTxt", "花5金币");
  refresh();
  main->addEventListener(events::kTriggered, [this](Event& e) { onButton(e); });
}

void GameTipsLayer::refresh() {
  Sprite* main = panel();
  if (!main) return;
  const int u = unlockedHints(currentLevelIndex());
  for (int n = 1; n <= kHints; ++n) {
    const bool selected = n == curSelect;
    setNamedVisible(main, "tips_select" + std::to_string(n), selected);
    setNamedVisible(main, "tips" + std::to_string(n), !selected);
    // A lock goes once its hint is unlocked or next for sale: with u = 1 lock2 is hidden and lock3
    // stays.
    if (n >= 2 && u + 1 >= n) setNamedVisible(main, "lock" + std::to_string(n), false);
  }
  auto hideBuying = [main] {
    for (const char* name : {"buyTxt", "buy", "share"}) setNamedVisible(main, name, false);
  };
  // Three cases: unlocked, blocked by an earlier hint, or for sale. With u = 1, hint 1 shows its
  // text, hint 3 asks for hint 2 first, and hint 2 is offered at kPrices[1], 20 gold.
  if (u >= curSelect) {
    hideBuying();
    auto level = Game::level();
    // setTips picks the hint that tipsString then returns, so it has to come first.
    if (level) level->setTips("tips" + std::to_string(curSelect));
    // Without a level there is no hint table: the level base's own wording for that case.
    setNamedText(main, "tipsWord", level ? level->tipsString() : "亲，你没有配置tips.xml文件喔");
  } else if (curSelect > 1 && curSelect > u + 1) {
    setNamedText(main, "tipsWord", "请先解锁提示" + std::to_string(curSelect - 1));
    hideBuying();
  } else {
    setNamedText(main, "tipsWord", " ");
    setNamedText(main, "buyTxt", "花" + std::to_string(kPrices[curSelect - 1]) + "金币");
    setNamedVisible(main, "buyTxt", true);
    setNamedVisible(main, "buy", true);
    setNamedVisible(main, "share", TovuSDKConfig::getOnlineString("open_share", std::string("false")) == "true");
  }
}

void GameTipsLayer::onButton(Event& e) {
  DisplayObject* t = e.target;
  if (!t || leaving()) return;
  for (int n = 1; n <= kHints; ++n)
    if (t->hasName("tips" + std::to_string(n))) {
      curSelect = n;
      refresh();
      return;
    }
  if (t->hasName("buy")) buy();
  else if (t->hasName("share")) TovuSDKConfig::share("help");
  else if (t->hasName("close")) exitPanel();
}

void GameTipsLayer::buy() {
  const int index = currentLevelIndex();
  const int u = unlockedHints(index);
  // Only the next locked hint is for sale, and only inside a catalogued level.
  if (index < 0) {
    logLine("hints: no catalogued level is being played; nothing bought");
    return;
  }
  // Also turns away a hint already unlocked, so no gold is taken twice for it.
  if (curSelect != u + 1) return;
  // Gold is taken before the unlock is saved; when this fails the saved list stays untouched.
  if (!Game::consumeGold(kPrices[curSelect - 1])) {
    Game::pushClass(&GameSupplementLayer::classInfo());
    return;
  }
  std::vector<double> list = savedUnlockState();
  // Grows a short list, never shrinks one: index 3 in an empty list gives 24 entries, index 30
  // gives 31. New entries are 0, and the other levels' counts are kept.
  if (list.size() < std::max(kLevelSlots, static_cast<size_t>(index) + 1))
    list.resize(std::max(kLevelSlots, static_cast<size_t>(index) + 1), 0.0);
  list[index] = u + 1;
  Game::save("tipsUnlockState", list);
  refresh();
}
