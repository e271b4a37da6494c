// The play-script runner on a test scene: where touches land and why they cannot, ticks per
// command, time limits, the game clock, sounds and calls taken in order, services answers
// and notifications, saved values, fresh launches, screens and outcomes, exit codes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/display/stage.h"
#include "scene_host.h"

namespace script_test {

namespace fs = std::filesystem;
using engine::App;

// Drives the runner with short scripts against a scene built in memory. run() yields nothing when
// the script passes, or else a failure with its line, reason and flags; reason() yields just the
// text, empty on success. The host calls its scene function at every launch, so a test replaces
// that function before running to change what the script meets. Game time moves in ticks, 60 to a
// second, and the count starts again with each run.
TEST_F(RunnerTest, TouchesReachNamedNodesThroughRealHitTesting) {
  auto f = run(
      "launch\n"
      "tap play\n"     // a button: its face is hit, the button takes it
      "tap part\n"     // inside a touch group: the group takes it
      "tap half\n"     // half covered: lands on the uncovered half
      "press piece\n"
      "release\n"
      "expect call pay 1001\n");
  // The message is evaluated only when the assertion fails, so f is dereferenced only when it
  // holds a failure.
  ASSERT_FALSE(f) << f->line << ": " << f->reason;
  EXPECT_EQ(host.touches["group began"], 1);
  EXPECT_EQ(host.touches["group ended"], 1);
  EXPECT_EQ(host.touches["half began"], 1);
  EXPECT_EQ(host.touches["half ended"], 1);
  EXPECT_EQ(host.touches["piece began"], 1);
  EXPECT_EQ(host.touches["piece ended"], 1);
  // A tap is two ticks (began, then ended on the next); press and release one each.
  EXPECT_EQ(runner->ticks(), 8u);
}

TEST_F(RunnerTest, UnreachableTouchesFailWithTheReason) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"tap boxed", "boxed is covered by Quad \"lid\" at every point"},
      {"tap ghost", "ghost does not take touches (Sprite \"shy\" is not touchable)"},
      {"press nothere", "no visible nothere"},
      {"tap hiddenText", "no visible hiddenText"},
      {"tap far", "far is off the stage"},
      {"drag piece to nothere", "no visible nothere to drag to"},
      {"release", "no touch is pressed"},
      {"touch moved 5 5", "touch 0 is not down"},
  };
  for (const auto& c : cases) {
    auto f = run(std::string("launch\n") + c.line);
    ASSERT_TRUE(f) << c.line;
    // These lines parse well and can fail only once the scene exists, so they must not be reported
    // as script errors.
    EXPECT_FALSE(f->badScript) << c.line;
    EXPECT_NE(f->reason.find(c.reason), std::string::npos) << c.line << " gave: " << f->reason;
  }
  // Without a launch there is no stage to search, and that is reported before any lookup of the
  // name.
  EXPECT_EQ(reason("tap play"), "nothing is running yet (start with launch)");
}

TEST_F(RunnerTest, DragsMoveOneStepPerTick) {
  // The offset is relative: the piece starts at 400 300, and 30 -12 takes it to 430 288. The
  // second drag takes its end point from the target node instead.
  auto f = run(
      "launch\n"
      "drag piece by 30 -12 over 0.1\n"
      "expect position piece 430 288\n"
      "drag piece to score\n"
      "expect position piece 725 295\n");
  ASSERT_FALSE(f) << f->line << ": " << f->reason;
  // 6 steps over 0.1 s, 15 by default (0.25 s); each drag adds its began and ended tick.
  EXPECT_EQ(host.touches["piece moved"], 6 + 15);
  // 6 steps plus 2 make 8 ticks, and 15 plus 2 make 17.
  EXPECT_EQ(runner->ticks(), 8u + 17u);
}

