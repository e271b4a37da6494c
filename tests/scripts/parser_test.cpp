// Play-script reading: words, quotes, comments, broken lines, stored-value literals, and
// script errors that name their line before anything runs.
#include <gtest/gtest.h>

#include "scene_host.h"
#include "script/ScriptParser.h"

using script::Arg;

namespace {

// Follows a play script from raw text to words, from words to numbered commands and to typed
// stored values, and last through the runner, which must refuse a bad command before it launches
// anything. Most tests walk a table of inputs and expected results. Words are flattened to one
// string for comparison, with a mark on quoted ones, so tap "play" becomes tap|q:play. The quoted
// flag has to survive splitting, because it later decides between the number 100 and the string
// "100".
std::string joined(const std::vector<Arg>& args) {
  std::string s;
  for (const auto& a : args) s += (s.empty() ? "" : "|") + std::string(a.quoted ? "q:" : "") + a.text;
  return s;
}

TEST(ScriptParser, SplitsWordsQuotesAndComments) {
  // A # outside quotes ends the line even in the middle of a word, while inside quotes it is plain
  // text. An empty quoted word still counts as a word, which is how an empty answer can be
  // written.
  struct Case {
    const char* line;
    const char* words;
  } cases[] = {
      {"tap   play", "tap|play"},
      {"\ttap play\r", "tap|play"},
      {"expect text title \"补天 · 白虎洞\"", "expect|text|title|q:补天 · 白虎洞"},
      {R"(type "say \"hi\" \\ now\n")", "type|q:say \"hi\" \\ now\n"},
      {"tap play # then \"wait", "tap|play"},
      {"tap play#comment", "tap|play"},
      {"expect toast \"#1 is # here\"", "expect|toast|q:#1 is # here"},
      {"answer isReview \"\"", "answer|isReview|q:"},
      {"   # only a comment", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::vector<Arg> out;
    std::string err;
    ASSERT_TRUE(script::splitLine(c.line, &out, &err)) << c.line << ": " << err;
    EXPECT_EQ(joined(out), c.words) << c.line;
  }
}

TEST(ScriptParser, RejectsBrokenQuoting) {
  // The reason is only a part of the message. In the second case the backslash is the last
  // character, so the escape has nothing to act on and the quote never closes.
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"tap \"play", "unterminated quote"},
      {"tap \"play\\", "unterminated quote"},
      {"tap pl\"ay\"", "quote inside a word"},
      {"tap \"pl\"ay", "space must follow"},
      {"type \"\\q\"", "unknown escape \\q"},
  };
  for (const auto& c : cases) {
    std::vector<Arg> out;
    std::string err;
    EXPECT_FALSE(script::splitLine(c.line, &out, &err)) << c.line;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.line << " gave: " << err;
  }
}

TEST(ScriptParser, CommandsKeepTheirLineNumbers) {
  std::vector<script::Command> cmds;
  script::ParseError err;
  ASSERT_TRUE(script::parseScript("\xEF\xBB\xBF# head\r\nlaunch fresh\r\n\n  tap \"play\"  \nwait 1", &cmds, &err));
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].line, 2);
  EXPECT_EQ(cmds[0].name, "launch");
  EXPECT_EQ(cmds[1].line, 4);
  EXPECT_EQ(joined(cmds[1].args), "q:play");
  EXPECT_EQ(cmds[2].line, 5);

  EXPECT_FALSE(script::parseScript("launch\n\n\"tap\" play\n", &cmds, &err));
  EXPECT_EQ(err.line, 3);
  // The length 12 carries the NUL into the string: 7 characters for the first line, then t, a,
  // NUL, p and the newline.
  EXPECT_FALSE(script::parseScript(std::string("launch\nta\0p\n", 12), &cmds, &err));
  EXPECT_EQ(err.line, 2);
}

