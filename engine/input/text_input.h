// A single-line text box for typed input (e.g. a redemption code): a TextField shows the
// text, a thin blinking caret follows it while the box has focus.
//   auto box = std::make_shared<TextInput>(300, 40, fmt);
//   box->setRestrict("0-9 a-zA-Z");      // digits, the space and ASCII letters
//   box->setMaxChars(12);
//   box->addEventListener(TextInput::kChangeEvent, [&](Event&) { ... box->text() ... });
//   scene->addChild(box);                // a tap on it focuses it
//   installTextInputRouting(*app);       // once: typed text and Backspace reach the focused box
// At most one box has focus. Focus ends on blur(), when the box leaves the stage, is disposed
// or destroyed. The platform hook hears when typing starts and stops, to show the on-screen
// keyboard or start the system's text input. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/display/image.h"
#include "engine/display/sprite.h"
#include "engine/display/text_field.h"
#include "engine/input/char_filter.h"

namespace engine {

class App;

class TextInput : public Sprite {
 public:
  // Dispatched (bubbling) after typing or Backspace changed the text; setText() does not.
  static constexpr std::string_view kChangeEvent = "change";
  static constexpr double kBlinkSeconds = 0.5;

  // The box is width x height stage units; the text is one line (word wrap is turned off).
  TextInput(float width, float height, TextFormat format = {});
  ~TextInput() override;

  // setText replaces the text as given: the filter and the limit apply to typing only.
  const std::string& text() const { return text_; }
  void setText(std::string text);
  int length() const;  // in characters (code points)

  // Characters typing may add (see CharFilter); "" allows any printable character.
  void setRestrict(std::string_view pattern);
  const std::string& restrictPattern() const { return filter_.pattern(); }
  // Most characters typing may reach; 0 = no limit.
  void setMaxChars(int n);
  int maxChars() const { return maxChars_; }

  const TextFormat& format() const { return field_->format(); }
  void setFormat(TextFormat format);
  void setFont(std::string name);
  void setFontSize(float size);
  void setColor(uint32_t rgb);
  void setBoxSize(float width, float height);
  float boxWidth() const { return field_->boxWidth(); }
  float boxHeight() const { return field_->boxHeight(); }

  // Focus needs the box to be on a stage and held by a shared_ptr; otherwise it logs.
  void focus();
  void blur();
  bool hasFocus() const;
  // The focused box, or null. A box that left the stage or was disposed loses focus here.
  static std::shared_ptr<TextInput> focused();
  // Called with true when some box gains focus and false when none has it any more.
  static void setPlatformTextInputHook(std::function<void(bool on)> hook);

  // Typing: each character is checked on its own; refused ones (filter, limit, control
  // characters, broken UTF-8) are dropped, the rest appended in order. True when it changed.
  bool typeText(std::string_view utf8);
  bool deleteBackward();  // removes the last character

  const TextField& field() const { return *field_; }
  const Quad& caret() const { return *caret_; }

  void advanceFrame(double seconds) override;
  void dispose() override;

 private:
  void textChanged(bool byUser);
  void placeCaret();
  void showCaret(bool on);
  bool acceptable(char32_t c) const;
  float spaceAdvance(float rasterScale);

  std::shared_ptr<TextField> field_;
  std::shared_ptr<Quad> caret_;
  std::string text_;
  CharFilter filter_;
  int maxChars_ = 0;
  double blinkTime_ = 0;
  float spaceAdvance_ = -1;  // measured lazily for the current format; -1 when stale
  float spaceScale_ = 0;
};

// Chains App::onTextInput and App::onKey (the previous handlers keep running) so that typed
// text and Backspace go to the focused box. Once per app; a second call logs and does nothing.
void installTextInputRouting(App& app);

}  // namespace engine