TEST_F(RunnerTest, WaitsEndAtTheirLimitInGameTime) {
  auto f = run("launch\nwaitfor nosuch 0.5\n");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->reason, "no visible nosuch within 0.5 s");
  // 0.5 s at 60 ticks a second; the wait uses its whole limit and no more.
  EXPECT_EQ(runner->ticks(), 30u);

  f = run("launch\nwaitfor nosuch\n");
  ASSERT_TRUE(f);
  EXPECT_EQ(runner->ticks(), 600u);  // the default limit: 10 s

  // Nothing in the scene changes this state, so the wait below must run all its 60 ticks and then
  // describe what it still sees.
  host.curtainState = {true, false};
  f = run("launch\nwait until curtain open 1\n");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->reason, "the curtain was not open within 1 s (it is closing over the stage)");
  EXPECT_EQ(runner->ticks(), 60u);

  host.curtainState = {};
  EXPECT_EQ(reason("launch\nlevel Level1 1\n"), "the test scene has no levels");

  // A node that shows up during the 20th tick is found right after it.
  host.scene = [](App& app, SceneHost& h) {
    standardScene(app, h);
    // The counter is shared with the listener, which runs long after this function has returned; a
    // plain local captured by reference would dangle.
    auto frames = std::make_shared<int>(0);
    App* a = &app;
    app.stage().addEventListener(engine::events::kEnterFrame, [frames, a](engine::Event&) {
      // Equality and not >= places the node just once, though the listener goes on counting.
      if (++*frames == 20) place(a->stage(), std::make_shared<engine::Quad>(10, 10), "late", 0, 0);
    });
  };
  f = run("launch\nwaitfor late\nexpect visible late\nwaitfor late 0\n");
  ASSERT_FALSE(f) << f->reason;
  // Only the first wait spends ticks. The expect and the wait with limit 0 find the node already
  // there, so a zero limit still looks once.
  EXPECT_EQ(runner->ticks(), 20u);
}

TEST_F(RunnerTest, GameClockCountsTicksOverLaunches) {
  auto f = run("launch\nframes 30\nlaunch\nwait 0.5\n");
  ASSERT_FALSE(f) << f->reason;
  EXPECT_EQ(host.builds, 2);
  // 30 frames and 0.5 s are 60 ticks, or 1000 ms. The second launch does not set the clock back.
  EXPECT_DOUBLE_EQ(host.clock(), script::ScriptRunner::kClockStartMs + 1000);
}

TEST_F(RunnerTest, SoundsAndCallsAreTakenInOrder) {
  // Two taps give two sounds and two calls, and each expect takes one. The short name and the path
  // match the same sound, and after both are taken nosound holds. An argument matches with or
  // without quotes.
  auto f = run(
      "launch\n"
      "tap play\n"
      "tap play\n"
      "expect sound click\n"
      "expect sound UISound/click.mp3\n"
      "expect nosound click\n"
      "expect call pay 1001\n"
      "expect call pay \"1001\"\n");
  ASSERT_FALSE(f) << f->line << ": " << f->reason;

  f = run("launch\ntap play\nexpect sound click\nexpect sound click\n");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->line, 4);
  EXPECT_EQ(f->reason, "no sound click started since the last expect sound (started: nothing)");

  EXPECT_EQ(reason("launch\ntap play\nexpect nosound click\n"), "sound click started");
  EXPECT_EQ(reason("launch\ntap play\nexpect call pay 1002\n"),
            "no call pay with those arguments since the last expect call (calls: pay(\"1001\"))");
  // Without arguments the first expect accepts the call whatever was passed, and uses it up.
  EXPECT_EQ(reason("launch\ntap play\nexpect call pay\nexpect call pay\n"),
            "no call pay since the last expect call (calls: none)");
  // What happened before a relaunch is still there to expect.
  EXPECT_EQ(reason("launch\ntap play\nlaunch\nexpect sound click\nexpect call pay\n"), "");
}

