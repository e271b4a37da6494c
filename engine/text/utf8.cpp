/*
 * Turns UTF-8 bytes into code points one at a time: the lead byte fixes the length and the second
 * byte's range, and decodeUtf8 repeats this to the end of the text.
 */
#include "engine/text/utf8.h"

#include <cstdint>

namespace engine::text {

// `pos` must be below s.size(); the first byte is read unchecked.
char32_t nextCodepoint(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<uint8_t>(s[pos++]);
  if (b0 < 0x80) return b0;
  int need = 0;
  char32_t cp = 0;
  // The allowed range of the second byte rules out overlongs, surrogates and > U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return kReplacementChar;
  }
  for (int i = 0; i < need; ++i) {
    if (pos >= s.size()) return kReplacementChar;
    const auto b = static_cast<uint8_t>(s[pos]);
    if (b < lo || b > hi) return kReplacementChar;
    // Only the second byte has a narrowed range.
    lo = 0x80;
    hi = 0xBF;
    // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    ++pos;
  }
  return cp;
}

void decodeUtf8(std::string_view s, std::vector<char32_t>& out) {
  size_t pos = 0;
  while (pos < s.size()) out.push_back(nextCodepoint(s, pos));
}

}  // namespace engine::text
