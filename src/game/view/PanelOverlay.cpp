#include "game/view/PanelOverlay.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/display/text_field.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/view/Placeholder.h"

using namespace engine;

std::vector<std::weak_ptr<PanelOverlay>> PanelOverlay::_holders;

Sprite* PanelOverlay::buildPanel(const std::string& symbol, const PanelStyle& style, const StandInTexts& texts,
                                 const StandInButtons& buttons) {
  // Kept because the exit and onRemove still need the times and the pausing flag.
  _style = style;
  const float w = Game::stageWidth(), h = Game::stageHeight();

  _q = std::make_shared<Quad>(w, h, 0x000000);
  _q->setName(std::string("q"));
  _q->setAlpha(0);
  addChild(_q);
  fillStage(_q.get(), style.centred);
  animate(_q, style.fadeTime, {{"alpha", style.dimAlpha}});

  _main = createPanelSprite(symbol, texts, buttons);
  _main->setName(std::string("main"));
  _main->alignPivotToCenter();
  addChild(_main);
  float restY = 0;
  if (style.centred) {
    _main->setX(style.offsetX);
  } else {
    align(_main.get());
    _main->setX(_main->x() + style.offsetX);
    restY = h / 2;
  }
  _main->setY(kOffY);
  // The tween's callback holds only a weak pointer, so it neither keeps the overlay alive nor
  // touches one already destroyed.
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  auto slide = animate(_main, style.slideTime, {{"y", restY}}, "easeOutBack");
  if (slide) {
    slide->setOnComplete([weak] {
      auto me = std::static_pointer_cast<PanelOverlay>(weak.lock());
      // An overlay that is on its way out or off the stage must not stop the clock.
      if (!me || me->_leaving || !me->onStage()) return;
      if (me->_style.pausing) {
        Game::juggler().setTimeScale(0);
        _holders.push_back(me);
      }
      me->onPanelArrived();
    });
  }

  if (style.pausing)
    if (auto level = Game::level()) level->pause();
  return _main.get();
}

void PanelOverlay::exitPanel(double time, std::function<void()> afterRemoved) {
  if (_leaving) return;
  _leaving = true;
  // Needed even before the panel has arrived, as another overlay may have stopped the clock.
  if (_style.pausing) Game::juggler().setTimeScale(1);
  // Giving up the hold here makes onRemove see an ordinary exit and leave the time scale alone.
  releaseClock();
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  auto removeSelf = [weak, afterRemoved] {
    // The strong pointer keeps the overlay alive until its removal is complete.
    auto me = weak.lock();
    if (!me) return;
    me->removeFromParent(true);
    if (afterRemoved) afterRemoved();
  };
  // Without a built panel there is nothing to animate, so removal is immediate.
  if (!_q || !_main) {
    removeSelf();
    return;
  }
  // The entry tweens must not finish (and freeze the clock) under the exit.
  Game::juggler().removeTweensOf(_main.get());
  Game::juggler().removeTweensOf(_q.get());
  animate(_main, time < 0 ? _style.slideTime : time, {{"y", kOffY}}, "easeOut");
  // Removal hangs on the fade, not the slide: when the fade is shorter, the panel goes before its
  // slide is done.
  auto fade = animate(_q, time < 0 ? _style.fadeTime : time, {{"alpha", 0}});
  fade->setOnComplete(removeSelf);
}

void PanelOverlay::releaseClock() {
  // Drops this overlay's entry along with those of overlays destroyed or off the stage, which can
  // no longer hold the clock.
  std::erase_if(_holders, [this](const std::weak_ptr<PanelOverlay>& w) {
    auto h = w.lock();
    return !h || h.get() == this || !h->onStage();
  });
}

void PanelOverlay::onRemove() {
  // Must be read before releaseClock(), which erases the entry it looks for.
  const bool held = std::any_of(_holders.begin(), _holders.end(),
                                [this](const std::weak_ptr<PanelOverlay>& w) { return w.lock().get() == this; });
  releaseClock();
  // Taken off while it held the clock (a navigation it did not start): with no other
  // frozen overlay left, nothing is to stand still any more.
  if (held && _holders.empty() && Game::app && Game::juggler().timeScale() == 0) {
    logLine("overlay ", className(), " left with the clock stopped; the clock runs again");
    Game::juggler().setTimeScale(1);
  }
  if (_style.pausing)
    if (auto level = Game::level()) level->resume();
  ToolsRef::onRemove();
}

