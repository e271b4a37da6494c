// The redemption code overlay: the player types a code (digits, the space and ASCII letters,
// at most 12) that the services turn into hints; the result comes later as a toast.
//   Game::pushClass(screenClass("game.store.GameExchangeLayer", true));
// The code is sent exactly as typed and never written to a log.
#pragma once
#include <memory>

#include "engine/input/text_input.h"
#include "game/view/PanelOverlay.h"

class GameExchangeLayer : public PanelOverlay {
  TOVU_CLASS(GameExchangeLayer)

 public:
  static constexpr int kMaxChars = 12;
  static constexpr const char* kAllowed = "0-9 a-zA-Z";

  void onInit() override;
  engine::TextInput* codeInput() const { return _input.get(); }

 private:
  void exchange();
  std::shared_ptr<engine::TextInput> _input;
};
