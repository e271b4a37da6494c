/*
 * Runs decodeUtf8 over a table of valid and malformed byte strings and compares the code points.
 */
#include "engine/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::text::decodeUtf8;
constexpr char32_t R = engine::text::kReplacementChar;

TEST(Utf8, DecodesValidAndReplacesMalformedInput) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> expected;
  };
  // A cut-off but so far valid prefix gives one replacement. Bytes that break the rules earlier
  // give one each: A0 cannot follow ED, so ED A0 80 gives three. Literals are split before "a"
  // because the hex escape would take it as a digit.
  const Case cases[] = {
      {"ascii", "ab", {U'a', U'b'}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE4\xB8\xAD", {0x4E2D}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"overlong two-byte", "\xC0\x80", {R, R}},
      {"overlong three-byte", "\xE0\x80\x80", {R, R, R}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"stray continuation", "\x80" "a", {R, U'a'}},
      {"invalid lead bytes", "\xFF\xF5", {R, R}},
      {"truncated keeps next char", "\xE4\xB8" "a", {R, U'a'}},
      {"truncated at end", "a\xF0\x9F\x98", {U'a', R}},
  };
  for (const auto& c : cases) {
    std::vector<char32_t> out;
    decodeUtf8(c.bytes, out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

}  // namespace
