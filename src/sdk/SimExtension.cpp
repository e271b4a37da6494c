/*
 * Answers service calls inside the process, from a JSON file read once at construction. call()
 * returns lookups at once and reports outcomes through notify(), either straight away or after a
 * countdown held in timed_. advance() moves that countdown on by one turn per call, so a delayed
 * outcome arrives only if something keeps calling it.
 */
#include "sdk/SimExtension.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "sdk/WebPage.h"

namespace sdk {

std::string SimExtension::defaultFile() {
  const char* env = std::getenv("TOVU_SERVICES_SIM");
  return env && *env ? env : packagedAssetFolder() + "/data/services-sim.json";
}

SimExtension::SimExtension(const std::string& file) { load(file); }

void SimExtension::load(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    engine::logLine("services sim: cannot read ", file, "; no online parameters");
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The last argument turns a syntax error into a discarded value instead of an exception, so a
  // broken file is caught by the check below.
  auto doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    engine::logLine("services sim: ", file, " is not a JSON object; no online parameters");
    return;
  }
  if (auto it = doc.find("online"); it != doc.end()) {
    if (!it->is_object()) {
      engine::logLine("services sim: ", file, ": \"online\" is not an object; no online parameters");
    } else {
      // Entries are judged one at a time, so a bad one does not cost the rest: 3 is kept as "3",
      // while null, a list or an object is logged and left out.
      for (const auto& [key, v] : it->items()) {
        // Parameters are texts; plain true/false/numbers are accepted as their text form.
        if (v.is_string()) online_[key] = v.get<std::string>();
        else if (v.is_boolean() || v.is_number()) online_[key] = v.dump();
        else engine::logLine("services sim: ", file, ": online \"", key, "\" is not a text; left out");
      }
    }
  }
  // A missing key keeps the default silently; a value of the wrong type keeps it too, but is
  // logged.
  auto flag = [&](const char* key, bool& out) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    if (it->is_boolean()) out = it->get<bool>();
    else engine::logLine("services sim: ", file, ": \"", key, "\" is not true/false; kept ", out ? "true" : "false");
  };
  flag("videoSucceeds", videoSucceeds_);
  flag("shareSucceeds", shareSucceeds_);
  flag("paySucceeds", paySucceeds_);
}

void SimExtension::later(int turns, std::string code, std::string level) {
  timed_.push_back({turns, std::move(code), std::move(level)});
}

void SimExtension::advance() {
  std::vector<Timed> waiting;
  for (auto& t : timed_) {
    // An outcome queued with 60 turns is sent by the 60th advance; the others move to the new list
    // in their old order.
    if (--t.turns <= 0) notify(std::move(t.code), std::move(t.level));
    else waiting.push_back(std::move(t));
  }
  timed_.swap(waiting);
}

ExtValue SimExtension::call(const std::string& name, const std::vector<ExtValue>& args) {
  const std::string first = args.empty() ? std::string() : args[0].text();
  if (name == "getOnlineString") {
    auto it = online_.find(first);
    // An unknown key gives an empty value, on which TovuSDK::getOnlineString falls back to the
    // caller's default.
    return it != online_.end() ? ExtValue(it->second) : ExtValue();
  }
  if (name == "isReview" || name == "cheakApp") return false;
  if (name == "getChannel") return "sim";
  if (name == "sendLog" || name == "init" || name == "hideVideoButton") return {};
  if (name == "pay") {
    later(kOutcomeDelay, "pay", paySucceeds_ ? "success" : "error");
  } else if (name == "showVideoAd") {
    notify("showVideoAd", "start");
    later(kOutcomeDelay, "showVideoAd", videoSucceeds_ ? "success" : "error");
  } else if (name == "share") {
    notify("share", shareSucceeds_ ? "success" : "error");
  } else if (name == "exchange") {
    // The code is the player's input: compared, never logged.
    notify("exchange", first == kExchangeCode ? R"({"data":[{"value":5}]})" : "error");
    engine::logLine("services sim: exchange");
    // Leaving here skips the shared log line below, which prints the arguments and would show the
    // code.
    return {};
  } else if (name == "showInterstitial") {
    notify("ad", "ad_show");
    later(kOutcomeDelay, "ad", "ad_close");
  }
  // Everything else only shows up in the log, so a developer can see what would happen.
  std::string line = "services sim: " + name;
  for (const auto& a : args) line += " " + a.describe();
  engine::logLine(line);
  return {};
}

}  // namespace sdk
