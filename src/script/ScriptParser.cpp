/*
 * Turns the text of a play script into commands and their words into typed values, and writes
 * values back as text. parseScript cuts the text into lines, splitLine cuts a line into Args, and
 * the parse functions read a single Arg or, for a stored value, the rest of the line. Arg carries
 * whether a word was quoted, because that separates the text "true" from the boolean. Mistakes
 * come back as a message or an empty optional.
 */
#include "script/ScriptParser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace script {

namespace {

// A script line longer than this is a pasted blob, not a command.
constexpr size_t kMaxLineBytes = 64 * 1024;

// The line feed is left out because parseScript has already cut the text there. The carriage
// return counts as space, so files with CRLF endings read the same.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

bool nearlyEqual(double a, double b) {
  if (a == b) return true;
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // The tolerance is relative to the larger value: 1000000 and 1000000.0005 match, as 0.0005 is
  // below 0.001. It shrinks near zero, so 0 and 1e-12 differ.
  return std::abs(a - b) <= 1e-9 * std::max(std::abs(a), std::abs(b));
}

}  // namespace

std::string formatNumber(double d) {
  char buf[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, so
  // 0.1 stays "0.1".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// Escapes the same four characters that splitLine resolves, so the word reads back as the same
// text.
std::string quoteWord(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += ch;
    }
  }
  return out + "\"";
}

namespace {
// Keeps a real from reading back as an integer: 3 is written "3.0", while 0.5 and 1e+30 already
// show a point or an exponent.
std::string writeReal(double d) {
  std::string s = formatNumber(d);
  return s.find_first_of(".e") == std::string::npos ? s + ".0" : s;
}
}  // namespace

std::string writeStoreValue(const engine::Value& v) {
  using T = engine::Value::Type;
  switch (v.type()) {
    case T::None: return "none";
    case T::Int: return std::to_string(v.integer());
    case T::Number: return writeReal(v.number());
    case T::Bool: return v.boolean() ? "true" : "false";
    case T::String: return quoteWord(v.string());
    case T::NumberList: {
      std::string out = "[";
      for (size_t i = 0; i < v.numberList().size(); ++i) out += (i ? ", " : "") + writeReal(v.numberList()[i]);
      return out + "]";
    }
  }
  return "none";
}

// A # outside quotes starts a comment, even right after a word. On a mistake the words read so far
// stay in *out.
bool splitLine(std::string_view line, std::vector<Arg>* out, std::string* error) {
  out->clear();
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && isSpace(line[i])) ++i;
    if (i >= n || line[i] == '#') break;
    Arg arg;
    if (line[i] == '"') {
      arg.quoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          arg.text += c;
          continue;
        }
        // A backslash at the very end leaves the quote open, so this leads to the unterminated
        // error.
        if (i >= n) break;
        char e = line[i++];
        switch (e) {
          case '"': arg.text += '"'; break;
          case '\\': arg.text += '\\'; break;
          case 'n': arg.text += '\n'; break;
          case 't': arg.text += '\t'; break;
          default:
            *error = std::string("unknown escape \\") + e + " in quotes (use \\\" \\\\ \\n \\t)";
            return false;
        }
      }
      if (!closed) {
        *error = "unterminated quote";
        return false;
      }
      // Without this test, "a"b would silently become two words.
      if (i < n && !isSpace(line[i]) && line[i] != '#') {
        *error = "a space must follow a closing quote";
        return false;
      }
    } else {
      while (i < n && !isSpace(line[i]) && line[i] != '#') {
        if (line[i] == '"') {
          *error = "a quote inside a word (quote the whole word)";
          return false;
        }
        arg.text += line[i++];
      }
    }
    out->push_back(std::move(arg));
  }
  return true;
}

// Stops at the first bad line; the commands before it stay in *out.
bool parseScript(std::string_view text, std::vector<Command>* out, ParseError* error) {
  out->clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte-order mark
  int lineNo = 0;
  size_t pos = 0;
  // A last line without a line feed ends at text.size(), which puts pos one past it and ends the
  // loop. Blank and comment lines are counted too, so line numbers match the file.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    ++lineNo;
    pos = end + 1;
    if (line.size() > kMaxLineBytes) {
      *error = {lineNo, "line too long"};
      return false;
    }
    if (line.find('\0') != std::string_view::npos) {
      *error = {lineNo, "a NUL byte in the line (not a text file?)"};
      return false;
    }
    std::vector<Arg> words;
    std::string why;
    if (!splitLine(line, &words, &why)) {
      *error = {lineNo, why};
      return false;
    }
    if (words.empty()) continue;
    if (words[0].quoted) {
      *error = {lineNo, "a command name cannot be quoted"};
      return false;
    }
    Command c;
    c.line = lineNo;
    c.name = words[0].text;
    c.text = trim(line);
    c.args.assign(words.begin() + 1, words.end());
    out->push_back(std::move(c));
  }
  return true;
}

