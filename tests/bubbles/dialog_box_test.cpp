// Typed speech bubbles: typing pace, stay and fade, the first-bubble wait, the typing sound,
// tap to continue, queued messages, mirroring and sizing, bad input and plain fallbacks.
#include <gtest/gtest.h>

#include <cmath>

#include "bubble_fixture.h"
#include "engine/core/log.h"
#include "engine/display/image.h"
#include "game/utils/DialogBox.h"

using namespace engine;

namespace {

// Shared helpers for the typed-bubble tests. Unless a test passes its own level, each bubble made
// here is hosted by the fixture's level, which decides the first-bubble wait and supplies the
// frame counter.
struct DialogBoxTest : BubbleFixture {
  // Attaches the host before returning, so a bubble knows its wait even before it joins a parent;
  // the tests read delay on bubbles that are not added yet. A null host means the fixture's level.
  std::shared_ptr<DialogBox> bubble(const std::string& message, FakeLevel* host = nullptr) {
    auto b = std::make_shared<DialogBox>(message);
    b->setHost(DialogHost::of(host ? host : level.get()));
    return b;
  }
  // Ticks until the bubble has nothing left to type (at most `limit` frames).
  void typeAll(DialogBox& b, int limit = 600) {
    // The limit keeps a bubble that stops typing from hanging the run. The ASSERT after the loop
    // leaves just this helper, not the calling test, so the caller still runs on after a failure.
    for (int i = 0; i < limit && !b.untyped().empty(); ++i) tick();
    ASSERT_TRUE(b.untyped().empty());
  }
  // Copies the mixer's records of one kind in the order they were made, so a test can count plays
  // without tripping over other kinds of record.
  static std::vector<PlayRecord> records(PlayRecord::Kind kind) {
    std::vector<PlayRecord> out;
    for (const auto& r : Mixer::instance().records())
      if (r.kind == kind) out.push_back(r);
    return out;
  }
};

TEST_F(DialogBoxTest, TypesOnCounterMultiplesStaysASecondThenFadesAndLeavesOnce) {
  // With digOne false the bubble skips the 120-frame wait of a first bubble, so typing can start
  // at counter 3.
  level->digOne = false;
  level->gameTimeMath = 1;
  auto speaker = std::make_shared<Quad>(40, 80);
  speaker->setPosition(300, 400);
  level->addChild(speaker);
  auto b = bubble("早上好");  // three characters of three bytes each
  b->setSpeed(3).setTime(1);
  b->followTopOf(speaker, 0, -100);
  int outs = 0;
  b->onOut = [&] { ++outs; };
  level->addChild(b);

  std::vector<int> typedAt;
  std::vector<std::string> texts;
  int fadeStart = -1, outAt = -1;
  float alphaBefore = 1;
  // The bubble should leave at counter 78, so 200 rounds are ample; the cap ends the loop if onOut
  // does not come.
  for (int i = 0; i < 200 && outAt < 0; ++i) {
    const int counter = level->gameTimeMath;  // what the bubble sees in this frame
    const std::string before = b->txtField->text();
    // Sampled before the tick, so after the loop it holds the opacity from just before the frame
    // that called onOut.
    alphaBefore = b->alpha();
    tick();
    if (b->txtField->text() != before) {
      typedAt.push_back(counter);
      texts.push_back(b->txtField->text());
    }
    if (fadeStart < 0 && b->alpha() < 1) fadeStart = counter;
    if (fadeStart >= 0 && !outs) {
      // The first fading frame already shows 0.9: with fadeStart 69, counter 69 gives 1 - 0.1 * 1
      // and counter 73 gives 1 - 0.1 * 5 = 0.5.
      EXPECT_NEAR(b->alpha(), 1 - 0.1 * (counter - fadeStart + 1), 1e-4);
    }
    if (outs && outAt < 0) outAt = counter;
  }
  EXPECT_EQ(typedAt, (std::vector<int>{3, 6, 9}));
  // Each step must add a whole three-byte character. Cutting by bytes would give more steps and
  // broken text in between.
  EXPECT_EQ(texts, (std::vector<std::string>{"早", "早上", "早上好"}));
  EXPECT_EQ(fadeStart - 9, 60) << "stays 60 frames after the last character";
  ASSERT_GE(outAt, 0);
  EXPECT_EQ(b->alpha(), 0);
  EXPECT_GT(alphaBefore, 0) << "onOut comes in the frame the opacity reaches 0";
  EXPECT_EQ(b->parent(), nullptr);
  // Leaving the display tree is not enough: the level must also drop the bubble from its per-frame
  // list, or it would go on being called.
  EXPECT_TRUE(level->frameNodes.empty());
  // Extra frames after the exit would reveal a second onOut call.
  tick(10);
  EXPECT_EQ(outs, 1);
}

TEST_F(DialogBoxTest, OnlyTheFirstBubbleOfAFreshLevelWaitsTwoSeconds) {
  struct Case {
    const char* name;
    bool restarted;
    int wait;
  } cases[] = {{"fresh level", false, 120}, {"restarted level", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own level, because the first bubble uses up the wait and later ones on
    // the same level get 0.
    auto lvl = std::make_shared<FakeLevel>();
    // Must be set before the bubble gets its host, since the wait depends on it.
    lvl->restarted = c.restarted;
    Game::root->addChild(lvl);
    auto first = bubble("好", lvl.get());
    first->setSpeed(1);
    lvl->addChild(first);
    EXPECT_EQ(first->delay, c.wait);
    EXPECT_EQ(first->visible(), c.wait == 0);
    if (c.wait) {
      // Checks both sides of the limit: after 119 frames the bubble is still hidden, the 120th
      // shows it empty, and the 121st types the first character.
      tick(c.wait - 1);
      EXPECT_FALSE(first->visible());
      EXPECT_EQ(first->txtField->text(), "");
      tick();
      EXPECT_TRUE(first->visible());
      EXPECT_EQ(first->txtField->text(), "") << "nothing else in the frame the wait ends";
    }
    tick();
    EXPECT_EQ(first->txtField->text(), "好");
    auto second = bubble("二", lvl.get());
    // This bubble is not in the level yet, so its wait must already be settled by attaching the
    // host.
    EXPECT_EQ(second->delay, 0);
    EXPECT_TRUE(second->visible());
    lvl->removeFromParent();
  }
}

TEST_F(DialogBoxTest, TypingSoundLoadsOnFirstUseAndIsRegisteredOnlyWhileTyping) {
  writeTypingSound();
  Game::setEffectVolume(0.4);
  auto first = bubble("你好");  // fresh level: waits 120 frames; starts loading the sound
  first->setSpeed(2);
  first->pushMessage("再见");
  // Loading takes frames of its own. The bubble joins the level only afterwards, so the 120 ticks
  // below count its wait from a known start.
  tickUntil([&] { return assets->others().getSound("message") != nullptr; });
  level->addChild(first);
  EXPECT_EQ(first->typingSound(), nullptr) << "no sound while waiting";
  tick(120);
  ASSERT_TRUE(first->typingSound());
  // Keeps a reference of its own, so the channel can still be asked whether it plays after the
  // bubble has let go of it.
  auto channel = first->typingSound();
  EXPECT_TRUE(channel->playing());
  EXPECT_EQ(Game::_soundChannel, (std::vector<std::shared_ptr<SoundChannel>>{channel}));
  auto plays = records(PlayRecord::Kind::Play);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].sound, "UISound/message.mp3");
  EXPECT_EQ(plays[0].repeats, 999);
  EXPECT_NEAR(plays[0].volume, 0.4, 1e-6);

