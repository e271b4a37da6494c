/*
 * Turns a pattern of characters and ranges into a list of inclusive code point ranges, which
 * allows() searches in order. An empty pattern leaves all_ set, so everything passes.
 */
#include "engine/input/char_filter.h"

#include "engine/core/log.h"
#include "engine/text/utf8.h"

namespace engine {

CharFilter CharFilter::parse(std::string_view pattern) {
  CharFilter f;
  f.pattern_ = std::string(pattern);
  if (pattern.empty()) return f;
  f.all_ = false;

  struct Item {
    char32_t c;
    bool escaped;
  };
  std::vector<char32_t> cps;
  text::decodeUtf8(pattern, cps);
  std::vector<Item> items;
  for (size_t i = 0; i < cps.size(); ++i) {
    // A backslash at the very end has nothing to escape and stands for itself.
    if (cps[i] == U'\\' && i + 1 < cps.size()) {
      items.push_back({cps[++i], true});
    } else {
      items.push_back({cps[i], false});
    }
  }
  for (size_t i = 0; i < items.size(); ++i) {
    // Needs a character on both sides of an unescaped hyphen: "a-z" is one range, while "a-" and
    // "a\-z" are taken as single characters.
    const bool range = i + 2 < items.size() && items[i + 1].c == U'-' && !items[i + 1].escaped;
    if (!range) {
      f.ranges_.emplace_back(items[i].c, items[i].c);
      continue;
    }
    char32_t lo = items[i].c, hi = items[i + 2].c;
    i += 2;
    if (lo > hi) {
      logLine("text filter \"", pattern, "\": range ", static_cast<uint32_t>(lo), "-", static_cast<uint32_t>(hi),
              " runs backwards; left out");
      continue;
    }
    f.ranges_.emplace_back(lo, hi);
  }
  return f;
}

bool CharFilter::allows(char32_t c) const {
  if (all_) return true;
  for (const auto& [lo, hi] : ranges_)
    if (c >= lo && c <= hi) return true;
  return false;
}

}  // namespace engine