// The whole word must be a finite number: "12px" leaves characters over, and "inf" and "nan" fail
// the isfinite test.
std::optional<double> parseNumber(const Arg& a) {
  const std::string& s = a.text;
  if (s.empty()) return std::nullopt;
  const char* b = s.data();
  const char* e = b + s.size();
  if (*b == '+') ++b;  // from_chars takes no leading plus
  double v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p != e || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "1.5" stops at the point and "3000000000" does not fit an int, so both give nullopt.
std::optional<int> parseInteger(const Arg& a) {
  const std::string& s = a.text;
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  int v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  if (b == e || ec != std::errc() || p != e) return std::nullopt;
  return v;
}

std::optional<double> parseSeconds(const Arg& a) {
  auto v = parseNumber(a);
  if (!v || *v < 0 || *v > 3600) return std::nullopt;
  return v;
}

// The way a value is written picks its type: quotes give a string, [ a list, a point or exponent a
// real, and other numbers an integer. So 5 is an integer while 5.0 and 5e0 are reals.
std::optional<engine::Value> parseStoreValue(const std::vector<Arg>& args, size_t from, std::string* error) {
  if (from >= args.size()) {
    *error = "a value is missing";
    return std::nullopt;
  }
  const Arg& first = args[from];
  if (first.quoted) {
    if (from + 1 != args.size()) {
      *error = "one value only (quote the whole text)";
      return std::nullopt;
    }
    return engine::Value(first.text);
  }
  if (!first.text.empty() && first.text[0] == '[') {
    std::string joined;
    // splitLine has cut the list at its spaces, so [1, 2] arrives as "[1," and "2]". Joining with
    // a space keeps [1 2] an error instead of turning it into 12.
    for (size_t i = from; i < args.size(); ++i) {
      if (args[i].quoted) {
        *error = "a list holds numbers only";
        return std::nullopt;
      }
      joined += args[i].text;
      joined += ' ';
    }
    std::string body = trim(joined);
    if (body.size() < 2 || body.back() != ']') {
      *error = "a list ends with ]";
      return std::nullopt;
    }
    body = trim(std::string_view(body).substr(1, body.size() - 2));
    std::vector<double> list;
    if (!body.empty()) {
      size_t start = 0;
      while (true) {
        // A trailing comma leaves an empty last item, which parseNumber refuses; an empty list
        // never gets here.
        size_t comma = body.find(',', start);
        std::string item = trim(std::string_view(body).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        auto v = parseNumber(Arg{item});
        if (!v) {
          *error = "bad list entry '" + item + "' (numbers separated by commas)";
          return std::nullopt;
        }
        list.push_back(*v);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    return engine::Value(std::move(list));
  }
  if (from + 1 != args.size()) {
    *error = "one value only (write texts in double quotes)";
    return std::nullopt;
  }
  const std::string& t = first.text;
  if (t == "true") return engine::Value(true);
  if (t == "false") return engine::Value(false);
  if (t == "none") return engine::Value();
  // n and N are in the set so that "nan" and "inf" go to the real branch, where parseNumber
  // refuses them.
  bool integral = !t.empty() && t.find_first_of(".eEnN") == std::string::npos;
  if (integral) {
    if (auto i = parseInteger(first)) return engine::Value(static_cast<int32_t>(*i));
    // Reached by a valid number that does not fit an int, such as 3000000000.
    if (parseNumber(first)) {
      *error = "integer " + t + " is out of range (write " + t + ".0 for a real)";
      return std::nullopt;
    }
  } else if (auto d = parseNumber(first)) {
    return engine::Value(*d);
  }
  *error = "bad value '" + t + "' (a number, true, false, none, [list] or \"text\")";
  return std::nullopt;
}

// Puts the type before the value, because formatNumber writes a real 3 just like an integer 3 and
// a message must tell them apart.
std::string describeValue(const engine::Value& v) {
  using T = engine::Value::Type;
  switch (v.type()) {
    case T::None: return "none";
    case T::Int: return "Int " + std::to_string(v.integer());
    case T::Number: return "real " + formatNumber(v.number());
    case T::Bool: return v.boolean() ? "Bool true" : "Bool false";
    case T::String: return "String \"" + v.string() + "\"";
    case T::NumberList: {
      std::string s = "list [";
      const auto& l = v.numberList();
      for (size_t i = 0; i < l.size(); ++i) s += (i ? ", " : "") + formatNumber(l[i]);
      return s + "]";
    }
  }
  return "?";
}

bool sameStoredValue(const engine::Value& stored, const engine::Value& expected) {
  // Types are compared first, so a stored integer 3 does not match an expected 3.0.
  if (stored.type() != expected.type()) return false;
  if (stored.isNumber()) return nearlyEqual(stored.number(), expected.number());
  if (stored.isNumberList()) {
    const auto &a = stored.numberList(), &b = expected.numberList();
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!nearlyEqual(a[i], b[i])) return false;
    return true;
  }
  return stored == expected;
}

// Only the unquoted words true, false and none are special. Anything else is passed on as text, so
// 12 stays "12".
sdk::ExtValue parseExtValue(const Arg& a) {
  if (!a.quoted) {
    if (a.text == "true") return sdk::ExtValue(true);
    if (a.text == "false") return sdk::ExtValue(false);
    if (a.text == "none") return sdk::ExtValue();
  }
  return sdk::ExtValue(a.text);
}

}  // namespace script
