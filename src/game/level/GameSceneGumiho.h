// Level "九尾狐": the hero hoes his vegetable patch while a nine-tailed fox lurks beside it.
// Touching the fox or the outhouse sets off one of its tricks (a loss); touching the hero starts
// ten hoe strokes, one a second. The fifth turns up a bone: dropped in the pen before the dog
// house it brings the dog out, the fox turns back into a girl and falls for the hero (the win).
// Ten strokes without that and the fox laughs at him (a loss).
//   Game::startGame("GameSceneGumiho");   // built by name ("game.level.GameSceneGumiho")
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/LevelRef.h"

class GameSceneGumiho : public LevelRef {
  TOVU_CLASS(GameSceneGumiho)

 public:
  GameSceneGumiho();
  void onInit() override;

  const std::string gameOverString1 = "都打菜上去了，你真菜！";
  const std::string gameOverString2 = "都变成人了，你才是真正的变态！";
  const std::string gameOverString3 = "跟傻瓜似的！";
  const std::string gameWinString = "偷了你的菜，却成为了你的菜！";

  // Read by the tests.
  int strokes() const { return num; }
  bool isGameOverSet() const { return _isGameOver; }
  bool isOver() const { return _isOver; }
  bool isWin() const { return _isWin; }
  const std::vector<std::shared_ptr<engine::Clip>>& finds() const { return fruitsArr; }

 private:
  bool bindScene();
  void onSceneTouch(engine::Event& e);
  void dealWithFruits();
  std::string randomFruits() const;
  void TovuControl();
  void TovuAction(float x, float y);
  void BoomAction(float x, float y);
  void onGutouDrop();
  void overConrol();
  void win();
  void strokesLoss();
  void stoneLoss();
  void stoneLossAfterSmoke();
  void toiletLoss();
  void toiletLossHeroWalks();
  // Puts `node` at `index` of the scene sprite (taken out of its old slot first).
  void toDepth(engine::DisplayObject* node, int index);
  void toTop(engine::DisplayObject* node);
  int depthOf(engine::DisplayObject* node) const;

  std::shared_ptr<engine::Sprite> _scene;
  // Children of the scene sprite; they live as long as it does.
  engine::Clip* tovu = nullptr;
  engine::Clip* hu = nullptr;
  engine::Clip* yubing = nullptr;
  engine::Clip* stone = nullptr;
  engine::Clip* doghome = nullptr;
  engine::Clip* dog = nullptr;
  engine::Clip* toilet = nullptr;
  engine::Clip* vegetable = nullptr;
  engine::Clip* leaf = nullptr;
  engine::DisplayObject* gutou = nullptr;
  engine::DisplayObject* pen = nullptr;
  std::shared_ptr<engine::Image> _b1;
  std::shared_ptr<engine::Image> _b2;

  int num = 0;
  double timeout = 1;
  bool _isGameOver = false;
  bool _isStopTovuAction = false;
  bool _isWin = false;
  bool _isOver = false;
  std::vector<std::shared_ptr<engine::Clip>> fruitsArr;
  std::vector<engine::Point> fruitsPoint;
  int fruitsindex = 0;
  int gutouindex = 0;
  float gutoux = 0;
  float gutouy = 0;
};
