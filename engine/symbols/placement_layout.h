// Where the kind-specific entries of a child placement sit (internal to engine/symbols);
// shared by the reader and the writer so both agree on the layout.
//   PlacementLayout lay = placementLayout(SymbolKind::NineSlice);  // lay.width == 10
#pragma once
#include "engine/symbols/symbol_data.h"

namespace engine {

// Positions 0..9 are the same for every kind: symbol, kind key, x, y, scale x, scale y,
// skew x, skew y, alpha, instance name. -1 marks an entry the kind does not have.
struct PlacementLayout {
  int width = -1, height = -1, properties = -1, filter = 10, blend = 11;
  int size = 12;  // number of positions the kind uses
};

inline constexpr int kTextFont = 12, kTextColor = 13, kTextSize = 14, kTextAlign = 15,
                     kTextItalic = 16, kTextBold = 17, kTextString = 18, kTextVAlign = 21;

inline PlacementLayout placementLayout(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::NineSlice:
    case SymbolKind::ShapeImage: return {10, 11, -1, 12, 13, 14};
    case SymbolKind::Text: return {10, 11, -1, 19, 20, 22};
    case SymbolKind::Component: return {-1, -1, 10, 11, 12, 13};
    default: return {};
  }
}

}  // namespace engine
