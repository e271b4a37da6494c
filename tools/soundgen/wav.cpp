/*
 * Writes a 44-byte header followed by the samples as 16-bit integers, in the interleaved order
 * they already have. The buffer gets its final size first, and the writer only moves forward
 * through it.
 */
#include "tools/soundgen/wav.h"

#include <algorithm>
#include <cmath>

namespace soundgen {
namespace {

// Little-endian writer into a buffer sized up front.
struct Out {
  // Borrowed and never grown, so the caller must size it for everything written.
  std::vector<std::uint8_t>& bytes;
  std::size_t at = 0;
  void u16(std::uint32_t v) {
    bytes[at++] = static_cast<std::uint8_t>(v & 0xff);
    bytes[at++] = static_cast<std::uint8_t>((v >> 8) & 0xff);
  }
  // Low half first: 0x12345678 becomes the bytes 78 56 34 12.
  void u32(std::uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  }
  void tag(const char* four) {
    for (int i = 0; i < 4; ++i) bytes[at++] = static_cast<std::uint8_t>(four[i]);
  }
};

}  // namespace

std::vector<std::uint8_t> encodeWav(const Buffer& b) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(b.samples.size() * 2);
  const std::uint32_t ch = static_cast<std::uint32_t>(b.channels), rate = static_cast<std::uint32_t>(b.rate);
  std::vector<std::uint8_t> bytes(44 + static_cast<std::size_t>(dataBytes));
  Out o{bytes};
  o.tag("RIFF");
  // The RIFF size leaves out its own tag and size field: 44 - 8 = 36.
  o.u32(36 + dataBytes);
  o.tag("WAVE");
  o.tag("fmt ");
  o.u32(16);
  o.u16(1);  // PCM
  o.u16(ch);
  o.u32(rate);
  o.u32(rate * ch * 2);
  o.u16(ch * 2);
  o.u16(16);
  o.tag("data");
  o.u32(dataBytes);
  for (float s : b.samples) {
    // Scaling is symmetric, so 1 gives 32767 and -1 gives -32767. The clamp keeps louder samples
    // from wrapping round.
    const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
    o.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
  }
  return bytes;
}

}  // namespace soundgen
