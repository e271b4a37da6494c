/*
 * Translates symbol kinds to and from their file keys, checks blend mode names and implements the
 * frame sharing of clips. Adding a frame stores a run of equal frames as one list and repeated
 * indices, and reading a frame resolves the index again. Clip equality compares frames through
 * that same lookup, so it sees contents and not storage.
 */
#include "engine/symbols/symbol_data.h"

#include <array>
#include <utility>

namespace engine {
namespace {

constexpr std::array<std::pair<SymbolKind, std::string_view>, 10> kKindKeys = {{
    {SymbolKind::Image, "img"},
    {SymbolKind::Sprite, "spr"},
    {SymbolKind::Clip, "mc"},
    {SymbolKind::ClipAlt, "bdc"},
    {SymbolKind::Button, "btn"},
    {SymbolKind::NineSlice, "s9"},
    {SymbolKind::Text, "text"},
    {SymbolKind::ShapeImage, "shapeImg"},
    {SymbolKind::Component, "comp"},
    {SymbolKind::Particle, "particle"},
}};

constexpr std::array<std::string_view, 8> kBlendNames = {
    "auto", "none", "normal", "add", "multiply", "screen", "erase", "below"};

// A static list lets ClipData::frame return a reference even when there is no such frame.
const FrameList& emptyFrame() {
  static const FrameList empty;
  return empty;
}

}  // namespace

std::string_view symbolKindKey(SymbolKind kind) {
  for (auto& [k, key] : kKindKeys)
    if (k == kind) return key;
  return "?";
}

// On failure *out is left untouched.
bool symbolKindFromKey(std::string_view key, SymbolKind* out) {
  for (auto& [k, name] : kKindKeys)
    if (name == key) {
      *out = k;
      return true;
    }
  return false;
}

bool isBlendModeName(std::string_view name) {
  for (auto n : kBlendNames)
    if (n == name) return true;
  return false;
}

const FrameList& ClipData::frame(int f) const {
  if (f < 0 || f >= frameCount() || timeline[f] >= keyframes.size()) return emptyFrame();
  return keyframes[timeline[f]];
}

void ClipData::addFrame(FrameList list, int count) {
  if (count <= 0) return;
  // Only the previous frame is compared. Adding A twice, then B, then A gives keyframes A, B, A
  // and timeline 0, 0, 1, 2: the last A is stored anew.
  bool same = !timeline.empty() && timeline.back() < keyframes.size() &&
              keyframes[timeline.back()] == list;
  if (!same) keyframes.push_back(std::move(list));
  uint32_t key = same ? timeline.back() : static_cast<uint32_t>(keyframes.size() - 1);
  timeline.insert(timeline.end(), static_cast<size_t>(count), key);
}

const PoolEntry* ClipData::findPool(std::string_view symbol) const {
  for (auto& p : pool)
    if (p.symbol == symbol) return &p;
  return nullptr;
}

bool ClipData::operator==(const ClipData& o) const {
  if (pool != o.pool || labels != o.labels || frameEvents != o.frameEvents || loop != o.loop ||
      frameCount() != o.frameCount())
    return false;
  for (int f = 0; f < frameCount(); ++f)
    if (frame(f) != o.frame(f)) return false;
  return true;
}

// A name present in both tables gives the record from clips.
const ClipData* SymbolData::findClip(std::string_view name) const {
  if (auto it = clips.find(name); it != clips.end()) return &it->second;
  if (auto it = clipsAlt.find(name); it != clipsAlt.end()) return &it->second;
  return nullptr;
}

bool SymbolData::empty() const {
  return images.empty() && sprites.empty() && clips.empty() && clipsAlt.empty() &&
         buttons.empty() && nineSlices.empty() && shapeImages.empty() && components.empty() &&
         particles.empty();
}

}  // namespace engine
