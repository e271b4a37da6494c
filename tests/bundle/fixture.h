// Small bundles built in code for the node builder tests: one 64 x 64 atlas page with a few
// regions (one trimmed) and one loose picture.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/symbols/bundle.h"

namespace engine::test {

// Fields not passed in keep the defaults of ChildPlacement.
inline ChildPlacement place(std::string symbol, SymbolKind kind, float x = 0, float y = 0) {
  ChildPlacement p;
  p.symbol = std::move(symbol);
  p.kind = kind;
  p.x = x;
  p.y = y;
  return p;
}

// Takes and returns a copy, so the placement passed in is not changed; nullopt means no name.
inline ChildPlacement named(ChildPlacement p, std::optional<std::string> name) {
  p.name = std::move(name);
  return p;
}

// The instance counts from 0 within the symbol's own pool, not across the clip's children.
inline FrameChild pooled(std::string symbol, SymbolKind kind, int instance, float x = 0,
                         float y = 0) {
  return {place(std::move(symbol), kind, x, y), instance};
}

inline Atlas testAtlas() {
  Atlas a;
  a.imagePath = "Test.png";
  a.regions.push_back({"img_a", {0, 0, 10, 10}, 0, 0, 10, 10, false});
  // An 8 x 9 piece of a 14 x 16 picture. The negative offsets mean that 2 columns were cut on the
  // left and 3 rows at the top.
  a.regions.push_back({"img_trim", {10, 0, 8, 9}, -2, -3, 14, 16, true});
  a.regions.push_back({"panel", {20, 0, 30, 30}, 0, 0, 30, 30, false});
  a.regions.push_back({"shape_a", {0, 20, 20, 5}, 0, 0, 20, 5, false});
  return a;
}

// Takes the record by value, so a test may go on using its own.
inline std::shared_ptr<Bundle> makeBundle(SymbolData data, float fps = 30) {
  std::vector<AtlasPage> pages{{Texture::blank(64, 64), testAtlas()}};
  std::map<std::string, TexturePtr> loose{{"loose_pic", Texture::blank(4, 6)}};
  return Bundle::create("Test", std::move(data), std::move(pages), std::move(loose), fps);
}

}  // namespace engine::test
