// Level "出世": the hero has stayed three years in his mother's womb and is still a ball, with
// his father, his mother and the neighbour Uncle Wang around him. Handing the father his knife
// or his pipe ends in a loss, and so does a tap on the ball. The trick: drag the ball over to
// Uncle Wang; he wants to carry it home, the father blocks his way and the ball bursts open.
//   Game::startGame("GameSceneBirth");   // built by name through the class registry
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/LevelRef.h"

class GameSceneBirth : public LevelRef {
  TOVU_CLASS(GameSceneBirth)

 public:
  GameSceneBirth();
  void onInit() override;
  void onFrame() override;

  static constexpr const char* kKnifeMessage = "好邻居王叔叔！";
  static constexpr const char* kPipeMessage = "吸烟有害健康！";
  static constexpr const char* kTapMessage = "还没出世就这么顽皮了，长大还得了！";
  static constexpr const char* kWinMessage = "神童出世，与众不同！";
  // The level's own picture of the father knocked flying, for the struck figure.
  static constexpr const char* kFatherFlying = "img_birth_fatherFly";

  // An ending has begun: no touch is handled any more.
  bool isOver = false;
  // The name under the finger when the current touch began, and the path it has run since.
  std::string beganTouchName;
  double moveLength = 0;

 private:
  bool bindScene();
  void onLevelTouch(engine::Event& e);
  void onBallMoved(const engine::Touch& t);
  void onBallReleased();
  void ballBack();
  void dropBall();  // a drag in progress ends where it began
  void knifeLoss();
  void pipeLoss();
  void tapLoss();
  void trick();
  void birth();
  // A blue bubble added to the scene with its tail at the speaker's mouth; a speaker in the left
  // half of the room gets it mirrored, up to his right, so it stays in the room.
  std::shared_ptr<engine::Clip> bubble(const std::string& text, engine::DisplayObject* speaker);
  void pointAt(engine::Clip& bubble, engine::DisplayObject* speaker);
  void fatherLeaves();
  void removeBubble(std::shared_ptr<engine::Clip>& b);
  void tweenThen(engine::DisplayObject* node, double time, const TweenObj& to, std::function<void()> then = {});
  static std::string touchedName(const engine::DisplayObject* node);

  std::shared_ptr<engine::Sprite> _scene;
  bool _ready = false;  // every piece of the scene was found
  // Children of the scene sprite; they live as long as it does.
  engine::Clip* man = nullptr;
  engine::Clip* wss = nullptr;
  engine::Clip* father = nullptr;
  engine::Clip* mom = nullptr;
  engine::Clip* beizi = nullptr;
  engine::Image* dao = nullptr;
  engine::Image* pipe = nullptr;
  engine::Image* wssRect = nullptr;
  float _manX = 0, _manY = 0;
  int _manIndex = 0;
  int _dragTouch = -1;  // the finger that holds the ball, or -1
  std::shared_ptr<engine::Clip> momDialog;
  std::shared_ptr<engine::Clip> wssDialog;
  std::shared_ptr<engine::Clip> _talk;  // the bubble of the moment that follows nobody
  engine::NodePtr _light;
  int _birthSound = -1;
};
