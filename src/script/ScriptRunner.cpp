/*
 * Turns a script into checked actions and runs them in order against a host. compile looks each
 * command up in one table, whose builders return either an Action or a reason, so a bad line ends
 * the run before anything has happened; runSteps then calls the actions until one returns a
 * non-empty string. They share the Context, which holds the app of the current launch, ticks it,
 * and gathers sounds and extension calls into lists that stop leaves alone. Ticking needs a launch
 * first.
 */
#include "script/ScriptRunner.h"

#include <algorithm>
#include "sdk/ScriptedExtension.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CONFIG.h"
#include "engine/audio/mixer.h"
#include "engine/storage/key_value_store.h"
#include "game/ToolsRef.h"
#include "game/utils/GameRandom.h"
#include "script/ScriptContext.h"
#include "script/SceneQuery.h"

namespace script {

namespace fs = std::filesystem;

namespace {

// 4,194,304 bytes; a file of exactly this size is still read.
constexpr uintmax_t kMaxScriptBytes = 4 * 1024 * 1024;

// The store's own file and the files it leaves beside it (.bak, .tmp-*, .corrupt-*).
void clearStore(const std::string& folder) {
  // Matched as a prefix that includes ".kv": with a stem of "abc.kv", "abc.kv" and "abc.kv.bak"
  // are removed while "abc2.kv" stays.
  const std::string stem = engine::KeyValueStore::sanitizeName(CONFIG::SAVE_ID) + ".kv";
  std::error_code ec;
  // With ec given, a folder that cannot be opened yields an empty range instead of an exception.
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    if (name.compare(0, stem.size(), stem) == 0) fs::remove(e.path(), ec);
  }
}

// Built on the first call and kept, so later scripts and single steps reuse the same table.
const CommandTable& commandTable() {
  static const CommandTable table = [] {
    CommandTable commands, expects;
    addFlowCommands(commands);
    addInputCommands(commands);
    addExpectCommands(expects);
    addServiceCommands(commands, expects);
    // expects is captured by copy because the local map ends with this initializer. Expectations
    // therefore have to be added before this line.
    commands["expect"] = [expects](const Command& c, std::string* error) -> std::optional<Action> {
      if (c.args.empty() || c.args[0].quoted) {
        *error = "usage: expect WHAT ... (outcome, text, visible, hidden, saved, sound, nosound, screen, toast, curtain, call)";
        return std::nullopt;
      }
      auto it = expects.find(c.args[0].text);
      if (it == expects.end()) {
        *error = "unknown expectation '" + c.args[0].text + "'";
        return std::nullopt;
      }
      // The expectation's builder sees its own words from index 0: "expect call pay" is passed on
      // with the name "expect call" and the arguments [pay].
      Command rest = c;
      rest.name = "expect " + c.args[0].text;
      rest.args.erase(rest.args.begin());
      return it->second(rest, error);
    };
    return commands;
  }();
  return table;
}

}  // namespace

// ---- shared helpers ------------------------------------------------------------------------

bool checkArgs(const Command& c, size_t min, size_t max, const char* usage, std::string* error) {
  // Both bounds are inclusive, so min == max asks for an exact count.
  if (c.args.size() >= min && c.args.size() <= max) return true;
  *error = std::string("usage: ") + usage;
  return false;
}

std::optional<double> secondsArg(const Arg& a, std::string* error) {
  auto s = parseSeconds(a);
  if (!s) *error = "bad time '" + a.text + "' (seconds from 0 to 3600)";
  return s;
}

// ---- the context ---------------------------------------------------------------------------

std::string ScriptRunner::Context::launch(bool fresh) {
  // The earlier app goes first, before its store files may be deleted and a new app is created.
  stop();
  std::error_code ec;
  fs::create_directories(options.storeFolder, ec);
  if (fresh) clearStore(options.storeFolder);
  engine::App::Options o;
  o.mode = engine::App::Mode::Headless;
  o.width = options.width;
  o.height = options.height;
  o.gl = options.gl;
  app = engine::App::create(o);
  if (!app) return "no app could be made";
  engine::Mixer::instance().start("record");
  GameRandom::seed(1);  // every random choice of the game draws the same in every run
  Launch l;
  l.storeFolder = options.storeFolder;
  l.assetFolder = options.assetFolder;
  l.clock = [this] { return clockMs(); };
  // Passes on the answers given so far, including those from before the launch. An extension of
  // another kind fails the cast and is left alone.
  l.prepareServices = [this](sdk::Extension& e) {
    if (auto* ext = dynamic_cast<sdk::ScriptedExtension*>(&e)) applyAnswers(*ext);
  };
  host.build(*app, l);
  // After the host, so that the simulator's key hook wraps the host's.
  engine::AccelerometerSimulator::Options so;
  so.keys = false;
  accel = std::make_unique<engine::AccelerometerSimulator>(*app, so);
  // Setting the same answers a second time changes nothing, since each one overwrites its own
  // entry.
  if (auto* ext = host.services()) applyAnswers(*ext);
  // Reading starts over with the new launch; the gather below picks up sounds and calls made
  // during the build, before the first tick.
  recordsSeen = 0;
  callsSeen = 0;
  gather();
  return {};
}

