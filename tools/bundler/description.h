// The parsed bundle description (see docs/bundler.md): what the YAML says, with the place each
// item came from, before any picture is drawn or clip baked.
//   Description d; Diag diag;
//   if (loadDescription("art/Hero/hero.yaml", {}, &d, &diag)) ... d.images, d.clips ...
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/symbols/symbol_data.h"
#include "tools/bundler/diag.h"
#include "tools/bundler/track.h"

namespace bundler {

struct ImageDesc {
  Loc loc;
  std::string name;
  engine::SymbolKind kind = engine::SymbolKind::Image;  // Image, NineSlice or ShapeImage
  Loc sourceLoc;
  std::string svgPath;  // file to read, or empty for inline text
  std::string svgText;  // inline SVG when svgPath is empty
  float scale = 1;
  bool pivotCenter = false;
  engine::Point pivot;  // image units (before scale)
  engine::Rect grid;    // nine-slice centre, image units
  bool loose = false;
};

// A key that only some kinds allow (font on a text field, width on a nine-slice, ...).
struct ExtraKey {
  std::string key;
  Loc loc;
};

// One child of a sprite, button or component, or the fixed part of a clip layer.
struct PlacementDesc {
  Loc loc;
  engine::ChildPlacement p;  // p.kind is final once the description is checked
  bool kindGiven = false;
  std::vector<ExtraKey> extras;
};

struct ContainerDesc {
  Loc loc;
  std::string name;
  engine::SymbolKind kind = engine::SymbolKind::Sprite;  // Sprite, Button or Component
  std::vector<PlacementDesc> children;
};

struct ParticleDesc {
  Loc loc;
  std::string name;
  std::string configPath;  // file, or empty when config holds inline XML
  std::string config;
  std::string picture;
  Loc pictureLoc;
};

// A rig placed in a clip segment, playing a motion.
struct UseDesc {
  Loc loc;
  std::string rig, motion;  // motion "" shows the rest pose
  Loc rigLoc, motionLoc;
  engine::Point at;
  float scale = 1;
  bool flip = false;
  float from = 0, speed = 1;
  bool loop = true;
  std::map<std::string, std::pair<std::string, Loc>> skin;  // part -> picture instead of its own
  Track track;  // moves the whole rig (relative to the segment start)
};

struct LayerDesc {
  Loc loc;
  bool isUse = false;
  PlacementDesc base;  // symbol, kind, name, filter, blend, text style
  Track track;         // keys relative to the segment start; layer values are keys at frame 0
  UseDesc use;
};

struct SegmentDesc {
  Loc loc;
  std::string label;
  int length = 0;
  std::vector<LayerDesc> layers;  // bottom first
  std::map<int, std::vector<std::string>> events;  // relative to the segment start
};

struct ClipDesc {
  Loc loc;
  std::string name;
  bool loop = true;
  std::vector<SegmentDesc> segments;
};

struct PartDesc {
  Loc loc;
  std::string part, image, parent;
  Loc imageLoc, parentLoc;
  std::optional<std::string> name;  // instance name of the part's node
  float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, skewX = 0, skewY = 0, alpha = 1;
};

struct RigDesc {
  Loc loc;
  std::string name;
  std::vector<PartDesc> parts;  // drawing order, bottom first
};

struct MotionTrack {
  Loc loc;
  Track track;
};

struct MotionDesc {
  Loc loc;
  std::string name;
  float length = 0;
  std::map<std::string, MotionTrack> tracks;  // by part name; values are offsets from the rest pose
  std::map<int, std::vector<std::string>> events;  // motion frame -> names
};

struct Description {
  std::string file;
  std::string bundle;
  Loc bundleLoc;
  std::vector<std::string> sources;  // every file read: descriptions, includes, SVGs, configs
  std::vector<ImageDesc> images;
  std::vector<ContainerDesc> containers;
  std::vector<ClipDesc> clips;
  std::vector<ParticleDesc> particles;
  std::map<std::string, RigDesc> rigs;
  std::map<std::string, MotionDesc> motions;

  const ImageDesc* findImage(const std::string& name) const;
  // The kind of a symbol defined here; false when nothing has that name.
  bool kindOf(const std::string& name, engine::SymbolKind* out) const;
};

struct LoadOptions {
  // Files may only come from inside this folder; empty: the folder above the description's.
  std::string root;
};

// Reads the description and its includes and checks every reference. False with errors in diag.
bool loadDescription(const std::string& path, const LoadOptions& options, Description* out, Diag* diag);

// The same from text (for tests); file names the text in messages, relative paths start there.
bool loadDescriptionText(const std::string& text, const std::string& file, const LoadOptions& options,
                         Description* out, Diag* diag);

}  // namespace bundler
