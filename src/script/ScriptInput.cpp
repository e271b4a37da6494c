// Play-script commands that feed input: touches (by node name or by point), the simulated
// accelerometer, keys and typed text. Each injects its input and runs the ticks that
// deliver it.
#include <cctype>
#include <cmath>

#include "engine/platform/keys.h"
#include "script/SceneQuery.h"
#include "script/ScriptContext.h"

namespace script {

namespace {

using Ctx = ScriptRunner::Context;
using engine::Point;
using engine::TouchPhase;

// At 60 ticks a second this makes 15 moves.
constexpr double kDefaultDragSeconds = 0.25;
// A pattern never needs more; the cap keeps a broken simulator from hanging the run.
constexpr int kMaxPatternTicks = 2 * 60 * 60 * 10;

// Where a touch on the topmost visible node of that name lands (first one that can be reached).
std::string spotFor(Ctx& ctx, const std::string& name, Point* at) {
  // An empty result means *at was filled; otherwise the result is the reason and *at is untouched.
  // The launch is checked first because the lookup reads ctx.app.
  if (std::string why = ctx.needLaunch(); !why.empty()) return why;
  auto nodes = findVisible(ctx.app->stage(), name);
  if (nodes.empty()) return "no visible " + name;
  std::string firstReason;
  // Walks the list backwards and takes the first node with a reachable spot, so a covered node
  // does not hide another of the same name that can be touched.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    TouchSpot spot = findTouchSpot(ctx.app->stage(), **it, name);
    if (spot.found) {
      *at = spot.point;
      return {};
    }
    // Keeps the reason of the node tried first, not those of the fallbacks after it.
    if (firstReason.empty()) firstReason = spot.reason;
  }
  return firstReason;
}

// Each phase gets a tick of its own, so the app can handle one before the next is injected.
// Without the tick, the Began and Ended of a tap would be injected together.
void touch(Ctx& ctx, int id, TouchPhase phase, Point p) {
  ctx.app->injectTouch(id, phase, p.x, p.y);
  ctx.tick();
}

// The touch starts and ends inside this command, so it is not entered in held or presses and a
// later release cannot pick it up. A tap takes two ticks.
std::optional<Action> tapCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 1, 1, "tap NAME", error)) return std::nullopt;
  std::string name = c.args[0].text;
  return Action([name](Ctx& ctx) -> std::string {
    Point p;
    if (std::string why = spotFor(ctx, name, &p); !why.empty()) return why;
    int id = ctx.freeTouchId();
    touch(ctx, id, TouchPhase::Began, p);
    touch(ctx, id, TouchPhase::Ended, p);
    return {};
  });
}

// Leaves the touch down for a later command. held maps the id to its last point, and presses keeps
// the ids in the order they were pressed, which is how release finds the newest.
std::optional<Action> pressCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 1, 1, "press NAME", error)) return std::nullopt;
  std::string name = c.args[0].text;
  return Action([name](Ctx& ctx) -> std::string {
    Point p;
    if (std::string why = spotFor(ctx, name, &p); !why.empty()) return why;
    int id = ctx.freeTouchId();
    touch(ctx, id, TouchPhase::Began, p);
    ctx.held[id] = p;
    ctx.presses.push_back(id);
    return {};
  });
}

// Lifts the newest press first: after "press A" and "press B", the first release ends B and the
// second ends A.
std::optional<Action> releaseCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 0, 0, "release", error)) return std::nullopt;
  return Action([](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    if (ctx.presses.empty()) return "no touch is pressed (press NAME first)";
    int id = ctx.presses.back();
    ctx.presses.pop_back();
    // The touch ends at the point in held, not at the node's place, so if "touch moved" has
    // shifted this id, it is released where it was moved to. The point must be read before the
    // entry is erased.
    Point p = ctx.held[id];
    ctx.held.erase(id);
    touch(ctx, id, TouchPhase::Ended, p);
    return {};
  });
}

