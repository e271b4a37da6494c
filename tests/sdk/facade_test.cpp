// The service facade over a scripted extension and a real saved-state store: rewards,
// purchases, redemption codes, shares, the review flag and the interstitial frequency rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "CONFIG.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/display/sprite.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/GameTips.h"
#include "game/utils/TovuSDKConfig.h"
#include "log.h"
#include "sdk/ScriptedExtension.h"
#include "sdk/TovuSDK.h"

using sdk::ExtValue;
using sdk::ScriptedExtension;
using FrequencyCounter = TovuSDKConfig::FrequencyCounter;

namespace {

// Follows service notifications through the facade to what they change in the game: tips, gold,
// volumes, toasts and saved flags. SetUp clears the static state, opens an empty store, installs a
// scripted extension and only then calls onInit, which connects the facade to the bridge. From
// there deliver queues a notification and pumps it through, and the tests read the result from
// Game or from the extension's record of calls. The tests that do not use this fixture cover the
// facade with no extension and the frequency rule by itself.
class Facade : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAll();
    // Naming the folder after the running test keeps the tests' stores apart. It is removed before
    // use as well, because a run that broke off would leave its saved tips and gold behind.
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("sdk-store-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    Game::openStore(folder_.string());
    auto e = std::make_unique<ScriptedExtension>();
    ext = e.get();
    TovuSDK::useExtension(std::move(e));
    TovuSDKConfig::onInit();
  }
  // The reset comes first so that Game is shut down before the folder of its store is deleted.
  void TearDown() override {
    resetAll();
    std::filesystem::remove_all(folder_);
  }
  static void resetAll() {
    Game::shutdown();
    TovuSDKConfig::resetForTests();
    TovuSDK::resetForTests();
  }

  void deliver(const std::string& code, const std::string& level) {
    ext->notify(code, level);
    TovuSDK::pump();
  }
  // The last toast asked for since the previous call ("" for none).
  std::string toast() {
    std::string m = Game::_tips ? Game::_tips->message() : "";
    // Dropping the message keeps an old toast from satisfying a later check, which matters where a
    // test expects "" to show that nothing was shown.
    Game::_tips.reset();
    return m;
  }
  // Matches the whole line, not a part of it, so a bare label and the same label followed by data
  // are different lines.
  bool logged(const std::string& line) const {
    for (const auto& c : ext->callsNamed("sendLog"))
      if (c.args.size() == 1 && c.args[0].text() == line) return true;
    return false;
  }

  ScriptedExtension* ext = nullptr;
  std::filesystem::path folder_;
};

TEST_F(Facade, InitTwiceStillDeliversEveryOutcomeOnce) {
  // SetUp has already called onInit once, so this is the second call. The init call goes out
  // again, but the listeners must not be doubled.
  TovuSDKConfig::onInit();
  EXPECT_EQ(ext->count("init"), 2u);
  ASSERT_EQ(ext->callsNamed("hideVideoButton").size(), 2u);
  EXPECT_EQ(ext->last("hideVideoButton")->args, (std::vector<ExtValue>{false}));

  deliver("share", "success");
  // A new store starts with 3 tips and a share adds 1. If the second onInit had added a second
  // listener, this would be 5.
  EXPECT_EQ(Game::getTips(), 3 + 1);
  EXPECT_EQ(toast(), "分享成功");

  // Game log lines now go out through the bridge too.
  log("hello", 2);
  // The trailing space is part of the line: each logged value is followed by one.
  EXPECT_TRUE(logged("hello 2 "));
}

