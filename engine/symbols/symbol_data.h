// Parsed symbol data of a bundle (<Bundle>.bytes): plain structs, one map per symbol kind.
// The file layout is described in docs/bundle-format.md; symbol_reader.h and symbol_writer.h
// convert between these structs and the file.
//   const ClipData* walk = data.findClip("hero_walk");      // "mc" first, then "bdc"
//   for (int f = 0; f < walk->frameCount(); ++f) for (auto& c : walk->frame(f)) ...
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// Skews are kept in degrees as in the file; nodes get radians when they are built.
inline constexpr double kDegToRad = 0.017453292519943295;
inline float degToRad(float degrees) { return static_cast<float>(degrees * kDegToRad); }

// Every filter is shown as a blur of its stored blurX, blurY times this.
inline constexpr float kFilterBlurScale = 0.1f;

// Limits that guard the runtime against absurd (corrupt or hostile) clip records.
inline constexpr int kMaxClipFrames = 100000;
inline constexpr int kMaxPoolInstances = 4096;

// One value per kind key of the file; Clip is "mc", ClipAlt is "bdc" (both play as clips).
enum class SymbolKind : uint8_t {
  Image, Sprite, Clip, ClipAlt, Button, NineSlice, Text, ShapeImage, Component, Particle
};

std::string_view symbolKindKey(SymbolKind kind);  // "img", "spr", "mc", ...
bool symbolKindFromKey(std::string_view key, SymbolKind* out);

// "auto", "none", "normal", "add", "multiply", "screen", "erase", "below".
bool isBlendModeName(std::string_view name);

struct FilterSpec {
  std::string type;           // "GlowFilter", "DropShadowFilter" or "BlurFilter"
  float blurX = 0, blurY = 0;  // as stored; shown as blurX * kFilterBlurScale
  bool operator==(const FilterSpec&) const = default;
};

enum class TextAlign : uint8_t { Left, Center, Right };
enum class TextVAlign : uint8_t { Top, Center, Bottom };

struct TextFieldData {
  std::string font;
  uint32_t color = 0;  // 0xRRGGBB
  float size = 12;
  TextAlign align = TextAlign::Left;
  TextVAlign valign = TextVAlign::Top;
  bool italic = false, bold = false;
  std::string text;
  bool operator==(const TextFieldData&) const = default;
};

// One child of a sprite, button or component, or one pooled instance in a clip frame.
struct ChildPlacement {
  std::string symbol;
  SymbolKind kind = SymbolKind::Image;
  float x = 0, y = 0;
  float scaleX = 1, scaleY = 1;  // not applied to nine-slice and shape images
  float skewX = 0, skewY = 0;    // degrees
  float alpha = 1;
  std::optional<std::string> name;  // instance name; "" and absent are different
  // Nine-slice image, shape image, text field: the box to show; absent = the picture's size.
  std::optional<float> width, height;
  std::vector<FilterSpec> filters;  // sorted by type; kept but not applied for text fields
  std::string blend;                // a blend mode name, "" when none is set
  TextFieldData text;               // kind Text only
  std::string properties;           // kind Component: editable properties as JSON, "" if none
  bool operator==(const ChildPlacement&) const = default;
};

// How many instances of one symbol a clip creates up front.
struct PoolEntry {
  std::string symbol;
  SymbolKind kind = SymbolKind::Image;
  int count = 0;
  bool operator==(const PoolEntry&) const = default;
};

// A pooled instance shown in a frame; placement.symbol and placement.kind name its pool.
struct FrameChild {
  ChildPlacement placement;
  int instance = 0;  // 0 .. pool count - 1
  bool operator==(const FrameChild&) const = default;
};
using FrameList = std::vector<FrameChild>;  // bottom child first

struct FrameLabel {
  std::string name;
  int frame = 0;
  bool operator==(const FrameLabel&) const = default;
};

struct ClipData {
  std::vector<PoolEntry> pool;  // in symbol name order
  // Frames are stored once per run of identical frames: timeline[f] indexes keyframes.
  std::vector<FrameList> keyframes;
  std::vector<uint32_t> timeline;
  std::vector<FrameLabel> labels;  // sorted by frame
  std::map<int, std::vector<std::string>> frameEvents;
  bool loop = true;

  int frameCount() const { return static_cast<int>(timeline.size()); }
  const FrameList& frame(int f) const;  // an empty list when f is out of range
  // Appends `count` frames showing `list`; shares the stored list with an equal previous frame.
  void addFrame(FrameList list, int count = 1);
  const PoolEntry* findPool(std::string_view symbol) const;
  // Same pool, labels, events, loop flag and frame contents (however the frames are shared).
  bool operator==(const ClipData& o) const;
};

struct ParticleData {
  std::string config;   // emitter configuration, XML text
  std::string picture;  // name of the particle picture
  bool operator==(const ParticleData&) const = default;
};

template <class T>
using SymbolMap = std::map<std::string, T, std::less<>>;

struct SymbolData {
  SymbolMap<Point> images;                        // "img": pivot
  SymbolMap<std::vector<ChildPlacement>> sprites;  // "spr": bottom child first
  SymbolMap<ClipData> clips;                      // "mc"
  SymbolMap<ClipData> clipsAlt;                   // "bdc": consulted when "mc" lacks a name
  SymbolMap<std::vector<ChildPlacement>> buttons;  // "btn": the button's face
  SymbolMap<Rect> nineSlices;                     // "s9": centre rectangle of the grid
  SymbolMap<Point> shapeImages;                   // "shapeImg": pivot
  SymbolMap<std::vector<ChildPlacement>> components;  // "comp": built as sprites
  SymbolMap<ParticleData> particles;              // "particle"

  const ClipData* findClip(std::string_view name) const;
  bool empty() const;
  bool operator==(const SymbolData&) const = default;
};

}  // namespace engine
