/*
 * Checks how note names, note text and step grids turn into numbers, beats and events. parseNotes
 * and parseGrid both return a NotesResult, which holds either timed events with the total length
 * in beats, or an error with the character offset where it was found. Tests assert ok() and the
 * event count before indexing into the events.
 */
#include <gtest/gtest.h>

#include "tools/soundgen/notes.h"

namespace soundgen {
namespace {

TEST(NoteNames, NumbersAndFrequencies) {
  // The octave belongs to the letter, before the accidental is applied: Cb4 is 60 - 1 = 59 and B#3
  // is 59 + 1 = 60. G9 is the top at 127, so G#9 and C10 below are refused.
  struct Case {
    const char* name;
    int number;
  } cases[] = {{"A4", 69}, {"C4", 60}, {"C#4", 61}, {"Db4", 61}, {"B3", 59}, {"Cb4", 59}, {"B#3", 60},
               {"c5", 72}, {"G9", 127}, {"C-1", 0}, {"F##2", 43}, {"Ebb4", 62}};
  for (const auto& c : cases) {
    auto n = noteNumber(c.name);
    ASSERT_TRUE(n.has_value()) << c.name;
    EXPECT_EQ(*n, c.number) << c.name;
  }
  EXPECT_DOUBLE_EQ(noteFrequency(69), 440.0);
  EXPECT_NEAR(noteFrequency(60), 261.626, 1e-3);
  for (const char* bad : {"H4", "C", "4", "C#", "Cx4", "C10", "G#9", "C###4", "", "C4.5"})
    EXPECT_FALSE(noteNumber(bad).has_value()) << bad;
}

TEST(NoteText, TimingChordsRestsAndVelocity) {
  // A length n lasts 4 / n beats, a dot adds half and t takes two thirds: 8 is 0.5, 8. is 0.75 and
  // 8t is 1/3.
  NotesResult r = parseNotes("C4 8, E4 8. | G4+C5+E5 4 0.5, r 2, x 8t");
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.events.size(), 4u);  // the rest makes no event but takes time
  EXPECT_DOUBLE_EQ(r.events[0].beat, 0.0);
  EXPECT_DOUBLE_EQ(r.events[0].beats, 0.5);
  EXPECT_DOUBLE_EQ(r.events[1].beat, 0.5);
  EXPECT_DOUBLE_EQ(r.events[1].beats, 0.75);
  EXPECT_EQ(r.events[2].notes, (std::vector<int>{67, 72, 76}));
  EXPECT_DOUBLE_EQ(r.events[2].velocity, 0.5);
  EXPECT_DOUBLE_EQ(r.events[3].beat, 0.5 + 0.75 + 1.0 + 2.0);
  EXPECT_TRUE(r.events[3].notes.empty());  // a hit at the instrument's own pitch
  EXPECT_NEAR(r.events[3].beats, 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(r.beats, 4.25 + 1.0 / 3.0, 1e-12);
}

TEST(NoteText, ErrorsPointAtTheBadToken) {
  struct Case {
    const char* text;
    std::size_t at;
    const char* says;
  } cases[] = {
      {"C4 4, H4 4", 6, "bad note name 'H4'"},
      {"C4 4, E4+Q4 4", 9, "bad note name 'Q4'"},
      {"C4 3", 3, "bad note length '3'"},
      {"C4 4 1.5", 5, "bad velocity"},
      {"C4", 0, "expected 'NOTE LENGTH"},
  };
  for (const auto& c : cases) {
    NotesResult r = parseNotes(c.text);
    EXPECT_FALSE(r.ok()) << c.text;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.text << " -> " << r.error;
    // Offsets count from 0 and point at the bad part, even inside a chord: Q4 in the second case
    // is at 9, not at the chord's start at 6.
    EXPECT_EQ(r.errorAt, c.at) << c.text;
  }
}

TEST(NoteGrid, StepsHoldsAndAccents) {
  // Spaces and bars take no time, which leaves eight steps of 0.25 beats.
  NotesResult r = parseGrid("X.x- |o...", 16);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_DOUBLE_EQ(r.beats, 2.0);  // eight sixteenths
  EXPECT_DOUBLE_EQ(r.events[1].beat, 0.5);
  EXPECT_DOUBLE_EQ(r.events[1].beats, 0.5);  // held one extra step
  EXPECT_DOUBLE_EQ(r.events[0].velocity, 1.0);
  EXPECT_LT(r.events[2].velocity, r.events[1].velocity);

  // A hold needs a hit before it.
  EXPECT_FALSE(parseGrid("-x..", 16).ok());
  NotesResult bad = parseGrid("x.y.", 16);
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.errorAt, 2u);
}

}  // namespace
}  // namespace soundgen
