/*
 * Checks canBreakBetween on a table of neighbouring characters. The order in a pair matters: 中
 * before 「 may break, while （ before 中 may not, because an opening mark must not end a line.
 */
#include "engine/text/line_break.h"

#include <gtest/gtest.h>

namespace {

TEST(LineBreak, CjkBreaksAnywhereExceptAroundPunctuation) {
  struct Case {
    char32_t before, after;
    bool canBreak;
  };
  const Case cases[] = {
      {U'中', U'文', true},  {U'a', U'b', false},  {U'a', U'中', true},  {U'中', U'5', true},
      {U'中', U'，', false}, {U'人', U'！', false}, {U'中', U'。', false}, {U'（', U'中', false},
      {U'中', U'「', true},  {U'中', U'!', false},  {U'か', U'っ', false}, {U'“', U'中', false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine::text::canBreakBetween(c.before, c.after), c.canBreak)
        << std::hex << static_cast<unsigned>(c.before) << " " << static_cast<unsigned>(c.after);
}

}  // namespace
