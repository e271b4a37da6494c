// A small name tag: the picture "s9_name" behind a white bold name. Its origin is the middle
// of its bottom edge, so placing it at a character's top-centre sets it on the head.
//   auto tag = std::make_shared<NameTips>("牛郎");
//   hero->parent()->addChild(tag);
//   tag->followTopOf(hero);      // then the level's per-frame list keeps it there
#pragma once
#include <memory>
#include <string>

#include "engine/display/text_field.h"
#include "game/FollowRef.h"

class NameTips : public FollowRef {
 public:
  explicit NameTips(std::string name = {});
  const char* className() const override { return "NameTips"; }

  engine::TextField* textField() const { return _text.get(); }
  engine::DisplayObject* background() const { return _back.get(); }

 private:
  NodePtr _back;
  std::shared_ptr<engine::TextField> _text;
};
