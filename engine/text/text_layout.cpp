#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/text/line_break.h"
#include "engine/text/utf8.h"

namespace engine::text {

namespace {

// Characters that take no room and have no glyph: controls, zero-width marks, the BOM.
bool isInvisible(char32_t c) {
  if (c == U'\n' || c == U'\t') return false;
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF;
}

bool isLineSeparator(char32_t c) { return c == U'\n' || c == 0x2028 || c == 0x2029; }

// Resolves every character to a cached glyph. A layout must draw from one atlas page, so
// when the page fills up mid-way it starts a new page once and resolves everything again.
void resolveGlyphs(FontFace& face, int faceId, GlyphCache& cache, long size26_6, const TextFormat& fmt,
                   LayoutScratch& s) {
  const float pixelSize = size26_6 / 64.0f;
  for (int attempt = 0; attempt < 2; ++attempt) {
    s.items.clear();
    bool dropped = false, retry = false;
    unsigned previous = 0;
    for (const LayoutChar& lc : s.chars) {
      const char32_t c = lc.c;
      if (isLineSeparator(c)) {
        s.items.push_back({U'\n', lc.offset, lc.bytes, {}, 0});
        previous = 0;
        continue;
      }
      if (isInvisible(c)) continue;
      bool full = false;
      CachedGlyph g = cache.get(face, faceId, c == U'\t' ? U' ' : c, size26_6, fmt.bold, fmt.italic, full);
      if (full) {
        if (attempt == 0) {
          retry = true;
          break;
        }
        dropped = true;
      }
      s.items.push_back({c, lc.offset, lc.bytes, g, previous ? face.kerning(previous, g.index) * pixelSize : 0});
      previous = g.index;
    }
    if (!retry) {
      if (dropped)
        logLine("text: glyphs of a ", s.chars.size(), "-character text at ", pixelSize,
                " px do not fit one atlas page; some are not drawn");
      return;
    }
    cache.newPage();
  }
}

float itemAdvance(const std::vector<LayoutItem>& items, size_t i, size_t lineBegin) {
  return items[i].glyph.advance + (i > lineBegin ? items[i].kern : 0.0f);
}

LayoutLine makeLine(const std::vector<LayoutItem>& items, size_t begin, size_t end) {
  while (end > begin && isBreakSpace(items[end - 1].c)) --end;
  float w = 0;
  for (size_t i = begin; i < end; ++i) w += itemAdvance(items, i, begin);
  return {begin, end, w};
}

// Characters of a line that are not spaces or closing punctuation.
int lettersIn(const std::vector<LayoutItem>& items, size_t begin, size_t end) {
  int n = 0;
  for (size_t i = begin; i < end; ++i) n += !isBreakSpace(items[i].c) && !isNoLineStart(items[i].c);
  return n;
}

// A wrapped CJK paragraph must not end on a line with one character (and its punctuation):
// the break before it moves back while both lines keep two characters and the last still fits.
void avoidLoneLastLine(LayoutScratch& s, size_t firstLine, float limit) {
  auto& items = s.items;
  auto& lines = s.lines;
  if (lines.size() < firstLine + 2) return;
  LayoutLine& prev = lines[lines.size() - 2];
  LayoutLine& last = lines.back();
  if (last.begin != prev.end || lettersIn(items, last.begin, last.end) >= 2) return;  // broke at a space
  for (size_t cut = prev.end - 1; cut > prev.begin; --cut) {
    if (!canBreakBetween(items[cut - 1].c, items[cut].c)) continue;
    if (lettersIn(items, prev.begin, cut) < 2) return;
    const LayoutLine moved = makeLine(items, cut, last.end);
    if (moved.width > limit) return;
    if (lettersIn(items, cut, last.end) < 2) continue;
    prev = makeLine(items, prev.begin, cut);
    last = moved;
    return;
  }
}

// Greedy line breaking in pixels; maxWidth <= 0 means no wrapping.
void breakLines(LayoutScratch& s, float maxWidth) {
  auto& items = s.items;
  auto advance = [&](size_t i, size_t lineBegin) { return itemAdvance(items, i, lineBegin); };
  auto emit = [&](size_t begin, size_t end) { s.lines.push_back(makeLine(items, begin, end)); };
  // A little slack so that text measured to fit exactly does not wrap on rounding.
  const float limit = maxWidth * 1.0001f + 0.01f;
  size_t paragraph = 0;  // first line of the paragraph being broken
  size_t begin = 0, lastBreak = 0;  // lastBreak == begin: no break opportunity on this line yet
  float pen = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const char32_t c = items[i].c;
    if (c == U'\n') {
      emit(begin, i);
      if (maxWidth > 0) avoidLoneLastLine(s, paragraph, limit);
      paragraph = s.lines.size();
      begin = lastBreak = i + 1;
      pen = 0;
      continue;
    }
    if (isBreakSpace(c)) {  // spaces never wrap; they vanish at the end of a line
      pen += advance(i, begin);
      lastBreak = i + 1;
      continue;
    }
    if (i > begin && !isBreakSpace(items[i - 1].c) && canBreakBetween(items[i - 1].c, c)) lastBreak = i;
    float a = advance(i, begin);
    while (maxWidth > 0 && i > begin && pen + a > limit) {
      size_t cut = lastBreak;
      if (cut <= begin) {
        // A word longer than the line breaks between characters, keeping closing
        // punctuation with the character before it where that leaves something behind.
        cut = i;
        if (isNoLineStart(c) && i - 1 > begin) cut = i - 1;
      }
      emit(begin, cut);
      begin = lastBreak = cut;
      pen = 0;
      for (size_t j = begin; j < i; ++j) pen += advance(j, begin);
      a = advance(i, begin);
    }
    pen += a;
  }
  emit(begin, items.size());
  if (maxWidth > 0) avoidLoneLastLine(s, paragraph, limit);
}

float alignOffset(HAlign a, float space, float used) {
  return a == HAlign::Left ? 0 : a == HAlign::Center ? (space - used) / 2 : space - used;
}

float alignOffset(VAlign a, float space, float used) {
  return a == VAlign::Top ? 0 : a == VAlign::Center ? (space - used) / 2 : space - used;
}

}  // namespace