TEST_F(Facade, CompletedVideoGrantsTheOnlineRewardAndRestoresVolumes) {
  struct Case {
    ExtValue reward;
    int added;
  };
  // A fraction is cut, so "2.9" adds 2, and a text that is no number adds 0. An empty or missing
  // answer falls back to a reward of 3.
  const std::vector<Case> cases = {{"5", 5}, {"2.9", 2}, {"abc", 0}, {"", 3}, {{}, 3}};
  for (const auto& c : cases) {
    ext->answer("getOnlineString", "video_reward", c.reward);
    // Two different values, neither 0 nor 1, show that each volume returns to what it was and not
    // to some standard level.
    Game::setBGVolume(0.4);
    Game::setEffectVolume(0.7);
    const int before = Game::getTips();
    deliver("showVideoAd", "start");
    EXPECT_EQ(Game::getBGVolume(), 0);
    EXPECT_EQ(Game::getEffectVolume(), 0);
    deliver("showVideoAd", "success");
    EXPECT_EQ(Game::getTips() - before, c.added) << c.reward.describe();
    EXPECT_DOUBLE_EQ(Game::getBGVolume(), 0.4);
    EXPECT_DOUBLE_EQ(Game::getEffectVolume(), 0.7);
  }
}

TEST_F(Facade, BrokenOffVideoToastsAndRestoresVolumes) {
  Game::setBGVolume(0.5);
  Game::setEffectVolume(0.25);
  deliver("showVideoAd", "start");
  deliver("showVideoAd", "error");
  EXPECT_EQ(toast(), "未完整观看视频");
  EXPECT_DOUBLE_EQ(Game::getBGVolume(), 0.5);
  EXPECT_DOUBLE_EQ(Game::getEffectVolume(), 0.25);
  EXPECT_EQ(Game::getTips(), 3);
}

TEST_F(Facade, VideoOutcomeWithoutAStartLeavesVolumesAlone) {
  // No start came first, so no volumes were remembered, and the error must not restore anything
  // over this 0.6.
  Game::setBGVolume(0.6);
  deliver("showVideoAd", "error");
  EXPECT_DOUBLE_EQ(Game::getBGVolume(), 0.6);
}

TEST_F(Facade, SoundNotificationsLeaveTheSavedVolumesAlone) {
  // Sound notifications act on the mixer's global volume, a separate setting from these two. A
  // video start, by contrast, sets these two to 0 until its outcome arrives.
  Game::setBGVolume(0.3);
  Game::setEffectVolume(0.9);
  deliver("sound", "sound_close");
  EXPECT_EQ(engine::Mixer::instance().globalVolume(), 0);
  deliver("sound", "sound_play");
  EXPECT_EQ(engine::Mixer::instance().globalVolume(), 1);
  EXPECT_DOUBLE_EQ(Game::getBGVolume(), 0.3);
  EXPECT_DOUBLE_EQ(Game::getEffectVolume(), 0.9);
}

TEST_F(Facade, PurchasesGrantByTheRequestedProduct) {
  struct Case {
    std::string id;
    int gold;
  };
  // Products 1003 and 1005 also set flags and have their own tests, and the flags are checked to
  // be still false after this loop. The unknown id 7777 adds no gold, yet it is toasted and logged
  // as a success.
  for (const auto& c : std::vector<Case>{{"1001", 100}, {"1002", 800}, {"1004", 3500}, {"1006", 150}, {"7777", 0}}) {
    const int before = Game::readInt("gold");
    TovuSDKConfig::purchase(c.id);
    EXPECT_EQ(ext->last("pay")->args, (std::vector<ExtValue>{c.id}));
    deliver("pay", "success");
    EXPECT_EQ(Game::readInt("gold") - before, c.gold) << c.id;
    EXPECT_EQ(toast(), "购买成功");
    EXPECT_TRUE(logged("购买成功：" + c.id));
  }
  EXPECT_FALSE(Game::readBoolean("isBuyStrategy"));
  EXPECT_FALSE(Game::readBoolean("isBuyPackageGs"));

  // A second success without a new request grants the saved product again, and a failure nothing.
  TovuSDKConfig::purchase("1001");
  deliver("pay", "success");
  // The bridge gives out its product id once, so this success arrives without one and the facade
  // has to go by its own record.
  deliver("pay", "success");
  const int gold = Game::readInt("gold");
  deliver("pay", "error");
  EXPECT_EQ(toast(), "购买失败");
  EXPECT_EQ(Game::readInt("gold"), gold);
}

