// Level "七十二变": the hero hides behind a big tree while his goddess walks by with a rival.
// Touching the tree, the stone or the house turns him into that thing, and the couple use him
// and walk off. Touching the spider turns him into a spider that drops in front of the
// goddess; swiped up in time, her slap meant for it strikes the rival, and the hero, changed
// back, comforts her.
//   Game::startGame("GameSceneSeventyTwoChanges");   // built by name through the class registry
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/LevelRef.h"

class GameSceneSeventyTwoChanges : public LevelRef {
  TOVU_CLASS(GameSceneSeventyTwoChanges)

 public:
  GameSceneSeventyTwoChanges();
  void onInit() override;

  static constexpr const char* kTreeBubble = "好大一颗树，让我们在这纪念一下！";
  static constexpr const char* kTreeMessage = "第一次这么痛恨vuv这个名字，笔画太多啦！";
  static constexpr const char* kStoneBubble = "谁这么缺德，放块石头在这！";
  static constexpr const char* kStoneMessage = "五行缺德！";
  static constexpr const char* kHouseBubble = "跟你在一起时间过得就是快，这么快就到我家了";
  static constexpr const char* kHouseMessage = "好人做成这样我是头一回见！!";
  static constexpr const char* kSpiderMessage = "害人害己！!";
  static constexpr const char* kWinBubble = "女神别怕，我来保护你！";
  static constexpr const char* kWinMessage = "自导自演，最佳男主角Tovu。";

  bool _isOver = false;      // a transformation has been chosen
  bool _isGameOver = false;  // touches are no longer handled
  bool _isZhu = false;       // the spider may be swiped
  bool _isWin = false;       // the spider has been swiped
  // The largest upward travel of the current stroke on the spider, in stage units.
  float distanceX = 0;

  // The swipe rule: a stroke that rose `rise` stage units at most, drifted `sideways` from its
  // start and took `seconds` from its start (or from the window's opening) to its release.
  static bool isSpiderSwipe(float rise, float sideways, double seconds);

 private:
  bool bindScene();
  void onLevelTouch(engine::Event& e);
  void onSwipeTouch(const engine::Touch& t);
  void smokeAtHero(float scale = -1);
  void coupleWalkUp(float goddessDx, float rivalDx, const char* bubble);
  void addBubble(const char* text, bool tailRight, float x, float top);
  void removeBubble();
  void coupleLeave(double seconds, float goddessDx, float rivalDx);
  void chooseTree();
  void chooseStone();
  void chooseHouse();
  void chooseSpider();
  void spiderSlapped();
  void spiderLoss();
  void spiderWin();
  void struckRival(float x, float y, float fall, std::function<void()> onPop);

  std::shared_ptr<engine::Sprite> _scene;
  std::shared_ptr<engine::Clip> _bubble;
  std::shared_ptr<engine::Image> _rivalDie;
  std::shared_ptr<engine::Image> _palm;
  // Children of the scene sprite; they live as long as it does.
  engine::Clip* tovu = nullptr;
  engine::Clip* yubing = nullptr;
  engine::Clip* yangwei = nullptr;
  engine::Clip* yanwu = nullptr;
  engine::Clip* heart = nullptr;
  engine::DisplayObject* tree = nullptr;
  engine::DisplayObject* house = nullptr;
  engine::DisplayObject* shi = nullptr;
  engine::DisplayObject* zhu = nullptr;

  // The stroke on the spider: its finger (-1: none), where its rise is counted from and when.
  int _strokeId = -1;
  engine::Point _strokeStart;
  int _strokeTick = 0;
  int _windowTick = 0;
};
