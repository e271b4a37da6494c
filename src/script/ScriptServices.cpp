// Play-script commands for the scripted services extension: notify, answer, expect call.
#include "script/ScriptContext.h"

namespace script {

namespace {

using Ctx = ScriptRunner::Context;

// A script word matches a call argument when it reads the same: texts by their text (quoted
// or not), Booleans by a bare true/false, nothing by a bare none.
bool argMatches(const Arg& a, const sdk::ExtValue& v) {
  // A bare true matches both the Boolean true and the text "true"; a quoted "true" matches only
  // the text.
  if (v.isText()) return v.text() == a.text;
  if (v.isBool()) return !a.quoted && a.text == (v.boolean() ? "true" : "false");
  return !a.quoted && a.text == "none";
}

// Gives the form pay("gold", true), with texts in quotes, so a text "true" can be told from a
// Boolean.
std::string describeCall(const sdk::ScriptedExtension::Call& c) {
  std::string s = c.name + "(";
  for (size_t i = 0; i < c.args.size(); ++i) s += (i ? ", " : "") + c.args[i].describe();
  return s + ")";
}

std::optional<Action> notifyCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 2, 2, "notify CODE LEVEL", error)) return std::nullopt;
  std::string code = c.args[0].text, level = c.args[1].text;
  return Action([code, level](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    sdk::ScriptedExtension* ext = ctx.host.services();
    if (!ext) return ctx.host.what() + " has no scripted services";
    ext->notify(code, level);
    ctx.tick();  // delivered by this tick's services turn
    return {};
  });
}

std::optional<Action> answerCommand(const Command& c, std::string* error) {
  // The value is the last word in both forms, and ARG is present only when there are three.
  if (!checkArgs(c, 2, 3, "answer CALL [ARG] VALUE", error)) return std::nullopt;
  Ctx::Answer a;
  a.call = c.args[0].text;
  if (c.args.size() == 3) a.firstArg = c.args[1].text;
  a.value = parseExtValue(c.args.back());
  return Action([a](Ctx& ctx) -> std::string {
    // Keeps one answer per pair of call and first argument. An answer without ARG does not
    // displace one that has it.
    std::erase_if(ctx.answers, [&](const Ctx::Answer& o) { return o.call == a.call && o.firstArg == a.firstArg; });
    ctx.answers.push_back(a);
    // Before a launch the answer just waits in ctx.answers for launch to apply it; with an app
    // running it also takes effect at once.
    if (sdk::ScriptedExtension* ext = ctx.app ? ctx.host.services() : nullptr) {
      if (a.firstArg) ext->answer(a.call, *a.firstArg, a.value);
      else ext->answer(a.call, a.value);
    }
    return {};
  });
}

std::optional<Action> callCommand(const Command& c, std::string* error) {
  if (c.args.empty()) {
    *error = "usage: expect call NAME [ARGS...]";
    return std::nullopt;
  }
  std::string name = c.args[0].text;
  std::vector<Arg> want(c.args.begin() + 1, c.args.end());
  return Action([name, want](Ctx& ctx) -> std::string {
    // A match moves callCursor past itself, so expectations follow the order of the calls. After
    // calls a, b, c, "expect call b" holds, then "expect call a" fails but "expect call c" holds.
    for (size_t i = ctx.callCursor; i < ctx.calls.size(); ++i) {
      const auto& call = ctx.calls[i];
      // Fewer words than the call has arguments is fine: only the leading ones are compared.
      if (call.name != name || call.args.size() < want.size()) continue;
      bool same = true;
      for (size_t k = 0; k < want.size() && same; ++k) same = argMatches(want[k], call.args[k]);
      if (!same) continue;
      ctx.callCursor = i + 1;
      return {};
    }
    std::string list;
    size_t shown = 0;
    // Lists at most 12 calls from the cursor on; with 15 there, 12 are shown and ", ..." follows.
    // A failed search leaves the cursor where it was.
    for (size_t i = ctx.callCursor; i < ctx.calls.size() && shown < 12; ++i, ++shown)
      list += (shown ? ", " : "") + describeCall(ctx.calls[i]);
    if (ctx.calls.size() - ctx.callCursor > shown) list += ", ...";
    return "no call " + name + (want.empty() ? "" : " with those arguments") +
           " since the last expect call (calls: " + (list.empty() ? "none" : list) + ")";
  });
}

}  // namespace

// "call" goes into expects, so scripts reach it only as "expect call".
void addServiceCommands(CommandTable& commands, CommandTable& expects) {
  commands["notify"] = notifyCommand;
  commands["answer"] = answerCommand;
  expects["call"] = callCommand;
}

}  // namespace script