  typeAll(*first);
  // The sound outlasts the last character by one frame: it is still held when typing ends and is
  // released in the next tick.
  EXPECT_TRUE(first->typingSound());
  tick();
  EXPECT_FALSE(first->typingSound());
  EXPECT_FALSE(channel->playing());
  EXPECT_TRUE(Game::_soundChannel.empty());

  // The queued message types with the sound again.
  for (int i = 0; i < 100 && first->untyped().empty(); ++i) tick();
  // The loop above is needed because the first message stays for its time before the queued one
  // becomes the untyped text.
  ASSERT_EQ(first->untyped(), "再见");
  ASSERT_TRUE(first->typingSound());
  EXPECT_EQ(Game::_soundChannel.size(), 1u);
  typeAll(*first);
  tick();
  EXPECT_TRUE(Game::_soundChannel.empty());

  // A bubble taken away while typing takes its sound along.
  auto second = bubble("一二三四五六");
  level->addChild(second);
  // No tick has run since the bubble was added. The level's one wait went to the first bubble, so
  // this one starts typing, and sounding, at once.
  ASSERT_TRUE(second->typingSound());
  auto secondChannel = second->typingSound();
  second->removeFromParent();
  EXPECT_FALSE(secondChannel->playing());
  EXPECT_TRUE(Game::_soundChannel.empty());
  EXPECT_TRUE(std::find(level->frameNodes.begin(), level->frameNodes.end(), second) == level->frameNodes.end());
}