void ScriptRunner::Context::applyAnswers(sdk::ScriptedExtension& ext) const {
  for (const auto& a : answers) {
    if (a.firstArg) ext.answer(a.call, *a.firstArg, a.value);
    else ext.answer(a.call, a.value);
  }
}

// Does nothing without an app, so launch and the destructor can both call it. gather comes first
// because it asks for the services only while app is set. The rest goes in reverse order of
// creation: the simulator and the host were both built on the app.
void ScriptRunner::Context::stop() {
  if (!app) return;
  gather();
  accel.reset();
  host.teardown();
  app.reset();
  held.clear();
  presses.clear();
}

// Copies only what is new since the last call. With recordsSeen at 5 and 7 records present, it
// looks at indexes 5 and 6 and leaves the position at 7. Records other than Play are passed over
// but still counted as seen.
void ScriptRunner::Context::gather() {
  const auto& records = engine::Mixer::instance().records();
  if (records.size() < recordsSeen) recordsSeen = 0;  // the mixer restarted
  for (; recordsSeen < records.size(); ++recordsSeen)
    if (records[recordsSeen].kind == engine::PlayRecord::Kind::Play) sounds.push_back(records[recordsSeen].sound);
  if (auto* ext = app ? host.services() : nullptr) {
    const auto& got = ext->calls();
    // A list shorter than the position must be a new one, so it is read from its start.
    if (got.size() < callsSeen) callsSeen = 0;
    for (; callsSeen < got.size(); ++callsSeen) calls.push_back(got[callsSeen]);
  }
}

// Uses app unchecked: an action has to return needLaunch's reason before it gets here.
void ScriptRunner::Context::tick() {
  // Nothing is drawn per tick: screenshots render the stage themselves.
  app->tick();
  // Counted after the app's tick, so during the first tick the game clock still reads
  // kClockStartMs. gather follows, so whoever checks after a tick sees its sounds and calls.
  ++ticks;
  gather();
}

void ScriptRunner::Context::ticksFor(int n) {
  for (int i = 0; i < n; ++i) tick();
}

// The time limit becomes a number of ticks: at 1/60 s each, 0.5 seconds gives 30 ticks and up to
// 31 checks. With 0 seconds the condition is checked once and nothing ticks.
bool ScriptRunner::Context::waitUntil(const std::function<bool()>& done, double seconds) {
  const long limit = std::lround(seconds / engine::App::kTickSeconds);
  for (long i = 0;; ++i) {
    if (done()) return true;
    // Tested after done(), so a condition met by the very last tick still counts.
    if (i >= limit) return false;
    tick();
  }
}

// Empty means ready, the same convention as an action's result, so an action can return this text
// as it is.
std::string ScriptRunner::Context::needLaunch() const {
  return app ? std::string() : "nothing is running yet (start with launch)";
}

// Computed from the tick count, not summed up, so rounding errors do not build up: 90 ticks read
// 1500 ms past the start. launch does not reset ticks, so time runs on across launches.
double ScriptRunner::Context::clockMs() const {
  return kClockStartMs + static_cast<double>(ticks) * 1000.0 / 60.0;
}

// The smallest id not in held: with 0 and 2 held it gives 1.
int ScriptRunner::Context::freeTouchId() const {
  int id = 0;
  while (held.count(id)) ++id;
  return id;
}

// Walks from the last child to the first, so of two visible screens the later one wins. The
// curtain and the toast are skipped, as are children that are not a ToolsRef; empty when nothing
// is left.
std::string ScriptRunner::Context::currentScreen() const {
  engine::DisplayObject* root = host.root();
  if (!root || !root->isContainer()) return {};
  const auto& kids = static_cast<engine::Sprite*>(root)->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    const engine::DisplayObject* n = it->get();
    if (n == host.curtainNode() || n == host.toastNode() || !isVisible(n)) continue;
    if (auto* ref = dynamic_cast<const ToolsRef*>(n)) return ref->className();
  }
  return {};
}

// The states overlap: a curtain resting over the stage is both "covering" and "idle". Any word
// other than those two is taken as "open".
bool ScriptRunner::Context::curtainIs(const std::string& state) const {
  CurtainState c = host.curtain();
  if (state == "covering") return c.covering;
  if (state == "idle") return c.idle;
  return !c.covering && c.idle;  // "open"
}