TextLayout layoutText(std::string_view text, const TextFormat& fmt, float boxWidth, float boxHeight,
                      float rasterScale, FontFace& face, int faceId, GlyphCache& cache, LayoutScratch& s) {
  TextLayout out;
  s.chars.clear();
  s.items.clear();
  s.lines.clear();
  // Offsets are 32-bit: longer texts are cut rather than wrapped around.
  const size_t length = std::min<size_t>(text.size(), UINT32_MAX);
  for (size_t pos = 0; pos < length;) {
    const size_t start = pos;
    const char32_t c = nextCodepoint(text, pos);
    s.chars.push_back({c, static_cast<uint32_t>(start), static_cast<uint32_t>(pos - start)});
  }
  if (s.chars.empty()) return out;

  const float wanted = fmt.size * rasterScale;
  const long size26_6 = std::lround(std::clamp(wanted, 1.0f, kMaxRasterPixels) * 64);
  const float pixelSize = size26_6 / 64.0f;
  const float unit = fmt.size / pixelSize;  // logical units per raster pixel

  resolveGlyphs(face, faceId, cache, size26_6, fmt, s);
  if (s.items.empty()) return out;
  const bool wrap = fmt.wordWrap && std::isfinite(boxWidth) && boxWidth > 0;
  breakLines(s, wrap ? boxWidth / unit : 0);

  const float lineHeight = face.lineHeight() * pixelSize;
  const float ascender = face.ascender() * pixelSize;
  const float leading = (std::isfinite(fmt.leading) ? fmt.leading : 0) / unit;
  const float boxW = std::isfinite(boxWidth) ? boxWidth / unit : 0;
  const float boxH = std::isfinite(boxHeight) ? boxHeight / unit : 0;
  const auto lineCount = static_cast<float>(s.lines.size());
  const float blockHeight = lineCount * lineHeight + (lineCount - 1) * leading;
  const float top = alignOffset(fmt.vAlign, boxH, blockHeight);

  out.quads.reserve(s.items.size());
  out.lineInfo.reserve(s.lines.size());
  float left = 0, right = 0;
  for (size_t k = 0; k < s.lines.size(); ++k) {
    const LayoutLine& line = s.lines[k];
    const float x0 = alignOffset(fmt.hAlign, boxW, line.width);
    left = k == 0 ? x0 : std::min(left, x0);
    right = k == 0 ? x0 + line.width : std::max(right, x0 + line.width);
    const float lineTop = top + static_cast<float>(k) * (lineHeight + leading);
    // Whole pixels keep glyph bitmaps crisp when the box sits on a device pixel.
    const float baseline = std::round(lineTop + ascender);
    TextLine info;
    info.begin = line.begin < s.items.size() ? s.items[line.begin].offset : text.size();
    info.end = line.end > line.begin ? s.items[line.end - 1].offset + s.items[line.end - 1].bytes : info.begin;
    info.bounds = {x0 * unit, lineTop * unit, line.width * unit, lineHeight * unit};
    out.lineInfo.push_back(info);
    float pen = x0;
    for (size_t i = line.begin; i < line.end; ++i) {
      const LayoutItem& item = s.items[i];
      if (i > line.begin) pen += item.kern;
      const CachedGlyph& g = item.glyph;
      if (g.missing && !isBreakSpace(item.c)) ++out.missingGlyphs;
      if (!g.uv.empty()) {
        const float x = std::round(pen) + static_cast<float>(g.left);
        const float y = baseline - static_cast<float>(g.top);
        out.quads.push_back({{x * unit, y * unit, g.uv.width * unit, g.uv.height * unit}, g.uv});
      }
      pen += g.advance;
    }
  }
  out.lines = static_cast<int>(s.lines.size());
  out.textBounds = {left * unit, top * unit, (right - left) * unit, blockHeight * unit};
  if (!out.quads.empty()) out.atlas = cache.page();
  return out;
}

}  // namespace engine::text
