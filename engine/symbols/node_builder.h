// Turns a bundle's symbols into display nodes (internal to engine/symbols; Bundle's create*
// functions use it). One builder per top-level node: it refuses symbols that contain
// themselves, nesting deeper than kMaxBuildDepth and trees above kMaxBuildNodes nodes.
//   NodeBuilder b(bundle);
//   NodePtr n = b.build(SymbolKind::Sprite, "hero");        // null + log line when it cannot
//   PlacementLook look = makeLook(p, p.kind, pictureSize, &badBlend);
//   applyLook(*node, look);                                 // transform, name and style of a child
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "engine/display/display_object.h"
#include "engine/symbols/symbol_data.h"

namespace engine {

class Bundle;

inline constexpr int kMaxBuildDepth = 64;
inline constexpr int kMaxBuildNodes = 200000;

// A placement resolved once (skews in radians, filters merged, blend parsed, box sizes known)
// so that a clip's frames can re-apply it without parsing or allocating.
struct PlacementLook {
  const ChildPlacement* source = nullptr;  // instance name and text are read from here
  SymbolKind kind = SymbolKind::Image;     // the kind of node it is applied to
  float x = 0, y = 0, scaleX = 1, scaleY = 1, skewX = 0, skewY = 0, alpha = 1;
  std::optional<BlurFilter> filter;
  BlendMode blend = BlendMode::Auto;
  float boxWidth = 0, boxHeight = 0;  // nine-slice size, text field box
};

// `picture` is the size of the picture of p.symbol (nine-slice and shape images need it).
// *badBlend is set when p.blend names no known blend mode (the mode is then left at auto).
PlacementLook makeLook(const ChildPlacement& p, SymbolKind kind, Point picture, bool* badBlend);

// Sets everything of `look` that differs on `node`, except a text field's text.
void applyLook(DisplayObject& node, const PlacementLook& look);

class NodeBuilder {
 public:
  explicit NodeBuilder(Bundle& bundle) : bundle_(bundle) {}

  // A symbol by kind and name, without placement; null (and a log line) when it cannot be built.
  NodePtr build(SymbolKind kind, std::string_view name);
  // A child of a sprite, button or component: the symbol, then its placement.
  NodePtr buildChild(const ChildPlacement& p);

 private:
  NodePtr buildImage(std::string_view name, SymbolKind kind);
  NodePtr buildNineSlice(std::string_view name);
  NodePtr buildContainer(SymbolKind kind, std::string_view name);
  NodePtr buildClip(SymbolKind kind, std::string_view name);
  void addChildren(Sprite& into, const std::vector<ChildPlacement>& children);
  // Guards one level of nesting; false (logged) when the record is already being built,
  // the nesting is too deep or the tree too big.
  bool enter(const void* record, std::string_view key, std::string_view name);
  void leave() { stack_.pop_back(); }
  bool countNode();
  Point pictureSize(std::string_view name) const;

  Bundle& bundle_;
  std::vector<const void*> stack_;
  int nodes_ = 0;
  bool overBudget_ = false;
};

}  // namespace engine
