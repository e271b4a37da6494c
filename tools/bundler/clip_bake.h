// Bakes a described clip into the engine's clip record: per-frame display lists of pooled
// instances (rig parts composed into flat placements), labels, frame events and pool counts.
//   engine::ClipData clip;
//   if (!bakeClip(description, description.clips[0], &clip, &diag)) ...
// Each layer (and each rig part) keeps its instance while it shows the same symbol; a new or
// swapped one takes the lowest free instance, so a pool holds the most instances of its symbol
// shown at once.
#pragma once
#include "engine/symbols/symbol_data.h"
#include "tools/bundler/description.h"

namespace bundler {

bool bakeClip(const Description& d, const ClipDesc& clip, engine::ClipData* out, Diag* diag);

// One rig part posed at a segment frame (for tests and previews of rigs).
struct PosedPart {
  std::string part;
  engine::ChildPlacement placement;  // symbol and kind of the shown picture, composed transform
  bool visible = true;
};
std::vector<PosedPart> poseRig(const Description& d, const UseDesc& use, float frame);

}  // namespace bundler
