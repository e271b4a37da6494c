// The shop, opened from the HUD's gold display above the level: two gold packs, a rewarded
// video, a share and the walkthrough. The HUD covers the stage with the curtain and pushes the
// shop; once the curtain has uncovered it, the shop freezes the clock so the level stands
// still. "back" runs the clock again and removes the shop at once.
//   Game::pushClass(screenClass("game.store.CommonShop", true));
#pragma once
#include <memory>

#include "game/ToolsRef.h"

class CommonShop : public ToolsRef {
  TOVU_CLASS(CommonShop)

 public:
  void onInit() override;
  void onClosed() override;
  void onRemove() override;

  engine::Sprite* shop() const { return _shop.get(); }

 private:
  void onButton(engine::Event& e);

  std::shared_ptr<engine::Sprite> _shop;  // "mc_shop"
  bool _released = false;  // "book" or "back" set the clock running; no later freeze
  bool _froze = false;     // the shop stopped the clock and has not run it again
};
