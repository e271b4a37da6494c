/*
 * Turns method calls on a bridge object into named extension calls, and the extension's
 * notifications into events. All bridge objects share one Context: the first create() tries to
 * open the extension and, if that works, subscribes its own object. Requests go out through
 * send(), which does nothing while the context is closed; outcomes come back during pump(),
 * through onStatus() and dispatchEvent(). useExtension() has to run before the first create(), and
 * shutdown() returns the context to its starting state.
 */
#include "sdk/TovuSDK.h"

#include "sdk/WebPage.h"

#include <exception>

#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "sdk/NoExtension.h"

using sdk::ExtValue;

namespace {

// The process-wide extension context.
struct Context {
  // Never null: useExtension() and shutdown() also put a NoExtension here when there is nothing
  // else, so the code below dereferences it without a check.
  std::unique_ptr<sdk::Extension> extension = std::make_unique<sdk::NoExtension>();
  bool tried = false;  // the first bridge object has tried to open it
  bool open = false;
  std::shared_ptr<TovuSDK> subscriber;  // the first object; notifications become its events
};

Context& context() {
  static Context c;
  return c;
}

}  // namespace

std::shared_ptr<TovuSDK> TovuSDK::create() {
  // The constructor is private, so std::make_shared could not reach it.
  std::shared_ptr<TovuSDK> self(new TovuSDK());
  Context& c = context();
  if (!c.tried) {
    // Set before the result is known: a failed opening is not tried again by later objects, and
    // its log line appears once.
    c.tried = true;
    c.open = c.extension->open(kExtensionId);
    if (c.open) {
      c.subscriber = self;
      TovuSDK* raw = self.get();  // kept alive by c.subscriber until resetForTests
      c.extension->subscribe([raw](const std::string& code, const std::string& level) { raw->onStatus(code, level); });
    } else {
      engine::logLine("services: no native services extension (", c.extension->kind(), "); restricted mode");
    }
  }
  return self;
}

int TovuSDK::addEventListener(const std::string& type, Handler handler) {
  int id = nextId_++;
  // The handler is held by a shared_ptr so that the snapshot in dispatchEvent() keeps it alive
  // even if it removes itself while running.
  handlers_.push_back({type, id, std::make_shared<Handler>(std::move(handler))});
  return id;
}

void TovuSDK::removeEventListener(const std::string& type, int id) {
  std::erase_if(handlers_, [&](const Entry& e) { return e.type == type && e.id == id; });
}

bool TovuSDK::hasEventListener(const std::string& type) const {
  for (const auto& e : handlers_)
    if (e.type == type) return true;
  return false;
}

void TovuSDK::dispatchEvent(const TovuSDKEvent& e) {
  // A snapshot: handlers may add or remove handlers while we go.
  std::vector<std::shared_ptr<Handler>> due;
  // A handler removed during the dispatch still runs this time, and one added waits for the next
  // event.
  for (const auto& h : handlers_)
    if (h.type == e.type) due.push_back(h.fn);
  for (const auto& fn : due) {
    try {
      // An empty std::function is passed over; calling it would throw.
      if (*fn) (*fn)(e);
    } catch (const std::exception& ex) {
      engine::logLine("services: a handler of \"", e.type, "\" failed: ", ex.what());
    } catch (...) {
      engine::logLine("services: a handler of \"", e.type, "\" failed");
    }
  }
}

ExtValue TovuSDK::send(const std::string& name, std::vector<ExtValue> args) {
  Context& c = context();
  // With a closed context the caller gets a default value; methods that need another fallback test
  // contextOpen() first.
  if (!c.open) return {};
  return c.extension->call(name, args);
}

void TovuSDK::init() { send("init"); }
void TovuSDK::showAd() { send("showInterstitial"); }
void TovuSDK::showVideoAd() { send("showVideoAd"); }
void TovuSDK::moreGame() { send("moreGame"); }
void TovuSDK::feedback() { send("feedback"); }
void TovuSDK::review(bool isTips) { send(isTips ? "reviewFromTips" : "review"); }

void TovuSDK::pay(const std::string& id) {
  // Stored before the send, so the id is in place for whichever "pay" notification follows.
  _payCode = id;
  send("pay", {id});
}

void TovuSDK::log(const std::string& message) { send("sendLog", {message}); }
void TovuSDK::concern() { send("concern"); }

void TovuSDK::share(const ExtValue& title, const ExtValue& conntext, const ExtValue& image, const ExtValue& sharePath,
                    const ExtValue& wxPkg) {
  send("share", {title, conntext, image, sharePath, wxPkg});
}

std::optional<std::string> TovuSDK::getOnlineString(const std::string& key, const std::optional<std::string>& defaultData) {
  // A closed context gives none even when the caller passed a default; defaultData only replaces
  // an answer that is empty or not a text.
  if (!contextOpen()) return std::nullopt;
  ExtValue answer = send("getOnlineString", {key});
  if (answer.isText() && !answer.text().empty()) return answer.text();
  return defaultData;
}

bool TovuSDK::isReview() {
  if (!contextOpen()) return true;
  return send("isReview").boolean();
}

void TovuSDK::showBannerFromTop() { send("showBanner", {"top"}); }
void TovuSDK::showBannerFromBottom() { send("showBanner", {"bottom"}); }
void TovuSDK::closeBanner() { send("closeBanner"); }
void TovuSDK::openApp(const std::string& project) { send("openApp", {project}); }
void TovuSDK::exit() { send("exit"); }
void TovuSDK::pause() { send("pause"); }
void TovuSDK::gameWin(const std::string& level) { send("gameWin", {level}); }
void TovuSDK::gameOver(const std::string& level) { send("gameOver", {level}); }

