// Reads a play script into commands and turns its arguments into values. One command per
// line, words split by spaces, "double quotes" around a word with spaces (\" \\ \n \t
// inside), # starts a comment outside quotes.
//   std::vector<script::Command> cmds;
//   script::ParseError err;
//   if (!script::parseScript(text, &cmds, &err)) report(err.line, err.reason);
//   std::optional<engine::Value> v = script::parseStoreValue(cmds[0].args, 2, &why);
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/value.h"
#include "sdk/Extension.h"

namespace script {

struct Arg {
  std::string text;
  bool quoted = false;  // written in double quotes: always a text, never a number or keyword
  bool is(std::string_view word) const { return !quoted && text == word; }
};

struct Command {
  int line = 0;               // 1-based line in the script
  std::string name;           // the first word
  std::vector<Arg> args;      // the words after it
  std::string text;           // the line as written, for traces
};

struct ParseError {
  int line = 0;
  std::string reason;
};

// Splits a whole script. False at the first line that cannot be read (bad quoting, a
// quoted command name, a line too long), with that line and the reason in `error`.
bool parseScript(std::string_view text, std::vector<Command>* out, ParseError* error);
// Splits one line (no newline in it); empty `out` for blank and comment lines.
bool splitLine(std::string_view line, std::vector<Arg>* out, std::string* error);

// A finite decimal number ("12", "-0.5", "1e3"); quoted or not.
std::optional<double> parseNumber(const Arg& a);
// A whole number within int range.
std::optional<int> parseInteger(const Arg& a);
// A time in seconds: a number from 0 to one hour.
std::optional<double> parseSeconds(const Arg& a);

// A stored value written as args[from..]: 100 (Int), 100.0 or 1e2 (real), true/false,
// "text" (String), [1, 2.5, 3] (list of reals, spaces allowed), none (no value stored).
// Null with the reason in `error` when it is none of these.
std::optional<engine::Value> parseStoreValue(const std::vector<Arg>& args, size_t from, std::string* error);
// The shortest text that reads back as the same number (0.1, 806.5, 1e+20).
std::string formatNumber(double d);
// A word as a script writes it: in quotes with \" \\ \n \t escaped, so that it reads back as
// that text.
std::string quoteWord(std::string_view text);
// A stored value in the form parseStoreValue reads back as the same value.
std::string writeStoreValue(const engine::Value& v);
// How a value is shown in messages: Int 100, real 0.5, Bool true, String "a", list [1, 2], none.
std::string describeValue(const engine::Value& v);
// Same type and content; reals (and list entries) equal within a relative 1e-9.
bool sameStoredValue(const engine::Value& stored, const engine::Value& expected);

// An extension call argument or answer: true/false (Boolean), none (nothing), anything
// else a text; a quoted word is always a text ("true" is the text true).
sdk::ExtValue parseExtValue(const Arg& a);

}  // namespace script
