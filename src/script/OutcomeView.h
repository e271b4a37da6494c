// What the level's outcome overlay tells play scripts (`expect outcome gameWin "..."`).
// The overlay node (anywhere under the game root) also derives from this interface:
//   class GameOverLayer : public ToolsRef, public script::OutcomeView {
//     std::string outcomeKind() const override { return _win ? "gameWin" : "gameOver"; }
//     std::string outcomeMessage() const override { return _overText->text(); }
//   };
// The script runner takes the topmost visible node under the root that implements it.
#pragma once
#include <string>

namespace script {

class OutcomeView {
 public:
  virtual ~OutcomeView() = default;
  // "gameWin" or "gameOver".
  virtual std::string outcomeKind() const = 0;
  // The message the overlay shows (empty when it shows none).
  virtual std::string outcomeMessage() const = 0;
};

}  // namespace script
