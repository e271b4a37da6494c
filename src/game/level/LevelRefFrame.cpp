// LevelRef: the frame pass: frame scripts, per-frame nodes, the depth group, name-tag depths,
// the frame counter, the highlight pulse and the pending outcome.
#include <algorithm>

#include "game/FollowRef.h"
#include "game/LevelRef.h"
#include "log.h"

using namespace engine;

// Scripts and nodes run first because they may move things; depths are settled after them. Either
// may also remove the level, hence the checks of _removed between the steps.
void LevelRef::onFrame() {
  auto keep = weak_from_this().lock();  // a script may take the level off the stage
  runFrameScripts();
  if (_removed) return;
  runFrameNodes();
  if (_removed) return;
  sortDepthGroup();
  keepNameTagsNext();
  ++gameTimeMath;
  pulseHighlight();
  // A pause holds back only the outcome, which stays pending in _gameState. Changing the state to
  // "ed" before the call makes the outcome fire once.
  if (_pause) return;
  if (_gameState == "gameOver") {
    _gameState = "ed";
    gameOverBase(_gameMessage);
  } else if (_gameState == "gameWin") {
    _gameState = "ed";
    gameWinBase(_gameMessage);
  }
}

// ---- frame scripts --------------------------------------------------------------------------

void LevelRef::addScript(const std::shared_ptr<Clip>& clip, int frame, std::function<void()> callback) {
  if (!clip) {
    log("addScript: 没有影片剪辑");
    return;
  }
  // A clip has one entry with two parallel lists, frame and func, matched by index. Callers count
  // frames from 1 and the list holds them from 0, as currentFrame() is compared: 18 is stored as
  // 17.
  auto it = _scripts.find(clip.get());
  if (it == _scripts.end()) {
    ScriptEntry e;
    e.clip = clip;
    e.frame = {frame - 1};
    e.func.push_back(std::move(callback));
    _scripts.emplace(clip.get(), std::move(e));
    return;
  }
  it->second.frame.push_back(frame - 1);
  it->second.func.push_back(std::move(callback));
}

// The clip must be owned by a shared_ptr; otherwise the lock gives null and the call only logs.
void LevelRef::addScript(Clip* clip, int frame, std::function<void()> callback) {
  addScript(clip ? std::static_pointer_cast<Clip>(clip->weak_from_this().lock()) : nullptr, frame, std::move(callback));
}

// Frame -1 drops all scripts of the clip; another value drops the first script stored for that
// frame, and the entry goes with its last script.
void LevelRef::removeScript(const Clip* clip, int frame) {
  auto it = _scripts.find(clip);
  if (it == _scripts.end()) return;
  if (frame == -1) {
    _scripts.erase(it);
    return;
  }
  ScriptEntry& e = it->second;
  auto pos = std::find(e.frame.begin(), e.frame.end(), frame - 1);
  if (pos == e.frame.end()) return;
  // func goes first, because erasing from frame would invalidate pos, which gives the index.
  e.func.erase(e.func.begin() + (pos - e.frame.begin()));
  e.frame.erase(pos);
  if (e.frame.empty()) _scripts.erase(it);
}

void LevelRef::runFrameScripts() {
  // Walks a copy of the keys, since a callback may add or remove entries and so disturb a loop
  // over _scripts itself.
  std::vector<const Clip*> clips;
  clips.reserve(_scripts.size());
  for (const auto& [clip, entry] : _scripts) clips.push_back(clip);
  for (const Clip* key : clips) {
    if (_removed) return;
    auto it = _scripts.find(key);  // scripts may have removed it meanwhile
    if (it == _scripts.end()) continue;
    ScriptEntry& e = it->second;
    const int f = e.clip->currentFrame();
    auto pos = std::find(e.frame.begin(), e.frame.end(), f);
    // Fires on arrival only: a clip resting on a frame runs its script once, and again only after
    // leaving and coming back.
    const bool arrived = f != e.ifFrame && pos != e.frame.end();
    // Stored before the callback runs, because the callback may erase the entry that e refers to.
    e.ifFrame = f;
    if (!arrived) continue;
    // A copy: the script may remove its own entry while it runs.
    std::function<void()> fn = e.func[static_cast<size_t>(pos - e.frame.begin())];
    if (fn) fn();
  }
}

