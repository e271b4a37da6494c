// Shared pieces of the description parser (internal to tools/bundler): property sets of
// children, layers and keys, and how they land on placements and tracks.
//   Props pr; readProps(y, node, &pr);
//   applyToPlacement(pr, &placement);        // a sprite child: fixed values
//   addKey(y, node, pr, 10, ease, &track);   // a clip layer: a key at frame 10
#pragma once
#include <array>
#include <optional>
#include <string>

#include <yaml-cpp/yaml.h>

#include "tools/bundler/description.h"
#include "tools/bundler/track.h"
#include "tools/bundler/yaml_read.h"

namespace bundler {

// Transform and state values of one map; unset means not written.
struct Props {
  std::array<std::optional<float>, kChannels> num;
  std::optional<bool> visible;
  std::optional<std::string> image, text;
  Loc imageLoc;
  std::vector<ExtraKey> extras;  // width, height, text: kind-dependent
};

// Reads x, y, scale, scaleX, scaleY, rotation, skewX, skewY, alpha, width, height, visible,
// image and text where present (the caller's key list decides which are allowed).
bool readProps(YamlFile& y, const YAML::Node& map, Props* out);

// Fixed parts of a placement: symbol, kind, name, filter, blend, text style, properties.
bool readFixed(YamlFile& y, const YAML::Node& map, PlacementDesc* out);

// Values of a sprite child: rotation becomes equal skews, text goes into the text field.
void applyToPlacement(const Props& pr, engine::ChildPlacement* p);

// Adds the values as keys at `frame`; a channel keyed twice at one frame is an error.
bool addKey(YamlFile& y, const YAML::Node& at, const Props& pr, float frame, Ease ease, Track* track);

// A list of keys: every map needs `frame` (0 ..maxFrame, increasing) and may set `ease`.
// `keyWhat` names the allowed keys for messages; `known` lists them.
bool readKeys(YamlFile& y, const YAML::Node& list, float maxFrame, Ease defaultEase,
              const KeyList& known, Track* track, std::vector<ExtraKey>* extras);

bool readEase(YamlFile& y, const YAML::Node& map, Ease* out);

// {frame: name} or {frame: [names]}, frames in 0 .. maxFrame.
bool readEvents(YamlFile& y, const YAML::Node& map, int maxFrame,
                std::map<int, std::vector<std::string>>* out);

}  // namespace bundler