void TovuSDK::exchange(const std::optional<std::string>& id) {
  // An empty text still counts as an id and goes out as "exchange"; only a missing one sends
  // "exchangeMenu".
  if (id) send("exchange", {*id});
  else send("exchangeMenu");
}

void TovuSDK::setVideoButtonUse(bool use) { send("hideVideoButton", {use}); }
void TovuSDK::download(const std::string& path) { send("download", {path}); }

bool TovuSDK::cheakApp(const std::string& pkg) {
  if (!contextOpen()) return false;
  return send("cheakApp", {pkg}).boolean();
}

void TovuSDK::openWebPage(const std::string& path) {
  send("openWebPage", {path});
  // On desktop the walkthrough pages ship in the asset folder: open them in the browser.
  if (!contextOpen() || isSimulation()) sdk::openPackagedPage(path);
}
void TovuSDK::showAirText(const std::string& str) { send("showAirText", {str}); }

std::optional<std::string> TovuSDK::getChannel() {
  if (!contextOpen()) return "quill";
  return send("getChannel").optText();
}

void TovuSDK::doExtendsFunc(const std::vector<ExtValue>& args) {
  // The template overload packs its arguments and ends up here, so both forms share the limit.
  if (args.size() < 2 || args.size() > 7) {
    engine::logLine("services: doExtendsFunc takes 2 to 7 arguments, not ", args.size(), "; nothing sent");
    return;
  }
  send("extendsFunc", args);
}

// Unexpected levels are treated differently by code: for "showVideoAd" they count as a start, for
// "share" as an error, for "exchange" as the answer's data, and for "pay" they raise nothing but
// still clear the product id. A code not listed here is dropped.
void TovuSDK::onStatus(const std::string& code, const std::string& level) {
  if (code == "recommends") {
    dispatchEvent(TovuSDKEvent(TovuSDKEvent::RECOMMENDS, level));
  } else if (code == "showVideoAd") {
    if (level == "success") dispatchEvent(TovuSDKEvent(TovuSDKEvent::VIDEO_REWARD));
    else if (level == "error") dispatchEvent(TovuSDKEvent(TovuSDKEvent::VIDEO_ERROR));
    else dispatchEvent(TovuSDKEvent(TovuSDKEvent::VIDEO_START));
  } else if (code == "share") {
    dispatchEvent(TovuSDKEvent(level == "success" ? TovuSDKEvent::SHARE_SUCCESS : TovuSDKEvent::SHARE_ERROR));
  } else if (code == "pay") {
    // Before the first pay() the event carries the empty text that _payCode starts with.
    if (level == "success") dispatchEvent(TovuSDKEvent(TovuSDKEvent::PAY_SUCCESS, _payCode));
    else if (level == "error") dispatchEvent(TovuSDKEvent(TovuSDKEvent::PAY_ERROR));
    // Every outcome ends the purchase: a later stray "success" carries no product.
    _payCode.reset();
  } else if (code == "ad") {
    // The level names the event; nothing in the game listens to these.
    dispatchEvent(TovuSDKEvent(level));
  } else if (code == "exchange") {
    if (level == "error") dispatchEvent(TovuSDKEvent(TovuSDKEvent::EXCHANGE_ERROR));
    else dispatchEvent(TovuSDKEvent(TovuSDKEvent::EXCHANGE_SUCCESS, level));
  } else if (code == "sound") {
    // The process-wide output volume; the player's saved volumes stay as they are.
    if (level == TovuSDKEvent::SOUND_CLOSE) engine::Mixer::instance().setGlobalVolume(0);
    else if (level == TovuSDKEvent::SOUND_PLAY) engine::Mixer::instance().setGlobalVolume(1);
  }
}

void TovuSDK::useExtension(std::unique_ptr<sdk::Extension> extension) {
  Context& c = context();
  // Replaced before the check below, because the log line there calls kind() on it.
  if (!extension) extension = std::make_unique<sdk::NoExtension>();
  // Once opening has been tried, the open flag and the subscription belong to the current
  // extension; swapping it would leave both describing the wrong one.
  if (c.tried) {
    engine::logLine("services: the extension context is already set up; \"", extension->kind(), "\" ignored");
    return;
  }
  c.extension = std::move(extension);
}

sdk::Extension& TovuSDK::extension() { return *context().extension; }
bool TovuSDK::contextOpen() { return context().open; }
// An installed simulation does not count until a bridge object has opened it.
bool TovuSDK::isSimulation() { return context().open && context().extension->isSimulation(); }

void TovuSDK::pump() {
  Context& c = context();
  // Advancing comes first so that an outcome falling due in this turn is delivered in the same
  // turn: a simulated purchase, with its delay of 60, reaches its handlers on the 60th pump.
  c.extension->advance();
  c.extension->deliverPending();
}

void TovuSDK::shutdown() {
  Context& c = context();
  // The callback holds a plain pointer to the subscriber, so it is removed, and the old extension
  // destroyed, before the subscriber is released.
  c.extension->subscribe(nullptr);
  c.extension = std::make_unique<sdk::NoExtension>();
  c.subscriber.reset();
  // Lets useExtension() and the next create() set up the context again; until then send() does
  // nothing on bridge objects still held elsewhere.
  c.tried = false;
  c.open = false;
}
