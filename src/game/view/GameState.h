// The in-level HUD every level puts above itself when it starts: the gold balance and the
// buttons for pause, hints, the walkthrough, the shop and skipping the level.
//   auto hud = std::make_shared<GameState>();
//   Game::pushObject(hud);       // the level's state(); its arrival opens the curtain
//   hud->refreshState();         // after every change of the gold balance
#pragma once
#include <memory>

#include "engine/display/text_field.h"
#include "game/ToolsRef.h"

class GameState : public ToolsRef {
  TOVU_CLASS(GameState)

 public:
  static constexpr int kSkipPrice = 100;

  void onInit() override;
  // Shows the saved gold balance in "goldTxt".
  void refreshState();

  engine::Sprite* sprite() const { return _spr.get(); }

 private:
  void onButton(engine::Event& e);
  void skip();
  void strategy();
  void shop();

  std::shared_ptr<engine::Sprite> _spr;
  engine::TextField* _goldTxt = nullptr;
};