TEST_F(Facade, StrategyBoughtTwiceGrantsTwice) {
  for (int i = 0; i < 2; ++i) {
    TovuSDKConfig::purchase("1003");
    deliver("pay", "success");
  }
  // Two grants of 150 each: the flag set by the first purchase does not block the second.
  EXPECT_EQ(Game::readInt("gold"), 300);
  EXPECT_TRUE(Game::readBoolean("isBuyStrategy"));
}

TEST_F(Facade, ExpertPackageUnlocksEveryHintAndHidesItsButton) {
  auto button = std::make_shared<engine::Sprite>();
  Game::_gsBtn = button;
  // Just two entries, neither of them 3, so the check below shows that the list is replaced by a
  // full one of 24 and not merely raised where it had values.
  Game::save("tipsUnlockState", std::vector<double>{1, 2});
  TovuSDKConfig::purchase("1005");
  deliver("pay", "success");
  EXPECT_EQ(Game::readInt("gold"), 1500);
  EXPECT_TRUE(Game::readBoolean("isBuyPackageGs"));
  EXPECT_FALSE(button->visible());
  EXPECT_EQ(Game::read("tipsUnlockState"), engine::Value(std::vector<double>(24, 3.0)));
}

TEST_F(Facade, RedemptionAnswers) {
  deliver("exchange", R"({"data":[{"value":10}]})");
  EXPECT_EQ(Game::getTips(), 3 + 10);
  EXPECT_EQ(toast(), "成功兑换10个提示");
  EXPECT_TRUE(logged(R"(兑换{"data":[{"value":10}]})"));

  deliver("exchange", "error");
  EXPECT_EQ(toast(), "兑换失败");
  EXPECT_EQ(Game::getTips(), 13);
  // As logged compares whole lines, this shows that a failure logs the bare label with no answer
  // after it.
  EXPECT_TRUE(logged("兑换"));

  // Our reading of answers that are not quite what the extension promises.
  struct Case {
    std::string answer;
    int added;
  };
  // A number given as text is accepted, and only the first entry counts: 4.8 is cut to 4 and the
  // 100 after it is ignored. A huge value is capped at kMaxGrant.
  const std::vector<Case> lenient = {{R"({"data":[{"value":"7"}]})", 7},
                                     {R"({"data":[{"value":4.8},{"value":100}]})", 4},
                                     {R"({"data":[{"value":1e12}]})", TovuSDKConfig::kMaxGrant}};
  for (const auto& c : lenient) {
    const int before = Game::getTips();
    deliver("exchange", c.answer);
    EXPECT_EQ(Game::getTips() - before, c.added) << c.answer;
  }
}

TEST_F(Facade, MalformedRedemptionAnswersGrantNothing) {
  // The last answer is 70000 nested arrays, which could exhaust the stack of a parser that
  // recurses without a limit. It has to be refused like the others.
  const std::vector<std::string> answers = {
      "not json", "", "[1]", R"({"data":[]})", R"({"data":"x"})", R"({"data":[5]})",
      R"({"data":[{"v":1}]})", R"({"data":[{"value":"abc"}]})", R"({"data":[{"value":true}]})",
      std::string(70000, '['),
  };
  for (const auto& a : answers) {
    // A new capture for each answer, so that a line logged for an earlier one cannot satisfy the
    // check.
    engine::LogCapture cap;
    deliver("exchange", a);
    EXPECT_EQ(Game::getTips(), 3) << a.substr(0, 40);
    EXPECT_EQ(toast(), "") << a.substr(0, 40);
    EXPECT_TRUE(cap.contains("nothing granted")) << a.substr(0, 40);
  }
}

