// The intro card before a level: its number and name, its task line, the author's note and
// its icon, with a start and a back button. Shown as a screen with the level's tag:
//   Game::startClass(&GameReady::classInfo(), {std::any(std::string("GameSceneFixSky"))});
#pragma once
#include <string>

#include "game/ToolsRef.h"

class GameReady : public ToolsRef {
  TOVU_CLASS(GameReady)

 public:
  static constexpr float kIconX = 222.6f, kIconY = 217;

  void onData(const DataList& data) override;
  void onInit() override;

  // The tag of the level the newest card introduces.
  static std::string _className;

 private:
  void onButton(engine::Event& e);
  std::shared_ptr<engine::Sprite> _spr;
};
