/*
 * Plays the game at random from a seed and, when something breaks, cuts the played lines down to a
 * shorter script that fails in the same way. Chooser turns what the stage shows into script lines,
 * and Player runs them through a ScriptRunner while LogWatch reads the log for faults. runMonkey()
 * repeats this until the time is up or a line fails. shrinkLines() then tests shorter candidates
 * with replayLines(), which starts a new Player for each, and monkeyMain() prints the report and
 * gives the exit code.
 */
#include "script/Monkey.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>

#include "engine/core/log.h"
#include "engine/platform/app.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "script/SceneQuery.h"
#include "script/ScriptContext.h"
#include "script/ScriptParser.h"
#include "script/ScriptRunner.h"

namespace script {

namespace fs = std::filesystem;

namespace {

// Log lines that report a fault of the game rather than of its input.
constexpr const char* kFaultMarks[] = {
    "Error_ErrorID",        // a screen's set-up threw (the red error page)
    "场景缺少", "没有场景",  // a level's bundle lacks its scene or a named part
    "exception",            // a guarded call threw
    "cannot be uploaded",   // a texture the renderer refused
    "does not link",        // a shader that failed
};
// Lines that carry a fault mark but are what the monkey's own bad input is meant to give.
constexpr const char* kExpectedFaults[] = {
    "not JSON",  // a malformed services answer, logged and dropped
};

constexpr double kCurtainSeconds = 20;  // longer than any loading takes on the slowest machine
constexpr double kBootSeconds = 30;
constexpr double kCardSettleSeconds = 1.5;  // an outcome card slides in over 1 s

// The game's log while the monkey plays: the first line that reports a fault, and the last few.
class LogWatch {
 public:
  LogWatch() {
    // The sink holds this object's address, which is why copying is disabled and why the
    // destructor puts the former sink back.
    previous_ = engine::setLogSink([this](std::string_view line) { take(line); });
  }
  ~LogWatch() { engine::setLogSink(previous_); }
  LogWatch(const LogWatch&) = delete;
  LogWatch& operator=(const LogWatch&) = delete;

  std::optional<std::string> fault;

 private:
  void take(std::string_view line) {
    // The first fault is kept and later ones are ignored, so the report names where the trouble
    // began.
    if (fault) return;
    for (const char* mark : kFaultMarks) {
      if (line.find(mark) == std::string_view::npos) continue;
      bool expected = false;
      // A line such as "exception: not JSON" carries a fault mark but also an expected text, so it
      // is passed over.
      for (const char* e : kExpectedFaults) expected = expected || line.find(e) != std::string_view::npos;
      if (!expected) fault = std::string(line);
      return;
    }
  }
  engine::LogSink previous_;
};

// The one source of chance, so a seed fixes the sequence of choices. The standard fixes mt19937
// but not the distributions, so another standard library may play the same seed differently.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : rng_(seed) {}
  double unit() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
  // Gives 0 to n - 1, and 0 when n is below 1. pick() therefore needs a list with at least one
  // entry, because it would index element 0 of an empty one.
  int below(int n) { return n < 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  double between(double a, double b) { return a + (b - a) * unit(); }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[static_cast<size_t>(below(static_cast<int>(v.size())))]; }

 private:
  std::mt19937 rng_;
};

// Rounds to tenths to keep script lines short: 1.26 becomes 1.3.
std::string num(double v) { return formatNumber(std::round(v * 10) / 10); }

struct Target {
  std::string name;
  engine::Point spot;
};

void collectNamed(engine::DisplayObject* n, std::vector<engine::DisplayObject*>& out) {
  // A hidden node takes its whole subtree out of the search, whereas an untouchable one is only
  // left out itself and its children are still visited.
  if (!n->visible()) return;
  if (n->name() && !n->name()->empty() && n->touchable()) out.push_back(n);
  if (n->isContainer())
    for (const auto& c : static_cast<engine::Sprite*>(n)->children()) collectNamed(c.get(), out);
}

// What the monkey can reach on the stage now: named nodes a touch at some point would reach.
std::vector<Target> reachable(engine::Stage& stage) {
  std::vector<engine::DisplayObject*> named;
  collectNamed(&stage, named);
  std::vector<Target> out;
  for (engine::DisplayObject* n : named) {
    TouchSpot s = findTouchSpot(stage, *n, *n->name());
    if (s.found) out.push_back({*n->name(), s.point});
  }
  return out;
}

// The lines of one step, chosen from what the stage shows.
class Chooser {
 public:
  // Holds the dice by reference, so the random sequence runs on although runMonkey() makes a new
  // Chooser for each step.
  Chooser(Dice& dice, float width, float height) : dice_(dice), w_(width), h_(height) {}

