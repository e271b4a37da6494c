// Looks up a level's named scene children and keeps the names it did not find, so that the
// level reports them all in one log line and stays out of its script when its scene is short.
//   SceneBinder bind("九尾狐", _scene.get());
//   tovu = bind.clip("tovu");  gutou = bind.node("gutou");
//   if (!bind.complete()) return false;   // logs "九尾狐：场景缺少 tovu gutou "
#pragma once
#include <string>
#include <string_view>

#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "engine/display/sprite.h"

class SceneBinder {
 public:
  // `level` names the level in the log line; `scene` may be null (then every lookup misses).
  SceneBinder(std::string level, const engine::Sprite* scene) : _level(std::move(level)), _scene(scene) {}

  template <class T = engine::DisplayObject>
  T* get(std::string_view name) {
    return need(_scene ? _scene->childByName<T>(name) : nullptr, name);
  }
  engine::Clip* clip(std::string_view name) { return get<engine::Clip>(name); }
  engine::Image* image(std::string_view name) { return get<engine::Image>(name); }
  engine::Sprite* sprite(std::string_view name) { return get<engine::Sprite>(name); }
  engine::DisplayObject* node(std::string_view name) { return get<engine::DisplayObject>(name); }
  // Records a part found some other way (a child of a child); null counts as missing.
  template <class T>
  T* need(T* found, std::string_view name) {
    if (!found) _missing += std::string(_missing.empty() ? "" : " ") + std::string(name);
    return found;
  }

  const std::string& missing() const { return _missing; }
  // True when every part was found; otherwise logs the missing names once.
  bool complete();

 private:
  std::string _level;
  const engine::Sprite* _scene;
  std::string _missing;
  bool _logged = false;
};
