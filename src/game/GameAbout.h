// The about screen: our about text and notices; "back" returns home.
#pragma once
#include "game/ToolsRef.h"

class GameAbout : public ToolsRef {
  TOVU_CLASS(GameAbout)

 public:
  void onInit() override;
};