TEST_F(RunnerTest, AnswersReachEveryLaunchAndNotificationsArriveInTheirTick) {
  // The answers are given before there is a game, so the runner has to keep them and hand them to
  // both launches.
  auto f = run(
      "answer getOnlineString open_share \"true\"\n"
      "answer isReview true\n"
      "answer isReview false\n"  // the later answer replaces the earlier one
      "launch\n"
      "launch\n"
      "notify pay success\n");
  ASSERT_FALSE(f) << f->reason;
  EXPECT_EQ(host.builds, 2);
  EXPECT_EQ(host.ext->call("getOnlineString", {sdk::ExtValue("open_share")}), sdk::ExtValue("true"));
  EXPECT_EQ(host.ext->call("isReview", {}), sdk::ExtValue(false));
  ASSERT_EQ(host.heard.size(), 1u);
  EXPECT_EQ(host.heard[0], std::make_pair(std::string("pay"), std::string("success")));
  // The notification has been heard by the end of the single tick that notify spends.
  EXPECT_EQ(runner->ticks(), 1u);
}

TEST_F(RunnerTest, SavedValuesCompareByType) {
  // The C++ type passed to set fixes the stored type: int32_t gives an Int and a double gives a
  // real. List elements are doubles, so 1 and 2.0 in the script both match.
  host.scene = [](App& app, SceneHost& h) {
    standardScene(app, h);
    h.store->set("gold", int32_t{100});
    h.store->set("volume", 0.5);
    h.store->set("name", "兔");
    h.store->set("levels", std::vector<double>{1, 2});
  };
  auto f = run(
      "launch\n"
      "expect saved gold 100\n"
      "expect saved volume 0.5\n"
      "expect saved name \"兔\"\n"
      "expect saved levels [1, 2.0]\n"
      "expect saved missing none\n");
  ASSERT_FALSE(f) << f->line << ": " << f->reason;
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"expect saved gold 100.0", "saved gold is Int 100, not real 100"},
      {"expect saved volume 1", "saved volume is real 0.5, not Int 1"},
      {"expect saved gold \"100\"", "saved gold is Int 100, not String \"100\""},
      {"expect saved levels [1]", "saved levels is list [1, 2], not list [1]"},
      {"expect saved missing false", "saved missing is none, not Bool false"},
  };
  // Equal numbers of different types must fail: 100 was saved as an Int, so 100.0 does not match
  // it.
  for (const auto& c : cases) EXPECT_EQ(reason(std::string("launch\n") + c.line), c.reason) << c.line;
}

TEST_F(RunnerTest, FreshLaunchEmptiesOnlyTheStore) {
  host.scene = [](App& app, SceneHost& h) {
    standardScene(app, h);
    // Each launch adds one to the saved count and flushes it, so the count shows whether a launch
    // kept the store or emptied it.
    h.store->setAndFlush("launches", int32_t{h.saved("launches").integer(0) + 1});
  };
  fs::path store = dir / "store";
  {
    // The inner block destroys this store before the runner opens the same folder.
    auto old = engine::KeyValueStore::open(store.string(), CONFIG::SAVE_ID);
    old->setAndFlush("launches", int32_t{5});
  }
  std::ofstream(store / "keep.txt") << "not the store's";
  // The 5 on disk becomes 6 on a plain launch. A fresh launch starts from nothing and gives 1, and
  // the next plain launch gives 2.
  auto f = run(
      "launch\n"
      "expect saved launches 6\n"
      "launch fresh\n"
      "expect saved launches 1\n"
      "launch\n"
      "expect saved launches 2\n");
  ASSERT_FALSE(f) << f->line << ": " << f->reason;
  EXPECT_TRUE(fs::exists(store / "keep.txt"));
}