// The sound file is not written here, so loading fails: that must leave a log line and no Play
// record, while the text still types to its end.
TEST_F(DialogBoxTest, WithoutTheSoundFileItTypesSilently) {
  LogCapture cap;
  level->digOne = false;
  auto b = bubble("你好");
  level->addChild(b);
  EXPECT_TRUE(cap.contains("UISound/message.mp3"));
  typeAll(*b);
  EXPECT_EQ(b->txtField->text(), "你好");
  EXPECT_TRUE(records(PlayRecord::Kind::Play).empty());
  EXPECT_TRUE(Game::_soundChannel.empty());
}

TEST_F(DialogBoxTest, TapCompletesTheTextThenLetsTheBubbleGoOn) {
  loadArt();
  level->digOne = false;
  auto b = bubble("abcdef");
  // openTouch makes the bubble wait for a tap after typing instead of staying for a time, hence
  // the stay time of 0 below.
  b->setSpeed(5).openTouch();
  b->pushMessage("xy");
  level->addChild(b);
  ASSERT_TRUE(dynamic_cast<NineSlice*>(b->background()));
  ASSERT_TRUE(dynamic_cast<Clip*>(b->nextArrow()));
  EXPECT_EQ(b->getTime(), 0);

  touch(TouchPhase::Began, 10, 10);  // the field is still empty: ignored
  // One letter is there though the test called no tick(), so sending a touch lets a frame pass.
  // Had the touch counted, the whole text would show.
  EXPECT_EQ(b->txtField->text(), "a");
  touch(TouchPhase::Ended, 10, 10);
  EXPECT_FALSE(b->nextArrow()->visible());

  // The point lies outside the bubble, which is at most 265 wide here: a tap anywhere on the stage
  // counts.
  tap(700, 20);
  EXPECT_EQ(b->txtField->text(), "abcdef");
  EXPECT_TRUE(b->untyped().empty());
  EXPECT_TRUE(b->nextArrow()->visible());
  const float bw = b->background()->localBounds().width;
  // With the arrow showing, 35 is added to the text width, against 15 without it, and 100 is the
  // least width. Text 80 wide gives 115 and puts the arrow at 92; text 50 wide gives 100 and 77.
  EXPECT_FLOAT_EQ(bw, std::max(100.f, b->txtField->textBounds().width + 35));
  EXPECT_FLOAT_EQ(b->nextArrow()->x(), bw - 23);

  tick(100);  // waits for the tap, however long
  EXPECT_EQ(b->txtField->text(), "abcdef");
  EXPECT_EQ(b->alpha(), 1);

  touch(TouchPhase::Began, 5, 700);
  // Waiting for a tap holds for one message: the tap that moves on to the queue also clears the
  // flag.
  EXPECT_FALSE(b->touchNext);
  EXPECT_EQ(b->txtField->text(), "") << "the next message is typed from an empty field";
  EXPECT_EQ(b->untyped(), "xy");
  touch(TouchPhase::Ended, 5, 700);
  typeAll(*b);
  EXPECT_EQ(b->txtField->text(), "xy");
  tick();  // no second tap needed: the stay time is 0 now
  EXPECT_LT(b->alpha(), 1);
}