// Reads either form of target and an optional duration, then plays Began, the moves and Ended with
// a tick each. The default duration gives 15 moves and so 17 ticks in all.
std::optional<Action> dragCommand(const Command& c, std::string* error) {
  const char* usage = "drag NAME to NAME2 [over SECONDS] | drag NAME by DX DY [over SECONDS]";
  if (c.args.size() < 3) {
    *error = std::string("usage: ") + usage;
    return std::nullopt;
  }
  std::string name = c.args[0].text;
  bool by = c.args[1].is("by");
  if (!by && !c.args[1].is("to")) {
    *error = std::string("usage: ") + usage;
    return std::nullopt;
  }
  // With "by", the words NAME by DX DY fill indexes 0 to 3, so "over" can only stand at 4; with
  // "to" it stands at 3. A valid line therefore has exactly rest or rest + 2 arguments.
  size_t rest = by ? 4 : 3;  // index after the target
  Point delta;
  std::string target;
  if (by) {
    if (c.args.size() < 4) {
      *error = std::string("usage: ") + usage;
      return std::nullopt;
    }
    auto dx = parseNumber(c.args[2]), dy = parseNumber(c.args[3]);
    // Distances may be negative; the limit applies to their size.
    if (!dx || !dy || std::abs(*dx) > 1e5 || std::abs(*dy) > 1e5) {
      *error = "bad distance '" + c.args[2].text + " " + c.args[3].text + "'";
      return std::nullopt;
    }
    delta = {static_cast<float>(*dx), static_cast<float>(*dy)};
  } else {
    target = c.args[2].text;
  }
  double over = kDefaultDragSeconds;
  if (c.args.size() != rest) {
    if (c.args.size() != rest + 2 || !c.args[rest].is("over")) {
      *error = std::string("usage: ") + usage;
      return std::nullopt;
    }
    auto s = secondsArg(c.args[rest + 1], error);
    if (!s) return std::nullopt;
    over = *s;
  }
  // Even "over 0" makes one move, so the touch reaches the target before it ends and the division
  // by steps below is never by zero.
  int steps = std::max(1, static_cast<int>(std::lround(over * 60)));
  return Action([name, by, delta, target, steps](Ctx& ctx) -> std::string {
    Point from;
    if (std::string why = spotFor(ctx, name, &from); !why.empty()) return why;
    Point to = from + delta;
    if (!by) {
      // The target is found and measured before the touch begins, so its pointer is not kept
      // across ticks, and a target that moves during the drag is not followed. Unlike the start,
      // which comes from spotFor, the end is simply the centre of the bounds.
      engine::DisplayObject* t = topmostVisible(ctx.app->stage(), target);
      if (!t) return "no visible " + target + " to drag to";
      to = t->getBounds(nullptr).center();
    }
    int id = ctx.freeTouchId();
    touch(ctx, id, TouchPhase::Began, from);
    for (int k = 1; k <= steps; ++k) {
      // Began already covered the start, so k begins at 1. With 15 steps f runs 1/15, 2/15 and so
      // on up to 1, which puts the last move on the target, where Ended follows.
      float f = static_cast<float>(k) / steps;
      touch(ctx, id, TouchPhase::Moved, from + (to - from) * f);
    }
    touch(ctx, id, TouchPhase::Ended, to);
    return {};
  });
}