  // `screenSeconds`: how long the screen has been the topmost one.
  std::vector<std::string> step(const std::vector<Target>& targets, const std::string& screen, bool curtainMoving,
                                double screenSeconds) {
    // A card's buttons are judged once it has slid in: a tap on a moving button may miss it.
    if (screen == "GameOverLayer" && dice_.unit() < 0.7)
      return screenSeconds < kCardSettleSeconds ? std::vector<std::string>{"wait 0.5"} : leaveOutcome(targets);
    if (curtainMoving && dice_.unit() < 0.3) return rapidTaps();
    // One roll from 0 to 100 is compared with rising limits, so each share is the gap between
    // neighbours: 36 percent tap a target, the next 8 a random point. Without targets a roll falls
    // through to the next fitting line: 20 becomes a random tap, and 50 passes both target drags
    // and becomes a swipe.
    const double r = dice_.unit() * 100;
    if (r < 36 && !targets.empty()) return {tapAt(dice_.pick(targets).spot)};
    if (r < 44) return {tapAt(randomPoint())};
    if (r < 52 && !targets.empty()) return drag(dice_.pick(targets).spot, dice_.between(0.2, 1.0));
    if (r < 58 && !targets.empty()) return drag(dice_.pick(targets).spot, dice_.between(0.02, 0.08));
    if (r < 63) return drag(randomPoint(), dice_.between(0.03, 0.12));  // a swipe anywhere
    if (r < 66) return fingers(2 + dice_.below(4));
    if (r < 68) return heldAcross();
    if (r < 74) return key();
    if (r < 80) return motion();
    if (r < 81.2) return {"launch"};
    // Relaunches with a finger still down, so the touch never gets its end.
    if (r < 81.6) return {touch("began", randomPoint(), 0), "launch"};
    if (r < 84.6) return services();
    if (r < 88.6) return {levelJump()};
    return {"wait " + num(dice_.between(0.2, 3))};
  }

 private:
  engine::Point randomPoint() {
    // Stays one unit inside the edges, so rounding in num() cannot push the point off the stage.
    return {static_cast<float>(dice_.between(1, w_ - 1)), static_cast<float>(dice_.between(1, h_ - 1))};
  }
  static std::string touch(const char* phase, engine::Point p, int id) {
    return std::string("touch ") + phase + " " + num(p.x) + " " + num(p.y) + " id " + std::to_string(id);
  }
  // Both lines travel as one string, which expandInto() splits before they are played.
  std::string tapAt(engine::Point p) { return touch("began", p, 0) + "\n" + touch("ended", p, 0); }

  std::vector<std::string> drag(engine::Point from, double seconds) {
    const engine::Point to = randomPoint();
    // One move for each sixtieth of a second: 0.5 gives 30 moves, and 0.02 gives 1.2, rounded to
    // 1. The minimum of 1 also keeps the division below valid.
    const int steps = std::max(1, static_cast<int>(std::lround(seconds * 60)));
    std::vector<std::string> out{touch("began", from, 0)};
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      out.push_back(touch("moved", {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, 0));
    }
    out.push_back(touch("ended", to, 0));
    return out;
  }

  // Puts n fingers down with ids from 0, shifts them all alike and lifts them in reverse order.
  // Moved points are not held inside the stage.
  std::vector<std::string> fingers(int n) {
    std::vector<engine::Point> at;
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      at.push_back(randomPoint());
      out.push_back(touch("began", at.back(), i));
    }
    for (int i = 0; i < n; ++i) out.push_back(touch("moved", {at[i].x + 30, at[i].y - 20}, i));
    for (int i = n - 1; i >= 0; --i) out.push_back(touch("ended", {at[i].x + 30, at[i].y - 20}, i));
    return out;
  }

  std::vector<std::string> heldAcross() {
    const engine::Point p = randomPoint();
    return {touch("began", p, 0), "wait " + num(dice_.between(0.5, 2.5)), touch("ended", p, 0)};
  }

