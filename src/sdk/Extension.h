// The native services extension as the bridge sees it: a synchronous call by name, and
// status notifications (code, level) queued by the extension and handed to the one
// subscriber on a later services turn, never in the middle of a call.
//   auto ext = sdk::makeExtension("scripted");
//   ExtValue answer = ext->call("isReview", {});
//   ext->notify("pay", "success");      // queued
//   ext->deliverPending();              // next turn: the subscriber gets ("pay", "success")
// Implementations: none (nothing there), scripted (tests and play scripts) and sim (a
// development aid). Main thread only.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace sdk {

// One argument or answer of an extension call: nothing, a Boolean or a text.
class ExtValue {
 public:
  ExtValue() = default;
  ExtValue(std::nullopt_t) {}
  ExtValue(bool b) : v_(b) {}
  ExtValue(std::string s) : v_(std::move(s)) {}
  ExtValue(const char* s) : v_(std::string(s ? s : "")) {}
  ExtValue(const std::optional<std::string>& s) {
    if (s) v_ = *s;
  }

  bool isNone() const { return v_.index() == 0; }
  bool isBool() const { return v_.index() == 1; }
  bool isText() const { return v_.index() == 2; }
  bool boolean() const { return isBool() && std::get<bool>(v_); }
  const std::string& text() const;  // empty unless a text
  std::optional<std::string> optText() const {
    return isText() ? std::optional<std::string>(text()) : std::nullopt;
  }
  // For logs and tests: none, true/false, or "text" in quotes.
  std::string describe() const;

  friend bool operator==(const ExtValue&, const ExtValue&) = default;

 private:
  std::variant<std::monostate, bool, std::string> v_;
};

class Extension {
 public:
  using Listener = std::function<void(const std::string& code, const std::string& level)>;

  virtual ~Extension() = default;
  // "none", "scripted" or "sim".
  virtual std::string kind() const = 0;
  virtual bool available() const = 0;
  // Opens the extension under its id; false when it is not there. Called once per process
  // by the first bridge object.
  virtual bool open(const std::string& extensionId) { return available(); }
  virtual ExtValue call(const std::string& name, const std::vector<ExtValue>& args) = 0;
  // Once per services turn, before delivery: lets timed outcomes come due.
  virtual void advance() {}
  virtual bool isSimulation() const { return false; }

  // Only one subscriber; a new one replaces it.
  void subscribe(Listener listener) { listener_ = std::move(listener); }
  bool subscribed() const { return static_cast<bool>(listener_); }
  // Queues a notification for the next deliverPending.
  void notify(std::string code, std::string level);
  // Delivers what was queued before this call; notifications queued meanwhile wait for the
  // next turn. Without a subscriber they are dropped. Returns how many were delivered.
  size_t deliverPending();
  size_t pendingCount() const { return pending_.size(); }

 private:
  Listener listener_;
  std::deque<std::pair<std::string, std::string>> pending_;
};

// "none", "scripted" or "sim"; anything else logs a line and gives "none".
// simFile: the sim's online parameter file (empty: SimExtension::defaultFile()).
std::unique_ptr<Extension> makeExtension(const std::string& kind, const std::string& simFile = {});

}  // namespace sdk
