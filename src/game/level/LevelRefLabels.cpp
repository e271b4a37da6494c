// LevelRef: typed speech bubbles and name tags hung on the level's characters.
#include <algorithm>

#include "game/LevelRef.h"
#include "game/utils/DialogBox.h"
#include "game/utils/NameTips.h"
#include "log.h"

using namespace engine;

// Hangs a speech bubble in the node's own parent, so the node must already have one; without it
// the call logs and returns null.
std::shared_ptr<DialogBox> LevelRef::quickDialogBox(const NodePtr& node, const std::string& message, float x, float y,
                                                    float width, float height, float scaleX, double seconds) {
  if (!node || !node->parent()) {
    log("quickDialogBox: 对象不在显示列表中");
    return nullptr;
  }
  auto box = std::make_shared<DialogBox>(message, width, height);
  box->setHost(DialogHost::of(this));
  box->followTopOf(node, x, y);
  box->setScaleX(scaleX);
  box->setTime(seconds);
  node->parent()->addChild(box);
  return box;
}

// The tag joins the node's parent and two lists: the frame list and _names, where getNameTips
// looks it up by the node it follows. A second call for the same node adds a second tag, and
// lookups keep returning the first.
std::shared_ptr<NameTips> LevelRef::addNameToDisplay(const NodePtr& node, const std::string& name, float x, float y) {
  if (!node || !node->parent()) {
    log("addNameToDisplay: 对象不在显示列表中");
    return nullptr;
  }
  auto tag = std::make_shared<NameTips>(name);
  node->parent()->addChild(tag);
  tag->followTopOf(node, x, y);
  addToFrame(tag);
  _names.push_back(tag);
  return tag;
}

std::shared_ptr<NameTips> LevelRef::getNameTips(const DisplayObject* node) const {
  // A null node must stop here, or it could match a tag that no longer follows anything.
  if (!node) return nullptr;
  for (const auto& n : _names)
    if (followedBy(n.get()).get() == node) return std::static_pointer_cast<NameTips>(n);
  return nullptr;
}

// The local shared pointer keeps the tag alive after _names lets go of it, so the last call can
// still use it.
void LevelRef::removeNameTips(const DisplayObject* node) {
  std::shared_ptr<NameTips> tag = getNameTips(node);
  if (!tag) return;
  tag->removeFromParent(true);
  _names.erase(std::find(_names.begin(), _names.end(), tag));
  removeToFrame(tag.get());  // a removed tag has nothing left to follow
}

void LevelRef::updateNameTipsPoint(const DisplayObject* node, float x, float y) {
  std::shared_ptr<NameTips> tag = getNameTips(node);
  if (!tag) {
    log("错误：对象没有名字标签", node && node->name() ? *node->name() : std::string());
    return;
  }
  // The followed node is locked before the move, then handed back so that following starts again
  // from the new offset.
  NodePtr followed = tag->followRole.lock();
  tag->setPosition(x, y);
  tag->followDisplayObject(followed);
}
