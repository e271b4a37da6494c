/*
 * Decides where a line of text may end, using two punctuation tables and a set of code point
 * ranges. The punctuation tests come first and can forbid a break; otherwise a break needs a CJK
 * character on at least one side. Spaces are classified separately, and the layout code handles
 * them before asking about a pair of characters.
 */
#include "engine/text/line_break.h"

#include <algorithm>
#include <iterator>

namespace engine::text {

namespace {
// Sorted, so that lookups can use binary search.
constexpr char32_t kNoLineStart[] = {
    U'!',    U')',    U',',    U'.',    U':',    U';',    U'?',    U']',    U'}',    0x00BB,
    0x2019,  0x201D,  0x2026,  0x203A,  0x3001,  0x3002,  0x3009,  0x300B,  0x300D,  0x300F,
    0x3011,  0x3015,  0x3017,  0x3019,  0x301B,  0x301E,  0x3041,  0x3043,  0x3045,  0x3047,
    0x3049,  0x3063,  0x3083,  0x3085,  0x3087,  0x308E,  0x309D,  0x309E,  0x30A1,  0x30A3,
    0x30A5,  0x30A7,  0x30A9,  0x30C3,  0x30E3,  0x30E5,  0x30E7,  0x30EE,  0x30F5,  0x30F6,
    0x30FB,  0x30FC,  0x30FD,  0x30FE,  0xFE50,  0xFE51,  0xFE52,  0xFE54,  0xFE55,  0xFE56,
    0xFE57,  0xFE5A,  0xFE5C,  0xFE5E,  0xFF01,  0xFF09,  0xFF0C,  0xFF0E,  0xFF1A,  0xFF1B,
    0xFF1F,  0xFF3D,  0xFF5D,  0xFF5E,  0xFF60,  0xFF61,  0xFF63,  0xFF64,
};
constexpr char32_t kNoLineEnd[] = {
    U'(',   U'[',   U'{',   0x00AB, 0x2018, 0x201C, 0x2039, 0x3008, 0x300A, 0x300C,
    0x300E, 0x3010, 0x3014, 0x3016, 0x3018, 0x301A, 0x301D, 0xFE59, 0xFE5B, 0xFE5D,
    0xFF08, 0xFF3B, 0xFF5B, 0xFF5F, 0xFF62,
};

// An entry out of order would make the binary search miss characters silently, so the build stops
// instead.
static_assert(std::is_sorted(std::begin(kNoLineStart), std::end(kNoLineStart)));
static_assert(std::is_sorted(std::begin(kNoLineEnd), std::end(kNoLineEnd)));

template <size_t N>
bool inSorted(const char32_t (&set)[N], char32_t c) {
  return std::binary_search(std::begin(set), std::end(set), c);
}
}  // namespace

// The ranges include CJK punctuation and full-width forms, so being CJK alone does not permit a
// break.
bool isCjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) ||   // Hangul Jamo
         (c >= 0x2E80 && c <= 0x2FDF) ||   // radicals
         (c >= 0x3000 && c <= 0x303F) ||   // CJK symbols and punctuation
         (c >= 0x3040 && c <= 0x31FF) ||   // kana, bopomofo, Hangul compatibility
         (c >= 0x3200 && c <= 0x4DBF) ||   // enclosed, compatibility, extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||   // unified ideographs
         (c >= 0xA000 && c <= 0xA4CF) ||   // Yi
         (c >= 0xAC00 && c <= 0xD7AF) ||   // Hangul syllables
         (c >= 0xF900 && c <= 0xFAFF) ||   // compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||   // compatibility forms
         (c >= 0xFE50 && c <= 0xFE6F) ||   // small form variants
         (c >= 0xFF00 && c <= 0xFFEF) ||   // full- and half-width forms
         (c >= 0x20000 && c <= 0x3FFFF);   // supplementary ideographic planes
}

// The no-break space U+00A0 is left out, so it does not end a line the way a space does.
bool isBreakSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// The layout code also uses this to leave closing punctuation out when it counts the letters on a
// short last line.
bool isNoLineStart(char32_t c) { return inSorted(kNoLineStart, c); }

bool isNoLineEnd(char32_t c) { return inSorted(kNoLineEnd, c); }

// Between 第 and 三 a break is allowed, and between A and 第 too; between a and b it is not. 三
// followed by 。 stays together, as does （ followed by 三, because punctuation is tested first.
bool canBreakBetween(char32_t before, char32_t after) {
  if (isNoLineStart(after) || isNoLineEnd(before)) return false;
  return isCjk(before) || isCjk(after);
}

}  // namespace engine::text
