/*
 * Builds simple screens that show a title and a way back, and registers them as classes.
 * screenClass() looks a name up and, if it finds nothing, adds a class whose factory makes a
 * PlaceholderScreen. onInit() then lays out background, text and button from the stage size at
 * that moment.
 */
#include "game/view/Placeholder.h"

#include "engine/display/image.h"
#include "engine/display/text_field.h"
#include "game/Game.h"
#include "game/GameStart.h"

using namespace engine;

std::shared_ptr<Button> makeTextButton(const std::string& name, const std::string& label, uint32_t color) {
  auto b = std::make_shared<Button>();
  b->setName(name);
  b->face().addChild(std::make_shared<Quad>(220, 80, color));
  TextFormat f;
  f.size = 34;
  f.color = 0xFFFFFF;
  f.bold = true;
  b->face().addChild(std::make_shared<TextField>(220, 80, label, f));
  return b;
}

void addCentredText(ToolsRef& owner, const std::string& text, float height, const TextFormat& format) {
  // As wide as the narrowest stage, kept on the stage's centre line.
  constexpr float kWidth = App::kMinStageWidth;
  auto field = std::make_shared<TextField>(kWidth, height, text, format);
  owner.addChild(field);
  owner.align(field.get(), std::nullopt, std::nullopt, 0.0, std::nullopt, -kWidth / 2);
}

void PlaceholderScreen::onInit() {
  float w = Game::stageWidth(), h = Game::stageHeight();
  auto bg = std::make_shared<Quad>(w, h, 0xDBCDBB);
  if (_overlay) bg->setAlpha(0.9f);
  addChild(bg);
  fillStage(bg.get());
  TextFormat f;
  f.size = 40;
  f.color = 0x5A3A22;
  addCentredText(*this, _title + "\n即将推出", h * 0.6f, f);
  auto back = makeTextButton("back", "返回", 0x8C6A4F);
  addChild(back);
  // The button is 220 wide, so starting 110 left of the centre line centres it.
  align(back.get(), std::nullopt, std::nullopt, h * 0.7, std::nullopt, -110.0);
  back->addEventListener(events::kTriggered, [this](Event&) {
    if (_overlay) removeFromParent(true);
    else Game::startClass(&GameStart::classInfo());
  });
}

const ClassInfo* screenClass(const std::string& qualifiedName, bool overlay) {
  // An existing class wins, and `overlay` then has no effect.
  if (const ClassInfo* c = ClassInfo::find(qualifiedName)) return c;
  // The part after the last dot: "game.view.Shop" gives "Shop". Without a dot, rfind gives npos,
  // npos + 1 wraps to 0 and the whole name is kept.
  std::string title = qualifiedName.substr(qualifiedName.rfind('.') + 1);
  return &ClassInfo::add({title, qualifiedName, [title, overlay] {
                            return std::static_pointer_cast<ToolsRef>(std::make_shared<PlaceholderScreen>(title, overlay));
                          }});
}