TEST_F(RunnerTest, ScreensOutcomesToastsAndTheCurtain) {
  std::string outcome = "gameWin";
  // The outcome is captured by reference, so changing the string below changes what the next
  // launch builds.
  host.scene = [&outcome](App& app, SceneHost& h) {
    h.rootNode = std::make_shared<FakeScreen>("GameMain");
    app.stage().addChild(h.rootNode);
    h.rootNode->addChild(std::make_shared<FakeScreen>("GameStart"));
    if (!outcome.empty()) h.rootNode->addChild(std::make_shared<FakeOutcome>(outcome, "过关！"));
    auto hidden = std::make_shared<FakeScreen>("Hidden");
    // Added after the visible screens, so a search that ignored visibility would pick this one.
    hidden->setVisible(false);
    h.rootNode->addChild(hidden);
    h.curtainNode_ = std::make_shared<FakeScreen>("GameLoadingEffect");
    h.rootNode->addChild(h.curtainNode_);
    h.toastNode_ = std::make_shared<FakeScreen>("GameTips");
    h.rootNode->addChild(h.toastNode_);
  };
  host.toastText = "ok";
  // The curtain and the toast are added last, yet neither is taken for the current screen.
  auto f = run(
      "launch\n"
      "expect screen GameOverLayer\n"
      "expect outcome gameWin\n"
      "expect outcome gameWin \"过关！\"\n"
      "expect toast \"ok\"\n"
      "expect curtain open\n"
      "expect curtain idle\n");
  ASSERT_FALSE(f) << f->line << ": " << f->reason;

  EXPECT_EQ(reason("launch\nexpect outcome gameOver"), "the outcome is gameWin, not gameOver");
  EXPECT_EQ(reason("launch\nexpect outcome gameWin \"x\""), "the gameWin message is \"过关！\", not \"x\"");
  EXPECT_EQ(reason("launch\nexpect toast \"hi\""), "the toast says \"ok\", not \"hi\"");
  host.curtainState = {true, false};
  // The first expect passes in this state, so the reason comes from the second.
  EXPECT_EQ(reason("launch\nexpect curtain covering\nexpect curtain open"),
            "the curtain is closing over the stage, not open");
  // With an empty outcome the scene adds no outcome node, and GameStart becomes the current
  // screen.
  outcome.clear();
  host.toastText.reset();
  EXPECT_EQ(reason("launch\nexpect screen GameStart\nexpect screen Home"), "the screen is GameStart, not Home");
  EXPECT_EQ(reason("launch\nexpect outcome gameWin"), "no outcome is shown (the screen is GameStart)");
  EXPECT_EQ(reason("launch\nexpect toast \"hi\""), "no toast is shown");
  // This scene sets up no screens, which gets its own reason and not a mismatch of names.
  host.scene = standardScene;
  EXPECT_EQ(reason("launch\nexpect screen GameStart"), "the test scene has no screens");
}

TEST_F(RunnerTest, TextsAndVisibility) {
  EXPECT_EQ(reason("launch\nexpect text score \"12\"\nexpect visible score\nexpect hidden hiddenText\n"), "");
  EXPECT_EQ(reason("launch\nexpect text score \"13\""), "score shows \"12\", not \"13\"");
  // A field that is not visible counts as absent for expect text, whatever it holds.
  EXPECT_EQ(reason("launch\nexpect text hiddenText \"34\""), "no visible text field hiddenText");
  EXPECT_EQ(reason("launch\nexpect text piece \"1\""), "no visible text field piece");
  EXPECT_EQ(reason("launch\nexpect hidden score"), "score is visible");
}

