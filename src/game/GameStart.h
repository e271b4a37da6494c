// The home screen: title art, the play button and the side buttons.
#pragma once
#include "game/ToolsRef.h"

class GameStart : public ToolsRef {
  TOVU_CLASS(GameStart)

 public:
  void onInit() override;

 private:
  void build();
  void onButton(engine::Event& e);
};
