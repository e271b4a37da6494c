// Base of every level: loads its own files behind the curtain, builds its scene, runs its
// frame pass, pauses, resumes, restarts, and ends in a win or a loss.
#pragma once
#include <string>

#include "game/ToolsRef.h"

class LevelRef : public ToolsRef {
 public:
  explicit LevelRef(std::string levelTag);
  const char* className() const override { return "LevelRef"; }
  const std::string& levelTag() const { return _levelTag; }

  // Keeps the bundle and loose files loaded when the level is taken off (a restart).
  void lockRes() { _isLock = true; }
  bool isLocked() const { return _isLock; }
  // Called on the new instance of a restarted level before it is placed.
  virtual void onReset() { _isReset = true; }
  // A level may handle "next" itself and answer true.
  virtual bool next() { return false; }
  // Refreshes the in-level HUD's gold display, when the level has its HUD.
  virtual void refreshHud() {}

 protected:
  std::string _levelTag;
  bool _isLock = false;
  bool _isReset = false;
};
