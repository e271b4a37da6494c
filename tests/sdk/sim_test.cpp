// The development simulation: its parameter file, and outcomes that come due on later pumps.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "sdk/SimExtension.h"
#include "sdk/TovuSDK.h"

namespace {

// The stream is a temporary, so the file is flushed and closed before the path is returned and a
// reader can open it at once. A second call with the same name replaces the file.
std::string writeFile(const std::string& name, const std::string& text) {
  std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

class Sim : public ::testing::Test {
 protected:
  // The listeners capture this and append to seen, so the fixture has to outlive them; TearDown
  // resets the SDK while the fixture still exists.
  void start(const std::string& file) {
    TovuSDK::resetForTests();
    TovuSDK::useExtension(std::make_unique<sdk::SimExtension>(file));
    bridge = TovuSDK::create();
    for (const char* t : {TovuSDKEvent::PAY_SUCCESS, TovuSDKEvent::PAY_ERROR, TovuSDKEvent::VIDEO_START,
                          TovuSDKEvent::VIDEO_REWARD, TovuSDKEvent::VIDEO_ERROR, TovuSDKEvent::SHARE_SUCCESS,
                          TovuSDKEvent::SHARE_ERROR, TovuSDKEvent::EXCHANGE_SUCCESS, TovuSDKEvent::EXCHANGE_ERROR})
      bridge->addEventListener(t, [this](const TovuSDKEvent& e) { seen.push_back(e.type + "=" + e.targetData.value_or("none")); });
  }
  void TearDown() override { TovuSDK::resetForTests(); }
  // Pumps n times; returns what arrived meanwhile.
  std::vector<std::string> pump(int n) {
    seen.clear();
    for (int i = 0; i < n; ++i) TovuSDK::pump();
    return seen;
  }

  std::shared_ptr<TovuSDK> bridge;
  std::vector<std::string> seen;
};

TEST_F(Sim, TheShippedFileGivesTheDevelopmentValues) {
  start(std::string(TOVU_SOURCE_DIR) + "/data/services-sim.json");
  EXPECT_TRUE(TovuSDK::isSimulation());
  EXPECT_EQ(bridge->getOnlineString("isShowLink"), "true");
  EXPECT_EQ(bridge->getOnlineString("open_share"), "true");
  EXPECT_EQ(bridge->getOnlineString("isVideo"), "true");
  EXPECT_EQ(bridge->getOnlineString("isPushGames"), "false");
  EXPECT_EQ(bridge->getOnlineString("loseHz"), "3");
  EXPECT_EQ(bridge->getOnlineString("notThere", "d"), "d");
  EXPECT_FALSE(bridge->isReview());
  EXPECT_EQ(bridge->getChannel(), "sim");
}

TEST_F(Sim, OutcomesComeDueOnLaterPumps) {
  start(writeFile("sim-ok.json", R"({"online":{}})"));
  const int delay = sdk::SimExtension::kOutcomeDelay;

  bridge->pay("1001");
  // One pump short of the delay gives nothing and the next gives the payment, which pins the delay
  // to an exact number of pumps. The file sets no success flags, so success is the default.
  EXPECT_TRUE(pump(delay - 1).empty());
  EXPECT_EQ(pump(1), (std::vector<std::string>{"pay_success=1001"}));

  bridge->showVideoAd();
  EXPECT_EQ(pump(1), (std::vector<std::string>{"video_start="}));
  EXPECT_EQ(pump(delay), (std::vector<std::string>{"video_reward="}));

  // seen still holds the video_reward from the last pump and the next check reads seen directly,
  // so it has to be emptied by hand. That check shows that share does not deliver its outcome
  // inside the call.
  seen.clear();
  bridge->share("text", "title", "icon", "link", "pkg");
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(pump(1), (std::vector<std::string>{"share_success="}));

  bridge->exchange(std::string(sdk::SimExtension::kExchangeCode));
  bridge->exchange(std::string("WRONG"));
  EXPECT_EQ(pump(1), (std::vector<std::string>{R"(exchange_success={"data":[{"value":5}]})", "exchange_error="}));
}

TEST_F(Sim, TheFileCanMakeOutcomesFail) {
  start(writeFile("sim-fail.json", R"({"videoSucceeds":false,"shareSucceeds":false,"paySucceeds":false})"));
  bridge->showVideoAd();
  bridge->share("a", "b", "c", "d");
  bridge->pay("1002");
  // Order follows the pump on which each outcome is due, not just the order of the calls: share
  // came after showVideoAd, yet its error arrives before video_error.
  EXPECT_EQ(pump(sdk::SimExtension::kOutcomeDelay),
            (std::vector<std::string>{"video_start=", "share_error=", "video_error=", "pay_error="}));
}

TEST(SimFile, BadFilesGiveALogLineAndAnEmptyTable) {
  struct Case {
    std::string name, text, logged;
    size_t kept;
  };
  // In mixed.json the text, the boolean and the number are kept, which makes 3; the object "d" is
  // logged and dropped, and the null "e" is not kept either.
  const std::vector<Case> cases = {
      {"broken.json", "{\"online\": {", "not a JSON object", 0},
      {"list.json", "[1,2]", "not a JSON object", 0},
      {"online-list.json", R"({"online":["a"]})", "\"online\" is not an object", 0},
      {"mixed.json", R"({"online":{"a":"x","b":true,"c":3,"d":{"x":1},"e":null},"paySucceeds":"yes"})",
       "online \"d\" is not a text", 3},
  };
  for (const auto& c : cases) {
    // A new capture for each case, made before the extension because the constructor does the
    // logging; a line from an earlier case cannot satisfy this one.
    engine::LogCapture cap;
    sdk::SimExtension sim(writeFile(c.name, c.text));
    EXPECT_EQ(sim.online().size(), c.kept) << c.name;
    EXPECT_TRUE(cap.contains(c.logged)) << c.name;
  }
  engine::LogCapture cap;
  sdk::SimExtension missing(::testing::TempDir() + "/no-such-sim.json");
  EXPECT_TRUE(missing.online().empty());
  EXPECT_TRUE(cap.contains("cannot read"));

  // Reopens the file that the last case of the loop left in the temp directory, to show that
  // booleans and numbers are handed out as text.
  sdk::SimExtension mixed(::testing::TempDir() + "/mixed.json");
  EXPECT_EQ(mixed.call("getOnlineString", {"b"}), sdk::ExtValue("true"));
  EXPECT_EQ(mixed.call("getOnlineString", {"c"}), sdk::ExtValue("3"));
}

}  // namespace
