// Play-script expectations about what is on the stage, saved, heard and shown: every
// `expect` but `expect call`. Each checks the state as it is now; none of them waits.
#include <cmath>

#include "engine/display/text_field.h"
#include "engine/input/text_input.h"
#include "script/OutcomeView.h"
#include "script/SceneQuery.h"
#include "script/ScriptContext.h"

namespace script {

namespace {

using Ctx = ScriptRunner::Context;
using engine::DisplayObject;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// "UISound/click.mp3" -> "click".
std::string baseName(const std::string& sound) {
  // Only the last extension is cut, so "a.b.mp3" gives "a.b". A name whose only dot comes first,
  // such as ".mp3", stays whole.
  std::string s = sound.substr(sound.find_last_of('/') == std::string::npos ? 0 : sound.find_last_of('/') + 1);
  size_t dot = s.rfind('.');
  return dot == std::string::npos || dot == 0 ? s : s.substr(0, dot);
}

// A script may give the full path as it was started or the bare name. "click" matches
// "UISound/click.mp3", but "click.mp3" does not, since neither form equals it.
bool soundIs(const std::string& sound, const std::string& name) { return sound == name || baseName(sound) == name; }

// Lists sounds from the cursor on for a failure message, without moving the cursor. At most 12
// names are shown: with 15 waiting, the text ends in ", ...". The subtraction is unsigned, so the
// cursor must never pass the end of the list.
std::string heardSince(const Ctx& ctx) {
  std::string list;
  size_t shown = 0;
  for (size_t i = ctx.soundCursor; i < ctx.sounds.size() && shown < 12; ++i, ++shown)
    list += (shown ? ", " : "") + baseName(ctx.sounds[i]);
  if (ctx.sounds.size() - ctx.soundCursor > shown) list += ", ...";
  return list.empty() ? "nothing" : list;
}

// Each match overwrites the one before, and children are visited after their parent and in order,
// so the last one drawn wins. Hidden subtrees are skipped, and *top is left alone when nothing
// matches.
void visibleOutcomes(DisplayObject* n, const OutcomeView** top) {
  if (!n->shown() || n->alpha() <= 0) return;
  if (auto* o = dynamic_cast<const OutcomeView*>(n)) *top = o;
  if (!n->isContainer()) return;
  for (const auto& c : static_cast<engine::Sprite*>(n)->children()) visibleOutcomes(c.get(), top);
}

// Like the other functions here that return an action, this splits the work: arguments are checked
// once, when the command is compiled, and the stage is read only when the action runs.
std::optional<Action> outcomeCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 1, 2, "expect outcome gameWin|gameOver [\"MESSAGE\"]", error)) return std::nullopt;
  if (!c.args[0].is("gameWin") && !c.args[0].is("gameOver")) {
    *error = "usage: expect outcome gameWin|gameOver [\"MESSAGE\"]";
    return std::nullopt;
  }
  std::string kind = c.args[0].text;
  std::optional<std::string> message;
  if (c.args.size() == 2) message = c.args[1].text;
  // The action holds its own copies of the arguments, so it does not depend on the Command after
  // this function returns.
  return Action([kind, message](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    DisplayObject* root = ctx.host.root();
    if (!root) return ctx.host.what() + " has no screens";
    const OutcomeView* top = nullptr;
    // The walk only looks downward, so isVisible first rules out a root that is off the stage or
    // under a hidden ancestor.
    if (isVisible(root)) visibleOutcomes(root, &top);
    if (!top) {
      std::string screen = ctx.currentScreen();
      return "no outcome is shown (the screen is " + (screen.empty() ? std::string("none") : screen) + ")";
    }
    if (top->outcomeKind() != kind) return "the outcome is " + top->outcomeKind() + ", not " + kind;
    // A message left out is not compared at all, while an explicit "" demands that the overlay
    // shows an empty one.
    if (message && top->outcomeMessage() != *message)
      return "the " + kind + " message is " + quoted(top->outcomeMessage()) + ", not " + quoted(*message);
    return {};
  });
}

