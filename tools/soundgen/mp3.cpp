/*
 * Encodes a sample buffer to constant-bitrate MP3 with libmp3lame, and tells callers which rates
 * and bitrates are accepted. The query functions and encodeMp3 rest on the same tables and size
 * check, so they agree on what is allowed. encodeMp3 configures the encoder, feeds it in chunks,
 * flushes it and only then writes the finished info tag over the start of the output. A failure at
 * any step logs a line and returns nullopt, not partial data.
 */
#include "tools/soundgen/mp3.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "engine/core/log.h"

namespace soundgen {
namespace {

constexpr std::array<int, 9> kRates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// MPEG-1 layer III (32 kHz and up), MPEG-2 (16-24 kHz) and MPEG-2.5 (8-12 kHz) bitrate tables.
constexpr std::array<int, 14> kMpeg1 = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 14> kMpeg2 = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr std::array<int, 8> kMpeg25 = {8, 16, 24, 32, 40, 48, 56, 64};

// Chooses by threshold alone, so a rate outside kRates still gets a table; whether the rate itself
// is allowed is for mp3RateSupported to say.
std::span<const int> table(int rate) {
  if (rate >= 32000) return kMpeg1;
  if (rate >= 16000) return kMpeg2;
  return kMpeg25;
}

// The info tag (frame header, side info, 120 bytes of seek data and 36 of encoder data) must fit
// in one frame.
bool tagFits(int rate, int channels, int kbps) {
  const bool mpeg1 = rate >= 32000;
  const int side = mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
  // At 44100 Hz stereo the tag needs 4 + 32 + 156 = 192 bytes: 64 kbps gives frames of 208 bytes
  // and fits, 56 kbps gives 182 and does not.
  const long frameBytes = (mpeg1 ? 144L : 72L) * kbps * 1000L / rate;
  return frameBytes >= 4 + side + 156;
}

// Lets unique_ptr close the encoder on every return path of encodeMp3.
struct LameDeleter {
  void operator()(lame_global_flags* g) const { lame_close(g); }
};

}  // namespace

bool mp3RateSupported(int rate) { return std::find(kRates.begin(), kRates.end(), rate) != kRates.end(); }

// The rate must not be zero, because tagFits divides by it; encodeMp3 tests mp3RateSupported
// first.
bool mp3BitrateSupported(int rate, int channels, int kbps) {
  const auto t = table(rate);
  return std::find(t.begin(), t.end(), kbps) != t.end() && tagFits(rate, channels, kbps);
}

// The tables ascend, so the first entry that fits is the lowest: 44100 Hz gives 64 for stereo and
// 56 for mono.
int mp3MinBitrate(int rate, int channels) {
  for (int kbps : table(rate))
    if (tagFits(rate, channels, kbps)) return kbps;
  // Every rate in kRates has an entry that fits, so this fallback only matters for other rates.
  return table(rate).back();
}

// The text form of kRates; the two have to change together.
const char* mp3RateList() { return "8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000"; }

// Repeats the thresholds of table() and the values of its arrays, so an edit there has to be made
// here too.
const char* mp3BitrateList(int rate) {
  if (rate >= 32000) return "32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320";
  if (rate >= 16000) return "8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160";
  return "8, 16, 24, 32, 40, 48, 56, 64";
}

std::optional<std::vector<std::uint8_t>> encodeMp3(const Buffer& buffer, int kbps) {
  if ((buffer.channels != 1 && buffer.channels != 2) || !mp3RateSupported(buffer.rate) ||
      !mp3BitrateSupported(buffer.rate, buffer.channels, kbps)) {
    engine::logLine("mp3: unsupported format ", buffer.rate, " Hz, ", buffer.channels, " channels, ", kbps, " kbps");
    return std::nullopt;
  }
  std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
  if (!lame) {
    engine::logLine("mp3: the encoder could not start");
    return std::nullopt;
  }
  lame_global_flags* g = lame.get();
  lame_set_num_channels(g, buffer.channels);
  lame_set_in_samplerate(g, buffer.rate);
  // Set explicitly because LAME may otherwise choose a lower output rate to suit a low bitrate.
  lame_set_out_samplerate(g, buffer.rate);
  lame_set_brate(g, kbps);
  lame_set_VBR(g, vbr_off);
  lame_set_mode(g, buffer.channels == 1 ? MONO : JOINT_STEREO);
  lame_set_quality(g, 2);
  lame_set_bWriteVbrTag(g, 1);             // the info tag that holds delay and padding for gapless decoding
  lame_set_write_id3tag_automatic(g, 0);   // no ID3: nothing in the file but audio and the info tag
  lame_set_findReplayGain(g, 0);
  // Reading the bitrate back catches an encoder that settled on a value other than the one asked
  // for.
  if (lame_init_params(g) < 0 || lame_get_brate(g) != kbps) {
    engine::logLine("mp3: the encoder rejected ", buffer.rate, " Hz at ", kbps, " kbps");
    return std::nullopt;
  }

  std::vector<std::uint8_t> out;
  const std::size_t frames = buffer.frames();
  constexpr std::size_t kChunk = 8192;
  // Worst-case room for one chunk, 10240 + 7200 = 17440 bytes; the flush below reuses it.
  std::vector<unsigned char> chunk(kChunk * 5 / 4 + 7200);
  std::vector<float> left(kChunk), right(kChunk);
  for (std::size_t done = 0; done < frames; done += kChunk) {
    const std::size_t n = std::min(kChunk, frames - done);
    for (std::size_t i = 0; i < n; ++i) {
      // Index of the frame's first sample: stereo frame 10 sits at 20 and 21. Mono copies its one
      // sample to both sides.
      const std::size_t at = (done + i) * static_cast<std::size_t>(buffer.channels);
      left[i] = std::clamp(buffer.samples[at], -1.0f, 1.0f);
      right[i] = buffer.channels == 2 ? std::clamp(buffer.samples[at + 1], -1.0f, 1.0f) : left[i];
    }
    int written = lame_encode_buffer_ieee_float(g, left.data(), right.data(), static_cast<int>(n), chunk.data(),
                                                static_cast<int>(chunk.size()));
    if (written < 0) {
      engine::logLine("mp3: encoding failed (", written, ")");
      return std::nullopt;
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + written);
  }
  // The encoder holds samples back until it can fill a frame, so without the flush the end of the
  // sound would be missing. It also has to come before the tag is fetched.
  int written = lame_encode_flush(g, chunk.data(), static_cast<int>(chunk.size()));
  if (written < 0) {
    engine::logLine("mp3: flushing the encoder failed (", written, ")");
    return std::nullopt;
  }
  out.insert(out.end(), chunk.begin(), chunk.begin() + written);

  // The info frame was written blank at the start; now that the totals are known, fill it in.
  std::array<unsigned char, 2880> tag{};
  const std::size_t tagSize = lame_get_lametag_frame(g, tag.data(), tag.size());
  // These checks keep the copy below inside both the tag array and the encoded output.
  if (tagSize == 0 || tagSize > tag.size() || tagSize > out.size()) {
    engine::logLine("mp3: the encoder gave no info tag, so the sound would not loop or end cleanly");
    return std::nullopt;
  }
  std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(tagSize), out.begin());
  return out;
}

}  // namespace soundgen
