// Judges a swipe from a touch's move events: the finger went more than `step` units in one
// direction within one frame of the game's 60-tick loop. The moves a touch makes within one tick
// are added up, so a touch screen or a mouse that reports several moves a frame (120 Hz panels,
// desktop mice) judges a gesture as one that reports a move a frame does.
//   Swipe swipe(Swipe::Direction::Right, 15);
//   if (swipe.feed(*touch, Game::app->ticks())) slipAway();
#pragma once
#include <cmath>
#include <cstdint>

#include "engine/display/event.h"

// A stroke judged as a whole when the finger lifts: it rose more than `minRise` units, more
// up than sideways, within `maxSeconds` of going down. A tap's wobble never passes it.
//   if (isUpStroke(start.y - end.y, end.x - start.x, held, 50)) pullSign();
inline bool isUpStroke(float rise, float sideways, double seconds, float minRise, double maxSeconds = 1) {
  return rise > minRise && rise > std::fabs(sideways) && seconds <= maxSeconds;
}

class Swipe {
 public:
  enum class Direction { Right, Left, Down, Up };

  Swipe(Direction direction, float step) : _direction(direction), _step(step) {}

  // Takes one touch event seen at `tick`; true when its frame's move went further than the step
  // in the direction. A touch's began starts it afresh; a lift still counts its last move.
  bool feed(const engine::Touch& t, uint64_t tick) {
    if (t.phase == engine::TouchPhase::Began) {
      _touch = -1;
      return false;
    }
    if (t.id != _touch || tick != _tick) {
      _touch = t.id;
      _tick = tick;
      _from = t.previousGlobal;  // where the finger was before this frame's first move
    }
    const bool swiped = along(t.global) > _step;
    if (t.phase == engine::TouchPhase::Ended) _touch = -1;
    return swiped;
  }

 private:
  float along(engine::Point p) const {
    switch (_direction) {
      case Direction::Right: return p.x - _from.x;
      case Direction::Left: return _from.x - p.x;
      case Direction::Down: return p.y - _from.y;
      case Direction::Up: return _from.y - p.y;
    }
    return 0;
  }

  Direction _direction;
  float _step;
  int _touch = -1;
  uint64_t _tick = 0;
  engine::Point _from;
};
