// The common form of the game's overlays: a dim rectangle "q" fades in and a panel "main"
// slides in from above; the exit slides the panel back up, fades "q" out and removes the
// overlay. A pausing overlay also pauses the current level as it is built, freezes the
// animation clock (time scale 0) when its slide-in ends and resumes the level when it leaves
// the stage.
//
//   class GameIdeaLayer : public PanelOverlay {
//     void onInit() override {
//       engine::Sprite* main = buildPanel("spr_idea", {.offsetX = 15}, {}, {{"close", "关闭"}});
//       main->addEventListener(engine::events::kTriggered, [this](engine::Event& e) {
//         if (e.target->hasName("close")) exitPanel();
//       });
//     }
//   };
//
// Layouts: by default the overlay sits at the stage's top-left corner, "q" covers the stage
// and "main" slides to the stage centre. With `centred` the overlay's own origin is the stage
// centre (the overlay is aligned there, by itself or by whoever adds it): "q" has its pivot at
// its centre and "main" slides to (0, 0).
//
// A symbol that no loaded bundle holds is logged once and replaced by a plain stand-in panel
// with the named text fields and buttons, so the overlay can always be left.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/image.h"
#include "game/ToolsRef.h"

struct PanelStyle {
  double fadeTime = 0.5;   // "q" to dimAlpha
  double slideTime = 0.5;  // "main" from y -1500
  double dimAlpha = 0.3;
  bool centred = false;  // origin at the stage centre (see the layouts above)
  float offsetX = 0;     // panel moved right of its resting x before the slide
  bool pausing = false;  // pause the level, freeze the clock on arrival, resume on leaving
};

// A stand-in's parts: text field names, and buttons as (instance name, label).
using StandInTexts = std::vector<std::string>;
using StandInButtons = std::vector<std::pair<std::string, std::string>>;

class PanelOverlay : public ToolsRef {
 public:
  static constexpr float kOffY = -1500;  // where panels wait above the stage

  void onRemove() override;

  engine::Quad* dim() const { return _q.get(); }
  engine::Sprite* panel() const { return _main.get(); }
  bool leaving() const { return _leaving; }

 protected:
  // Builds "q" and "main" and starts their entry tweens; pauses the level when pausing.
  // Returns the panel (never null).
  engine::Sprite* buildPanel(const std::string& symbol, const PanelStyle& style, const StandInTexts& texts,
                             const StandInButtons& buttons);
  // Runs the clock at once (pausing overlays), slides the panel out over `time` (style times when negative) and
  // removes the overlay when "q" has faded; `afterRemoved` runs after the removal. Later calls
  // while leaving do nothing.
  void exitPanel(double time = -1, std::function<void()> afterRemoved = {});
  // Called when the entry slide has ended (after the clock froze, for a pausing overlay).
  virtual void onPanelArrived() {}

  std::shared_ptr<engine::Quad> _q;
  std::shared_ptr<engine::Sprite> _main;
  PanelStyle _style;

 private:
  void releaseClock();
  bool _leaving = false;
  // Overlays that stopped the clock and have not left since.
  static std::vector<std::weak_ptr<PanelOverlay>> _holders;
};

// First node named `name` anywhere under `root` (depth first, `root` itself excluded).
engine::DisplayObject* findNamed(engine::DisplayObject* root, std::string_view name);
template <class T>
T* findNamed(engine::DisplayObject* root, std::string_view name) {
  return dynamic_cast<T*>(findNamed(root, name));
}
// Sets the text of the text field `name` under `root`; false (with a log line) when absent.
bool setNamedText(engine::DisplayObject* root, std::string_view name, const std::string& text);
// Lays the shown nodes of a row of children of `main` (named in order) side by side, centred
// where the whole row was and keeping the art's spacing; a full row stays as it is.
void centreShownRow(engine::Sprite* main, const std::vector<const char*>& row);
// Shows or hides the node `name` under `root`, when it exists.
void setNamedVisible(engine::DisplayObject* root, std::string_view name, bool visible);

// The sprite `symbol` from the loaded bundles, or (with a log line) a plain stand-in panel of
// the given text fields and buttons.
std::shared_ptr<engine::Sprite> createPanelSprite(const std::string& symbol, const StandInTexts& texts,
                                                  const StandInButtons& buttons);
