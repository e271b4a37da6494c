// The services bridge over a scripted extension: call names and argument order, answer
// fallbacks, notifications turned into events, and the shared extension context.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "sdk/ScriptedExtension.h"
#include "sdk/TovuSDK.h"

using sdk::ExtValue;
using sdk::ScriptedExtension;

namespace {

// Checks the services bridge from both ends: outgoing calls are read back from a scripted
// extension's record, and incoming notifications are queued with notify and handed out by
// TovuSDK::pump. The Bridge fixture holds the object made by create and a list to which one
// listener for each type in this table appends. Bridge state is static, so the fixture resets it
// before and after a test, and the extension has to be in place before create sets up the context.
// The tests outside the fixture do their own resets.
const std::vector<std::string> kEventTypes = {
    TovuSDKEvent::VIDEO_REWARD, TovuSDKEvent::VIDEO_ERROR,   TovuSDKEvent::VIDEO_START,      TovuSDKEvent::SHARE_SUCCESS,
    TovuSDKEvent::SHARE_ERROR,  TovuSDKEvent::RECOMMENDS,    TovuSDKEvent::PAY_SUCCESS,      TovuSDKEvent::PAY_ERROR,
    TovuSDKEvent::AD_SHOW,      TovuSDKEvent::AD_CLOSE,      TovuSDKEvent::AD_ERROR,         TovuSDKEvent::EXCHANGE_SUCCESS,
    TovuSDKEvent::EXCHANGE_ERROR, TovuSDKEvent::SOUND_CLOSE, TovuSDKEvent::SOUND_PLAY};

// An empty text and no data at all are kept apart, and the purchase tests need that: {"pay_error",
// ""} is not equal to {"pay_error", nullopt}.
struct Seen {
  std::string type;
  std::optional<std::string> data;
  bool operator==(const Seen&) const = default;
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages, where
// absent data shows as "none".
void PrintTo(const Seen& s, std::ostream* os) { *os << s.type << "/" << (s.data ? *s.data : "none"); }

class Bridge : public ::testing::Test {
 protected:
  // The raw pointer has to be taken before the move, which empties the unique_ptr. Installing the
  // extension after create would be too late, because a swap is ignored once the context is set
  // up.
  void SetUp() override {
    TovuSDK::resetForTests();
    auto e = std::make_unique<ScriptedExtension>();
    ext = e.get();
    TovuSDK::useExtension(std::move(e));
    bridge = TovuSDK::create();
    listen(*bridge, seen);
  }
  void TearDown() override { TovuSDK::resetForTests(); }

  // The handlers keep a reference to the vector, so it must outlive every delivery made to this
  // bridge.
  static void listen(TovuSDK& b, std::vector<Seen>& into) {
    for (const auto& t : kEventTypes)
      b.addEventListener(t, [&into](const TovuSDKEvent& e) { into.push_back({e.type, e.targetData}); });
  }
  // Returns a copy, while the member stays filled, so a test can ignore the result and look at
  // seen afterwards.
  std::vector<Seen> deliver(const std::string& code, const std::string& level) {
    seen.clear();
    ext->notify(code, level);
    TovuSDK::pump();
    return seen;
  }

