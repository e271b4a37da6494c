/*
 * Turns two text notations into timed note events: parseNotes reads items of name, length and
 * optional velocity, and parseGrid reads one character per step. Both keep the current position in
 * r.beats, stamp it on each new event and then advance it, so at the end it is the length of the
 * pattern. A quarter note is one beat. The first error ends parsing and returns a new result from
 * fail, with a message and an offset into the input, so events read up to then are dropped.
 */
#include "tools/soundgen/notes.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace soundgen {
namespace {

// Tested after each push, so exactly 100000 events pass and one more fails.
constexpr std::size_t kMaxEvents = 100000;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::optional<double> parseNumber(std::string_view s) {
  double v = 0.0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be used up, so 0.5x is refused. from_chars also reads inf and nan, which
  // the last test turns away.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "4" quarter, "8." dotted eighth, "8t" eighth triplet; in beats.
std::optional<double> parseDuration(std::string_view s) {
  std::size_t digits = 0;
  while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) ++digits;
  // Two digits are enough for 64, and the limit means the conversion below cannot overflow.
  if (digits == 0 || digits > 2) return std::nullopt;
  int div = 0;
  std::from_chars(s.data(), s.data() + digits, div);
  if (div != 1 && div != 2 && div != 4 && div != 8 && div != 16 && div != 32 && div != 64) return std::nullopt;
  // Each dot adds half of what was added before: 4. is 1 + 0.5 = 1.5 beats and 4.. is 1.75. A t
  // must come last and scales the total, so 8.t is 0.75 * 2/3 = 0.5.
  double beats = 4.0 / div, add = beats / 2.0;
  for (std::size_t i = digits; i < s.size(); ++i) {
    if (s[i] == '.') {
      beats += add;
      add /= 2.0;
    } else if (s[i] == 't' && i + 1 == s.size()) {
      beats *= 2.0 / 3.0;
    } else {
      return std::nullopt;
    }
  }
  return beats;
}

// text is a view into the caller's string, valid only as long as that string; at counts from the
// start of the whole input, so errors can point there.
struct Token {
  std::string_view text;
  std::size_t at;
};

std::vector<Token> splitWords(std::string_view item, std::size_t base) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < item.size()) {
    while (i < item.size() && isSpace(item[i])) ++i;
    std::size_t start = i;
    while (i < item.size() && !isSpace(item[i])) ++i;
    // Trailing spaces leave i equal to start, and this test keeps them from adding an empty word.
    if (i > start) out.push_back({item.substr(start, i - start), base + start});
  }
  return out;
}

NotesResult fail(std::string msg, std::size_t at) {
  NotesResult r;
  r.error = std::move(msg);
  r.errorAt = at;
  return r;
}

}  // namespace

std::optional<int> noteNumber(std::string_view name) {
  if (name.size() < 2) return std::nullopt;
  // Semitones above C, because the octave number changes at C and not at A.
  static constexpr int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') return std::nullopt;
  int semi = kSemis[letter - 'A'];
  std::size_t i = 1;
  // The letter may be in either case, but a flat is only a lower-case b, so bb4 reads as B flat 4.
  while (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
    semi += name[i] == '#' ? 1 : -1;
    ++i;
  }
  if (i - 1 > 2) return std::nullopt;  // at most a double sharp or flat
  std::string_view oct = name.substr(i);
  if (oct.empty()) return std::nullopt;
  int octave = 0;
  auto [end, ec] = std::from_chars(oct.data(), oct.data() + oct.size(), octave);
  if (ec != std::errc() || end != oct.data() + oct.size() || octave < -1 || octave > 9) return std::nullopt;
  // C4 is 5 * 12 + 0 = 60 and G9 is 127, the highest accepted. An accidental may cross the octave:
  // Cb4 is 59, while Cb-1 would be -1 and is refused.
  int n = (octave + 1) * 12 + semi;
  if (n < 0 || n > 127) return std::nullopt;
  return n;
}

// Fractional notes work too; 12 less halves the result, so 57 gives 220 Hz.
double noteFrequency(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

NotesResult parseNotes(std::string_view text) {
  NotesResult r;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    // Comma, bar and newline all just end an item. Empty items are skipped, so a bar line carries
    // no timing and is not checked against the beat.
    std::size_t end = text.find_first_of(",|\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::vector<Token> words = splitWords(text.substr(pos, end - pos), pos);
    if (!words.empty()) {
      if (words.size() < 2 || words.size() > 3)
        return fail("expected 'NOTE LENGTH [VELOCITY]' but got '" + std::string(text.substr(words[0].at, end - words[0].at)) + "'",
                    words[0].at);
      NoteEvent ev;
      ev.beat = r.beats;
      std::string_view head = words[0].text;
      bool rest = head == "r" || head == "R";
      // An x adds no pitches but still becomes an event; a rest only moves time on.
      if (head != "x" && !rest) {
        std::size_t s = 0;
        // The <= gives a trailing plus one more pass with an empty name, so C4+ is an error and
        // not a plain C4.
        while (s <= head.size()) {
          std::size_t plus = head.find('+', s);
          if (plus == std::string_view::npos) plus = head.size();
          std::string_view name = head.substr(s, plus - s);
          auto n = noteNumber(name);
          if (!n) return fail("bad note name '" + std::string(name) + "' (like C4, F#3, Bb5, r or x)", words[0].at + s);
          ev.notes.push_back(*n);
          s = plus + 1;
        }
      }
      auto beats = parseDuration(words[1].text);
      if (!beats) return fail("bad note length '" + std::string(words[1].text) + "' (1 2 4 8 16 32 64, '.' or 't')", words[1].at);
      ev.beats = *beats;
      if (words.size() == 3) {
        auto v = parseNumber(words[2].text);
        if (!v || *v < 0.0 || *v > 1.0) return fail("bad velocity '" + std::string(words[2].text) + "' (0 to 1)", words[2].at);
        ev.velocity = *v;
      }
      r.beats += ev.beats;
      if (!rest) r.events.push_back(std::move(ev));
      if (r.events.size() > kMaxEvents) return fail("too many notes in one pattern", words[0].at);
    }
    pos = end + 1;
  }
  return r;
}

NotesResult parseGrid(std::string_view grid, int stepsPerWhole) {
  NotesResult r;
  // stepsPerWhole must be above zero; 16 gives steps of 0.25 beats.
  const double step = 4.0 / stepsPerWhole;
  bool holding = false;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    char c = grid[i];
    if (isSpace(c) || c == '|') continue;
    if (c == 'X' || c == 'x' || c == 'o') {
      NoteEvent ev;
      ev.beat = r.beats;
      ev.beats = step;
      ev.velocity = c == 'X' ? 1.0 : c == 'x' ? 0.75 : 0.45;
      r.events.push_back(ev);
      holding = true;
    } else if (c == '-') {
      // holding is set only after a push, so back() has an event to extend. At 16 steps, X-- is
      // one hit of 0.75 beats, while x.- fails because the dot ended the hit.
      if (!holding) return fail("'-' holds a hit but nothing is playing", i);
      r.events.back().beats += step;
    } else if (c == '.') {
      holding = false;
    } else {
      return fail(std::string("bad grid character '") + c + "' (X x o - . | space)", i);
    }
    r.beats += step;
    if (r.events.size() > kMaxEvents) return fail("too many hits in one pattern", i);
  }
  return r;
}

}  // namespace soundgen
