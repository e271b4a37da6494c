// The transition curtain: "open" covers the stage, "close" uncovers it. Callbacks run when a
// segment ends; touches are blocked while it covers.
#pragma once
#include <functional>
#include <memory>

#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "engine/display/text_field.h"
#include "game/ToolsRef.h"

class GameLoadingEffect : public ToolsRef {
  TOVU_CLASS(GameLoadingEffect)

 public:
  void onInit() override;
  void reset(std::function<void()> back = {});
  void close(std::function<void()> closeFun = {});
  void pro(double num);
  bool isOpen() const;
  void onEnd();
  // Centres the clip again by the width it had at set-up; `_bg` follows by itself.
  void onStageResize() override;

  std::shared_ptr<engine::Clip> _curtainClip;
  std::shared_ptr<engine::Quad> _bg;
  engine::Clip* _proTextBox = nullptr;
  engine::TextField* _proText = nullptr;
  std::function<void()> _onBack;
  std::function<void()> _closeBack;

 private:
  void setBlocking(bool on);
  float _clipWidth = 0;
};
