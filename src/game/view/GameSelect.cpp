#include "game/view/GameSelect.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/assets/asset_library.h"
#include "engine/core/log.h"
#include "engine/display/image.h"
#include "engine/display/stage.h"
#include "engine/display/text_field.h"
#include "engine/input/text_input.h"
#include "engine/platform/keys.h"
#include "game/Game.h"
#include "game/GameStart.h"
#include "game/store/GameExchangeLayer.h"
#include "game/store/GamePackageGsLayer.h"
#include "game/view/PanelOverlay.h"
#include "game/view/Placeholder.h"
#include "log.h"

using namespace engine;
using nlohmann::json;

TOVU_REGISTER(GameSelect, "game.view.GameSelect")

namespace {

constexpr float kTileSize = 100;  // placeholder wall tile when no icon has loaded at all

// A level cell built in code when the art has no "spr_selectCell".
std::shared_ptr<Sprite> standInCell() {
  auto cell = std::make_shared<Sprite>();
  cell->addChild(std::make_shared<Quad>(250, 170, 0xF3E9DC));
  TextFormat f;
  f.size = 24;
  f.color = 0x5A3A22;
  auto name = std::make_shared<TextField>(250, 40, "", f);
  name->setName(std::string("levelName"));
  name->setPosition(0, 125);
  cell->addChild(name);
  auto num = std::make_shared<TextField>(60, 40, "", f);
  num->setName(std::string("levelNum"));
  cell->addChild(num);
  auto lock = std::make_shared<Quad>(40, 40, 0x5A3A22);
  lock->setName(std::string("lock"));
  lock->setPosition(200, 10);
  cell->addChild(lock);
  return cell;
}

NodePtr artImage(const char* symbol, uint32_t standInColor, bool* warned) {
  if (Game::assets)
    if (auto img = Game::assets->createImage(symbol)) return img;
  if (!*warned) log("missing symbol", symbol, "; using a plain dot");
  *warned = true;
  return std::make_shared<Quad>(18, 18, standInColor);
}

// The loaded picture's base name: the last path segment without ".png".
std::string iconName(const std::string& address) {
  std::string name = address.substr(address.find_last_of('/') + 1);
  const std::string ext = ".png";
  if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
    name.resize(name.size() - ext.size());
  return name;
}

// The icon address of an entry when we may load it; none (with a log line) otherwise.
std::optional<std::string> loadableIcon(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto it = entry.find("icon");
  if (it == entry.end() || !it->is_string()) return std::nullopt;
  const std::string address = it->get<std::string>();
  const std::string name = iconName(address);
  if (address.empty() || name.empty() || !AssetLibrary::isSafeAssetPath(address)) {
    engine::logLine("level select: recommendation icon refused (not a path inside the asset folder)");
    return std::nullopt;
  }
  // Level icons are held under their numbers; a wall icon may not replace one.
  if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    engine::logLine("level select: recommendation icon ", name, " refused (name of a level icon)");
    return std::nullopt;
  }
  return address;
}

// Whole numbers of an entry may come as numbers or as texts.
bool fieldIs(const json& entry, const char* key, int value) {
  auto it = entry.find(key);
  if (it == entry.end()) return false;
  if (it->is_number()) return it->get<double>() == value;
  if (it->is_string()) return it->get<std::string>() == std::to_string(value);
  return false;
}