  std::vector<std::string> rapidTaps() {
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i) out.push_back(tapAt(randomPoint()));
    return out;
  }

  std::vector<std::string> key() {
    static const std::vector<std::string> taps = {"back", "left", "right", "up", "down", "z", "x", "c", "enter"};
    static const std::vector<std::string> holds = {"i", "j", "k", "l"};
    if (dice_.unit() < 0.7) return {"key press " + dice_.pick(taps)};
    const std::string k = dice_.pick(holds);
    // The release belongs to the same step as the press, so a finished step leaves no key held.
    return {"key down " + k, "wait " + num(dice_.between(0.2, 1.5)), "key up " + k};
  }

  std::vector<std::string> motion() {
    switch (dice_.below(4)) {
      case 0: return {"shake leftright " + std::to_string(1 + dice_.below(5))};
      case 1: return {"shake updown " + std::to_string(1 + dice_.below(3))};
      case 2: return {"jolt"};
      default:
        // Ends with "accel rest" so that the tilt does not carry over into later steps.
        return {"accel " + num(dice_.between(-1, 1)) + " " + num(dice_.between(-1, 1)) + " -0.6",
                "wait " + num(dice_.between(0.3, 2)), "accel rest"};
    }
  }

  std::vector<std::string> services() {
    // Good answers are mixed with broken, empty and unknown ones on purpose. The escaped quotes
    // keep each JSON text a single quoted word in the script.
    static const std::vector<std::string> notes = {
        "notify showVideoAd start",
        "notify showVideoAd success",
        "notify showVideoAd error",
        "notify pay success",
        "notify pay error",
        "notify share success",
        "notify share error",
        "notify exchange \"{\\\"data\\\":[{\\\"value\\\":2}]}\"",
        "notify exchange \"not json {\"",
        "notify exchange \"{\\\"data\\\":[]}\"",
        "notify exchange error",
        "notify recommends \"[{\\\"icon\\\":1}\"",
        "notify recommends \"{\\\"list\\\":[]}\"",
        "notify sound sound_close",
        "notify sound sound_play",
        "notify ad shown",
        "notify unheard_of 7",
        "answer getOnlineString show_package_hz \"1\"",
        "answer getOnlineString open_share \"true\"",
        "answer getOnlineString loseHz \"x\"",
        "answer isReview true",
        "answer isReview false",
    };
    return {dice_.pick(notes)};
  }

  std::string levelJump() {
    const int n = Game::getLevelCount();
    // With no levels, index 0 is still asked for, and a missing name falls back to the fixed tag
    // below.
    auto tag = Game::getLevelNameFormIndex(dice_.below(std::max(1, n)));
    return "level " + tag.value_or("GameSceneFixSky") + " " + num(kCurtainSeconds);
  }

  std::vector<std::string> leaveOutcome(const std::vector<Target>& targets) {
    static const std::vector<std::string> ways = {"f5", "menu", "next"};
    // Drawn before looking at what is there: if the card lacks that button, the step only waits
    // and a later one draws again.
    const std::string way = dice_.pick(ways);
    bool shown = false;
    for (const auto& t : targets) shown = shown || t.name == way;
    if (!shown) return {"wait 0.5"};
    std::vector<std::string> out{"tap " + way, "wait until curtain open " + num(kCurtainSeconds)};
    // The card must lead on: away from it, to where its button says.
    if (way == "menu") out.push_back("expect screen GameSelect");
    return out;
  }

  Dice& dice_;
  float w_, h_;
};

// Every value of the store that a relaunch must give back, as expectations.
std::vector<std::string> savedValueChecks() {
  std::vector<std::string> out;
  engine::KeyValueStore& store = Game::store();
  for (const std::string& key : store.keys()) {
    if (key.find_first_of(" \t\"#") != std::string::npos) continue;  // not a script word
    const engine::Value* v = store.get(key);
    // NaN and infinity are skipped along with missing values, leaving only numbers that are
    // finite.
    if (!v || (v->isNumber() && !std::isfinite(v->number()))) continue;
    out.push_back("expect saved " + key + " " + writeStoreValue(*v));
  }
  return out;
}

