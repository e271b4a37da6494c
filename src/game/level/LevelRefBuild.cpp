// LevelRef: symbols by name (the level's own bundle first) and the pieces every level shares:
// backgrounds, the comic speech bubble, the smoke puff and the struck figure.
#include "engine/display/button.h"
#include "engine/display/text_field.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "log.h"

using namespace engine;

namespace {

// Removes the first occurrence wherever it stands, not only at the start; a string without `part`
// stays as it is.
void dropFirst(std::string& s, const std::string& part) {
  size_t at = s.find(part);
  if (at != std::string::npos) s.erase(at, part.size());
}

}  // namespace

// An underscore anywhere counts as a prefix already present: with "img", "zhua" becomes
// "img_zhua", while "img_zhua" and "red_box" come back unchanged.
std::string LevelRef::nameChange(const std::string& prefix, const std::string& name) const {
  return name.find('_') == std::string::npos ? prefix + "_" + name : name;
}

// The level's own bundle wins over a shared symbol of the same name; the general lookup is used
// when the bundle is absent or lacks the clip. Returns null while Game::assets is not set.
std::shared_ptr<Clip> LevelRef::createClip(const std::string& name) {
  if (!Game::assets) return nullptr;
  const std::string n = nameChange("mc", name);
  auto own = Game::assets->getBundle(_levetTag);
  std::shared_ptr<Clip> clip = own && own->hasClip(n) ? own->createClip(n) : Game::assets->createClip(n);
  if (clip) clip->gotoAndPlay(0);
  return clip;
}

std::shared_ptr<Image> LevelRef::createImage(const std::string& name) {
  if (!Game::assets) return nullptr;
  const std::string n = nameChange("img", name);
  auto own = Game::assets->getBundle(_levetTag);
  return own && own->hasImage(n) ? own->createImage(n) : Game::assets->createImage(n);
}

std::shared_ptr<Sprite> LevelRef::createSprite(const std::string& name) {
  if (!Game::assets) return nullptr;
  const std::string n = nameChange("spr", name);
  auto own = Game::assets->getBundle(_levetTag);
  return own && own->hasSprite(n) ? own->createSprite(n) : Game::assets->createSprite(n);
}

std::shared_ptr<Button> LevelRef::createButton(const std::string& name) {
  if (!Game::assets) return nullptr;
  const std::string n = nameChange("btn", name);
  auto own = Game::assets->getBundle(_levetTag);
  return own && own->hasButton(n) ? own->createButton(n) : Game::assets->createButton(n);
}

// Accepts the name with or without its prefix: "y1" and "img_y1" both ask for "img_y1". It goes
// through createImage, so a picture in the level's own bundle still comes first.
std::shared_ptr<Image> LevelRef::createCommonImg(const std::string& name) {
  std::string n = name;
  dropFirst(n, "img_");
  return createImage("img_" + n);
}

std::shared_ptr<Clip> LevelRef::createCommonClip(const std::string& name) {
  std::string n = name;
  dropFirst(n, "mc_");
  auto clip = createClip("mc_" + n);
  if (clip) clip->gotoAndPlay(0);
  return clip;
}

// Only a missing clip gives null. An unknown colour falls back to frame 0, and a missing text
// field or box is logged while the bubble is still returned.
std::shared_ptr<Clip> LevelRef::createDialog(const std::string& color, const std::string& text, double size,
                                             bool mirrored, double scale) {
  auto clip = createClip("mc_Dialog");
  if (!clip) return nullptr;
  if (clip->hasLabel(color)) {
    clip->gotoAndStop(color);
  } else {
    log("对话框没有颜色", color);
    clip->gotoAndStop(0);
  }
  if (auto* word = clip->childByName<TextField>("word")) {
    word->setText(text);
    // The font gets 70% of the requested size: 20 becomes 14.
    word->setFontSize(static_cast<float>(size * 0.7));
  } else {
    log("对话框没有文本word");
  }
  // The box is found by colour, "blue" giving "blue_box"; without it neither mirroring nor scaling
  // is applied.
  DisplayObject* box = clip->childByName(color + "_box");
  if (!box) {
    log("对话框没有图片", color + "_box");
    return clip;
  }
  if (mirrored) box->setScaleX(-1);  // the tail points the other way; the text stays readable
  // Multiplies the current scale, so it has to follow the mirroring: mirrored with scale 1.5 gives
  // an x scale of -1.5. In the other order the -1 would overwrite the size.
  if (scale != 1) {
    box->setScaleX(static_cast<float>(box->scaleX() * scale));
    box->setScaleY(static_cast<float>(box->scaleY() * scale));
  }
  return clip;
}

