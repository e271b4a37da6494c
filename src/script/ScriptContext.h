// Inside the script runner: the state commands share (app, ticks, what was heard and
// called) and the tables that turn a script line into an action. Not for use elsewhere.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/accelerometer_simulator.h"
#include "script/ScriptParser.h"
#include "script/ScriptRunner.h"
#include "sdk/ScriptedExtension.h"

namespace script {

// Runs one checked command; returns the failure reason, empty when it held.
using Action = std::function<std::string(ScriptRunner::Context&)>;
// Checks a command's arguments and makes its action; null with the reason when they are wrong.
using Compiler = std::function<std::optional<Action>(const Command&, std::string* error)>;
using CommandTable = std::map<std::string, Compiler>;

struct ScriptRunner::Context {
  Context(ScriptHost& h, RunOptions o) : host(h), options(std::move(o)) {}

  ScriptHost& host;
  RunOptions options;
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::AccelerometerSimulator> accel;
  uint64_t ticks = 0;  // over every launch; the game clock counts them
  bool skipped = false;  // set by `needs` along with its reason: the run stops as skipped

  // Heard and called so far, over every launch; the cursors mark what `expect` consumed.
  std::vector<std::string> sounds;  // names of started sounds, in order
  size_t soundCursor = 0;
  size_t recordsSeen = 0;
  std::vector<sdk::ScriptedExtension::Call> calls;
  size_t callCursor = 0;
  size_t callsSeen = 0;

  struct Answer {
    std::string call;
    std::optional<std::string> firstArg;
    sdk::ExtValue value;
  };
  std::vector<Answer> answers;  // given again to every new launch

  // Touches the script holds down: id -> where the finger is. `presses` in press order.
  std::map<int, engine::Point> held;
  std::vector<int> presses;

  // Ends the running launch (if any) and starts a new one.
  std::string launch(bool fresh);
  void stop();
  void applyAnswers(sdk::ScriptedExtension& ext) const;
  // One tick: input, logic, a frame drawn, then the sounds and calls gathered.
  void tick();
  void ticksFor(int n);
  // Ticks until `done` holds (checked before every tick); false after `seconds` of game time.
  bool waitUntil(const std::function<bool()>& done, double seconds);
  // Empty when a launch is running, else the reason to give.
  std::string needLaunch() const;
  double clockMs() const;
  int freeTouchId() const;

  // The topmost shown child of the root that is a screen or overlay (not the curtain or the
  // toast): its class name, or empty when there is none.
  std::string currentScreen() const;
  // "open" (not covering and idle), "covering" or "idle".
  bool curtainIs(const std::string& state) const;
  std::string describeCurtain() const;

 private:
  void gather();
};

// Each adds its commands to the table (the expect table holds the words after "expect").
void addFlowCommands(CommandTable& commands);
void addInputCommands(CommandTable& commands);
void addExpectCommands(CommandTable& expects);
void addServiceCommands(CommandTable& commands, CommandTable& expects);

// Argument count check: false with "usage: <usage>" in `error` when outside [min, max].
bool checkArgs(const Command& c, size_t min, size_t max, const char* usage, std::string* error);
// Seconds of a time limit, with the error text on a bad one.
std::optional<double> secondsArg(const Arg& a, std::string* error);

}  // namespace script