// Passes when any visible text node of that name shows exactly this text, not just the topmost.
// Nodes of the same name that hold no text are passed over.
std::optional<Action> textCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 2, 2, "expect text NAME \"TEXT\"", error)) return std::nullopt;
  std::string name = c.args[0].text, text = c.args[1].text;
  return Action([name, text](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    std::optional<std::string> shown;  // what the topmost text node of that name shows
    for (DisplayObject* n : findVisible(ctx.app->stage(), name)) {
      const std::string* t = nullptr;
      if (auto* f = dynamic_cast<engine::TextField*>(n)) t = &f->text();
      else if (auto* in = dynamic_cast<engine::TextInput*>(n)) t = &in->text();
      if (!t) continue;
      if (*t == text) return {};
      // Overwritten on each mismatch; since nodes come in drawing order, the message ends up
      // quoting the topmost one.
      shown = *t;
    }
    if (!shown) return "no visible text field " + name;
    return name + " shows " + quoted(*shown) + ", not " + quoted(text);
  });
}

// Serves both words. "hidden" holds when no visible node has the name, so it also passes when no
// such node exists; it still needs a running launch.
std::optional<Action> visibleCommand(const Command& c, std::string* error, bool wantVisible) {
  if (!checkArgs(c, 1, 1, wantVisible ? "expect visible NAME" : "expect hidden NAME", error)) return std::nullopt;
  std::string name = c.args[0].text;
  return Action([name, wantVisible](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    bool seen = topmostVisible(ctx.app->stage(), name) != nullptr;
    if (seen == wantVisible) return {};
    return wantVisible ? "no visible " + name : name + " is visible";
  });
}

// Compares the stage position of the topmost node's own origin, its local (0, 0), which need not
// be the corner or centre of its bounds.
std::optional<Action> positionCommand(const Command& c, std::string* error) {
  const char* usage = "expect position NAME X|* Y|* [within D]";
  // "within D" comes as a pair, so four arguments are refused along with other wrong counts.
  if (c.args.size() != 3 && c.args.size() != 5) {
    *error = std::string("usage: ") + usage;
    return std::nullopt;
  }
  std::optional<double> want[2];
  for (int i = 0; i < 2; ++i) {
    const Arg& a = c.args[1 + i];
    // An axis given as * keeps its empty optional, which the action reads as "any value".
    if (a.is("*")) continue;
    want[i] = parseNumber(a);
    if (!want[i]) {
      *error = "bad coordinate '" + a.text + "' (a number, or * for any)";
      return std::nullopt;
    }
  }
  // Stage units allowed on each axis separately, limit included: for a wanted 100, an x of 101
  // passes and 101.5 fails.
  double within = 1;
  if (c.args.size() == 5) {
    auto d = parseNumber(c.args[4]);
    if (!c.args[3].is("within") || !d || *d < 0) {
      *error = std::string("usage: ") + usage;
      return std::nullopt;
    }
    within = *d;
  }
  std::string name = c.args[0].text;
  std::optional<double> wx = want[0], wy = want[1];
  return Action([name, wx, wy, within](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    DisplayObject* n = topmostVisible(ctx.app->stage(), name);
    if (!n) return "no visible " + name;
    engine::Point p = n->localToGlobal({0, 0});
    bool ok = (!wx || std::abs(p.x - *wx) <= within) && (!wy || std::abs(p.y - *wy) <= within);
    if (ok) return {};
    // Rounds to two decimals for the message only, so 101.456 is reported as 101.46; the check
    // above used the unrounded value.
    auto shown = [](float v) { return formatNumber(std::round(v * 100.0) / 100.0); };
    return name + " is at " + shown(p.x) + " " + shown(p.y);
  });
}