// ---- per-frame nodes ------------------------------------------------------------------------

void LevelRef::addToFrame(const NodePtr& node) {
  if (node) _frameSprites.push_back(node);
}

void LevelRef::removeToFrame(const DisplayObject* node) {
  auto it = std::find_if(_frameSprites.begin(), _frameSprites.end(), [node](const NodePtr& n) { return n.get() == node; });
  if (it != _frameSprites.end()) _frameSprites.erase(it);
}

void LevelRef::runFrameNodes() {
  // The copy holds shared pointers, so a node removed by an earlier call stays valid until the
  // loop ends.
  std::vector<NodePtr> nodes = _frameSprites;
  for (const auto& n : nodes) {
    if (_removed) return;
    // One that an earlier call took out of the list is skipped.
    if (std::find(_frameSprites.begin(), _frameSprites.end(), n) == _frameSprites.end()) continue;
    if (auto* f = dynamic_cast<FollowRef*>(n.get())) f->onFrame();
    else if (auto* g = dynamic_cast<LevelFrameNode*>(n.get())) g->onFrame();
  }
}

// ---- depth ----------------------------------------------------------------------------------

void LevelRef::pushAutoChindIndex(const NodePtr& node) {
  if (node) _childIndexs.push_back(node);
}

int LevelRef::sort(const DisplayObject* a, const DisplayObject* b) {
  if (a->y() < b->y()) return -1;
  if (a->y() > b->y()) return 1;
  return 0;
}

// Gives the group consecutive places from its lowest index, smaller y further back. Members at 3,
// 5 and 8 end up at 3, 4 and 5 in order of y. Nodes without a parent or already disposed are left
// out.
void LevelRef::sortDepthGroup() {
  if (_childIndexs.empty()) return;
  int m = 999;
  std::vector<DisplayObject*> group;
  for (const auto& n : _childIndexs) {
    if (!n->parent() || n->disposed()) continue;
    m = std::min(m, n->parent()->childIndex(n.get()));
    group.push_back(n.get());
  }
  // A stable sort keeps nodes of equal y in the order they were registered, so they do not swap
  // places from frame to frame.
  std::stable_sort(group.begin(), group.end(), [](const DisplayObject* a, const DisplayObject* b) { return sort(a, b) < 0; });
  for (size_t i = 0; i < group.size(); ++i) group[i]->parent()->setChildIndex(group[i], m + static_cast<int>(i));
}

// Runs after the depth sort, which may have moved the followed nodes. Indices compare only within
// one parent, so a tag whose followed node is gone or sits elsewhere is skipped.
void LevelRef::keepNameTagsNext() {
  for (const auto& tag : _names) {
    NodePtr followed = followedBy(tag.get());
    Sprite* p = tag->parent();
    if (!followed || !p || followed->parent() != p) continue;
    p->setChildIndex(tag.get(), p->childIndex(followed.get()));
  }
}

// ---- highlight ------------------------------------------------------------------------------

void LevelRef::obvious(const std::vector<NodePtr>& nodes) {
  if (!_lights.empty()) return;  // one highlight at a time
  for (const auto& n : nodes)
    if (n) _lights.push_back(n);
}

void LevelRef::unobvious() {
  // Brightness is reset before the list is cleared, or the nodes would keep the last pulse value.
  for (const auto& n : _lights) n->setBrightness(0);
  _lights.clear();
}

// Swings between 0 and 0.6 in steps of 0.05, about 12 frames each way. It also advances with no
// node lit, so a new highlight joins the pulse wherever it stands.
void LevelRef::pulseHighlight() {
  _lightMath += _lightBack ? -0.05 : 0.05;
  if (_lightMath >= 0.6 || _lightMath <= 0) _lightBack = !_lightBack;
  for (const auto& n : _lights) n->setBrightness(static_cast<float>(_lightMath));
}

// Null both for a label that is not a FollowRef and for one whose followed node no longer exists.
NodePtr LevelRef::followedBy(const DisplayObject* label) {
  auto* f = dynamic_cast<const FollowRef*>(label);
  return f ? f->followRole.lock() : nullptr;
}
