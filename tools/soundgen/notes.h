// Note names and the two pattern notations of the sequencer.
//   noteNumber("C#4") == 61, noteNumber("Db4") == 61, noteNumber("A4") == 69;  noteFrequency(69) == 440
//   parseNotes("C4 8, E4 8, C4+E4+G4 4., r 4 | x 8 0.5")   // durations: 1 2 4 8 16 32, '.' dotted, 't' triplet
//   parseGrid("X..x ..o. x-x. ....", 16)                    // one character per 16th note
// Beats are quarter notes. `x` in note text is a hit at the instrument's own pitch.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace soundgen {

std::optional<int> noteNumber(std::string_view name);
double noteFrequency(double note);

struct NoteEvent {
  double beat = 0.0;       // start, from the pattern start
  double beats = 0.0;      // length
  std::vector<int> notes;  // empty for a hit at the instrument's pitch
  double velocity = 1.0;
};

struct NotesResult {
  std::vector<NoteEvent> events;
  double beats = 0.0;      // total pattern length, rests included
  std::string error;       // empty on success
  std::size_t errorAt = 0; // byte offset of the bad token in the text
  bool ok() const { return error.empty(); }
};

NotesResult parseNotes(std::string_view text);
// Grid: X loud hit, x normal, o soft, '-' holds the previous hit one more step, '.' rest;
// spaces and '|' are only for reading.
NotesResult parseGrid(std::string_view grid, int stepsPerWhole);

}  // namespace soundgen