TEST_F(DialogBoxTest, QueuedMessagesFollowInTurnEachFromAnEmptyField) {
  level->digOne = false;
  auto b = bubble("一");
  // A stay of 0.1 seconds is 6 frames, so all three messages fit well within the 200 rounds below.
  b->setSpeed(1).setTime(0.1);
  b->pushMessage("二", "三");
  EXPECT_EQ(b->queued().size(), 2u);
  bool out = false;
  b->onOut = [&] { out = true; };
  level->addChild(b);
  // Starts with the empty field, so only changes are recorded. The empty entries expected between
  // messages mean the field is cleared in one frame and typed into in a later one; the last text
  // stays until the bubble has left.
  std::vector<std::string> shown{""};
  for (int i = 0; i < 200 && !out; ++i) {
    tick();
    if (b->txtField->text() != shown.back()) shown.push_back(b->txtField->text());
  }
  EXPECT_TRUE(out);
  EXPECT_EQ(shown, (std::vector<std::string>{"", "一", "", "二", "", "三"}));
  EXPECT_TRUE(b->queued().empty());
}

TEST_F(DialogBoxTest, HorizontalScaleMirrorsTheBackgroundOtherScalesAreIgnored) {
  auto b = std::make_shared<DialogBox>("hi");
  DisplayObject* bg = b->background();
  const float bw = bg->localBounds().width, bh = bg->localBounds().height;
  b->setScaleX(-1);
  EXPECT_TRUE(b->mirrored());
  EXPECT_EQ(bg->scaleX(), -1);
  // Mirroring moves the contents left by the background's width. With a width of 100 the text goes
  // from 5 to -95 and the arrow from 77 to -23.
  EXPECT_FLOAT_EQ(b->txtField->x(), -bw + 5);
  EXPECT_EQ(b->scaleX(), 1) << "the bubble itself is not flipped, so the text reads normally";
  b->openTouch();
  EXPECT_FLOAT_EQ(b->nextArrow()->x(), -23);

  // A uniform or vertical scale must change neither the bubble nor its background; only the sign
  // of the horizontal scale has a meaning here.
  b->setScale(2);
  b->setScaleY(3);
  EXPECT_EQ(b->scaleX(), 1);
  EXPECT_EQ(b->scaleY(), 1);
  EXPECT_EQ(bg->localBounds().height, bh);

  b->setScaleX(0);  // not positive: still mirrored
  EXPECT_TRUE(b->mirrored());
  b->setScaleX(1);
  EXPECT_EQ(bg->scaleX(), 1);
  EXPECT_FLOAT_EQ(b->txtField->x(), 5);
  EXPECT_FLOAT_EQ(b->nextArrow()->x(), bg->localBounds().width - 23);
}

TEST_F(DialogBoxTest, BackgroundFitsTheTypedTextWithinTheWrapWidth) {
  level->digOne = false;
  struct Case {
    const char* message;
  } cases[] = {{"好"}, {"这是一句很长很长的话，要在气泡里折成好几行才能放得下，再多写一点就更长了"}};
  // The single character tests the least size, the long sentence the wrapping. Text 20 wide gives
  // a background of 100; text 225 wide gives 240.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto b = bubble(c.message);
    b->setSpeed(1);
    level->addChild(b);
    typeAll(*b);
    Rect text = b->txtField->textBounds();
    Rect bg = b->background()->localBounds();
    EXPECT_LE(text.width, 230.f);
    EXPECT_FLOAT_EQ(b->txtField->boxWidth(), 230);
    EXPECT_FLOAT_EQ(bg.width, std::max(100.f, text.width + 15));
    EXPECT_FLOAT_EQ(bg.height, std::max(100.f, text.height));
    b->removeFromParent();
  }
}

