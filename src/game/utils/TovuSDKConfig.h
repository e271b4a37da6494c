// The one place the game asks for outside services: ads, purchases, shares, redemption codes,
// online parameters and the review flag. Its handlers turn the bridge's outcome events into
// gold, hints, saved flags and toasts.
//   TovuSDKConfig::onInit();                                  // start-up (runs twice)
//   TovuSDKConfig::purchase("1001");                          // 100 gold once it succeeds
//   if (TovuSDKConfig::getOnlineString("open_share", std::string("false")) == "true") ...
//   static TovuSDKConfig::FrequencyCounter pauseAds("pauseHz", "1");
//   pauseAds.stepAndShowAd();                                 // every Nth pause shows one
// Every operation is static; the state is one copy per process.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "sdk/TovuSDK.h"
#include "sdk/TovuSDKEvent.h"

class TovuSDKConfig {
 public:
  static std::shared_ptr<TovuSDK> tovusdk;  // the newest bridge object; null until onInit
  static bool _isReview;                    // restricted mode while true
  static std::optional<std::string> _recommandData;
  static std::optional<double> _bgVolume, _effectVolume;  // remembered at "video_start"

  static void onInit();
  static void showAd();
  static void showVideo();
  // Sends the purchase and saves "rebuyKey", which decides what the success grants.
  static void purchase(const std::string& id);
  static std::optional<std::string> getOnlineString(const std::string& key,
                                                    const std::optional<std::string>& defaultData = std::nullopt);
  static bool getReview();
  static std::optional<std::string> getChannel();  // "quill" when the bridge fails
  static std::optional<std::string> getRecommendData();
  // "win" / "help": the current level's texts; "tovu": the general share; else empty texts.
  static void share(const std::string& shareState);
  static void openMoreGames();
  static void feedback();
  static void goComment(bool isTips = true);
  static void showBanner(const std::string& pos = "Bottom");  // "Bottom" or "Top"
  static void gameWin(const std::string& level);
  static void gameOver(const std::string& level);
  static void pause();
  static void exchange(const std::optional<std::string>& id = std::nullopt);
  static void download(const std::string& path);
  static void openApp(const std::string& project);
  static void openRaiders(const std::string& path);
  // The walkthrough page address of the level at catalogue position `catalogueIndex` (0-based).
  static std::string raidersAddress(int catalogueIndex);

  // Outcome handlers, registered on every bridge object onInit builds.
  static void pushData(const TovuSDKEvent& e);
  static void onVideo(const TovuSDKEvent& e);
  static void onPay(const TovuSDKEvent& e);
  static void onShare(const TovuSDKEvent& e);
  static void onExchange(const TovuSDKEvent& e);

  // Online texts as numbers: none or blank is 0, a text that is not a number is none.
  static std::optional<double> toNumber(const std::optional<std::string>& text);
  // A whole count to grant: the fraction dropped, not a number gives 0, and an outside
  // value beyond +-kMaxGrant is held at the bound (with a log line).
  static constexpr int kMaxGrant = 1000000;
  static int toWhole(const std::optional<std::string>& text);

  // The interstitial frequency rule of the "...Hz" parameters. Each reading site keeps its
  // own counter for the whole run.
  //   EveryNth: the counter advances per action; an ad is due when it is a whole multiple of N
  //             ("1" every time, "3" every third time; "0", blank or not a number: never).
  //   EqualsThenRestart: due when the counter equals N, which sets it back to 0 ("loseHz").
  class FrequencyCounter {
   public:
    enum class Rule { EveryNth, EqualsThenRestart };
    explicit FrequencyCounter(std::string key = {}, std::string defaultText = "0", Rule rule = Rule::EveryNth);
    // Counts one qualifying action against the frequency text; true when an ad is due.
    bool step(const std::optional<std::string>& frequencyText);
    // Reads the online parameter, counts, and shows an interstitial when due.
    bool stepAndShowAd();
    void restart() { counter_ = 0; }
    long counter() const { return counter_; }

   private:
    std::string key_, default_;
    Rule rule_;
    long counter_ = 0;
  };

  // Tests: forgets the bridge object and the facade state.
  // Back to the state of a new process (the game's end, or a relaunch in one process).
  static void shutdown();
  static void resetForTests() { shutdown(); }
};