// Splits at line breaks and drops empty pieces, so a tap becomes two lines that are recorded,
// played and shortened separately.
void expandInto(std::vector<std::string>& out, const std::string& lines) {
  size_t start = 0;
  while (start <= lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    if (end > start) out.push_back(lines.substr(start, end - start));
    start = end + 1;
  }
}

struct Player {
  Player(ScriptHost& host, const MonkeyOptions& o) : runner(host, runOptions(o)) {
    runner.disableGl();
    if (!o.recordPath.empty()) record.open(o.recordPath, std::ios::trunc);
  }
  static RunOptions runOptions(const MonkeyOptions& o) {
    RunOptions r;
    r.storeFolder = o.storeFolder;
    r.assetFolder = o.assetFolder;
    r.width = o.width;
    r.height = o.height;
    r.gl = false;
    return r;
  }
  // False (with `failure` set) when the line failed or the log reported a fault.
  bool play(const std::string& line) {
    // Outside a step each line counts as its own step. Within one, stepStart stays at the step's
    // first line, so a failure points at the whole step.
    if (!inStep) stepStart = lines.size();
    lines.push_back(line);
    // Written and flushed before the line runs, so even a crash leaves the guilty line at the end
    // of the file.
    if (record.is_open()) record << line << std::endl;
    std::optional<Failure> f = runner.step(line);
    // The log is checked before the runner's result: if a line both fails and logs a fault, the
    // log fault is reported.
    if (watch.fault) {
      failure = MonkeyFailure{"log", ruleOf(*watch.fault), *watch.fault, stepStart};
      return false;
    }
    if (f) {
      failure = MonkeyFailure{"script", line, f->reason, stepStart};
      return false;
    }
    return true;
  }
  // Lines played between these belong to one step.
  void beginStep() {
    stepStart = lines.size();
    inStep = true;
  }
  void endStep() { inStep = false; }
  // Reduces a log line to the mark found in it, so details around the mark do not become part of
  // the rule.
  static std::string ruleOf(const std::string& line) {
    for (const char* mark : kFaultMarks)
      if (line.find(mark) != std::string::npos) return mark;
    return line;
  }

  // Members are built in this order and destroyed in reverse, so the watch already listens while
  // the runner is built and still does while it is taken down.
  LogWatch watch;
  ScriptRunner runner;
  std::ofstream record;
  std::vector<std::string> lines;
  std::optional<MonkeyFailure> failure;
  size_t stepStart = 0;
  bool inStep = false;
};

}  // namespace

MonkeyReport runMonkey(ScriptHost& host, const MonkeyOptions& o) {
  MonkeyReport report;
  Player p(host, o);
  Dice dice(o.seed);
  auto finish = [&] {
    report.failure = p.failure;
    report.lines = p.lines;
    report.ticks = p.runner.ticks();
    return report;
  };
  if (!p.play("launch fresh") || !p.play("wait until booted " + num(kBootSeconds)) ||
      !p.play("wait until curtain open " + num(kCurtainSeconds)))
    return finish();
  ScriptRunner::Context& ctx = p.runner.context();
  std::string lastScreen;
  std::uint64_t screenSince = 0;
  // 3600 ticks make one game minute, so 2 minutes are 7200 ticks, counted after the opening lines.
  // A negative length counts as none. The limit is tested between steps, so the last step may run
  // past it.
  const std::uint64_t end = p.runner.ticks() + static_cast<std::uint64_t>(std::max(0.0, o.minutes) * 3600);
  while (p.runner.ticks() < end) {
    engine::Stage& stage = ctx.app->stage();
    const std::string screen = ctx.currentScreen();
    if (!screen.empty()) report.screens.insert(screen);
    if (screen != lastScreen) {
      // Restarts the count whenever the topmost screen changes; Chooser uses it to let an outcome
      // card settle.
      lastScreen = screen;
      screenSince = p.runner.ticks();
    }
    const double screenSeconds = static_cast<double>(p.runner.ticks() - screenSince) / 60.0;
    if (auto level = Game::level()) report.levels.insert(level->levelTag());
    Chooser chooser(dice, stage.stageWidth(), stage.stageHeight());
    std::vector<std::string> step;
    // The whole step is chosen before any of it plays, so its later lines do not react to what the
    // earlier ones cause.
    for (const std::string& s : chooser.step(reachable(stage), screen, !ctx.curtainIs("idle"), screenSeconds))
      expandInto(step, s);
    p.beginStep();
    // The checks are gathered before "launch" plays, while the store still holds the old run's
    // values. They are played inside the same step, so a failed one keeps its launch when the
    // script is shortened.
    for (const std::string& line : step) {
      // A relaunch must find every value the store held.
      std::vector<std::string> checks = line == "launch" ? savedValueChecks() : std::vector<std::string>{};
      if (!p.play(line)) return finish();
      for (const std::string& c : checks)
        if (!p.play(c)) return finish();
    }
    p.endStep();
    // If the step left the curtain closed, play goes on only once it has opened; a curtain that
    // stays shut ends the run as a failure.
    if (ctx.curtainIs("covering") && !p.play("wait until curtain open " + num(kCurtainSeconds))) return finish();
  }
  return finish();
}

