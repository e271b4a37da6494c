// Packs pictures into one atlas: MaxRects (best short side fit) over candidate widths, keeping
// the smallest area. Each picture gets 1 px of extruded edge around it and 2 px of empty
// padding, so linear filtering never reaches a neighbour.
//   std::vector<PackInput> in = {{"img_a", &picA}, {"img_b", &picB}};
//   PackResult r;
//   if (!packAtlas(in, kMaxAtlasSide, &r, &why)) fail(why);
//   // r.picture is the atlas, r.places[i] where in[i]'s pixels sit
#pragma once
#include <string>
#include <vector>

#include "engine/core/image.h"

namespace bundler {

inline constexpr int kMaxAtlasSide = 4096;
inline constexpr int kAtlasPadding = 2;
inline constexpr int kAtlasExtrude = 1;

struct PackInput {
  std::string name;
  const engine::PixelImage* picture = nullptr;
};

struct PackPlace {
  int x = 0, y = 0;  // of the picture's own pixels (inside the extruded border)
};

struct PackResult {
  engine::PixelImage picture;
  std::vector<PackPlace> places;  // same order as the input
};

// Placement is stable: the same pictures in the same order give the same atlas.
bool packAtlas(const std::vector<PackInput>& in, int maxSide, PackResult* out, std::string* error);

// MaxRects on plain sizes; false when one does not fit. Exposed for tests.
struct PackRect {
  int x = 0, y = 0, w = 0, h = 0;
};
bool maxRects(const std::vector<PackRect>& sizes, const std::vector<size_t>& order, int binW, int binH,
              std::vector<PackRect>* placed);

}  // namespace bundler
