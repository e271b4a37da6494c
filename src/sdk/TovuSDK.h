// The bridge to the native services extension: every operation sends one named extension
// call (none when the extension is not there); status notifications come back as
// TovuSDKEvents on the bridge object that opened the extension context. No game logic here.
//   TovuSDK::useExtension(sdk::makeExtension("sim"));   // before the first bridge object
//   auto sdk = TovuSDK::create();
//   sdk->addEventListener(TovuSDKEvent::PAY_SUCCESS, [](const TovuSDKEvent& e) { ... });
//   sdk->pay("1001");
//   each services turn: TovuSDK::pump();              // outcomes arrive here
// The extension context is one per process: the first object opens it and is the only one
// subscribed to its notifications, so the context keeps that object alive for good.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/Extension.h"
#include "sdk/TovuSDKEvent.h"

class TovuSDK {
 public:
  static constexpr const char* kExtensionId = "com.quillmere.ane.TovuSDKAne";
  using Handler = std::function<void(const TovuSDKEvent&)>;

  // Always succeeds; opens the extension context if no bridge object has tried yet.
  static std::shared_ptr<TovuSDK> create();
  TovuSDK(const TovuSDK&) = delete;
  TovuSDK& operator=(const TovuSDK&) = delete;

  // Event source: handlers per type; an id for removal.
  int addEventListener(const std::string& type, Handler handler);
  void removeEventListener(const std::string& type, int id);
  bool hasEventListener(const std::string& type) const;
  // Calls every handler of e.type on this object; a handler that throws is logged and skipped.
  void dispatchEvent(const TovuSDKEvent& e);

  void init();
  void showAd();
  void showVideoAd();
  void moreGame();
  void feedback();
  void review(bool isTips = false);
  void pay(const std::string& id);
  void log(const std::string& message);
  void concern();
  void share(const sdk::ExtValue& title, const sdk::ExtValue& conntext, const sdk::ExtValue& image,
             const sdk::ExtValue& sharePath, const sdk::ExtValue& wxPkg = "");
  // The answer when it is a non-empty text, else defaultData; none without the extension.
  std::optional<std::string> getOnlineString(const std::string& key,
                                             const std::optional<std::string>& defaultData = std::nullopt);
  bool isReview();  // true without the extension; a non-Boolean answer is false
  void showBannerFromTop();
  void showBannerFromBottom();
  void closeBanner();
  void openApp(const std::string& project);
  void exit();
  void pause();
  void gameWin(const std::string& level);
  void gameOver(const std::string& level);
  void exchange(const std::optional<std::string>& id = std::nullopt);
  void setVideoButtonUse(bool use);
  void download(const std::string& path);
  bool cheakApp(const std::string& pkg);  // false without the extension
  void openWebPage(const std::string& path);
  void showAirText(const std::string& str);
  std::optional<std::string> getChannel();  // "quill" without the extension
  // Sends "extendsFunc" with 2 to 7 arguments; any other count sends nothing.
  void doExtendsFunc(const std::vector<sdk::ExtValue>& args);
  template <class... A>
  void doExtendsFunc(const A&... a) {
    doExtendsFunc(std::vector<sdk::ExtValue>{sdk::ExtValue(a)...});
  }

  // The product of the purchase in progress (none once a "pay" notification has arrived).
  const std::optional<std::string>& payCode() const { return _payCode; }

  // Which extension the context opens; only before the first bridge object (later calls
  // are logged and ignored). Without a call the extension is "none".
  static void useExtension(std::unique_ptr<sdk::Extension> extension);
  // "none", "scripted" or "sim" (sdk::makeExtension); unknown kinds give "none".
  static std::unique_ptr<sdk::Extension> makeExtension(const std::string& kind) { return sdk::makeExtension(kind); }
  static sdk::Extension& extension();
  static bool contextOpen();
  // True while the development simulation answers: screens label themselves with it.
  static bool isSimulation();
  // Once per services turn: lets the extension's timed outcomes come due and delivers
  // queued notifications.
  static void pump();
  // Tests only: forgets the context, its subscriber and the extension (back to "none").
  // Closes the extension context, as at the end of the process (the game's end, a relaunch).
  static void shutdown();
  static void resetForTests() { shutdown(); }

 private:
  TovuSDK() = default;
  sdk::ExtValue send(const std::string& name, std::vector<sdk::ExtValue> args = {});
  void onStatus(const std::string& code, const std::string& level);

  struct Entry {
    std::string type;
    int id;
    std::shared_ptr<Handler> fn;
  };
  std::vector<Entry> handlers_;
  int nextId_ = 1;
  std::optional<std::string> _payCode = std::string();
};