std::optional<Action> savedCommand(const Command& c, std::string* error) {
  if (c.args.size() < 2) {
    *error = "usage: expect saved KEY VALUE";
    return std::nullopt;
  }
  std::string key = c.args[0].text;
  std::string why;
  // All arguments from index 1 on go to the store value parser, so a value may span several words.
  // A value it refuses fails here, before anything is run.
  std::optional<engine::Value> want = parseStoreValue(c.args, 1, &why);
  if (!want) {
    *error = why;
    return std::nullopt;
  }
  engine::Value expected = *want;
  return Action([key, expected](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    engine::Value got = ctx.host.saved(key);
    if (sameStoredValue(got, expected)) return {};
    return "saved " + key + " is " + describeValue(got) + ", not " + describeValue(expected);
  });
}

// Searches the sounds started since the cursor. A match moves the cursor just past itself, which
// also uses up the sounds skipped on the way. With click, win, click heard, expecting win moves
// the cursor to 2, then expecting click finds the last one and moves it to 3; another click would
// fail. "nosound" never moves the cursor. Neither asks for a running launch, as the list spans
// launches.
std::optional<Action> soundCommand(const Command& c, std::string* error, bool wantHeard) {
  if (!checkArgs(c, 1, 1, wantHeard ? "expect sound NAME" : "expect nosound NAME", error)) return std::nullopt;
  std::string name = c.args[0].text;
  return Action([name, wantHeard](Ctx& ctx) -> std::string {
    for (size_t i = ctx.soundCursor; i < ctx.sounds.size(); ++i) {
      if (!soundIs(ctx.sounds[i], name)) continue;
      if (!wantHeard) return "sound " + name + " started";
      ctx.soundCursor = i + 1;
      return {};
    }
    if (!wantHeard) return {};
    return "no sound " + name + " started since the last expect sound (started: " + heardSince(ctx) + ")";
  });
}

// Fails with its own reason when the host has no root, so that case is not mistaken for a root
// that currently shows no screen.
std::optional<Action> screenCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 1, 1, "expect screen CLASS", error)) return std::nullopt;
  std::string cls = c.args[0].text;
  return Action([cls](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    if (!ctx.host.root()) return ctx.host.what() + " has no screens";
    std::string now = ctx.currentScreen();
    if (now == cls) return {};
    return "the screen is " + (now.empty() ? std::string("none") : now) + ", not " + cls;
  });
}

std::optional<Action> toastCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 1, 1, "expect toast \"TEXT\"", error)) return std::nullopt;
  std::string text = c.args[0].text;
  return Action([text](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    std::optional<std::string> now = ctx.host.toast();
    // No toast and a toast with an empty text are different results: only the first gives this
    // reason.
    if (!now) return "no toast is shown";
    if (*now == text) return {};
    return "the toast says " + quoted(*now) + ", not " + quoted(text);
  });
}

std::optional<Action> curtainCommand(const Command& c, std::string* error) {
  const char* usage = "expect curtain open|covering|idle";
  if (!checkArgs(c, 1, 1, usage, error)) return std::nullopt;
  const Arg& s = c.args[0];
  // Refusing unknown words here means curtainIs is only asked about these three states.
  if (!s.is("open") && !s.is("covering") && !s.is("idle")) {
    *error = std::string("usage: ") + usage;
    return std::nullopt;
  }
  std::string state = s.text;
  return Action([state](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    if (ctx.curtainIs(state)) return {};
    return "the curtain is " + ctx.describeCurtain() + ", not " + state;
  });
}

}  // namespace

// The keys are the words that follow "expect". Paired words share one function, and their lambdas
// fix the flag that tells them apart. Assigning through [] replaces an entry already in the table
// under the same word.
void addExpectCommands(CommandTable& t) {
  t["outcome"] = outcomeCommand;
  t["text"] = textCommand;
  t["visible"] = [](const Command& c, std::string* e) { return visibleCommand(c, e, true); };
  t["hidden"] = [](const Command& c, std::string* e) { return visibleCommand(c, e, false); };
  t["saved"] = savedCommand;
  t["position"] = positionCommand;
  t["sound"] = [](const Command& c, std::string* e) { return soundCommand(c, e, true); };
  t["nosound"] = [](const Command& c, std::string* e) { return soundCommand(c, e, false); };
  t["screen"] = screenCommand;
  t["toast"] = toastCommand;
  t["curtain"] = curtainCommand;
}

}  // namespace script
