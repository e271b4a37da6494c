#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/text_input.h"
#include "engine/platform/app.h"
#include "engine/platform/keys.h"

namespace engine {

void installTextInputRouting(App& app) {
  // One token per app, owned by the installed handlers: it dies with them (or with the app),
  // which is how a second call tells that routing is already in place.
  static std::vector<std::pair<const App*, std::weak_ptr<int>>> installed;
  std::erase_if(installed, [](const auto& e) { return e.second.expired(); });
  for (const auto& e : installed)
    if (e.first == &app) {
      logLine("text input: routing is already installed on this app");
      return;
    }
  auto token = std::make_shared<int>(0);
  installed.emplace_back(&app, token);

  app.onTextInput = [token, previous = std::move(app.onTextInput)](const std::string& utf8) {
    if (previous) previous(utf8);
    if (auto box = TextInput::focused()) box->typeText(utf8);
  };
  app.onKey = [token, previous = std::move(app.onKey)](int code, bool down, bool* prevented) {
    if (down && code == keys::kBackspace) {
      if (auto box = TextInput::focused()) {
        box->deleteBackward();
        if (prevented) *prevented = true;  // the game should not act on it too
      }
    }
    if (previous) previous(code, down, prevented);
  };
}

}  // namespace engine
