// What the services bridge raises: a type and a data text. The types are the constants below.
//   sdk->addEventListener(TovuSDKEvent::PAY_SUCCESS, [](const TovuSDKEvent& e) { ... e.targetData ... });
#pragma once
#include <optional>
#include <string>

class TovuSDKEvent {
 public:
  static constexpr const char* VIDEO_REWARD = "video_reward";
  static constexpr const char* VIDEO_ERROR = "video_error";
  static constexpr const char* VIDEO_START = "video_start";
  static constexpr const char* SHARE_SUCCESS = "share_success";
  static constexpr const char* SHARE_ERROR = "share_error";
  static constexpr const char* RECOMMENDS = "recommends";          // data: the list as JSON text
  static constexpr const char* PAY_SUCCESS = "pay_success";        // data: the product id
  static constexpr const char* PAY_ERROR = "pay_error";
  static constexpr const char* AD_SHOW = "ad_show";
  static constexpr const char* AD_CLOSE = "ad_close";
  static constexpr const char* AD_ERROR = "ad_error";
  static constexpr const char* EXCHANGE_SUCCESS = "exchange_success";  // data: the JSON answer
  static constexpr const char* EXCHANGE_ERROR = "exchange_error";
  // Levels of a "sound" notification; never raised as events.
  static constexpr const char* SOUND_CLOSE = "sound_close";
  static constexpr const char* SOUND_PLAY = "sound_play";

  explicit TovuSDKEvent(std::string type, std::optional<std::string> data = std::string())
      : type(std::move(type)), targetData(std::move(data)) {}

  std::string type;
  std::optional<std::string> targetData;  // none only where the bridge had nothing to carry
};