std::string ScriptRunner::Context::describeCurtain() const {
  CurtainState c = host.curtain();
  if (c.covering) return c.idle ? "covering" : "closing over the stage";
  return c.idle ? "open" : "drawing back";
}

// ---- the runner ----------------------------------------------------------------------------

ScriptRunner::ScriptRunner(ScriptHost& host, RunOptions options)
    : ctx_(std::make_unique<Context>(host, std::move(options))) {}

// stop still reads the mixer's records, so the mixer is shut down after it.
ScriptRunner::~ScriptRunner() {
  ctx_->stop();
  engine::Mixer::instance().shutdown();
}

uint64_t ScriptRunner::ticks() const { return ctx_->ticks; }
engine::App* ScriptRunner::app() { return ctx_->app.get(); }

namespace {

// command points into the vector that compile filled. That vector must outlive the steps and must
// not grow once they exist.
struct Step {
  const Command* command;
  Action action;
};

// Parses and checks every command before any runs; the failure of the first bad one.
std::optional<Failure> compile(std::string_view text, std::vector<Command>* commands, std::vector<Step>* steps) {
  ParseError perr;
  if (!parseScript(text, commands, &perr)) return Failure{perr.line, perr.reason, true};
  const CommandTable& table = commandTable();
  for (const Command& c : *commands) {
    auto it = table.find(c.name);
    if (it == table.end()) return Failure{c.line, "unknown command '" + c.name + "'", true};
    std::string why;
    // The builder gets no Context: it can judge the arguments, but whether an app is running is
    // left to the action.
    std::optional<Action> action = it->second(c, &why);
    if (!action) return Failure{c.line, c.name + ": " + why, true};
    steps->push_back({&c, std::move(*action)});
  }
  return std::nullopt;
}

std::optional<Failure> runSteps(ScriptRunner::Context& ctx, std::vector<Step>& steps) {
  for (Step& s : steps) {
    if (ctx.options.trace)
      std::fprintf(stderr, "%s:%d: tick %llu: %s\n", ctx.options.traceName.c_str(), s.command->line,
                   static_cast<unsigned long long>(ctx.ticks), s.command->text.c_str());
    std::string why = s.action(ctx);
    if (!why.empty()) {
      Failure f{s.command->line, why};
      // Tells a stop by "needs" from a failed expectation; runScriptFile picks its exit code by
      // it.
      f.skipped = ctx.skipped;
      return f;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Failure> ScriptRunner::run(std::string_view scriptText) {
  std::vector<Command> commands;
  std::vector<Step> steps;
  if (auto bad = compile(scriptText, &commands, &steps)) return bad;
  // Software GL is slow: a script that takes no screenshot runs without it.
  if (std::none_of(commands.begin(), commands.end(), [](const Command& c) { return c.name == "screenshot"; }))
    ctx_->options.gl = false;
  // gl has to be settled by now, because launch copies it into the app's options.
  return runSteps(*ctx_, steps);
}

std::optional<Failure> ScriptRunner::step(std::string_view line) {
  std::vector<Command> commands;
  std::vector<Step> steps;
  if (auto bad = compile(line, &commands, &steps)) return bad;
  return runSteps(*ctx_, steps);
}

// Takes effect at the next launch; a running app keeps what it was created with.
void ScriptRunner::disableGl() { ctx_->options.gl = false; }

int runScriptFile(ScriptHost& host, const std::string& path, RunOptions options) {
  std::error_code ec;
  uintmax_t size = fs::file_size(path, ec);
  if (ec || !fs::is_regular_file(path, ec)) {
    std::fprintf(stderr, "%s: cannot read the script\n", path.c_str());
    return 2;
  }
  if (size > kMaxScriptBytes) {
    std::fprintf(stderr, "%s: too large for a script (%ju bytes)\n", path.c_str(), size);
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) {
    std::fprintf(stderr, "%s: cannot read the script\n", path.c_str());
    return 2;
  }
  // "plays/a.txt" gives "plays"; a bare "a.txt" has no parent and gives ".".
  if (options.scriptFolder.empty()) {
    fs::path parent = fs::path(path).parent_path();
    options.scriptFolder = parent.empty() ? "." : parent.string();
  }
  options.traceName = path;
  std::optional<Failure> failure;
  {
    // The runner ends with this block, so the app is down before the result is printed.
    ScriptRunner runner(host, std::move(options));
    failure = runner.run(text.str());
  }
  if (!failure) return 0;
  if (failure->skipped) failure->reason = "skipped: " + failure->reason;
  if (failure->line > 0) std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), failure->line, failure->reason.c_str());
  else std::fprintf(stderr, "%s: %s\n", path.c_str(), failure->reason.c_str());
  // Checked before badScript, so a skip gives 77 and not 1 or 2.
  if (failure->skipped) return kSkippedExit;
  return failure->badScript ? 2 : 1;
}

}  // namespace script