std::optional<std::string> textField(const json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

void GameSelect::onInit() {
  const float W = Game::stageWidth(), H = Game::stageHeight();
  // Touches on empty parts of the screen still drive the strip.
  auto backdrop = std::make_shared<Quad>(W, H, 0x000000);
  backdrop->setAlpha(0);
  addChild(backdrop);
  fillStage(backdrop.get());

  _main = createPanelSprite("spr_level", {}, {{"back", "返回"}, {"gsBtn", "高手礼包"}, {"duihuan", "兑换"}, {"shequ", "社区"}});
  addChild(_main);
  _main->alignPivotToCenter();
  align(_main.get());
  addEventListener(events::kTriggered, [this](Event& e) { onButton(e); });

  placeFrameButtons();
  DisplayObject* gsBtn = _main->childByName("gsBtn");
  if (gsBtn) Game::_gsBtn = gsBtn->self();

  buildStrip();

  addEventListener(events::kTouch, [this](Event& e) { onTouch(e); });
  addEventListener(events::kEnterFrame, [this](Event&) { onFrame(); });
  listenToDesk();

  setNamedVisible(_main.get(), "shequ", false);
  if (TovuSDKConfig::getOnlineString("isShowLink", std::string("true")) == "false" || TovuSDKConfig::getReview())
    setNamedVisible(_main.get(), "weChatLogo", false);
  if (gsBtn && Game::readBoolean("isBuyPackageGs")) gsBtn->setVisible(false);

  Game::playBGSound(std::string("Game"));
}

void GameSelect::listenToDesk() {
  Stage* st = stage();
  if (!st) return;
  // The stage outlives the screen: a screen gone without its removal hears nothing.
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  auto live = [weak]() -> GameSelect* {
    auto self = weak.lock();
    return self && !self->disposed() ? static_cast<GameSelect*>(self.get()) : nullptr;
  };
  _wheelListener = st->addEventListener(events::kWheel, [live](Event& e) {
    if (GameSelect* s = live()) s->onWheel(e.wheelX, e.wheelY);
  });
  _keyListener = st->addEventListener(events::kKeyDown, [live](Event& e) {
    GameSelect* s = live();
    if (!s || (e.keyCode != keys::kLeft && e.keyCode != keys::kRight) || !s->frontmost()) return;
    s->updateIndex(s->currentPage() + (e.keyCode == keys::kRight ? 1 : -1));
  });
}

void GameSelect::onRemove() {
  if (Stage* st = Game::stage()) {
    if (_wheelListener) st->removeEventListener(events::kWheel, _wheelListener);
    if (_keyListener) st->removeEventListener(events::kKeyDown, _keyListener);
  }
  _wheelListener = _keyListener = 0;
  ToolsRef::onRemove();
}

void GameSelect::onWheel(float dx, float dy) {
  if (!frontmost()) return;
  // Down or to the right is the next page; a trackpad's small steps add up to whole ones.
  _wheel += dx - dy;
  while (_wheel >= 1) {
    _wheel -= 1;
    updateIndex(currentPage() + 1);
  }
  while (_wheel <= -1) {
    _wheel += 1;
    updateIndex(currentPage() - 1);
  }
}

// Nothing is laid over the screen and no box takes the keys.
bool GameSelect::frontmost() const {
  if (TextInput::focused() || !_levelSprite) return false;
  const Sprite* p = parent();
  if (!p) return false;
  for (int i = p->childIndex(this) + 1; i < p->numChildren(); ++i)
    if (dynamic_cast<const PanelOverlay*>(p->childAt(i))) return false;
  return true;
}

void GameSelect::placeFrameButtons() {
  const float W = Game::stageWidth();
  // Where the frame's local x 0 is on the stage: its x minus half its width when the art starts
  // at 0; art that reaches further out to cover wider stages keeps the buttons in place.
  const float leftEdge = _main->x() - _main->pivotX();
  for (const char* name : {"back", "duihuan"})
    if (auto* b = _main->childByName(name)) b->setX(10 - leftEdge);
  for (const char* name : {"gsBtn", "shequ"})
    if (auto* b = _main->childByName(name)) b->setX(W - 10 - b->width() - leftEdge);
}

void GameSelect::onStageResize() {
  ToolsRef::onStageResize();
  if (!_main || !_levelSprite) return;
  const float W = Game::stageWidth();
  placeFrameButtons();
  // Page p sits p stage widths right of the centre; a glide in progress lands on its page.
  int p = 0;
  for (const auto& page : _levelSprite->children()) page->setX(W / 2 + static_cast<float>(p++) * W);
  _gox = 0;
  _levelSprite->setX(-static_cast<float>(currentPage()) * W);
  _starSprite->setX(W / 2 - _starSprite->width() / 2);
}

void GameSelect::buildStrip() {
  const float W = Game::stageWidth(), H = Game::stageHeight();
  _starSprite = std::make_shared<Sprite>();
  addChild(_starSprite);
  _levelSprite = std::make_shared<Sprite>();
  addChild(_levelSprite);

  _levelCount = Game::getLevelCount();
  _levelPages = (_levelCount + 3) / 4;
  Sprite* page = nullptr;
  bool cellWarned = false;
  for (int i = 0; i < _levelCount; ++i) {
    if (i % 4 == 0) {
      const int p = i / 4;
      auto pg = std::make_shared<Sprite>();
      _levelSprite->addChild(pg);
      align(pg.get());
      pg->setX(pg->x() + p * W);
      _sprs.push_back(pg.get());
      page = pg.get();
      addDot(p);
    }
    std::shared_ptr<Sprite> cell = Game::assets ? Game::assets->createSprite("spr_selectCell") : nullptr;
    if (!cell) {
      if (!cellWarned) log("missing symbol spr_selectCell ; using plain cells");
      cellWarned = true;
      cell = standInCell();
    }
    cell->setTouchGroup(true);
    const int k = i % 4;
    const float w = cell->width(), h = cell->height();
    cell->setPosition(k == 0 || k == 2 ? -(w + 10) : 0, k < 2 ? -40 - (h + 62) : -40);

    const std::string tag = Game::getLevelNameFormIndex(i).value_or("");
    cell->setName(tag);
    setNamedText(cell.get(), "levelName", Game::getLevelName(tag).value_or(""));
    setNamedText(cell.get(), "levelNum", std::to_string(i + 1));
    if (auto tex = Game::assets ? Game::assets->others().getTexture(std::to_string(i + 1)) : nullptr) {
      auto icon = std::make_shared<Image>(TextureRegion::whole(tex));
      icon->setPosition(20.3f, 28.7f);
      cell->addChildAt(icon, std::min(1, cell->numChildren()));
    } else {
      log("icon error");
    }
    // Every level is open.
    setNamedVisible(cell.get(), "lock", false);
    setNamedVisible(cell.get(), "passed", Game::levelPassed(i));
    page->addChild(cell);
  }
  _starSprite->setY(H - 161);
  _starSprite->setX(W / 2 - _starSprite->width() / 2);

  if (!TovuSDKConfig::getReview()) readRecommends();

  auto arrow = [this](const char* name, std::optional<double> left, std::optional<double> right,
                      float scaleX) -> NodePtr {
    NodePtr b = Game::assets ? Game::assets->createButton("btn_leftRight") : nullptr;
    if (!b) {
      log("missing symbol btn_leftRight ; using a plain arrow");
      b = makeTextButton("", "<", 0x8C6A4F);
    }
    b->setName(std::string(name));
    b->alignPivotToCenter();
    b->setScaleX(scaleX);
    addChild(b);
    align(b.get(), left, right, std::nullopt, std::nullopt, std::nullopt, 0.0);
    return b;
  };
  _left = arrow("left", 32.0, std::nullopt, 1);
  _right = arrow("right", std::nullopt, 32.0, -1);  // x = W - 32

  const Value last = Game::read("currentLevelClass");
  const int j = last.isString() ? Game::getLevelIndex(last.string()) : -1;
  updateIndex(static_cast<int>(std::trunc(j / 4.0)));
}

void GameSelect::addDot(int page) {
  auto dot = std::make_shared<Sprite>();
  dot->setName("star" + std::to_string(page));
  NodePtr off = artImage("img_star1", 0xBBA58C, &_dotWarned);
  NodePtr on = artImage("img_star2", 0x5A3A22, &_dotWarned);
  on->setVisible(false);
  dot->addChild(off);
  dot->addChild(on);
  dot->setX(page * (off->width() + 15));
  _starSprite->addChild(dot);
}

void GameSelect::setDot(int page, bool current) {
  auto* dot = _starSprite ? _starSprite->childByName<Sprite>("star" + std::to_string(page)) : nullptr;
  if (!dot || dot->numChildren() < 2) return;
  dot->childAt(0)->setVisible(!current);
  dot->childAt(1)->setVisible(current);
}

int GameSelect::lastPage() const {
  const int wallPages = static_cast<int>((recmdData.size() + 8) / 9);
  return std::max(0, _levelPages - 1 + wallPages);
}

void GameSelect::updateIndex(std::optional<int> page) {
  const float W = Game::stageWidth();
  setDot(currentPage(), false);
  int p = page ? *page : -static_cast<int>(std::trunc((_levelSprite->x() - W / 2) / W));
  const int last = lastPage();
  // A glide stops at an end page only when it heads out past it: a flick on the first page
  // towards the second must carry on, or the first and last pages could not be flicked away.
  // (The strip moves left by _gox each frame, so _gox < 0 heads before page 0.)
  if (p <= 0) {
    p = 0;
    if (page || _gox < 0) _gox = 0;
  }
  if (p >= last) {
    p = last;
    if (page || _gox > 0) _gox = 0;
  }
  if (_left) _left->setVisible(p > 0);
  if (_right) _right->setVisible(p < last);
  _levelIndex = -p;
  setDot(p, true);
}

void GameSelect::readRecommends() {
  const std::optional<std::string> text = TovuSDKConfig::getRecommendData();
  if (!text || text->empty()) {
    engine::logLine("level select: no recommendation list; no wall");
    return;
  }
  if (text->size() > kMaxRecommendText) {
    engine::logLine("level select: recommendation list of ", text->size(), " bytes is too long; no wall");
    return;
  }
  const json doc = json::parse(*text, nullptr, false);
  auto data = doc.is_object() ? doc.find("data") : doc.end();
  if (doc.is_discarded() || !doc.is_object() || data == doc.end() || !data->is_array()) {
    engine::logLine("level select: recommendation list is not {\"data\": [...]}; no wall");
    return;
  }
  if (data->empty()) {
    engine::logLine("level select: the recommendation list is empty; no wall");
    return;
  }
  if (data->size() > kMaxRecommends)
    engine::logLine("level select: ", data->size(), " recommendations; showing the first ", kMaxRecommends);
  std::vector<std::string> paths;
  std::set<std::string> seen;
  for (const json& entry : *data) {
    if (recmdData.size() >= kMaxRecommends) break;
    recmdData.push_back(entry);
    _icons.push_back(loadableIcon(entry));
    if (_icons.back() && seen.insert(*_icons.back()).second) paths.push_back(*_icons.back());
  }
  if (!Game::assets || paths.empty()) {
    buildWall();
    return;
  }
  OtherAssets& others = Game::assets->others();
  if (others.isLoading()) {
    engine::logLine("level select: the asset store is busy; the wall shows the icons it already has");
    buildWall();
    return;
  }
  others.enqueue(paths);
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  others.loadQueue([weak](double progress) {
    if (progress < 1) return;
    auto self = weak.lock();
    if (self && !self->disposed() && self->onStage()) static_cast<GameSelect*>(self.get())->buildWall();
  });
}

void GameSelect::buildWall() {
  if (_wallBuilt || !_levelSprite) return;
  _wallBuilt = true;
  const float W = Game::stageWidth(), H = Game::stageHeight();
  // Tiles without an icon take the size of the first loaded one, so the grid stays even.
  float tileW = kTileSize, tileH = kTileSize;
  bool sized = false;
  std::vector<TexturePtr> textures;
  for (const auto& icon : _icons) {
    TexturePtr tex = icon && Game::assets ? Game::assets->others().getTexture(iconName(*icon)) : nullptr;
    if (tex && !sized) {
      tileW = static_cast<float>(tex->width());
      tileH = static_cast<float>(tex->height());
      sized = true;
    }
    textures.push_back(tex);
  }
  Sprite* page = nullptr;
  for (size_t k = 0; k < recmdData.size(); ++k) {
    const int s = static_cast<int>(k % 9);
    if (s == 0) {
      const int p = _levelPages + static_cast<int>(k / 9);
      auto pg = std::make_shared<Sprite>();
      _levelSprite->addChild(pg);
      align(pg.get());
      pg->setX(pg->x() + p * W);
      page = pg.get();
      addDot(p);
    }
    const int r = s / 3, c = s % 3;
    auto button = std::make_shared<Button>();
    if (textures[k]) {
      button->face().addChild(std::make_shared<Image>(TextureRegion::whole(textures[k])));
    } else {
      engine::logLine("level select: recommendation ", k + 1, " has no icon; showing a plain tile");
      button->face().addChild(std::make_shared<Quad>(tileW, tileH, 0xCFC3B4));
    }
    const float bw = button->width(), bh = button->height();
    button->setPosition(-277.5f + (1.7f * c + 0.8f) * bw, (1.8f * r - 2.7f) * bh);
    page->addChild(button);
    appList.push_back(button);
  }
  _starSprite->setY(H - 230);
  _starSprite->setX(W / 2 - _starSprite->width() / 2);
  setDot(currentPage(), true);
}

bool GameSelect::isLevelCell(DisplayObject* node) const {
  if (!node || !node->name() || !node->parent()) return false;
  if (std::find(_sprs.begin(), _sprs.end(), node->parent()) == _sprs.end()) return false;
  return Game::getLevelIndex(*node->name()) >= 0;
}

void GameSelect::onTouch(Event& e) {
  const Touch* t = e.touch;
  if (!t || !_levelSprite) return;
  switch (t->phase) {
    case TouchPhase::Began:
      _touch = true;
      break;
    case TouchPhase::Moved: {
      if (!_touch) break;
      const float d = t->previousGlobal.x - t->global.x;
      _levelSprite->setX(_levelSprite->x() - d);
      updateIndex();
      _gox = static_cast<int>(d);
      if (std::fabs(d) > 15) _isMove = true;
      break;
    }
    case TouchPhase::Ended: {
      DisplayObject* target = t->target;
      const bool onStrip = target && target->parent() && target->parent()->parent() == _levelSprite.get();
      if (!_isMove && onStrip) {
        if (currentPage() <= _levelPages - 1) {
          // Only a level cell starts a level (a wall tile dragged onto a level page does not).
          if (isLevelCell(target)) {
            Game::playEffectOnce("click");
            Game::startClass(screenClass("game.view.GameReady", false), {std::any(*target->name())});
          }
        } else {
          for (size_t i = 0; i < appList.size(); ++i)
            if (appList[i].get() == target) openEntry(i);
        }
      }
      _touch = false;
      _isMove = false;
      break;
    }
    default:
      break;
  }
}

void GameSelect::openEntry(size_t index) {
  if (index >= recmdData.size()) return;
  const json& entry = recmdData[index];
  if (!entry.is_object()) {
    engine::logLine("level select: recommendation ", index + 1, " is not an object; nothing to open");
    return;
  }
  if (fieldIs(entry, "state", 1)) {
    if (auto key = textField(entry, "projectKey")) TovuSDKConfig::openApp(*key);
    else engine::logLine("level select: recommendation ", index + 1, " has no projectKey text");
  } else if (!fieldIs(entry, "flag", 3)) {
    if (auto url = textField(entry, "jumpUrl")) TovuSDKConfig::download(*url);
    else engine::logLine("level select: recommendation ", index + 1, " has no jumpUrl text");
  }
}

void GameSelect::onFrame() {
  if (!_levelSprite) return;
  const float W = Game::stageWidth(), H = Game::stageHeight();
  if (!_touch) {
    if (_gox != 0) {
      _levelSprite->setX(_levelSprite->x() - _gox);
      _gox = static_cast<int>(_gox * 0.8);
      updateIndex();
    } else {
      _levelSprite->setX(_levelSprite->x() + 0.3f * (-currentPage() * W - _levelSprite->x()));
    }
  }
  const Rect stage{0, 0, W, H};
  for (Sprite* page : _sprs) {
    Rect b = page->getBounds(_levelSprite.get());
    b.x += _levelSprite->x();
    b.y += _levelSprite->y();
    page->setVisible(b.intersects(stage));
  }
}

void GameSelect::onButton(Event& e) {
  DisplayObject* t = e.target;
  if (!t || !t->name()) return;
  const std::string& name = *t->name();
  log(name);
  if (name == "left") {
    updateIndex(currentPage() - 1);
  } else if (name == "right") {
    updateIndex(currentPage() + 1);
  } else if (name == "back") {
    Game::startClass(&GameStart::classInfo());
    if (TovuSDKConfig::getReview()) backToHomeTimes.stepAndShowAd();
  } else if (name == "gsBtn") {
    Game::pushClass(&GamePackageGsLayer::classInfo());
  } else if (name == "duihuan") {
    Game::pushClass(&GameExchangeLayer::classInfo());
  } else if (name == "shequ") {
    log("社区");
  }
}