  // Not owned: TovuSDK holds the extension after useExtension, so this pointer must not be used
  // once TovuSDK has been reset.
  ScriptedExtension* ext = nullptr;
  std::shared_ptr<TovuSDK> bridge;
  std::vector<Seen> seen;
};

TEST_F(Bridge, EachOperationSendsItsCallWithArgumentsInOrder) {
  struct Case {
    std::function<void(TovuSDK&)> op;
    std::string name;
    std::vector<ExtValue> args;
  };
  // Missing share arguments do not all travel alike: a nullopt content goes out as an empty
  // ExtValue, but the omitted fifth argument goes out as "". getOnlineString sends just the key,
  // since the default is applied on this side, and setVideoButtonUse(false) passes its false on
  // without negating it.
  const std::vector<Case> cases = {
      {[](TovuSDK& s) { s.init(); }, "init", {}},
      {[](TovuSDK& s) { s.showAd(); }, "showInterstitial", {}},
      {[](TovuSDK& s) { s.showVideoAd(); }, "showVideoAd", {}},
      {[](TovuSDK& s) { s.review(); }, "review", {}},
      {[](TovuSDK& s) { s.review(true); }, "reviewFromTips", {}},
      {[](TovuSDK& s) { s.pay("1002"); }, "pay", {"1002"}},
      {[](TovuSDK& s) { s.log("line"); }, "sendLog", {"line"}},
      {[](TovuSDK& s) { s.share("t", "c", "i", "p", "w"); }, "share", {"t", "c", "i", "p", "w"}},
      {[](TovuSDK& s) { s.share("t", std::nullopt, "i", "p"); }, "share", {"t", {}, "i", "p", ""}},
      {[](TovuSDK& s) { s.showBannerFromTop(); }, "showBanner", {"top"}},
      {[](TovuSDK& s) { s.showBannerFromBottom(); }, "showBanner", {"bottom"}},
      {[](TovuSDK& s) { s.exit(); }, "exit", {}},
      {[](TovuSDK& s) { s.gameWin("Level3"); }, "gameWin", {"Level3"}},
      {[](TovuSDK& s) { s.gameOver("Level4"); }, "gameOver", {"Level4"}},
      {[](TovuSDK& s) { s.exchange(); }, "exchangeMenu", {}},
      {[](TovuSDK& s) { s.exchange("ABC"); }, "exchange", {"ABC"}},
      {[](TovuSDK& s) { s.setVideoButtonUse(false); }, "hideVideoButton", {false}},
      {[](TovuSDK& s) { s.openWebPage("file:///a/1.html"); }, "openWebPage", {"file:///a/1.html"}},
      {[](TovuSDK& s) { s.getOnlineString("k", "d"); }, "getOnlineString", {"k"}},
      {[](TovuSDK& s) { s.cheakApp("pkg"); }, "cheakApp", {"pkg"}},
      {[](TovuSDK& s) { s.doExtendsFunc("a", true); }, "extendsFunc", {"a", true}},
      {[](TovuSDK& s) { s.doExtendsFunc("1", "2", "3", "4", "5", "6", "7"); },
       "extendsFunc", {"1", "2", "3", "4", "5", "6", "7"}},
  };
  for (const auto& c : cases) {
    // Emptying the record for each case lets the size check prove that one operation sends exactly
    // one call. It is an ASSERT because the next lines read entry 0.
    ext->clearCalls();
    c.op(*bridge);
    ASSERT_EQ(ext->calls().size(), 1u) << c.name;
    EXPECT_EQ(ext->calls()[0].name, c.name);
    EXPECT_EQ(ext->calls()[0].args, c.args) << c.name;
  }
}

// One and eight arguments are the nearest counts outside the range, and both are refused with a
// log line, not an exception.
TEST_F(Bridge, DoExtendsFuncOutsideTwoToSevenArgumentsSendsNothing) {
  engine::LogCapture cap;
  bridge->doExtendsFunc("only");
  bridge->doExtendsFunc("1", "2", "3", "4", "5", "6", "7", "8");
  EXPECT_TRUE(ext->calls().empty());
  EXPECT_TRUE(cap.contains("2 to 7"));
}

TEST_F(Bridge, QueryAnswersAndTheirFallbacks) {
  struct Case {
    ExtValue answer;
    std::optional<std::string> withDefault, withoutDefault;
  };
  // An empty text, no value and a value of another type all count as no answer, so the caller's
  // default is used, or nullopt if there is none. The text "0" is a real answer and comes back
  // unchanged with or without a default.
  const std::vector<Case> online = {
      {"", "d", std::nullopt},
      {{}, "d", std::nullopt},
      {"0", "0", "0"},
      {"on", "on", "on"},
      {true, "d", std::nullopt},  // not a text
  };
  for (const auto& c : online) {
    ext->answer("getOnlineString", "k", c.answer);
    EXPECT_EQ(bridge->getOnlineString("k", "d"), c.withDefault) << c.answer.describe();
    EXPECT_EQ(bridge->getOnlineString("k"), c.withoutDefault) << c.answer.describe();
  }

  // Only a boolean true means yes. The text "true" reads as false, as does a missing answer.
  const std::vector<std::pair<ExtValue, bool>> flags = {{true, true}, {false, false}, {"true", false}, {{}, false}};
  for (const auto& [answer, expected] : flags) {
    ext->answer("isReview", answer);
    ext->answer("cheakApp", "pkg", answer);
    EXPECT_EQ(bridge->isReview(), expected) << answer.describe();
    EXPECT_EQ(bridge->cheakApp("pkg"), expected) << answer.describe();
  }

  ext->answer("getChannel", "play");
  EXPECT_EQ(bridge->getChannel(), "play");
  // With the context open, an answer that is not a text gives nullopt. The fixed channel name
  // belongs to the case where no context could be opened.
  ext->answer("getChannel", true);
  EXPECT_EQ(bridge->getChannel(), std::nullopt);
}

TEST_F(Bridge, NotificationsBecomeEvents) {
  using V = std::vector<Seen>;
  struct Case {
    std::string code, level;
    V expected;
  };
  const std::string json = R"({"data":[{"value":10}]})";
  // The fallbacks differ by code: an empty video level counts as a start, and a share level such
  // as "cancel" counts as an error. The sound levels raise no event here, although the listeners
  // cover both sound types.
  const std::vector<Case> cases = {
      {"recommends", "[{\"app\":1}]", {{"recommends", "[{\"app\":1}]"}}},
      {"showVideoAd", "success", {{"video_reward", ""}}},
      {"showVideoAd", "error", {{"video_error", ""}}},
      {"showVideoAd", "start", {{"video_start", ""}}},
      {"showVideoAd", "", {{"video_start", ""}}},
      {"share", "success", {{"share_success", ""}}},
      {"share", "error", {{"share_error", ""}}},
      {"share", "cancel", {{"share_error", ""}}},
      {"exchange", json, {{"exchange_success", json}}},
      {"exchange", "error", {{"exchange_error", ""}}},
      {"ad", "ad_show", {{"ad_show", ""}}},
      {"ad", "ad_close", {{"ad_close", ""}}},
      {"sound", "sound_close", {}},
      {"sound", "sound_play", {}},
      {"sound", "loud", {}},
      {"unknown", "success", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(deliver(c.code, c.level), c.expected) << c.code << "/" << c.level;
  // The mixer is a singleton that outlives this test and the sound cases have changed it, so full
  // volume is put back for later tests.
  engine::Mixer::instance().setGlobalVolume(1);
}

TEST_F(Bridge, PayOutcomeCarriesTheProductOnceThenNone) {
  // The bridge remembers the id from pay and spends it on the first outcome, so the first success
  // carries "1003" and the repeated one carries no data.
  bridge->pay("1003");
  EXPECT_EQ(deliver("pay", "success"), (std::vector<Seen>{{"pay_success", "1003"}}));
  EXPECT_EQ(deliver("pay", "success"), (std::vector<Seen>{{"pay_success", std::nullopt}}));

  // A level that is neither success nor error ends the purchase silently.
  bridge->pay("1001");
  EXPECT_TRUE(deliver("pay", "pending").empty());
  EXPECT_EQ(bridge->payCode(), std::nullopt);
  EXPECT_EQ(deliver("pay", "success"), (std::vector<Seen>{{"pay_success", std::nullopt}}));

  bridge->pay("1002");
  // A failed purchase reports "" instead of the product, yet it still uses up the remembered id.
  EXPECT_EQ(deliver("pay", "error"), (std::vector<Seen>{{"pay_error", ""}}));
  EXPECT_EQ(bridge->payCode(), std::nullopt);
}

TEST_F(Bridge, NotificationsArriveOnALaterPumpNeverDuringACall) {
  // An outcome the extension queues while answering a call waits for the next pump,
  // and one queued by a handler during delivery waits for the pump after that.
  ext->notify("share", "success");
  EXPECT_TRUE(seen.empty());
  // This handler listens for the success only, so the error it queues does not queue another.
  // Comparing the whole list after the first pump shows that the error was held back.
  bridge->addEventListener(TovuSDKEvent::SHARE_SUCCESS, [this](const TovuSDKEvent&) { ext->notify("share", "error"); });
  TovuSDK::pump();
  EXPECT_EQ(seen, (std::vector<Seen>{{"share_success", ""}}));
  TovuSDK::pump();
  EXPECT_EQ(seen.back(), (Seen{"share_error", ""}));
}

TEST_F(Bridge, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
  engine::LogCapture cap;
  bridge->addEventListener(TovuSDKEvent::VIDEO_REWARD, [](const TovuSDKEvent&) { throw std::runtime_error("boom"); });
  int after = 0;
  // Registered after the throwing handler, so a delivery in that order which stopped at the
  // exception would leave this count at 0.
  bridge->addEventListener(TovuSDKEvent::VIDEO_REWARD, [&](const TovuSDKEvent&) { ++after; });
  deliver("showVideoAd", "success");
  EXPECT_EQ(after, 1);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(cap.contains("boom"));
}

TEST_F(Bridge, OnlyTheFirstObjectOpensTheContextAndHearsNotifications) {
  std::vector<Seen> second;
  auto newer = TovuSDK::create();
  listen(*newer, second);
  // Two objects exist by now but a single id was opened, so the second create reused the context.
  EXPECT_EQ(ext->openedIds(), (std::vector<std::string>{"com.quillmere.ane.TovuSDKAne"}));

  // The newer object shares the context for calls, but events stay on the first one,
  // even when its creator has let go of it.
  newer->pay("1004");
  EXPECT_EQ(ext->count("pay"), 1u);
  // Watches the first object without owning it. After the reset below, it can only be alive if
  // something other than the fixture holds it.
  std::weak_ptr<TovuSDK> first = bridge;
  bridge.reset();
  ASSERT_FALSE(first.expired());
  deliver("share", "success");
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(second.empty());
}

TEST_F(Bridge, SoundNotificationsSetTheGlobalVolume) {
  auto& mixer = engine::Mixer::instance();
  mixer.setGlobalVolume(1);
  deliver("sound", "sound_close");
  EXPECT_EQ(mixer.globalVolume(), 0);
  // Sent while muted, so that an unknown level wrongly treated as sound_play would show up as a
  // volume of 1.
  deliver("sound", "whatever");
  EXPECT_EQ(mixer.globalVolume(), 0);
  deliver("sound", "sound_play");
  EXPECT_EQ(mixer.globalVolume(), 1);
}

TEST(BridgeWithoutExtension, SendsNothingAndGivesFixedAnswers) {
  for (bool scripted : {false, true}) {
    TovuSDK::resetForTests();
    ScriptedExtension* ext = nullptr;
    if (scripted) {
      // An extension that is there but cannot be opened behaves like none at all.
      auto e = std::make_unique<ScriptedExtension>();
      e->setAvailable(false);
      // These answers are chosen to differ from the fixed ones expected below (true and nullopt),
      // so any that got through the closed context would fail the test.
      e->answer("isReview", false);
      e->answer("getOnlineString", "x");
      ext = e.get();
      TovuSDK::useExtension(std::move(e));
    }
    auto b = TovuSDK::create();
    int events = 0;
    b->addEventListener(TovuSDKEvent::SHARE_SUCCESS, [&](const TovuSDKEvent&) { ++events; });
    EXPECT_FALSE(TovuSDK::contextOpen());
    EXPECT_FALSE(TovuSDK::isSimulation());
    // The default is not used when the context is closed: the result is nullopt, not "true".
    EXPECT_EQ(b->getOnlineString("isVideo", "true"), std::nullopt);
    EXPECT_TRUE(b->isReview());
    EXPECT_FALSE(b->cheakApp("pkg"));
    EXPECT_EQ(b->getChannel(), "quill");
    b->pay("1001");
    b->showAd();
    TovuSDK::extension().notify("share", "success");
    TovuSDK::pump();
    EXPECT_EQ(events, 0);
    if (ext) {
      EXPECT_TRUE(ext->calls().empty());
    }
  }
  TovuSDK::resetForTests();
}

TEST(BridgeSetup, TheExtensionCannotBeSwappedOnceTheContextIsSetUp) {
  TovuSDK::resetForTests();
  TovuSDK::useExtension(TovuSDK::makeExtension("scripted"));
  auto b = TovuSDK::create();
  engine::LogCapture cap;
  TovuSDK::useExtension(TovuSDK::makeExtension("none"));
  EXPECT_EQ(TovuSDK::extension().kind(), "scripted");
  EXPECT_TRUE(cap.contains("ignored"));
  TovuSDK::resetForTests();

  // An unknown kind does not fail but falls back to the "none" extension.
  EXPECT_EQ(TovuSDK::makeExtension("bogus")->kind(), "none");
}

}  // namespace
