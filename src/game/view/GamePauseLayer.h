// The pause overlay of a level: resume, home, restart and the sound switch. It pauses the
// level, and the clock stands still once its panel has slid in.
//   Game::pushClass(&GamePauseLayer::classInfo());
#pragma once
#include "game/utils/TovuSDKConfig.h"
#include "game/view/PanelOverlay.h"

class GamePauseLayer : public PanelOverlay {
  TOVU_CLASS(GamePauseLayer)

 public:
  GamePauseLayer();
  void onInit() override;

  // Returns home from this overlay: every "backToStartHz"-th return of it shows an advert.
  TovuSDKConfig::FrequencyCounter backToHomeTimes;

 private:
  void onButton(engine::Event& e);
};

// The sound switch of the pause and settings overlays: "music_close" shows while the music
// volume is 0 (sound off), "music_open" otherwise.
void showSoundSwitch(engine::DisplayObject* panel);
// "music_close" turns music and effects on, "music_open" off; true when `name` was one of them.
bool handleSoundSwitch(engine::DisplayObject* panel, std::string_view name);
