// UTF-8 decoding that never fails: malformed input becomes U+FFFD.
//   size_t pos = 0;
//   while (pos < s.size()) { char32_t c = engine::text::nextCodepoint(s, pos); ... }
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace engine::text {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at `pos` and moves `pos` past it (always by at least one byte).
// Overlong forms, surrogates, values above U+10FFFF, stray continuation bytes and truncated
// sequences yield U+FFFD; a broken sequence consumes only its valid prefix, so the byte
// that broke it starts the next character.
char32_t nextCodepoint(std::string_view s, size_t& pos);

// Appends every code point of `s` to `out` (which is not cleared).
void decodeUtf8(std::string_view s, std::vector<char32_t>& out);

}  // namespace engine::text