// The script picks the point and the id itself, and no node is looked up. began enters the id in
// held, moved updates its point and ended removes it, so press, release and touch share one record
// of what is down.
std::optional<Action> touchCommand(const Command& c, std::string* error) {
  const char* usage = "touch began|moved|ended X Y [id N]";
  if (c.args.size() != 3 && c.args.size() != 5) {
    *error = std::string("usage: ") + usage;
    return std::nullopt;
  }
  TouchPhase phase;
  if (c.args[0].is("began")) phase = TouchPhase::Began;
  else if (c.args[0].is("moved")) phase = TouchPhase::Moved;
  else if (c.args[0].is("ended")) phase = TouchPhase::Ended;
  else {
    *error = std::string("usage: ") + usage;
    return std::nullopt;
  }
  auto x = parseNumber(c.args[1]), y = parseNumber(c.args[2]);
  if (!x || !y || std::abs(*x) > 1e5 || std::abs(*y) > 1e5) {
    *error = "bad point '" + c.args[1].text + " " + c.args[2].text + "'";
    return std::nullopt;
  }
  int id = 0;
  if (c.args.size() == 5) {
    auto n = parseInteger(c.args[4]);
    if (!c.args[3].is("id") || !n || *n < 0 || *n > 99) {
      *error = "bad touch id (usage: " + std::string(usage) + ", N from 0 to 99)";
      return std::nullopt;
    }
    id = *n;
  }
  Point p{static_cast<float>(*x), static_cast<float>(*y)};
  return Action([phase, p, id](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    // A touch left down by press counts as well, since press fills held too.
    if (phase != TouchPhase::Began && !ctx.held.count(id))
      return "touch " + std::to_string(id) + " is not down (touch began first)";
    if (phase == TouchPhase::Ended) {
      ctx.held.erase(id);
      // The id may have come from press. Left in presses, it would be picked up by a later
      // release, whose held[id] would then create an entry with a default point.
      std::erase(ctx.presses, id);
    } else {
      ctx.held[id] = p;
    }
    touch(ctx, id, phase, p);
    return {};
  });
}

// Runs the ticks of the queued patterns, and one more so the last reading arrives.
void playPatterns(Ctx& ctx) {
  for (int i = 0; i < kMaxPatternTicks && ctx.accel->queuedTicks() > 0; ++i) ctx.tick();
  ctx.tick();
}

// Queues the pattern first and then lets playPatterns run the ticks, so the script does not have
// to add a wait for the shaking.
std::optional<Action> shakeCommand(const Command& c, std::string* error) {
  const char* usage = "shake leftright|updown COUNT [every SECONDS]";
  // Two arguments leave the interval at its default and four carry "every SECONDS"; three would be
  // half of that option.
  if ((c.args.size() != 2 && c.args.size() != 4) || !(c.args[0].is("leftright") || c.args[0].is("updown"))) {
    *error = std::string("usage: ") + usage;
    return std::nullopt;
  }
  bool sideways = c.args[0].is("leftright");
  auto count = parseInteger(c.args[1]);
  if (!count || *count < 1 || *count > engine::AccelerometerSimulator::kMaxShakes) {
    *error = "bad shake count '" + c.args[1].text + "' (1 to 1000)";
    return std::nullopt;
  }
  double every = engine::AccelerometerSimulator::kDefaultShakeEvery;
  if (c.args.size() == 4) {
    if (!c.args[2].is("every")) {
      *error = std::string("usage: ") + usage;
      return std::nullopt;
    }
    auto s = parseSeconds(c.args[3]);
    // parseSeconds lets zero through, but shakes need some time between them, so zero is refused
    // here along with anything above 10.
    if (!s || *s <= 0 || *s > 10) {
      *error = "bad interval '" + c.args[3].text + "' (above 0, at most 10 seconds)";
      return std::nullopt;
    }
    every = *s;
  }
  int n = *count;
  return Action([sideways, n, every](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    if (sideways) ctx.accel->shakeLeftRight(n, every);
    else ctx.accel->shakeUpDown(n, every);
    playPatterns(ctx);
    return {};
  });
}

std::optional<Action> joltCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 0, 0, "jolt", error)) return std::nullopt;
  return Action([](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    ctx.accel->jolt();
    playPatterns(ctx);
    return {};
  });
}

