// The card a level puts up when it ends: the loss card ("gameOver", "spr_failure") or the win
// card ("gameWin", "spr_win"), with the level's one-line message, replay, level select, next
// level and sharing. The level adds it to the root above itself and centres it on the stage.
//   auto card = std::make_shared<GameOverLayer>("你被雷劈了", "gameOver");
//   root->addChild(card); card->align(card.get());
// Made by name, it takes the same two values from its data: {message, tag}.
#pragma once
#include <string>

#include "engine/display/text_field.h"
#include "game/utils/TovuSDKConfig.h"
#include "game/view/PanelOverlay.h"
#include "script/OutcomeView.h"

class GameOverLayer : public PanelOverlay, public script::OutcomeView {
  TOVU_CLASS(GameOverLayer)

 public:
  GameOverLayer() = default;
  // Plays the card's jingle ("over" or "win") at once.
  GameOverLayer(std::string message, std::string tag);
  void onData(const DataList& data) override;
  void onInit() override;

  bool isWin() const { return _tag == "gameWin"; }
  const std::string& message() const { return _message; }

  std::string outcomeKind() const override { return isWin() ? "gameWin" : "gameOver"; }
  std::string outcomeMessage() const override { return _message; }

  // Returns to level select from outcome cards while the review flag is set, for the run.
  static TovuSDKConfig::FrequencyCounter backToSelectTimes;
  static void restartCounters();
  // Loss cards shown since the last package offer ("show_package_hz"), for the run.
  static int _loseNum;

  // The message's font size: the largest that fits its box, from the first down to the second.
  static constexpr float kMessageMaxSize = 40, kMessageMinSize = 22;

 private:
  void setOutcome(std::string message, std::string tag);
  void offerPackage();
  static void fitMessage(engine::Sprite* main);
  void onButton(engine::Event& e);

  std::string _message;
  std::string _tag;
  bool _jinglePlayed = false;
};
