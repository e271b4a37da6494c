// Level "月光宝盒": a young man has jumped from a roof in front of a gaping crowd. The hero
// says the spell of his moonlight box and turns time back to before the jump; then he has ten
// seconds. Touching the crowd or the cushion loses, and so does doing nothing. The trick: drag
// the sun down behind the grass until the moon rises, then drag the box onto the crowd; each
// jump is turned back by the box, and after the second one the man gives up.
//   Game::startGame("GameSceneMoonBox");   // built by name through the class registry
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/display/clip.h"
#include "game/LevelRef.h"

class GameSceneMoonBox : public LevelRef {
  TOVU_CLASS(GameSceneMoonBox)

 public:
  GameSceneMoonBox();
  void onInit() override;

  static constexpr const char* kSaveBubble = "我要救他！";
  static constexpr const char* kSpell = "菠萝菠萝Tovu";
  static constexpr const char* kCrowdMessage = "你是看戏的吧！";
  static constexpr const char* kCushionMessage = "真是弹力十足呀！";
  static constexpr const char* kTimeOutMessage = "哎呀，死了，你到是动一下啊！";
  static constexpr const char* kWinBubble = "呃，我死不了！？";
  static constexpr const char* kWinMessage = "救人一命胜造七级浮屠！";
  static constexpr double kTimeOutSeconds = 10;

  // The box has reached the crowd.
  bool isOver = false;
  // Jumps the box has undone.
  int times = 0;

 private:
  bool bindScene();
  void intro();
  void turnTimeBack();
  void onLevelTouch(engine::Event& e);
  void onSunTouch(engine::Event& e);
  void moonRises();
  void onBoxDropped();
  void win();
  void manJumps();
  void timeOut();
  void crowdLoss();
  void cushionLoss();
  // Closes every input of the scene: an ending has begun.
  void beginEnding();
  // The man jumps from the roof without anything to catch him; `then` runs when he has landed.
  void fatalJump(std::function<void()> then);
  // The hero takes up his box and walks to the crowd; at his frame `frame` he stops and `then` runs.
  void heroWalksUp(int frame, std::function<void()> then);
  // Puts `node` above the other children of the scene clip.
  void toTop(engine::DisplayObject* node);
  std::shared_ptr<engine::Clip> bubble(const std::string& color, const std::string& text, bool mirrored, float x,
                                       float y);

  bool _listening = false;  // time has been turned back and no ending has begun: the scene answers
  bool _acting = false;     // a loss has begun (the time-out's included)
  float _sunY = 0;

  std::shared_ptr<engine::Clip> _scene;
  std::shared_ptr<engine::Clip> _bubble;
  // Children of the scene clip; they live as long as it does.
  engine::Clip* xiaotovu = nullptr;
  engine::Clip* boy = nullptr;
  engine::Clip* sky = nullptr;
  engine::Clip* sun = nullptr;
  engine::Clip* people = nullptr;
  engine::Clip* dianzi = nullptr;
  engine::Clip* box = nullptr;
  engine::DisplayObject* grass = nullptr;
};
