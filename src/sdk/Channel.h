// Distribution channel values that TovuSDKConfig::getChannel() is compared against.
#pragma once

struct Channel {
  static constexpr const char* PLAY = "play";
};