TEST(ScriptParser, StoredValueLiterals) {
  // The spelling picks the type: 100 is an Int, 100.0 and 1e2 are reals, and quotes always make a
  // String. A list arrives as several words, since the splitter cuts at its spaces, and is put
  // together again here.
  struct Case {
    std::vector<Arg> args;
    const char* shown;  // describeValue of the result
  } good[] = {
      {{{"100"}}, "Int 100"},
      {{{"-5"}}, "Int -5"},
      {{{"100.0"}}, "real 100"},
      {{{"1e2"}}, "real 100"},
      {{{"0.1"}}, "real 0.1"},
      {{{"true"}}, "Bool true"},
      {{{"false"}}, "Bool false"},
      {{{"100", true}}, "String \"100\""},
      {{{"true", true}}, "String \"true\""},
      {{{"[1,"}, {"2.5,"}, {"3]"}}, "list [1, 2.5, 3]"},
      {{{"[]"}}, "list []"},
      {{{"none"}}, "none"},
  };
  for (const auto& c : good) {
    std::string err;
    auto v = script::parseStoreValue(c.args, 0, &err);
    ASSERT_TRUE(v) << c.shown << ": " << err;
    EXPECT_EQ(script::describeValue(*v), c.shown);
  }
  // 3000000000 is above the int32 limit of 2147483647. The others are an unclosed list, a bad list
  // element, two words for one value, a word that is no literal, nan, and no words at all.
  const std::vector<Arg> bad[] = {
      {{"abc"}}, {{"3000000000"}}, {{"[1,"}, {"x]"}}, {{"[1,"}, {"2"}}, {{"1"}, {"2"}}, {{"nan"}}, {},
  };
  for (const auto& args : bad) {
    std::string err;
    EXPECT_FALSE(script::parseStoreValue(args, 0, &err)) << joined(args);
    EXPECT_FALSE(err.empty());
  }
  std::string err;
  script::parseStoreValue({{"3000000000"}}, 0, &err);
  EXPECT_NE(err.find("write 3000000000.0 for a real"), std::string::npos) << err;

  // Ints and reals never equal each other; reals allow rounding noise.
  EXPECT_FALSE(script::sameStoredValue(engine::Value(int32_t{100}), engine::Value(100.0)));
  // A value that was not saved must stay distinct from a saved false.
  EXPECT_FALSE(script::sameStoredValue(engine::Value(), engine::Value(false)));
  // In doubles 0.1 + 0.2 is 0.30000000000000004, so an exact comparison would fail here; a
  // difference of 0.0001 is already too much.
  EXPECT_TRUE(script::sameStoredValue(engine::Value(0.1 + 0.2), engine::Value(0.3)));
  EXPECT_FALSE(script::sameStoredValue(engine::Value(0.3001), engine::Value(0.3)));
  EXPECT_TRUE(script::sameStoredValue(engine::Value(std::vector<double>{0.1 + 0.2, 1}), engine::Value(std::vector<double>{0.3, 1})));
  // Lengths must agree too; a matching beginning is not enough.
  EXPECT_FALSE(script::sameStoredValue(engine::Value(std::vector<double>{1}), engine::Value(std::vector<double>{1, 1})));
}

}  // namespace

namespace script_test {

// Bad commands are found before the first command runs, each with its own line.
TEST_F(RunnerTest, BadCommandsNameTheirLineBeforeAnythingRuns) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"tapp play", "unknown command 'tapp'"},
      {"wait -1", "bad time '-1'"},
      {"wait soon", "bad time 'soon'"},
      {"frames 1.5", "bad frame count"},
      {"launch again", "usage: launch [fresh]"},
      {"tap", "usage: tap NAME"},
      {"drag piece over 1", "usage: drag"},
      {"drag piece by 10", "usage: drag"},
      {"drag piece by 10 x", "bad distance"},
      {"touch began 1", "usage: touch"},
      {"touch began 1 2 id -1", "bad touch id"},
      {"shake sideways 3", "usage: shake"},
      {"shake leftright 0", "bad shake count"},
      {"accel 0 0 9", "bad reading"},
      {"key down ??", "bad key"},
      {"expect", "usage: expect WHAT"},
      {"expect smell roses", "unknown expectation 'smell'"},
      {"expect saved gold abc", "bad value 'abc'"},
      {"expect curtain ajar", "usage: expect curtain"},
      {"expect outcome gameDraw", "usage: expect outcome"},
      {"screenshot ../out.png", "relative path inside"},
      {"screenshot /tmp/out.png", "relative path inside"},
      {"screenshot shot.jpg", "end in .png"},
      {"needs ../../etc/passwd", "relative path inside"},
      {"wait until dawn", "usage: wait until"},
      {"answer isReview", "usage: answer"},
  };
  for (const auto& c : cases) {
    auto f = run(std::string("launch\n# a comment\n") + c.line + "\nwait 1\n");
    ASSERT_TRUE(f) << c.line;
    EXPECT_EQ(f->line, 3) << c.line;
    // This flag separates a script that cannot be understood from one that ran and failed.
    EXPECT_TRUE(f->badScript) << c.line;
    EXPECT_NE(f->reason.find(c.reason), std::string::npos) << c.line << " gave: " << f->reason;
    EXPECT_EQ(host.builds, 0) << c.line << ": the launch on line 1 must not have run";
  }
}

}  // namespace script_test
