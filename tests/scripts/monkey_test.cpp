// The monkey on the real game: one seed plays the same lines every time, a failure is cut
// down to the lines that still make it, and the checks it adds hold on a clean game.
#include <gtest/gtest.h>

#include <filesystem>

#include "script/GameHost.h"
#include "script/Monkey.h"

namespace {

namespace fs = std::filesystem;

class Monkey : public ::testing::Test {
 protected:
  Monkey() {
    store = fs::temp_directory_path() / ("tovu-monkey-" + std::to_string(::getpid()));
    fs::create_directories(store);
    options.storeFolder = store.string();
    options.assetFolder = TOVU_BINARY_DIR "/assets";
    options.minutes = 0.3;
  }
  ~Monkey() override {
    std::error_code ec;
    fs::remove_all(store, ec);
  }
  void SetUp() override {
    if (!fs::exists(fs::path(options.assetFolder) / "CommonMenu/CommonMenu.bytes")) GTEST_SKIP() << "assets not built";
  }

  fs::path store;
  script::MonkeyOptions options;
  script::GameHost host;
};

TEST_F(Monkey, OneSeedPlaysTheSameLinesAndAnotherSeedOthers) {
  options.seed = 11;
  script::MonkeyReport first = script::runMonkey(host, options);
  ASSERT_FALSE(first.failure) << first.failure->line << ": " << first.failure->reason;
  EXPECT_GT(first.lines.size(), 20u);
  EXPECT_TRUE(first.screens.count("GameStart"));
  script::MonkeyReport again = script::runMonkey(host, options);
  EXPECT_EQ(again.lines, first.lines);
  options.seed = 12;
  EXPECT_NE(script::runMonkey(host, options).lines, first.lines);
}

TEST_F(Monkey, AFailureIsCutDownToTheLinesThatStillMakeIt) {
  std::vector<std::string> lines = {"launch fresh", "wait until booted 30", "wait 0.5", "key press left",
                                    "wait 0.2",     "touch began 10 10 id 0", "touch ended 10 10 id 0",
                                    "wait 0.3",     "expect screen GameAbout"};
  auto failure = script::replayLines(host, options, lines);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, "script");
  EXPECT_EQ(failure->line, "expect screen GameAbout");
  const auto cut = script::shrinkLines(host, options, lines, *failure);
  // The boot stays: without it the check fails another way (no screen yet, not the home screen).
  EXPECT_EQ(cut, (std::vector<std::string>{"launch fresh", "wait until booted 30", "expect screen GameAbout"}));
}

}  // namespace