// ---- helpers ------------------------------------------------------------------------------

DisplayObject* findNamed(DisplayObject* root, std::string_view name) {
  if (!root || !root->isContainer()) return nullptr;
  // A child is tested before its own descendants, and its whole subtree before the next sibling,
  // so with duplicate names the first in that order wins.
  for (const auto& c : static_cast<Sprite*>(root)->children()) {
    if (c->hasName(name)) return c.get();
    if (DisplayObject* d = findNamed(c.get(), name)) return d;
  }
  return nullptr;
}

void centreShownRow(Sprite* main, const std::vector<const char*>& row) {
  // The art's spacing is kept: the gap is what the full row leaves between its buttons.
  std::vector<DisplayObject*> all, shown;
  float left = 0, right = 0, widths = 0;
  for (const char* name : row) {
    DisplayObject* b = findNamed(main, name);
    // Only direct children count, because the new x values are in main's coordinates.
    if (!b || b->parent() != main) continue;
    const Rect r = b->getBounds(main);
    left = all.empty() ? r.x : std::min(left, r.x);
    right = all.empty() ? r.right() : std::max(right, r.right());
    widths += r.width;
    all.push_back(b);
    if (b->visible()) shown.push_back(b);
  }
  if (shown.empty() || shown.size() == all.size()) return;
  // Three buttons 100 wide at x 0, 150 and 300 span 0 to 400, so the gap is (400 - 300) / 2 = 50.
  // With the middle one hidden the total is 250, and the other two start at 200 - 125 = 75 and at
  // 225.
  const float gap = all.size() > 1 ? (right - left - widths) / static_cast<float>(all.size() - 1) : 0;
  float total = gap * static_cast<float>(shown.size() - 1);
  for (DisplayObject* b : shown) total += b->getBounds(main).width;
  float x = (left + right) / 2 - total / 2;
  for (DisplayObject* b : shown) {
    const Rect r = b->getBounds(main);
    // Moves by the difference between the wanted and the present left edge, since a node's x need
    // not be its left edge when its pivot is elsewhere.
    b->setX(b->x() + x - r.x);
    x += r.width + gap;
  }
}

bool setNamedText(DisplayObject* root, std::string_view name, const std::string& text) {
  auto* field = findNamed<TextField>(root, name);
  if (!field) {
    logLine("text field ", name, " missing; its text is not shown");
    return false;
  }
  field->setText(text);
  return true;
}

void setNamedVisible(DisplayObject* root, std::string_view name, bool visible) {
  if (DisplayObject* d = findNamed(root, name)) d->setVisible(visible);
}

std::shared_ptr<Sprite> createPanelSprite(const std::string& symbol, const StandInTexts& texts,
                                          const StandInButtons& buttons) {
  if (Game::assets)
    if (auto spr = Game::assets->createSprite(symbol)) return spr;
  logLine("symbol ", symbol, " missing; showing a plain panel");
  constexpr float kWidth = 560, kRow = 60, kButtonRow = 100;
  // Two buttons to a row, rounded up: three buttons take two rows, and with no texts the panel is
  // 40 + 200 = 240 high.
  const int buttonRows = static_cast<int>(buttons.size() + 1) / 2;
  const float height = 40 + kRow * static_cast<float>(texts.size()) + kButtonRow * static_cast<float>(buttonRows);
  auto panel = std::make_shared<Sprite>();
  panel->addChild(std::make_shared<Quad>(kWidth, height, 0xF3E6CF));
  TextFormat f;
  f.size = 28;
  f.color = 0x5A3A22;
  float y = 20;
  for (const auto& name : texts) {
    auto field = std::make_shared<TextField>(kWidth - 40, kRow - 10, "", f);
    field->setName(name);
    field->setPosition(20, y);
    field->setTouchable(false);
    panel->addChild(field);
    y += kRow;
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    auto b = makeTextButton(buttons[i].first, buttons[i].second, 0x8C6A4F);
    // Even positions go to the left column and odd ones to the right; i / 2 is the row, so the
    // third button starts the second row.
    b->setPosition(i % 2 ? 300.f : 40.f, y + kButtonRow * static_cast<float>(i / 2));
    panel->addChild(b);
  }
  return panel;
}