TEST_F(RunnerTest, KeysTextAndAccelerometerReachTheApp) {
  std::vector<std::string> keys, texts;
  std::vector<engine::AccelReading> readings;
  host.scene = [&](App& app, SceneHost& h) {
    standardScene(app, h);
    // The callbacks are set while the scene is built, so they are in place before the first key
    // command.
    app.onKey = [&keys](int code, bool down, bool*) { keys.push_back(std::to_string(code) + (down ? "+" : "-")); };
    app.onTextInput = [&texts](const std::string& t) { texts.push_back(t); };
    app.onAccelerometer = [&readings](const engine::AccelReading& r) { readings.push_back(r); };
  };
  auto f = run(
      "launch\n"
      "key press a\n"
      "key down back\n"
      "key up 16777238\n"
      "type \"你好 tovu\"\n"
      "shake leftright 3\n");
  ASSERT_FALSE(f) << f->reason;
  // A press sends down and up. The name back and the number 16777238 give the same code, so the
  // two lines make one matching pair.
  EXPECT_EQ(keys, (std::vector<std::string>{"65+", "65-", "16777238+", "16777238-"}));
  EXPECT_EQ(texts, std::vector<std::string>{"你好 tovu"});
  // Three side-to-side reversals, and the closing reading arrived before the command ended.
  int reversals = 0;
  float last = 0;
  for (const auto& r : readings) {
    // Weak readings are skipped without touching last, so a pass through zero between two swings
    // neither counts nor hides the change of sign.
    if (std::abs(r.x) < 0.2f) continue;
    // The first strong reading has nothing to compare with. Signs +, -, +, - therefore give three
    // reversals.
    if (last != 0 && (r.x > 0) != (last > 0)) ++reversals;
    last = r.x;
  }
  EXPECT_EQ(reversals, 3);
  ASSERT_FALSE(readings.empty());
  EXPECT_EQ(readings.back().x, 0);

  // The lambda goes on adding to the same vector, so the shake must be cleared before the jolt is
  // judged.
  readings.clear();
  ASSERT_FALSE(run("launch\njolt\naccel 0.6 0 -0.8\n"));
  bool jolted = false;
  // The jolt is short, so one strong z reading anywhere is enough; the last reading belongs to the
  // accel command.
  for (const auto& r : readings) jolted |= r.z >= 3;
  EXPECT_TRUE(jolted);
  ASSERT_FALSE(readings.empty());
  EXPECT_FLOAT_EQ(readings.back().x, 0.6f);
  EXPECT_FLOAT_EQ(readings.back().z, -0.8f);
}

TEST_F(RunnerTest, ScreenshotsNeedGLAndNeedsSkips) {
  EXPECT_EQ(reason("launch\nscreenshot out/a.png\n"), "screenshot needs GL, and this run has none");

  fs::create_directories(dir / "assets" / "ui");
  std::ofstream(dir / "assets" / "ui" / "here.png") << "x";
  // The run above has already launched, so the check below compares with this count and not with
  // zero.
  int builds = host.builds;
  auto f = run("needs ui/here.png\nneeds ui/here.png ui/gone.png\nlaunch\n");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->skipped);
  EXPECT_EQ(f->line, 2);
  EXPECT_EQ(f->reason, "asset ui/gone.png is missing from " + (dir / "assets").string());
  EXPECT_EQ(host.builds, builds);
}

// The command-line contract: exit codes and FILE:LINE: reason on stderr.
TEST_F(RunnerTest, ScriptFilesReportFileAndLine) {
  auto write = [&](const char* name, const char* text) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is used.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  // 0 is a pass, 1 a failed expectation, and 2 a script that cannot be parsed or read. A skip has
  // its own code. An unreadable file has no line number in its message.
  struct Case {
    std::string path;
    int code;
    std::string err;
  } cases[] = {
      {write("ok.play", "launch\ntap play\n"), 0, ""},
      {write("fails.play", "launch\n\nexpect visible nothere\n"), 1, ":3: no visible nothere\n"},
      {write("bad.play", "launch\nwiat 1\n"), 2, ":2: unknown command 'wiat'\n"},
      {write("skip.play", "needs gone.png\n"), script::kSkippedExit, ":1: skipped: asset gone.png is missing"},
      {(dir / "absent.play").string(), 2, ": cannot read the script\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    int code = script::runScriptFile(host, c.path, options());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code) << c.path;
    // A passing script must print nothing at all to stderr. For the others the path and the reason
    // must stand directly together, as in fails.play:3: no visible nothere.
    if (c.err.empty()) EXPECT_EQ(err, "") << c.path;
    else EXPECT_NE(err.find(c.path + c.err), std::string::npos) << c.path << " gave: " << err;
  }
}

}  // namespace script_test