TEST_F(Facade, SharesSendTextTitleIconLinkAndPackage) {
  auto doc = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(doc->load_string(R"(<levels><level class="Level7" winShowOff="我把太阳射下来啦" winTitle=""
                                   help="白虎洞里好黑" helpTitle="救命"/></levels>)"));
  Game::initLevelConfig(doc);
  // The name matches the class attribute in the document above, and the win and help texts are
  // taken from that entry.
  auto level = std::make_shared<LevelRef>("Level7");
  Game::currentLevel = level;
  ext->answer("getOnlineString", "sharePath", "https://quillmere.example/s");

  struct Case {
    std::string state;
    ExtValue text, title;
  };
  // The empty winTitle is sent as it stands. The "tovu" state uses the CONFIG texts while no
  // online ones are set, and an unknown state still shares, with empty text and title.
  const std::vector<Case> cases = {
      {"win", "我把太阳射下来啦", ""},
      {"help", "白虎洞里好黑", "救命"},
      {"tovu", CONFIG::SHARE_CONTENT, CONFIG::SHARE_TITLE},
      {"other", "", ""},
  };
  for (const auto& c : cases) {
    TovuSDKConfig::share(c.state);
    ASSERT_TRUE(ext->last("share")) << c.state;
    EXPECT_EQ(ext->last("share")->args,
              (std::vector<ExtValue>{c.text, c.title, CONFIG::SHARE_ICON_URL, "https://quillmere.example/s", CONFIG::PKG}))
        << c.state;
  }

  ext->answer("getOnlineString", "shareTitle", "T");
  ext->answer("getOnlineString", "shareContext", "C");
  // The online title and text replace the constants, but an empty path counts as none, so the link
  // falls back to CONFIG::SHARE_URL.
  ext->answer("getOnlineString", "sharePath", "");
  TovuSDKConfig::share("tovu");
  EXPECT_EQ(ext->last("share")->args,
            (std::vector<ExtValue>{"C", "T", CONFIG::SHARE_ICON_URL, CONFIG::SHARE_URL, CONFIG::PKG}));

  // The bridge turns any share level but success into an error, so a cancelled share gets the
  // failure toast and no tip.
  deliver("share", "cancel");
  EXPECT_EQ(toast(), "分享失败");
  EXPECT_EQ(Game::getTips(), 3);
}

TEST_F(Facade, ALevelShareWithNoLevelPlayingIsSwallowed) {
  engine::LogCapture cap;
  TovuSDKConfig::share("win");
  EXPECT_EQ(ext->count("share"), 0u);
  EXPECT_TRUE(cap.contains("尝试调用share"));
}

TEST_F(Facade, RecommendationsNeedTheReviewFlagReadAsFalse) {
  ext->answer("getOnlineString", "isPushGames", "true");
  // Setting the answer is not enough: the facade goes by a stored flag, which changes only when
  // getReview asks the bridge.
  ext->answer("isReview", false);
  deliver("recommends", "[1]");
  EXPECT_EQ(TovuSDKConfig::getRecommendData(), "");  // the flag still reads true
  EXPECT_TRUE(logged("推荐墙数据"));

  // More than a check: this call refreshes the stored flag, and without it the next delivery would
  // be dropped like the first.
  EXPECT_FALSE(TovuSDKConfig::getReview());
  deliver("recommends", "[2]");
  EXPECT_EQ(TovuSDKConfig::getRecommendData(), "[2]");
  EXPECT_TRUE(logged("推荐墙数据[2]"));

  // Turning the online switch off also clears data kept earlier, so "[2]" does not survive this
  // delivery.
  ext->answer("getOnlineString", "isPushGames", "false");
  deliver("recommends", "[3]");
  EXPECT_EQ(TovuSDKConfig::_recommandData, "");
}

TEST_F(Facade, ReviewFlagKeepsItsOldValueWhenTheBridgeIsGone) {
  ext->answer("isReview", false);
  // This first read stores false. The same result after the reset must come from that stored
  // value, since a bridge without a context would answer true.
  EXPECT_FALSE(TovuSDKConfig::getReview());
  TovuSDKConfig::tovusdk.reset();
  EXPECT_FALSE(TovuSDKConfig::getReview());
  EXPECT_EQ(TovuSDKConfig::getChannel(), "quill");
  EXPECT_EQ(TovuSDKConfig::getOnlineString("isVideo", std::string("true")), std::nullopt);
}

TEST_F(Facade, WalkthroughPages) {
  // Levels count from 0 and pages from 1, so index 0 opens 1.html and index 23 opens 24.html.
  EXPECT_EQ(TovuSDKConfig::raidersAddress(0), "file:///android_asset/Raiders/1.html");
  TovuSDKConfig::openRaiders(TovuSDKConfig::raidersAddress(23));
  EXPECT_TRUE(logged("我要打开攻略好吗"));
  EXPECT_EQ(ext->last("openWebPage")->args, (std::vector<ExtValue>{"file:///android_asset/Raiders/24.html"}));
}

TEST(FacadeWithoutExtension, RestrictedModeAndNoInterstitials) {
  Game::shutdown();
  TovuSDKConfig::resetForTests();
  TovuSDK::resetForTests();
  const auto folder = std::filesystem::path(::testing::TempDir()) / "sdk-store-none";
  std::filesystem::remove_all(folder);
  Game::openStore(folder.string());
  TovuSDKConfig::onInit();
  EXPECT_EQ(TovuSDKConfig::getOnlineString("isShowLink", std::string("true")), std::nullopt);
  EXPECT_TRUE(TovuSDKConfig::getReview());
  EXPECT_EQ(TovuSDKConfig::getChannel(), "quill");
  // A frequency of 1 would make every action due, but with no context the default is not applied,
  // so there is no frequency and nothing is due.
  FrequencyCounter pauses("pauseHz", "1");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(pauses.stepAndShowAd());
  Game::shutdown();
  TovuSDKConfig::resetForTests();
  std::filesystem::remove_all(folder);
}

TEST(FrequencyRule, WhichActionsShowAnInterstitial) {
  struct Case {
    std::optional<std::string> hz;
    FrequencyCounter::Rule rule;
    std::vector<int> due;  // 1-based actions out of the first 7
  };
  using R = FrequencyCounter::Rule;
  // Spaces around a number are accepted, but "3x" is refused as a whole. Zero, empty, missing and
  // unreadable frequencies never come due. With a steady 3 both rules agree on actions 3 and 6,
  // the second because its count starts again after each hit.
  const std::vector<Case> cases = {
      {"1", R::EveryNth, {1, 2, 3, 4, 5, 6, 7}},
      {"3", R::EveryNth, {3, 6}},
      {" 2 ", R::EveryNth, {2, 4, 6}},
      {"0", R::EveryNth, {}},
      {"", R::EveryNth, {}},
      {std::nullopt, R::EveryNth, {}},
      {"often", R::EveryNth, {}},
      {"3x", R::EveryNth, {}},
      {"3", R::EqualsThenRestart, {3, 6}},
      {"1", R::EqualsThenRestart, {1, 2, 3, 4, 5, 6, 7}},
      {"0", R::EqualsThenRestart, {}},
  };
  for (const auto& c : cases) {
    // step is handed the frequency directly, so the key and default given here play no part.
    FrequencyCounter counter({}, "0", c.rule);
    std::vector<int> due;
    for (int i = 1; i <= 7; ++i)
      if (counter.step(c.hz)) due.push_back(i);
    EXPECT_EQ(due, c.due) << c.hz.value_or("none") << " rule " << static_cast<int>(c.rule);
  }
}

TEST_F(Facade, FrequencyCounterShowsTheInterstitialWhenDue) {
  // The online 2 wins over the default of 1: four taps are due at the second and fourth, giving 2
  // calls where the default would give 4.
  ext->answer("getOnlineString", "backToSelectHz", "2");
  FrequencyCounter menuTaps("backToSelectHz", "1");
  for (int i = 0; i < 4; ++i) menuTaps.stepAndShowAd();
  EXPECT_EQ(ext->count("showInterstitial"), 2u);
  menuTaps.restart();
  EXPECT_EQ(menuTaps.counter(), 0);
}

}  // namespace
