// On-screen direction keys, also driven by the keyboard's arrow keys, reporting key texts:
// "left"/"right" on press or when the finger slides onto the other one, "moved" on release;
// "up"/"down" on press and "up_out"/"down_out" on release (touch only).
//   auto keys = std::make_shared<GameVirtualKey>([](const std::string& key) { ... });
//   Game::root->addChild(keys);   // the keys are built when placed on the stage
// Each key is the image "img_xunijian" (pointing right; drawn at run time when missing).
// Off the stage the keys report nothing.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/display/image.h"
#include "game/ToolsRef.h"

class GameVirtualKey : public ToolsRef {
 public:
  using KeyBack = std::function<void(const std::string&)>;
  explicit GameVirtualKey(KeyBack onBack = {});
  const char* className() const override { return "GameVirtualKey"; }

  // Selected: scale 1.2, opacity 1; unselected: scale 1, opacity 0.5.
  void selectBtn(const std::string& key, bool selected);
  void clear();
  const std::string& key() const { return _key; }

  void onInit() override;
  void onRemove() override;
  // "up" and "down" keep their distance from the stage's right edge.
  void onStageResize() override;

  std::shared_ptr<engine::Image> left, right, up, down;

 private:
  std::shared_ptr<engine::Image> makeKey(const char* name, float degrees);
  engine::Image* keyByName(const std::string& name) const;
  void onTouch(engine::Event& e);
  void onKey(int keyCode, bool down);
  void send(const std::string& key);

  std::string _key = "none";
  KeyBack _onBack;
  bool _listening = false;
  std::weak_ptr<engine::DisplayObject> _keyStage;
  int _downId = 0, _upId = 0;
  float _placedWidth = 0;  // the stage width "up" and "down" were placed for
  engine::TextureRegion _drawn;  // shared by the four keys when the picture is missing
};