std::optional<Action> accelCommand(const Command& c, std::string* error) {
  const char* usage = "accel X Y Z | accel rest";
  // Tried before the count check below, which demands exactly three arguments.
  if (c.args.size() == 1 && c.args[0].is("rest")) {
    return Action([](Ctx& ctx) -> std::string {
      if (std::string why = ctx.needLaunch(); !why.empty()) return why;
      ctx.accel->release();
      ctx.ticksFor(2);  // sent at the end of the first tick, heard in the second
      return {};
    });
  }
  if (!checkArgs(c, 3, 3, usage, error)) return std::nullopt;
  float v[3];
  // The axes are checked one by one, so the message can quote the reading that failed. Exactly -8
  // and 8 are accepted.
  for (int i = 0; i < 3; ++i) {
    auto d = parseNumber(c.args[i]);
    if (!d || std::abs(*d) > 8) {
      *error = "bad reading '" + c.args[i].text + "' (g from -8 to 8)";
      return std::nullopt;
    }
    v[i] = static_cast<float>(*d);
  }
  engine::AccelReading r{v[0], v[1], v[2]};
  return Action([r](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    ctx.accel->hold(r);
    // The delay noted for rest applies here too: after a single tick the next command would run
    // before the reading is heard.
    ctx.ticksFor(2);
    return {};
  });
}

// Tries a key name, then a single letter or digit, then a number of two or more characters;
// anything else gives nullopt. "back" and "escape" share one code, "a" and "A" both give 65, and
// "13" gives 13.
std::optional<int> keyCode(const Arg& a) {
  static const std::map<std::string, int> named = {
      {"left", engine::keys::kLeft},   {"up", engine::keys::kUp},       {"right", engine::keys::kRight},
      {"down", engine::keys::kDown},   {"back", engine::keys::kBack},   {"escape", engine::keys::kBack},
      {"enter", engine::keys::kEnter}, {"space", engine::keys::kSpace}, {"backspace", engine::keys::kBackspace},
      {"tab", 9}};
  const std::string& t = a.text;
  // Quotes switch off names and numbers, so a quoted "left" is no key, while a quoted single
  // letter still is.
  if (auto it = named.find(t); it != named.end() && !a.quoted) return it->second;
  // A lone digit means the digit key: 5 gives its character code 53, not code 5. Code 5 has to be
  // written 05, which reaches the number branch below.
  if (t.size() == 1 && std::isalnum(static_cast<unsigned char>(t[0])))
    return std::toupper(static_cast<unsigned char>(t[0]));
  if (t.size() >= 2 && !a.quoted)
    if (auto n = parseInteger(a); n && *n >= 0) return *n;
  return std::nullopt;
}

std::optional<Action> keyCommand(const Command& c, std::string* error) {
  const char* usage = "key down|up|press CODE";
  if (!checkArgs(c, 2, 2, usage, error)) return std::nullopt;
  const Arg& how = c.args[0];
  if (!how.is("down") && !how.is("up") && !how.is("press")) {
    *error = std::string("usage: ") + usage;
    return std::nullopt;
  }
  auto code = keyCode(c.args[1]);
  if (!code) {
    *error = "bad key '" + c.args[1].text + "' (a letter, a digit, a key name such as back or enter, or a code of 2+ digits)";
    return std::nullopt;
  }
  // press sets both flags and so becomes a down and an up, with a tick after each. Nothing here
  // records which keys are down, so pairing down with up is left to the script.
  bool down = how.is("down") || how.is("press"), up = how.is("up") || how.is("press");
  int k = *code;
  return Action([k, down, up](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    if (down) {
      ctx.app->injectKey(k, true);
      ctx.tick();
    }
    if (up) {
      ctx.app->injectKey(k, false);
      ctx.tick();
    }
    return {};
  });
}

// The whole text goes in with one call and one tick. splitLine has already resolved escapes such
// as \n, so the text can hold line breaks.
std::optional<Action> typeCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 1, 1, "type TEXT", error)) return std::nullopt;
  std::string text = c.args[0].text;
  return Action([text](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    ctx.app->injectText(text);
    ctx.tick();
    return {};
  });
}

}  // namespace

void addInputCommands(CommandTable& t) {
  t["tap"] = tapCommand;
  t["press"] = pressCommand;
  t["release"] = releaseCommand;
  t["drag"] = dragCommand;
  t["touch"] = touchCommand;
  t["shake"] = shakeCommand;
  t["jolt"] = joltCommand;
  t["accel"] = accelCommand;
  t["key"] = keyCommand;
  t["type"] = typeCommand;
}

}  // namespace script