TEST_F(DialogBoxTest, BadInputAndMissingArtFallBackWithALogLine) {
  level->digOne = false;
  struct Case {
    const char* name;
    std::function<void(DialogBox&)> setup;
    const char* logged;
    // Four characters in 4 frames means that a bad speed falls back to one character a frame; 12
    // allows three frames each at the speed the bubble starts with.
    int framesToType;  // at most
  } cases[] = {
      {"speed 0", [](DialogBox& b) { b.setSpeed(0); }, "typing speed 0", 4},
      {"negative speed", [](DialogBox& b) { b.setSpeed(-4); }, "typing speed -4", 4},
      {"stay time NaN", [](DialogBox& b) { b.setTime(std::nan("")); }, "stay time is not a number", 12},
      {"no arrow clip", [](DialogBox& b) { b.openTouch(); }, "no clip mc_next", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Capturing starts before the bubble is made, because the missing background picture is logged
    // during construction.
    LogCapture cap;
    auto b = bubble("四个字儿");
    EXPECT_TRUE(cap.contains("no picture s9_dialog_box"));
    EXPECT_TRUE(dynamic_cast<Quad*>(b->background()));
    c.setup(*b);
    EXPECT_TRUE(cap.contains(c.logged)) << testing::PrintToString(cap.lines());
    bool out = false;
    b->onOut = [&] { out = true; };
    level->addChild(b);
    tick(c.framesToType);
    EXPECT_EQ(b->txtField->text(), "四个字儿");
    // The openTouch case would wait for ever without this tap; the others leave when their stay
    // time is over.
    if (b->touchNext) tap(1, 1);
    for (int i = 0; i < 100 && !out; ++i) tick();
    EXPECT_TRUE(out);
  }
}

TEST_F(DialogBoxTest, WorksOutsideALevelFollowingItsSpeaker) {
  auto box = std::make_shared<Sprite>();
  Game::root->addChild(box);
  auto speaker = std::make_shared<Quad>(20, 20);
  speaker->setPosition(100, 300);
  box->addChild(speaker);
  auto b = std::make_shared<DialogBox>("嗯嗯", 240, 100, 0.5);
  b->followTopOf(speaker, 5, -10);
  // The bubble aims at the middle of the speaker's top edge plus the offset: 100 + 20 / 2 + 5 =
  // 115 and 300 - 10 = 290. After the move the same sum gives 215 and 240.
  EXPECT_FLOAT_EQ(b->x(), 115);
  EXPECT_FLOAT_EQ(b->y(), 290);
  bool out = false;
  b->onOut = [&] { out = true; };
  box->addChild(b);
  speaker->setPosition(200, 250);
  // There is no level to call the bubble each frame, so it has to follow and type by itself once
  // it is on the stage.
  tick();
  EXPECT_FLOAT_EQ(b->x(), 215);
  EXPECT_FLOAT_EQ(b->y(), 240);
  for (int i = 0; i < 200 && !out; ++i) tick();
  EXPECT_EQ(b->txtField->text(), "嗯嗯");
  EXPECT_TRUE(out);
  EXPECT_EQ(b->parent(), nullptr);
}

TEST_F(DialogBoxTest, AHostOverAGoneLevelDoesNothing) {
  auto lvl = std::make_shared<FakeLevel>();
  DialogHost host = DialogHost::of(lvl.get());
  // Frees the level while the host still refers to it. The host must then answer 0 and false,
  // which leaves a new bubble without a wait.
  lvl.reset();
  EXPECT_EQ(host.frameCounter(), 0);
  EXPECT_FALSE(host.takeFirstBubble());
  auto b = std::make_shared<DialogBox>("x");
  b->setHost(host);  // must not touch the freed level
  EXPECT_EQ(b->delay, 0);
}

}  // namespace
