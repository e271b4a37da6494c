// An extension for tests and play scripts: answers queries from a table, records every call
// and queues the notifications it is told to send.
//   auto ext = std::make_unique<sdk::ScriptedExtension>();
//   ext->answer("getOnlineString", "video_reward", "5");   // call name + first argument
//   ext->answer("isReview", false);                        // any arguments
//   ext->notify("showVideoAd", "success");                 // arrives on the next pump
//   ext->calls();  ext->count("pay");  ext->last("pay")->args
#pragma once
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/Extension.h"

namespace sdk {

class ScriptedExtension : public Extension {
 public:
  struct Call {
    std::string name;
    std::vector<ExtValue> args;
  };

  std::string kind() const override { return "scripted"; }
  bool available() const override { return available_; }
  bool open(const std::string& extensionId) override;
  ExtValue call(const std::string& name, const std::vector<ExtValue>& args) override;

  void setAvailable(bool on) { available_ = on; }
  // The answer to `name` whose first argument is the text `firstArg`.
  void answer(const std::string& name, const std::string& firstArg, ExtValue value);
  // The answer to `name` whatever its arguments (used when no first-argument entry fits).
  void answer(const std::string& name, ExtValue value);

  const std::vector<Call>& calls() const { return calls_; }
  // Calls of one name, in order (e.g. every "sendLog").
  std::vector<Call> callsNamed(const std::string& name) const;
  size_t count(const std::string& name) const;
  std::optional<Call> last(const std::string& name) const;
  void clearCalls() { calls_.clear(); }
  // Ids passed to open(), one per opening.
  const std::vector<std::string>& openedIds() const { return opened_; }

 private:
  bool available_ = true;
  std::map<std::pair<std::string, std::string>, ExtValue> byFirstArg_;
  std::map<std::string, ExtValue> byName_;
  std::vector<Call> calls_;
  std::vector<std::string> opened_;
};

}  // namespace sdk
