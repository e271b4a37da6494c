// Character classes for word wrap. Latin text breaks after spaces only; CJK text may break
// between any two characters, except before closing punctuation ("，。！？…") and after
// opening punctuation ("（「《…").
//   if (text::isBreakSpace(c)) ...                 // a line may end after c
//   if (text::canBreakBetween(prev, c)) ...        // a line may end between prev and c
#pragma once

namespace engine::text {

bool isCjk(char32_t c);
// Spaces that may end a line; they take no width at the end of a line.
bool isBreakSpace(char32_t c);
// Punctuation that should not begin a line.
bool isNoLineStart(char32_t c);
// Punctuation that should not end a line.
bool isNoLineEnd(char32_t c);
// Whether a line may break between two adjacent non-space characters.
bool canBreakBetween(char32_t before, char32_t after);

}  // namespace engine::text