// Both callbacks hang on frames of the smoke clip, so when it cannot be created the result is null
// and neither of them runs.
std::shared_ptr<Clip> LevelRef::createYanwu(Sprite* container, float x, float y, std::function<void()> onCover,
                                            std::function<void()> onEnd) {
  auto clip = createCommonClip("yanwu");
  if (!clip) return nullptr;
  clip->setPosition(x, y);
  if (container) container->addChild(clip);
  // Frame 18: the smoke hides the spot; frame 34: it is over.
  addScript(clip, 18, [onCover = std::move(onCover)] {
    if (onCover) onCover();
  });
  // Weak, so that the stored script does not itself keep the clip alive; onEnd runs even if the
  // clip is already gone.
  std::weak_ptr<Clip> weak = clip;
  addScript(clip, 34, [weak, onEnd = std::move(onEnd)] {
    if (auto c = weak.lock()) c->removeFromParent();
    if (onEnd) onEnd();
  });
  return clip;
}

// Two chained tweens: the figure grows from 0.6 to full size in 0.3 s while shifting by (moveX,
// moveY), then drops fallLength in 1.8 s. With y 158, no shift and fallLength 700 it goes from -62
// to 638. onHitEnd runs between the two and onFallEnd after the drop, both only while the level is
// alive.
std::shared_ptr<Image> LevelRef::hitManDie(Sprite* container, float x, float y, bool showPalm,
                                           std::function<void()> onFallEnd, float moveX, float moveY, bool leftHand,
                                           std::function<void()> onHitEnd, float fallLength, float palmScale,
                                           const std::optional<std::string>& picture) {
  std::shared_ptr<Image> hero;
  if (picture) {
    hero = createImage(*picture);
    // Only a picture chosen by the caller is centred here; the default one keeps the pivot it came
    // with.
    if (hero) hero->alignPivotToCenter();
  } else {
    hero = createCommonImg("manDie");
  }
  if (!hero) return nullptr;
  hero->setScale(0.6f);
  hero->setPosition(x, y - 220);
  if (container) container->addChild(hero);

  // The tweens may outlive the level when the hero is not inside it: they check first.
  std::weak_ptr<LevelRef> weak = weakSelf();
  std::weak_ptr<Image> weakHero = hero;
  auto grow = ownTween(animate(hero, 0.3, {{"scale", 1}, {"x", x + moveX}, {"y", y - 220 + moveY}}));
  if (grow) {
    grow->setOnComplete([weak, weakHero, onHitEnd = std::move(onHitEnd), onFallEnd = std::move(onFallEnd), fallLength] {
      auto self = weak.lock();
      auto h = weakHero.lock();
      if (!self || !self->alive() || !h) return;
      if (onHitEnd) onHitEnd();
      // onHitEnd may have ended the level, so this is asked again before the drop starts.
      if (!self->alive()) return;
      auto fall = self->ownTween(self->animate(h, 1.8, {{"y", h->y() + fallLength}}));
      if (fall)
        fall->setOnComplete([weak, onFallEnd] {
          auto level = weak.lock();
          if (level && level->alive() && onFallEnd) onFallEnd();
        });
    });
  }

  if (showPalm && container) {
    if (auto palm = createCommonImg(leftHand ? "left" : "right")) {
      palm->setPosition(x, y - 320);
      palm->setScale(palmScale);
      container->addChild(palm);
      // With the hero at index 4 and the palm just added at 5, the palm takes 4 and pushes the
      // hero to 5.
      container->setChildIndex(palm.get(), container->childIndex(hero.get()));  // just behind the hero
    }
  }
  return hero;
}

// Index 0 puts the picture behind whatever the level already holds, so it may be called after
// other children were added.
void LevelRef::createBG(const std::string& name) {
  auto bg = createCommonImg(name);
  if (!bg) return;
  addChild(bg);
  setChildIndex(bg.get(), 0);
  coverStage(bg.get());
}

void LevelRef::createYellowBg() { createBG("bgYellow"); }
void LevelRef::createGreenBg() { createBG("bgGreen"); }
