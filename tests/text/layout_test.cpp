/*
 * Lays out text through FontLibrary::layout and checks the TextLayout that comes back: line
 * ranges, bounds, quads and atlas pixels. Most tests share a fixture that holds one FontLibrary
 * and one TextFormat; a test changes fields of the format and lays out again, so each call depends
 * on what was set before it. Box widths for the wrapping cases are mostly measured with the same
 * library, which ties them to the real glyph advances. Tests that need other library options or a
 * failing font build their own FontLibrary. The Latin font must exist at its fixed path on the
 * machine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/text/text.h"

namespace {

using engine::FontLibrary;
using engine::HAlign;
using engine::TextFormat;
using engine::TextLayout;
using engine::VAlign;

// The missing glyph and kerning tests depend on this face having no 中 and pulling "AV" together,
// so a replacement font must share both traits.
constexpr const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// GameTextsRenderEveryCharacter repeats these characters as a UTF-32 literal and compares counts,
// so change both together.
constexpr const char* kSample = "鄙视用金币过关的人！兑换码不能为空花5金币请先解锁提示";

class Layout : public ::testing::Test {
 protected:
  Layout() {
    // A default TextFormat asks for "Verdana", and this makes that name resolve to the system face
    // whose metrics the line height test spells out.
    fonts.alias("Verdana", engine::kSystemFontPath);
    fmt.size = 20;
    fmt.hAlign = HAlign::Left;
    fmt.vAlign = VAlign::Top;
  }

  TextLayout lay(std::string_view text, float width = 1000, float height = 100, float scale = 1) {
    return fonts.layout(text, fmt, width, height, scale);
  }
  // Measures on a copy of fmt, so size, style and font count as they are at the time of the call,
  // while fmt keeps its own wordWrap. Call it before changing a field that the expected width
  // should not include.
  float widthOf(std::string_view text) {
    TextFormat single = fmt;
    single.wordWrap = false;
    return fonts.layout(text, single, 0, 0).textBounds.width;
  }
  // begin and end are byte offsets into the UTF-8 text, so pass the same string that was laid out.
  // Spaces or newlines swallowed at a break lie outside the ranges and do not show up in the
  // result.
  static std::vector<std::string> lineTexts(const TextLayout& t, std::string_view text) {
    std::vector<std::string> out;
    for (const auto& l : t.lineInfo) out.emplace_back(text.substr(l.begin, l.end - l.begin));
    return out;
  }
  // Adds up the drawn glyph boxes, which can grow even where the advances in textBounds would not
  // show it.
  static float quadWidths(const TextLayout& t) {
    float w = 0;
    for (const auto& q : t.quads) w += q.rect.width;
    return w;
  }

  FontLibrary fonts;
  TextFormat fmt;
};

TEST_F(Layout, AlignsEachLineAndTheBlockInTheBox) {
  const float W = 300, H = 160;
  const std::string text = "Level complete\n过关";
  for (HAlign h : {HAlign::Left, HAlign::Center, HAlign::Right})
    for (VAlign v : {VAlign::Top, VAlign::Center, VAlign::Bottom}) {
      fmt.hAlign = h;
      fmt.vAlign = v;
      TextLayout t = lay(text, W, H);
      SCOPED_TRACE(testing::Message() << "h " << static_cast<int>(h) << " v " << static_cast<int>(v));
      ASSERT_EQ(t.lines, 2);
      for (const auto& line : t.lineInfo) {
        // Picks the edge that the alignment pins: left edges sit at 0, centres at 150 and right
        // edges at 300, separately for each line although the two differ in width.
        const float expected = h == HAlign::Left ? line.bounds.left()
                               : h == HAlign::Center ? line.bounds.center().x : line.bounds.right();
        EXPECT_NEAR(expected, h == HAlign::Left ? 0 : h == HAlign::Center ? W / 2 : W, 0.01f);
      }
      const auto& b = t.textBounds;
      // The block moves as a whole vertically: its top is at 0, its centre at 80 or its bottom at
      // 160.
      EXPECT_NEAR(v == VAlign::Top ? b.top() : v == VAlign::Center ? b.center().y : b.bottom(),
                  v == VAlign::Top ? 0 : v == VAlign::Center ? H / 2 : H, 0.01f);
      EXPECT_GT(b.width, 100);
      EXPECT_GT(b.height, 2 * fmt.size);
      // The glyphs sit where the bounds say (give or take a pixel of bearing and rounding).
      for (const auto& q : t.quads) {
        EXPECT_GE(q.rect.left(), b.left() - 2);
        EXPECT_LE(q.rect.right(), b.right() + 2);
        EXPECT_GE(q.rect.top(), b.top() - 1);
        EXPECT_LE(q.rect.bottom(), b.bottom() + 1);
      }
    }
}

TEST_F(Layout, LinesOverflowingTheBoxAreStillLaidOut) {
  fmt.vAlign = VAlign::Bottom;
  TextLayout t = lay("one\ntwo\nthree", 200, 10);
  EXPECT_EQ(t.lines, 3);
  // Three lines of about 23.4 need about 70 in a box of 10, so with the bottom pinned at 10 the
  // block starts near -60.
  EXPECT_LT(t.textBounds.top(), 0);
  EXPECT_NEAR(t.textBounds.bottom(), 10, 0.01f);
  EXPECT_EQ(t.quads.size(), 11u);
}

TEST_F(Layout, WrapsLatinTextAtSpaces) {
  const std::string text = "the quick brown fox jumps";
  // The slack of 2 lets "the quick brown" fit despite rounding but is far too little for another
  // word.
  const float box = widthOf("the quick brown") + 2;
  TextLayout t = lay(text, box);
  EXPECT_EQ(lineTexts(t, text), (std::vector<std::string>{"the quick brown", "fox jumps"}));
  for (const auto& l : t.lineInfo) EXPECT_LE(l.bounds.width, box);

  // Runs of spaces at a break vanish instead of starting the next line.
  const std::string spaced = "ab    ab";
  EXPECT_EQ(lineTexts(lay(spaced, widthOf("ab") + 1), spaced), (std::vector<std::string>{"ab", "ab"}));
}

TEST_F(Layout, WrapsCjkBetweenCharactersButNotBeforeClosingPunctuation) {
  // CJK glyphs share one advance here, so a box of 4.5 glyphs holds four and not five, with half a
  // glyph to spare on either side against rounding.
  const float glyph = widthOf("中");
  const std::string text = "鄙视用金币过关的人们";
  EXPECT_EQ(lineTexts(lay(text, glyph * 4.5f), text), (std::vector<std::string>{"鄙视用金", "币过关的", "人们"}));

  const std::string exclaim = "一二三四五！";
  // Plain filling would leave 五！ on the second line. A character followed only by closing
  // punctuation still counts as alone, so 四 moves down with it.
  EXPECT_EQ(lineTexts(lay(exclaim, glyph * 4.5f), exclaim), (std::vector<std::string>{"一二三", "四五！"}));

  // Latin inside CJK stays whole; the break goes next to an ideograph.
  const std::string mixed = "花5金币们";
  EXPECT_EQ(lineTexts(lay(mixed, widthOf("花5金") + 1), mixed), (std::vector<std::string>{"花5金", "币们"}));
}

TEST_F(Layout, AWrappedCjkParagraphNeverEndsOnALoneCharacter) {
  const float glyph = widthOf("中");
  struct Case {
    std::string text;
    float box;  // in glyphs
    std::vector<std::string> lines;
  } cases[] = {
      {"你居然把母鸡当成了鸡精？", 10.5f, {"你居然把母鸡当成了", "鸡精？"}},
      {"鄙视用金币过关的人", 4.5f, {"鄙视用金", "币过关", "的人"}},
      {"一二三四！", 4.5f, {"一二", "三四！"}},
      {"花5金币", 0, {"花5", "金币"}},
      {"第一行\n第二行长长的句子们", 4.5f, {"第一行", "第二行长", "长的句", "子们"}},
      {"一\n二", 4.5f, {"一", "二"}},  // lines of their own are left alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A box of 0 marks the row with a digit in it. The digit is not as wide as an ideograph, so
    // the box is measured from the text instead of counted in glyphs.
    const float box = c.box > 0 ? glyph * c.box : widthOf("花5金") + 1;
    TextLayout t = lay(c.text, box);
    EXPECT_EQ(lineTexts(t, c.text), c.lines);
    for (const auto& l : t.lineInfo) EXPECT_LE(l.bounds.width, box + 0.5f);
  }
}

TEST_F(Layout, BreaksAWordLongerThanTheLineBetweenCharacters) {
  const std::string text = "a abcdefghijklmnopqrstuvwxyz";
  // Exactly eight letters wide, so the 26 letters cannot fit on two lines, and with the leading
  // "a" there must be at least four.
  const float box = widthOf("abcdefgh");
  TextLayout t = lay(text, box);
  auto lines = lineTexts(t, text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "a");
  // Joining the pieces shows that no letter is lost or doubled where the word is cut. The word
  // starts on a line of its own, so the first line is left out.
  std::string joined;
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_FALSE(lines[i].empty());
    joined += lines[i];
  }
  EXPECT_EQ(joined, "abcdefghijklmnopqrstuvwxyz");
  for (const auto& l : t.lineInfo) EXPECT_LE(l.bounds.width, box + 0.01f);
  // One quad for the "a" and 26 for the word; the space makes none.
  EXPECT_EQ(t.quads.size(), 27u);

  // Even a box narrower than one character shows every character, one per line.
  EXPECT_EQ(lay("abc", 1).lines, 3);
}

TEST_F(Layout, NewlinesForceBreaks) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // A line's range leaves out its break, including the \r of "\r\n". A newline at the end still
  // opens an empty line, so "ab\n" gives two.
  const Case cases[] = {
      {"ab\ncd", {"ab", "cd"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"ab\n", {"ab", ""}},
      {"one two\nthree four", {"one two", "three four"}},
  };
  fmt.wordWrap = false;  // and a narrow box: only the newlines may break
  for (const auto& c : cases) EXPECT_EQ(lineTexts(lay(c.text, 5), c.text), c.lines) << c.text;

  TextLayout t = lay("a\nb", 100);
  const float lineHeight = t.lineInfo[0].bounds.height;
  EXPECT_NEAR(t.lineInfo[1].bounds.top() - t.lineInfo[0].bounds.top(), lineHeight, 0.01f);
  fmt.leading = 7;
  TextLayout spaced = lay("a\nb", 100);
  EXPECT_NEAR(spaced.lineInfo[1].bounds.top() - spaced.lineInfo[0].bounds.top(), lineHeight + 7, 0.01f);
  // Leading goes between lines only: two lines add 7 once, not twice.
  EXPECT_NEAR(spaced.textBounds.height, 2 * lineHeight + 7, 0.01f);
}

TEST_F(Layout, LineHeightComesFromTheFaceMetrics) {
  // The system face: ascender 1918, descender -483, no extra gap, at 2048 units per em.
  TextLayout t = lay("Ag");
  // 2401 of 2048 units at size 20 is about 23.45. The tight tolerance fails if the height is
  // rounded to whole pixels.
  EXPECT_NEAR(t.textBounds.height, 20.0f * (1918 + 483) / 2048, 0.01f);
}

TEST_F(Layout, BoldAndItalicWidenGlyphBoxes) {
  const TextLayout regular = lay("Hello");
  fmt.bold = true;
  const TextLayout bold = lay("Hello");
  EXPECT_GT(quadWidths(bold), quadWidths(regular) + 2);
  EXPECT_GT(bold.textBounds.width, regular.textBounds.width);

  // Bold has to go off first so that the next comparison sees the slant alone.
  fmt.bold = false;
  fmt.italic = true;
  const TextLayout italic = lay("l");
  ASSERT_EQ(italic.quads.size(), 1u);
  // The upright "l" is laid out inside the check below, so italic must be reset before it and not
  // after.
  fmt.italic = false;
  EXPECT_GT(italic.quads[0].rect.width, lay("l").quads[0].rect.width + 1);
}

TEST_F(Layout, SizeScalesBounds) {
  const std::string text = "Tovu 拼图 level 12";
  fmt.size = 12;
  const auto small = lay(text).textBounds;
  fmt.size = 24;
  const auto big = lay(text).textBounds;
  EXPECT_NEAR(big.width / small.width, 2.0f, 0.04f);
  EXPECT_NEAR(big.height / small.height, 2.0f, 0.01f);

  // Beyond the raster cap glyphs are drawn larger than they are rasterised.
  fmt.size = 20;
  // Measured while the size is still 20. At 600 the expected width is 30 times this, within one
  // percent.
  const float width20 = widthOf("中");
  fmt.size = 600;
  const TextLayout huge = lay("中", 0, 0);
  ASSERT_EQ(huge.quads.size(), 1u);
  EXPECT_NEAR(huge.textBounds.width, 30 * width20, 0.01f * 30 * width20);
  EXPECT_GT(huge.quads[0].rect.width, 400);
  // The quad is over 400 wide on screen but takes at most 300 atlas pixels, so drawing must
  // stretch it.
  EXPECT_LE(huge.quads[0].uv.width, 300);
}

TEST_F(Layout, RasterScaleKeepsLogicalBoundsButRasterisesLarger) {
  const std::string text = "Tovu 拼图\nlevel 12";
  const TextLayout one = lay(text, 300, 100, 1);
  const TextLayout two = lay(text, 300, 100, 2);
  // Stops the test on a mismatch, as the loop below indexes both quad lists with one counter.
  ASSERT_EQ(one.quads.size(), two.quads.size());
  EXPECT_NEAR(two.textBounds.x, one.textBounds.x, 0.05f);
  EXPECT_NEAR(two.textBounds.y, one.textBounds.y, 0.05f);
  EXPECT_NEAR(two.textBounds.width, one.textBounds.width, 0.05f);
  EXPECT_NEAR(two.textBounds.height, one.textBounds.height, 0.05f);
  // Doubling both sides of a glyph gives four times the atlas area. The sum over all glyphs is
  // compared because rounding to whole pixels can push a single small glyph well off that ratio.
  float areaOne = 0, areaTwo = 0;
  for (size_t i = 0; i < one.quads.size(); ++i) {
    const auto& q1 = one.quads[i];
    const auto& q2 = two.quads[i];
    areaOne += q1.uv.width * q1.uv.height;
    areaTwo += q2.uv.width * q2.uv.height;
    EXPECT_FLOAT_EQ(q2.rect.width * 2, q2.uv.width);  // one atlas pixel per device pixel
    EXPECT_NEAR(q2.rect.center().x, q1.rect.center().x, 1.0f);
    EXPECT_NEAR(q2.rect.center().y, q1.rect.center().y, 1.0f);
  }
  EXPECT_NEAR(areaTwo / areaOne, 4.0f, 0.8f);
}

TEST_F(Layout, GameTextsRenderEveryCharacter) {
  std::u32string chars = U"鄙视用金币过关的人！兑换码不能为空花5金币请先解锁提示";
  for (char32_t c : chars) EXPECT_TRUE(fonts.hasGlyph(c)) << std::hex << static_cast<unsigned>(c);
  const TextLayout t = lay(kSample, 0, 0);
  EXPECT_EQ(t.missingGlyphs, 0);
  // The sample has no spaces, so each character must give exactly one quad.
  ASSERT_EQ(t.quads.size(), chars.size());
  ASSERT_TRUE(t.atlas);
  const auto& px = t.atlas->pixels();
  for (const auto& q : t.quads) {
    // These bounds are asserted, not just expected, because the loop below reads atlas memory at
    // these coordinates.
    ASSERT_GE(q.uv.x, 0);
    ASSERT_GE(q.uv.y, 0);
    ASSERT_LE(q.uv.right(), t.atlas->width());
    ASSERT_LE(q.uv.bottom(), t.atlas->height());
    // Counts pixels with more than half coverage; a blank box would pass the geometry checks but
    // not this one.
    int inked = 0;
    for (int y = static_cast<int>(q.uv.y); y < static_cast<int>(q.uv.bottom()); ++y)
      for (int x = static_cast<int>(q.uv.x); x < static_cast<int>(q.uv.right()); ++x) {
        const uint8_t* p = px.row(y) + x * 4;
        EXPECT_EQ(p[0], p[3]);  // white, premultiplied
        inked += p[3] > 128;
      }
    EXPECT_GT(inked, 3);
  }
}

TEST_F(Layout, MissingGlyphsAreCountedAndKerningApplies) {
  fonts.alias("Latin", kLatinFont);
  fmt.font = "Latin";
  const TextLayout t = lay("A中");
  // The named face is used alone: a character it lacks is counted as missing even though the
  // default face has it.
  EXPECT_EQ(t.missingGlyphs, 1);
  EXPECT_TRUE(fonts.hasGlyph(U'中'));  // the default face is still the system one

  // This face has a kerning table that pulls "AV" together.
  EXPECT_LT(widthOf("AV"), widthOf("A") + widthOf("V") - 0.5f);

  // loadFont sets the default face that hasGlyph asks, so the answer for 中 differs from the one
  // given by the fixture's library.
  FontLibrary latinOnly;
  ASSERT_TRUE(latinOnly.loadFont(kLatinFont));
  EXPECT_TRUE(latinOnly.hasGlyph(U'A'));
  EXPECT_FALSE(latinOnly.hasGlyph(U'中'));
}

TEST_F(Layout, InvalidUtf8ShowsReplacementCharacters) {
  const std::string text = "ok\xFF\xE4\xB8";
  const TextLayout t = lay(text);
  EXPECT_EQ(t.lines, 1);
  EXPECT_EQ(t.quads.size(), 4u);  // o, k and one U+FFFD per broken sequence
  EXPECT_EQ(t.missingGlyphs, 0);
  // The range counts source bytes and not decoded characters: five bytes here against four quads.
  EXPECT_EQ(t.lineInfo[0].end, text.size());
}

TEST_F(Layout, DegenerateInputGivesEmptyOrSafeLayouts) {
  // Capturing starts before the first layout, so the check for an empty log covers the empty text,
  // control characters, zero box and NaN box below.
  engine::LogCapture log;
  EXPECT_TRUE(lay("").quads.empty());
  // Empty text has no lines at all, whereas a single newline has two empty ones.
  EXPECT_EQ(lay("").lines, 0);
  EXPECT_EQ(lay("\x01\x02").quads.size(), 0u);
  const TextLayout blankLines = lay("\n");
  EXPECT_EQ(blankLines.lines, 2);
  EXPECT_TRUE(blankLines.quads.empty());
  EXPECT_EQ(lay("a b", 0, 0).lines, 1);  // no box: no wrapping
  EXPECT_EQ(lay("ab", NAN, NAN).quads.size(), 2u);
  EXPECT_TRUE(log.lines().empty());

  // A NaN raster scale still gives a full layout and logs a message, while an unusable font size
  // below gives no quads.
  EXPECT_EQ(lay("ab", 100, 100, NAN).quads.size(), 2u);
  EXPECT_TRUE(log.contains("raster scale"));
  for (float size : {0.0f, -3.0f, NAN}) {
    fmt.size = size;
    EXPECT_TRUE(lay("ab").quads.empty()) << size;
  }
  EXPECT_TRUE(log.contains("font size"));
}

TEST_F(Layout, IdenticalLayoutReusesCachedGlyphs) {
  const std::string line = "Tap two tiles to swap them 点击两块交换 OK!!";
  const TextLayout first = lay(line, 2000);
  const uint64_t version = first.atlas->version();
  const uint64_t rasterised = fonts.rasterisedGlyphs();
  const TextLayout second = lay(line, 2000);
  // The same page, an unchanged version and an unchanged raster count together show that the
  // second layout was served from the cache.
  EXPECT_EQ(second.atlas, first.atlas);
  EXPECT_EQ(second.atlas->version(), version);
  EXPECT_EQ(fonts.rasterisedGlyphs(), rasterised);
  ASSERT_EQ(second.quads.size(), first.quads.size());
  for (size_t i = 0; i < first.quads.size(); ++i) {
    EXPECT_EQ(second.quads[i].rect, first.quads[i].rect);
    EXPECT_EQ(second.quads[i].uv, first.quads[i].uv);
  }

  // Size and style are part of the key.
  fmt.bold = true;
  // O and K are already cached from the first line at size 20 in regular style, so two new rasters
  // here can come only from the bold style.
  lay("OK");
  EXPECT_EQ(fonts.rasterisedGlyphs(), rasterised + 2);
  fmt.bold = false;
  fmt.size = 21;
  lay("OK");
  // Two more than after the bold pass: bold is off again, so the new size alone accounts for them.
  EXPECT_EQ(fonts.rasterisedGlyphs(), rasterised + 4);
}

TEST(LayoutAtlas, StartsAFreshPageWhenALayoutDoesNotFit) {
  engine::FontLibraryOptions options;
  // Small enough that the 10 glyphs of the first layout and the 32 of the second cannot share a
  // page.
  options.atlasSize = 128;
  FontLibrary fonts(options);
  TextFormat fmt;
  fmt.font = "";  // the default face
  fmt.size = 20;
  const TextLayout first = fonts.layout("一二三四五六七八九十", fmt, 0, 0);
  ASSERT_EQ(first.quads.size(), 10u);
  // Copies the alpha of each quad from the page as it is at the time of the call, so a second call
  // on the same layout reveals whether later work overwrote its glyphs.
  auto pixelsOf = [](const TextLayout& t) {
    std::vector<uint8_t> out;
    for (const auto& q : t.quads)
      for (int y = static_cast<int>(q.uv.y); y < static_cast<int>(q.uv.bottom()); ++y)
        for (int x = static_cast<int>(q.uv.x); x < static_cast<int>(q.uv.right()); ++x)
          out.push_back(t.atlas->pixels().row(y)[x * 4 + 3]);
    return out;
  };
  const std::vector<uint8_t> firstPixels = pixelsOf(first);

  const std::string more = "天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳";
  const TextLayout second = fonts.layout(more, fmt, 0, 0);
  EXPECT_EQ(fonts.atlasPages(), 2);
  // A layout has a single atlas pointer, so all 32 glyphs must go to the new page instead of being
  // split over two.
  EXPECT_NE(second.atlas, first.atlas);
  EXPECT_EQ(second.quads.size(), 32u);
  EXPECT_EQ(pixelsOf(first), firstPixels);  // the earlier layout stays drawable
  for (const auto& q : second.quads) {
    EXPECT_LE(q.uv.right(), 128);
    EXPECT_LE(q.uv.bottom(), 128);
  }

  // More glyphs than one page holds: the rest are dropped with a log line.
  engine::LogCapture log;
  const TextLayout tooMuch = fonts.layout(more + "云腾致雨露结为霜金生丽水玉出昆冈剑号巨阙珠称夜光", fmt, 0, 0);
  EXPECT_TRUE(log.contains("do not fit"));
  EXPECT_GT(tooMuch.quads.size(), 10u);
  // The text has 32 + 24 = 56 characters, so fewer quads prove that some were dropped, while the
  // line count is unaffected.
  EXPECT_LT(tooMuch.quads.size(), 56u);
  EXPECT_EQ(tooMuch.lines, 1);
}

TEST(LayoutFonts, NoFontGivesNoQuadsAndOneLogLine) {
  engine::FontLibraryOptions options;
  options.fallbackFont = "/nonexistent/fonts/none.ttf";
  FontLibrary fonts(options);
  TextFormat fmt;
  engine::LogCapture log;
  EXPECT_TRUE(fonts.layout("hello", fmt, 100, 20).quads.empty());
  // A second layout without a font must stay quiet, or a game drawing text each frame would flood
  // the log.
  EXPECT_TRUE(fonts.layout("again", fmt, 100, 20).quads.empty());
  EXPECT_FALSE(fonts.hasGlyph(U'a'));
  int noFontLines = 0;
  for (const auto& l : log.lines()) noFontLines += l.find("no font loaded") != std::string::npos;
  EXPECT_EQ(noFontLines, 1);
  EXPECT_TRUE(log.contains("/nonexistent/fonts/none.ttf"));

  // An earlier failure is not final: loading a font later makes the same library usable.
  ASSERT_TRUE(fonts.loadFont(kLatinFont));
  EXPECT_EQ(fonts.layout("hello", fmt, 100, 20).quads.size(), 5u);
}

TEST(LayoutFonts, BrokenFontFilesAreRejectedWithTheirName) {
  const auto path = std::filesystem::path(TOVU_BINARY_DIR) / "text_broken_font.ttf";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before loadFont opens it.
  std::ofstream(path, std::ios::binary) << "not a font at all";
  FontLibrary fonts;
  engine::LogCapture log;
  EXPECT_FALSE(fonts.loadFont(path.string()));
  EXPECT_TRUE(log.contains(path.string()));
  fonts.alias("Verdana", path.string());
  EXPECT_TRUE(log.contains("'Verdana' keeps using the default face"));

  TextFormat fmt;  // "Verdana": the system face stands in
  // Two quads show that the failed alias left the name usable with a face that has CJK glyphs.
  EXPECT_EQ(fonts.layout("中文", fmt, 100, 20).quads.size(), 2u);
  std::filesystem::remove(path);
}

}  // namespace
