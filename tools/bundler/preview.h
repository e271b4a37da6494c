// Preview pictures of a built bundle, drawn on the CPU: a contact sheet of every symbol and a
// strip of chosen clip frames.
//   engine::PixelImage sheet; std::string err;
//   renderSheet(bundle, &sheet, &err);                                // ~2000 px wide
//   renderStrip(bundle, "mc_hero", "walk", {0, 5, 10}, &strip, &err);  // frames of one label
#pragma once
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "tools/bundler/bundle_build.h"

namespace bundler {

inline constexpr int kSheetWidth = 2000;

// Each symbol at its natural size (scaled down when huge) with its name under it, on a
// checkerboard; a red cross marks each symbol's origin.
bool renderSheet(const BuiltBundle& b, engine::PixelImage* out, std::string* error);

// Frames counted from the label's first frame; all drawn in one shared box so they line up.
bool renderStrip(const BuiltBundle& b, const std::string& clip, const std::string& label,
                 const std::vector<int>& frames, engine::PixelImage* out, std::string* error);

// The bundle as the engine would read it back from its encoded files (symbol data, atlas
// description and picture), so previews show what was baked.
bool reloadBaked(const BuiltBundle& in, BuiltBundle* out, std::string* error);

}  // namespace bundler
