// The level select screen: a horizontal strip of pages, four level cells to a page, swiped or
// stepped with two arrows (or the mouse wheel and the arrow keys), with page dots below;
// after the levels, while the services allow it, the recommendation wall (nine app icons to
// a page). Also the buttons back home, to the expert package and to the redemption code
// overlay.
//   Game::startClass(screenClass("game.view.GameSelect", false));
// Page p is held as _levelIndex = -p; the strip's x is the scroll position (page p at -p * W).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/ToolsRef.h"
#include "game/utils/TovuSDKConfig.h"

class GameSelect : public ToolsRef {
  TOVU_CLASS(GameSelect)

 public:
  void onInit() override;
  void onRemove() override;
  // Frame buttons, pages, dots and the strip follow the new stage width.
  void onStageResize() override;

  // Selects `page` (clamped), or the page nearest to the strip's position when none is given.
  void updateIndex(std::optional<int> page = std::nullopt);
  int currentPage() const { return -_levelIndex; }
  int lastPage() const;
  int levelPageCount() const { return _levelPages; }

  std::shared_ptr<engine::Sprite> _levelSprite;  // the strip
  std::shared_ptr<engine::Sprite> _starSprite;   // the page dots, "star" + p
  std::vector<engine::Sprite*> _sprs;            // level pages, culled each frame
  int _levelIndex = 0;
  bool _touch = false;
  int _gox = 0;
  bool _isMove = false;
  std::vector<nlohmann::json> recmdData;
  std::vector<std::shared_ptr<engine::DisplayObject>> appList;
  TovuSDKConfig::FrequencyCounter backToHomeTimes{"backToStartHz", "1"};

  // Most recommendation entries one screen takes, and the longest text it reads.
  static constexpr size_t kMaxRecommends = 90;
  static constexpr size_t kMaxRecommendText = 256 * 1024;

 private:
  void placeFrameButtons();
  void buildStrip();
  void addDot(int page);
  void setDot(int page, bool current);
  void readRecommends();
  void buildWall();
  void onTouch(engine::Event& e);
  void onFrame();
  void onButton(engine::Event& e);
  void openEntry(size_t index);
  bool isLevelCell(engine::DisplayObject* node) const;
  // The mouse wheel and the arrow keys step pages as the arrow buttons do.
  void listenToDesk();
  void onWheel(float dx, float dy);
  bool frontmost() const;
  int _wheelListener = 0, _keyListener = 0;
  float _wheel = 0;  // wheel steps not yet turned into a page

  std::shared_ptr<engine::Sprite> _main;  // "spr_level"
  std::shared_ptr<engine::DisplayObject> _left, _right;
  int _levelCount = 0;
  int _levelPages = 0;
  bool _wallBuilt = false;
  bool _dotWarned = false;
  std::vector<std::optional<std::string>> _icons;  // per entry: the icon address we may load
};
