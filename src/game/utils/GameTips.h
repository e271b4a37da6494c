// The toast: one short message at a time, 2.5 s of clock time, never answers touches.
#pragma once
#include <string>

#include "game/ToolsRef.h"

class GameTips : public ToolsRef {
  TOVU_CLASS(GameTips)

 public:
  explicit GameTips(std::string message = {});
  void setMessage(std::string m) { _message = std::move(m); }
  const std::string& message() const { return _message; }
  void onStageAdded() override;
  void onRemove() override {}  // kept for the next showing

  std::string _message;
};
