#include "game/view/GameReady.h"

#include "engine/core/log.h"
#include "engine/display/image.h"
#include "game/Game.h"
#include "game/view/PanelOverlay.h"
#include "game/view/Placeholder.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameReady, "game.view.GameReady")

std::string GameReady::_className;

namespace {

void replaceFirst(std::string& s, char from, char to) {
  if (auto at = s.find(from); at != std::string::npos) s[at] = to;
}

}  // namespace

void GameReady::onData(const DataList& data) {
  const std::string* tag = data.empty() ? nullptr : std::any_cast<std::string>(&data[0]);
  log("level calss", tag ? *tag : std::string("null"));
  if (tag) _className = *tag;
  else logLine("intro card: no level tag given; keeping ", _className.empty() ? "none" : _className);
}

void GameReady::onInit() {
  _spr = createPanelSprite("spr_proload", {"levelName", "message", "zuozhe"}, {{"start", "开始"}, {"back", "返回"}});
  _spr->alignPivotToCenter();
  addChild(_spr);
  align(_spr.get());
  if (DisplayObject* back = findNamed(_spr.get(), "back"))
    back->setX(10 + back->width() + (_spr->x() - Game::stageWidth() / 2));

  const int index = Game::getLevelIndex(_className);
  if (index < 0) {
    logLine("intro card: level ", _className.empty() ? "(none)" : _className, " is not in the catalogue");
    setNamedText(_spr.get(), "levelName", _className);
    setNamedText(_spr.get(), "message", "");
    setNamedText(_spr.get(), "zuozhe", "");
  } else {
    setNamedText(_spr.get(), "levelName",
                 std::to_string(index + 1) + "、" + Game::getLevelName(_className).value_or(""));
    setNamedText(_spr.get(), "message", Game::getLevelData(_className, "message").value_or(""));
    std::string note = Game::getLevelData(_className, "tips").value_or("");
    replaceFirst(note, '[', '<');
    replaceFirst(note, ']', '>');
    setNamedText(_spr.get(), "zuozhe", note);
    const std::string iconName = std::to_string(index + 1);
    TexturePtr icon = Game::assets ? Game::assets->others().getTexture(iconName) : nullptr;
    if (icon) {
      auto image = std::make_shared<Image>(TextureRegion::whole(icon));
      image->setName(std::string("icon"));
      image->setPosition(kIconX, kIconY);
      _spr->addChild(image);
    } else {
      logLine("intro card: level icon ", iconName, " missing");
    }
  }
  _spr->addEventListener(events::kTriggered, [this](Event& e) { onButton(e); });
}

void GameReady::onButton(Event& e) {
  DisplayObject* t = e.target;
  if (!t) return;
  if (t->hasName("back")) Game::startClass(screenClass("game.view.GameSelect", false));
  else if (ClassInfo::find("game.level." + _className)) Game::startGame(_className);
  else logLine("intro card: no level class for ", _className.empty() ? "(none)" : _className, "; staying here");
}
