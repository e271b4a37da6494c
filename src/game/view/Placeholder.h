// Stand-ins for screens that are not built yet, and a plain text button to make them with.
#pragma once
#include <memory>
#include <string>

#include "engine/display/button.h"
#include "engine/display/text_field.h"
#include "game/ToolsRef.h"

std::shared_ptr<engine::Button> makeTextButton(const std::string& name, const std::string& label, uint32_t color);
// Adds a text field `height` units tall at the top of the stage, centred across it on every resize.
void addCentredText(ToolsRef& owner, const std::string& text, float height, const engine::TextFormat& format);

// A screen or overlay that only names itself and offers a way back.
class PlaceholderScreen : public ToolsRef {
 public:
  PlaceholderScreen(std::string title, bool overlay) : _title(std::move(title)), _overlay(overlay) {}
  const char* className() const override { return "PlaceholderScreen"; }
  void onInit() override;

 private:
  std::string _title;
  bool _overlay;
};

// The class registered under `qualifiedName`, or a stand-in of that name.
const ClassInfo* screenClass(const std::string& qualifiedName, bool overlay);
