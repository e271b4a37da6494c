// Level "寻真龙": a drought scorches the village and a ritual master seeks a true dragon to bring
// rain. Touching the snake, the lizard or the fish has his spell turn it into a dragon of the
// wrong kind (poison rain, fire, bubbles): a loss each. The trick: drag the hero onto the altar;
// he is the dragon's descendant, turns into the true dragon and brings the rain.
//   Game::startGame("GameSceneDragon");   // built by name ("game.level.GameSceneDragon")
#pragma once
#include <memory>

#include "engine/core/math.h"
#include "engine/display/clip.h"
#include "game/LevelRef.h"

class GameSceneDragon : public LevelRef {
  TOVU_CLASS(GameSceneDragon)

 public:
  GameSceneDragon();
  void onInit() override;

  static constexpr const char* kSnakeMessage = "变龙带毒，赖皮蛇一条！";
  static constexpr const char* kLizardMessage = "喷火龙？快扔精灵球！";
  static constexpr const char* kFishBubble = "你只会吐泡泡有什么用！";
  static constexpr const char* kFishMessage = "漂亮没用，关键是要救命。";
  static constexpr const char* kWinMessage = "不用找了，我就是龙的传人！";

  // The id of the spell's crackle while it plays.
  int dianID = -1;
  // An ending has begun: the level answers no touch and no drop from now on.
  bool isActing() const { return _acting; }

 private:
  bool bindScene();
  void onLevelTouch(engine::Event& e);
  void onHeroDropped();
  // The hero back at his place and depth.
  void putHeroBack();
  void beginActing();
  // Child index 100 of the scene clip: above everything in it.
  void toTop(engine::DisplayObject* node);

  void win();
  void heroChanged();
  void snakeLoss();
  void lizardLoss();
  void fishLoss();
  // The master casts at `creature`: it plays "dian" with the crackle; `then` runs at its end.
  void castAt(engine::Clip* creature, std::function<void()> then);
  // The crackle stops and the change sounds.
  void creatureChanges();
  // The master faints (on the ground at his frame 165).
  void masterFaints();
  // The hero is frightened, the crowd flees behind villager p1, and the panic sounds.
  void villagersFlee();

  bool _acting = false;
  engine::Point _heroHome;
  int _heroIndex = 0;
  std::shared_ptr<engine::Clip> _scene;
  std::shared_ptr<engine::Clip> _bubble;
  // Children of the scene clip; they live as long as it does.
  engine::Clip* man = nullptr;
  engine::Clip* snake = nullptr;
  engine::Clip* xiyi = nullptr;
  engine::Clip* fish = nullptr;
  engine::Clip* xiaotovu = nullptr;
  engine::Clip* villagers[5] = {};
  engine::DisplayObject* middle = nullptr;
};
