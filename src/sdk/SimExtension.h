// A development stand-in for the native services (`tovu --services sim`), never shipped on:
// purchases succeed after a second, videos and shares succeed unless the file says not,
// the redemption code "TOVU2026" gives 5 hints, online parameters come from a JSON file.
// Screens show a "simulation" label while it is in use (TovuSDK::isSimulation()).
//   {"online": {"isShowLink": "true", "loseHz": "3"},
//    "videoSucceeds": true, "shareSucceeds": true, "paySucceeds": true}
// A missing or broken file gives one log line and an empty parameter table.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "sdk/Extension.h"

namespace sdk {

class SimExtension : public Extension {
 public:
  // Services turns between a request and its outcome: 1 s at 60 turns per second.
  static constexpr int kOutcomeDelay = 60;
  static constexpr const char* kExchangeCode = "TOVU2026";

  // $TOVU_SERVICES_SIM when set, else data/services-sim.json in the game's asset folder
  // (sdk::packagedAssetFolder()), wherever the game was started from.
  static std::string defaultFile();

  explicit SimExtension(const std::string& file);
  std::string kind() const override { return "sim"; }
  bool available() const override { return true; }
  bool isSimulation() const override { return true; }
  ExtValue call(const std::string& name, const std::vector<ExtValue>& args) override;
  void advance() override;

  const std::map<std::string, std::string>& online() const { return online_; }

 private:
  void load(const std::string& file);
  void later(int turns, std::string code, std::string level);

  struct Timed {
    int turns;
    std::string code, level;
  };
  std::vector<Timed> timed_;
  std::map<std::string, std::string> online_;
  bool videoSucceeds_ = true;
  bool shareSucceeds_ = true;
  bool paySucceeds_ = true;
};

}  // namespace sdk
