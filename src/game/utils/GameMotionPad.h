// What stands in for shaking and tilting while a level listens to the accelerometer, in the
// stage's bottom-right corner, out of the HUD's way:
// - on desktops, a note of the keys that shake and tilt (Z, X, C, I J K L);
// - with the saved motion switch off ("motionOn" false), a shake button and a tilt pad.
// The controls feed the accelerometer simulator, so the level gets the readings a device
// would give, through the same accelerometer as a real sensor's.
//   if (auto pad = GameMotionPad::makeForLevel()) parent->addChild(pad);
#pragma once
#include <memory>

#include "engine/display/button.h"
#include "engine/display/sprite.h"
#include "engine/input/accelerometer_simulator.h"

class GameMotionPad : public engine::Sprite {
 public:
  // Set by the entry class for the app's life; without a simulator the controls feed nothing.
  static engine::AccelerometerSimulator* simulator;
  static bool desktopKeys;  // show the key note

  static constexpr const char* kStoreKey = "motionOn";
  // The saved switch: on unless saved as false.
  static bool motionOn();
  static void setMotionOn(bool on);

  // What a level that listens to the accelerometer shows now; null when nothing is to show.
  static std::shared_ptr<GameMotionPad> makeForLevel();

  GameMotionPad(bool keyNote, bool controls);

  static constexpr float kPadRadius = 46;  // how far the knob goes: a full tilt at the rim
  engine::DisplayObject* keyNote() const { return _note.get(); }
  engine::DisplayObject* shakeButton() const { return _shake.get(); }
  engine::Sprite* tiltPad() const { return _pad.get(); }

 private:
  void buildNote(float right, float bottom);
  void buildControls();
  void onPadTouch(engine::Event& e);
  void moveKnob(float dx, float dy);

  std::shared_ptr<engine::Sprite> _note;
  std::shared_ptr<engine::Button> _shake;
  std::shared_ptr<engine::Sprite> _pad;
  engine::DisplayObject* _knob = nullptr;
  bool _tilting = false;
};
