// MP3 encoding through libmp3lame. The first frame carries the encoder's info tag with the exact
// delay and padding, so gapless decoders give back exactly the frames that went in.
//   auto bytes = encodeMp3(buffer, 128);   // std::nullopt (and a log line) if the encoder refuses
// Output is deterministic: no ID3 tag, no time stamps.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/soundgen/buffer.h"

namespace soundgen {

bool mp3RateSupported(int rate);
// Bitrates of the format's table whose frames are big enough for the info tag; lower ones would
// lose gapless playback, so they are refused.
bool mp3BitrateSupported(int rate, int channels, int kbps);
int mp3MinBitrate(int rate, int channels);
const char* mp3RateList();
const char* mp3BitrateList(int rate);

std::optional<std::vector<std::uint8_t>> encodeMp3(const Buffer& buffer, int kbps);

}  // namespace soundgen