std::optional<MonkeyFailure> replayLines(ScriptHost& host, const MonkeyOptions& options,
                                         const std::vector<std::string>& lines) {
  MonkeyOptions o = options;
  // Player empties the record file when it opens it, so a replay with the path still set would
  // wipe the recorded run.
  o.recordPath.clear();
  Player p(host, o);
  for (const std::string& line : lines)
    if (!p.play(line)) return p.failure;
  return std::nullopt;
}

std::vector<std::string> shrinkLines(ScriptHost& host, const MonkeyOptions& options, std::vector<std::string> lines,
                                     const MonkeyFailure& failure, int maxReplays) {
  // Drops chunks of halving size; the first line (the launch) and the step that failed stay.
  size_t kept = lines.size() - std::clamp<size_t>(failure.stepStart, 1, lines.size() - 1);
  int replays = 0;
  for (size_t chunk = lines.size() / 2; chunk >= 1 && replays < maxReplays; chunk /= 2) {
    size_t i = 1;
    while (i + chunk + kept <= lines.size() && replays < maxReplays) {
      std::vector<std::string> candidate(lines.begin(), lines.begin() + static_cast<long>(i));
      candidate.insert(candidate.end(), lines.begin() + static_cast<long>(i + chunk), lines.end());
      ++replays;
      auto f = replayLines(host, options, candidate);
      // A cut counts only if the same failure comes back; passing or failing otherwise restores
      // nothing and just moves on. After a successful cut `i` stays, because the following lines
      // have moved up to it.
      if (f && f->sameAs(failure)) lines = std::move(candidate);
      else i += chunk;
    }
  }
  // Shorter but not always the shortest: each chunk size gets one pass, and maxReplays may stop
  // the search early.
  return lines;
}

int monkeyMain(ScriptHost& host, MonkeyOptions o, std::string failurePath) {
  const auto wallStart = std::chrono::steady_clock::now();
  MonkeyReport r = runMonkey(host, o);
  std::string screens, levels;
  for (const auto& s : r.screens) screens += (screens.empty() ? "" : ",") + s;
  for (const auto& l : r.levels) levels += (levels.empty() ? "" : ",") + l;
  // Taken before the shortening, so the printed seconds cover the random play alone.
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("monkey seed %u: %.2f game minutes in %.0f s, %zu lines, %s\nscreens %s\nlevels %s\n", o.seed,
              static_cast<double>(r.ticks) / 3600.0, wall, r.lines.size(), r.failure ? "FAILED" : "clean",
              screens.c_str(), levels.c_str());
  // A run without failure writes no script file.
  if (!r.failure) return 0;
  std::printf("failure (%s) at `%s`: %s\n", r.failure->kind.c_str(), r.failure->line.c_str(),
              r.failure->reason.c_str());
  std::vector<std::string> lines = shrinkLines(host, o, r.lines, *r.failure);
  // Seed 7 gives monkey-7.play in the current folder.
  if (failurePath.empty()) failurePath = "monkey-" + std::to_string(o.seed) + ".play";
  std::ofstream out(failurePath, std::ios::trunc);
  out << "# Found by the monkey with seed " << o.seed << " and shortened; it fails with\n# "
      << r.failure->reason << "\n";
  for (const auto& l : lines) out << l << "\n";
  std::printf("shortened from %zu to %zu lines: %s\n", r.lines.size(), lines.size(), failurePath.c_str());
  return 1;
}

}  // namespace script
