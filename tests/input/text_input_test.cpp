/*
 * Checks the text box from injected input to its contents. Text, keys and touches are queued on a
 * headless app and delivered by tick(); the installed routing hands them to the focused box, which
 * filters each character, applies the length limit and raises a change event. Focus and the
 * platform hook are static, shared by all boxes, so the fixture sets the hook before each test and
 * clears it afterwards. Routing has to be installed on an app before typing can reach a box.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/input/text_input.h"
#include "engine/platform/app.h"
#include "engine/platform/keys.h"

using namespace engine;

namespace {

TEST(CharFilter, PatternsOfRangesAndSingleCharacters) {
  struct Case {
    const char* pattern;
    char32_t c;
    bool allowed;
  };
  // A hyphen between two characters makes a range, so "0-9 a-zA-Z" refuses the hyphen itself. At
  // either end of the pattern, or after a backslash, it stands for itself. An empty pattern lets
  // everything through.
  const Case cases[] = {
      {"0-9 a-zA-Z", U'0', true},  {"0-9 a-zA-Z", U'9', true},  {"0-9 a-zA-Z", U' ', true},
      {"0-9 a-zA-Z", U'q', true},  {"0-9 a-zA-Z", U'Q', true},  {"0-9 a-zA-Z", U'-', false},
      {"0-9 a-zA-Z", U'!', false}, {"0-9 a-zA-Z", U'中', false}, {"0-9 a-zA-Z", U'\t', false},
      {"0-9a-z", U' ', false},     {"\\-_", U'-', true},       {"\\-_", U'_', true},
      {"\\-_", U'A', false},       {"-a", U'-', true},         {"a-", U'-', true},
      {"a-", U'b', false},         {"一-龥", U'中', true},       {"一-龥", U'a', false},
      {"", U'%', true},            {"a\\\\", U'\\', true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.pattern << "\" char " << static_cast<uint32_t>(c.c));
    EXPECT_EQ(CharFilter::parse(c.pattern).allows(c.c), c.allowed);
  }
}

TEST(CharFilter, BackwardsRangeIsLoggedAndLeftOut) {
  LogCapture cap;
  // Only the faulty range "z-a" is dropped; the "0" after it still counts.
  CharFilter f = CharFilter::parse("z-a0");
  EXPECT_TRUE(cap.contains("runs backwards"));
  EXPECT_FALSE(f.allows(U'm'));
  EXPECT_TRUE(f.allows(U'0'));
}

// A focused code box on a headless app's stage with routing in place; records the platform
// hook and change events.
class CodeBox : public testing::Test {
 protected:
  void SetUp() override {
    TextInput::setPlatformTextInputHook([this](bool on) { hook.push_back(on); });
    installTextInputRouting(*app);
    box = makeBox();
    // With its size of 300 by 40 the box covers x 100 to 400 and y 200 to 240, which the taps in
    // the focus test rely on.
    box->setPosition(100, 200);
    app->stage().addChild(box);
    box->addEventListener(TextInput::kChangeEvent, [this](Event&) { ++changes; });
  }
  // The hook captures this fixture, and the vector it writes to is destroyed before the box and
  // the app, so it must be gone by then.
  void TearDown() override { TextInput::setPlatformTextInputHook({}); }

  // The box comes back unplaced and without a listener; each caller adds it to the stage, without
  // which it cannot take focus.
  static std::shared_ptr<TextInput> makeBox() {
    TextFormat fmt;
    fmt.size = 24;
    fmt.hAlign = HAlign::Left;
    auto b = std::make_shared<TextInput>(300, 40, fmt);
    b->setRestrict("0-9 a-zA-Z");
    b->setMaxChars(12);
    return b;
  }
  // The whole string arrives in one tick, so a call raises at most one change event.
  void type(const std::string& s) {
    app->injectText(s);
    app->tick();
  }
  // Press and release both reach onKey, so one call means two handler calls.
  void key(int code) {
    app->injectKey(code, true);
    app->injectKey(code, false);
    app->tick();
  }
  void tap(float x, float y) {
    app->injectTouch(1, TouchPhase::Began, x, y);
    app->injectTouch(1, TouchPhase::Ended, x, y);
    app->tick();
  }

  std::unique_ptr<App> app = App::create({.mode = App::Mode::Headless, .gl = false});
  std::shared_ptr<TextInput> box;
  std::vector<bool> hook;
  int changes = 0;
};

TEST_F(CodeBox, EachTypedCharacterIsFilteredAndLimitedOnItsOwn) {
  struct Case {
    std::string typed;
    std::string text;  // box text afterwards, starting empty each time
  };
  const Case cases[] = {
      {"AB12 cd34 EF", "AB12 cd34 EF"},       // twelve: all in
      {"AB12 cd34 EFG", "AB12 cd34 EF"},      // the thirteenth is refused
      {"AB-CD!", "ABCD"},                     // punctuation refused, the rest kept in order
      {"兑换码", ""},                          // Chinese refused by this filter
      {"a中b文c", "abc"},
      {"1234567890abcdef", "1234567890ab"},
      {"ok\n\tgo", "okgo"},                   // control characters never go in
      {"A\xC3(B\xFF" "C", "A(BC"},            // broken UTF-8 dropped ("(" is refused anyway)
  };
  box->focus();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    box->setText("");
    // This filter lets "(" in, so the case shows that the stray byte 0xC3 is dropped without
    // taking the "(" behind it along. With 0xFF dropped as well, "A(BC" is left.
    if (c.typed.find('\xC3') != std::string::npos) box->setRestrict("A-C(");
    else box->setRestrict("0-9 a-zA-Z");
    changes = 0;
    type(c.typed);
    EXPECT_EQ(box->text(), c.text);
    // One event for the whole string, however many characters got in, and none when all were
    // refused.
    EXPECT_EQ(changes, c.text.empty() ? 0 : 1);
  }
  // Once full, further typing changes nothing and raises no event.
  box->setRestrict("0-9 a-zA-Z");
  box->setText("");
  type("AAAAAAAAAAAA");
  changes = 0;
  type("B");
  type("CD");
  EXPECT_EQ(box->text(), "AAAAAAAAAAAA");
  EXPECT_EQ(changes, 0);
}

TEST_F(CodeBox, LengthCountsCharactersNotBytes) {
  // With no filter, only the limit of 3 can refuse anything: the four characters are 12 bytes in
  // UTF-8, and three of them, 9 bytes, stay.
  box->setRestrict("");
  box->setMaxChars(3);
  box->focus();
  type("中文字符");
  EXPECT_EQ(box->text(), "中文字");
  EXPECT_EQ(box->length(), 3);
  key(keys::kBackspace);
  EXPECT_EQ(box->text(), "中文");
  type("é");
  EXPECT_EQ(box->text(), "中文é");
}

TEST_F(CodeBox, BackspaceRemovesTheLastCharacterAndIsConsumed) {
  bool sawPrevented = false;
  int gameKeys = 0;
  // The routed handler is taken out and called first by the wrapper, because the prevented flag
  // can only be read once routing has had its turn.
  auto routed = std::move(app->onKey);
  app->onKey = [&](int code, bool down, bool* prevented) {
    if (routed) routed(code, down, prevented);
    if (code == keys::kBackspace && down) sawPrevented = *prevented;
    ++gameKeys;
  };
  box->focus();
  type("AB");
  changes = 0;
  key(keys::kBackspace);
  EXPECT_EQ(box->text(), "A");
  EXPECT_TRUE(sawPrevented);
  key(keys::kBackspace);
  key(keys::kBackspace);  // on an empty box: nothing happens
  EXPECT_EQ(box->text(), "");
  // Two of the three presses removed something; the one on the empty box raised no event.
  EXPECT_EQ(changes, 2);
  // Three keys, each down and up: a key the box consumes still reaches the handler around it.
  EXPECT_EQ(gameKeys, 6);

  box->blur();
  box->setText("XY");
  key(keys::kBackspace);  // not focused: not for the box
  EXPECT_EQ(box->text(), "XY");
  EXPECT_FALSE(sawPrevented);
}

TEST_F(CodeBox, TapFocusesAndFocusMovesBetweenBoxes) {
  type("LOST");  // nothing focused yet
  EXPECT_EQ(box->text(), "");
  tap(50, 50);
  EXPECT_FALSE(box->hasFocus());
  tap(150, 220);
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(TextInput::focused(), box);
  EXPECT_EQ(hook, std::vector<bool>{true});
  EXPECT_TRUE(box->caret().visible());
  type("OK");
  EXPECT_EQ(box->text(), "OK");

  auto other = makeBox();
  other->setPosition(100, 400);
  app->stage().addChild(other);
  tap(120, 410);
  EXPECT_TRUE(other->hasFocus());
  EXPECT_FALSE(box->hasFocus());
  EXPECT_FALSE(box->caret().visible());
  EXPECT_EQ(hook, std::vector<bool>{true});  // typing stays on while focus moves
  type("2");
  EXPECT_EQ(other->text(), "2");
  EXPECT_EQ(box->text(), "OK");
  // Only now is no box focused, so the hook is told to switch typing off.
  other->blur();
  EXPECT_EQ(hook, (std::vector<bool>{true, false}));
  EXPECT_EQ(TextInput::focused(), nullptr);
}

TEST_F(CodeBox, FocusEndsWhenTheBoxLeavesTheStage) {
  enum How { Removed, Disposed, RemovedAndDestroyed, ListenersStripped };
  for (How how : {Removed, Disposed, RemovedAndDestroyed, ListenersStripped}) {
    SCOPED_TRACE(how);
    hook.clear();
    // Only the first way keeps the box for the next round; after the others a new one is made
    // here.
    if (!box) box = makeBox();
    app->stage().addChild(box);
    box->focus();
    ASSERT_TRUE(box->hasFocus());
    // A weak reference, so that this check does not itself keep the destroyed box alive.
    std::weak_ptr<TextInput> weak = box;
    switch (how) {
      case Removed: box->removeFromParent(); break;
      case Disposed: box->removeFromParent(true); break;
      case RemovedAndDestroyed: box->removeFromParent(); box.reset(); break;
      // Stripping the box's listeners first shows that losing focus does not depend on any
      // listener that call removes.
      case ListenersStripped: box->removeEventListeners(); box->removeFromParent(); break;
    }
    type("AB");
    key(keys::kBackspace);
    EXPECT_EQ(TextInput::focused(), nullptr);
    // Exactly one on and one off per round, whichever way the box left.
    EXPECT_EQ(hook, (std::vector<bool>{true, false}));
    if (auto b = weak.lock()) {
      EXPECT_FALSE(b->hasFocus());
      EXPECT_EQ(b->text(), "");
    }
    if (how != Removed) box.reset();
  }
  LogCapture cap;
  auto loose = makeBox();
  loose->focus();
  EXPECT_FALSE(loose->hasFocus());
  EXPECT_TRUE(cap.contains("not on the stage"));
}

TEST_F(CodeBox, SetTextIsProgrammaticNoEventNoFilter) {
  // The default filter would refuse both "-" and "!" if they were typed.
  box->setText("a-b!");
  EXPECT_EQ(box->text(), "a-b!");
  EXPECT_EQ(box->field().text(), "a-b!");
  EXPECT_EQ(changes, 0);
}

TEST_F(CodeBox, CaretFollowsTheTextAndBlinksOnFrameTimeEvenWithAFrozenClock) {
  // The juggler stands still for the whole test, so a caret driven by it would never blink.
  app->juggler().setTimeScale(0);
  EXPECT_FALSE(box->caret().visible());
  box->focus();
  float start = box->caret().x();
  type("AB");
  float afterAB = box->caret().x();
  EXPECT_GT(afterAB, start);
  type(" ");
  EXPECT_GT(box->caret().x(), afterAB);  // a trailing space moves it too
  EXPECT_GT(box->caret().height(), 0);

  // Typing left it on (the typing tick counts as the first of the half second): off after
  // 30 ticks, on again after 60.
  std::vector<bool> seen{true};
  // seen[0] is the state after the typing tick, which is tick 1 of the blink, so seen[i] belongs
  // to tick i + 1. Tick 30 turns the caret off at seen[29], and tick 60 turns it on again at
  // seen[59].
  for (int i = 1; i <= 60; ++i) {
    app->tick();
    seen.push_back(box->caret().visible());
  }
  EXPECT_TRUE(seen[28]);
  EXPECT_FALSE(seen[29]);
  EXPECT_FALSE(seen[58]);
  EXPECT_TRUE(seen[59]);
  box->blur();
  app->tick();
  EXPECT_FALSE(box->caret().visible());
}

TEST(TextInputRouting, ChainsPreviousHandlersAndInstallsOnce) {
  auto app = App::create({.mode = App::Mode::Headless, .gl = false});
  std::vector<std::string> gameText;
  // Set before the routing goes in, since routing chains the handler it finds at that moment.
  app->onTextInput = [&](const std::string& s) { gameText.push_back(s); };
  installTextInputRouting(*app);
  LogCapture cap;
  // The second call must only log. If it wrapped the handlers again, one typed "x" would enter the
  // box twice.
  installTextInputRouting(*app);
  EXPECT_TRUE(cap.contains("already installed"));
  auto box = std::make_shared<TextInput>(100, 30);
  app->stage().addChild(box);
  box->focus();
  app->injectText("x");
  app->tick();
  EXPECT_EQ(box->text(), "x");  // once, not twice
  EXPECT_EQ(gameText, std::vector<std::string>{"x"});
}

}  // namespace
