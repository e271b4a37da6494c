/*
 * Reports a short scene once, yet returns false every time.
 */
#include "game/level/SceneBinder.h"

#include "log.h"

bool SceneBinder::complete() {
  if (_missing.empty()) return true;
  if (!_logged) log(_level + "：场景缺少", _missing);
  _logged = true;
  return false;
}
