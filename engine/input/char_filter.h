// Which characters a text box accepts, from a pattern of single characters and ranges.
//   CharFilter f = CharFilter::parse("0-9 a-zA-Z");   // digits, the space, ASCII letters
//   f.allows(U'7');  // true
// Pattern rules: "a-z" is a range (code points, so "一-龥" works too); any other character,
// the space included, allows itself; "\" makes the next character literal ("\-", "\\");
// a "-" at the start or the end is literal. An empty pattern allows everything.
// A reversed range ("z-a") is logged and left out.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class CharFilter {
 public:
  CharFilter() = default;  // allows everything
  static CharFilter parse(std::string_view pattern);

  bool allows(char32_t c) const;
  bool allowsAll() const { return all_; }
  const std::string& pattern() const { return pattern_; }

 private:
  std::vector<std::pair<char32_t, char32_t>> ranges_;  // inclusive
  std::string pattern_;
  bool all_ = true;
};

}  // namespace engine
