/*
 * Serialises the symbol tables to compact JSON and, for the bundle, on to a zlib stream.
 * writeSymbolJson passes the tables to putTable with a converter for their values; child lists and
 * clip frames both end up in placementJson, which writes a placement as an array where the
 * position gives the meaning. Arrays are shortened from their end, so placementJson and defaultAt
 * have to agree on what sits at which position. A default that differs from the reader's would
 * make an omitted value read back changed.
 */
#include "engine/symbols/symbol_writer.h"

#include <nlohmann/json.hpp>

#include "engine/symbols/json_number.h"
#include "engine/symbols/placement_layout.h"
#include "engine/symbols/zlib.h"

namespace engine {
namespace {

using json = nlohmann::json;

// Null for no filters lets placementJson trim the position like other defaults; an empty object
// would be kept.
json filtersJson(const std::vector<FilterSpec>& filters) {
  if (filters.empty()) return nullptr;
  json out = json::object();
  for (auto& f : filters) out[f.type] = {{"blurX", jsonNumber(f.blurX)}, {"blurY", jsonNumber(f.blurY)}};
  return out;
}

json optNumber(const std::optional<float>& v) { return v ? jsonNumber(*v) : json(nullptr); }

const char* alignName(TextAlign a) {
  return a == TextAlign::Center ? "center" : a == TextAlign::Right ? "right" : "left";
}

const char* valignName(TextVAlign a) {
  return a == TextVAlign::Center ? "center" : a == TextVAlign::Bottom ? "bottom" : "top";
}

// The value a reader assumes when position i of a `kind` placement is missing.
json defaultAt(SymbolKind kind, size_t i) {
  // These positions follow the push order in placementJson, whatever the kind: 4 and 5 are scale,
  // 6 and 7 skew, 8 alpha.
  switch (i) {
    case 4: case 5: case 8: return 1;
    case 6: case 7: return 0;
  }
  if (kind == SymbolKind::Text) {
    // A fresh TextFieldData supplies the defaults, so changing an initial value in that struct
    // also changes which values are left out of the output.
    TextFieldData d;
    switch (i) {
      case kTextFont: return d.font;
      case kTextColor: return d.color;
      case kTextSize: return jsonNumber(d.size);
      case kTextAlign: return alignName(d.align);
      case kTextItalic: return d.italic;
      case kTextBold: return d.bold;
      case kTextString: return d.text;
      case kTextVAlign: return valignName(d.valign);
    }
  }
  // Null covers the optional positions, such as name, width, filter and blend, which placementJson
  // leaves null when they are unset.
  return nullptr;
}

// `head` is the symbol name and either the kind key (children) or the instance (clip frames).
json placementJson(const ChildPlacement& p, json second) {
  PlacementLayout lay = placementLayout(p.kind);
  json a = json::array();
  a.push_back(p.symbol);
  a.push_back(std::move(second));
  for (float v : {p.x, p.y, p.scaleX, p.scaleY, p.skewX, p.skewY, p.alpha})
    a.push_back(jsonNumber(v));
  a.push_back(p.name ? json(*p.name) : json(nullptr));
  while (a.size() < static_cast<size_t>(lay.size)) a.push_back(nullptr);
  // A negative position means the kind has no such field. The array is already padded with null to
  // the layout's size, so the fields from here on can be set by index.
  if (lay.width >= 0) a[lay.width] = optNumber(p.width);
  if (lay.height >= 0) a[lay.height] = optNumber(p.height);
  if (lay.properties >= 0 && !p.properties.empty()) {
    // With exceptions switched off, text that does not parse gives a discarded value; is_object()
    // is then false and the position stays null.
    json props = json::parse(p.properties, nullptr, false);
    if (props.is_object()) a[lay.properties] = std::move(props);
  }
  if (p.kind == SymbolKind::Text) {
    const TextFieldData& t = p.text;
    a[kTextFont] = t.font;
    a[kTextColor] = t.color;
    a[kTextSize] = jsonNumber(t.size);
    a[kTextAlign] = alignName(t.align);
    a[kTextItalic] = t.italic;
    a[kTextBold] = t.bold;
    a[kTextString] = t.text;
    a[kTextVAlign] = valignName(t.valign);
  }
  a[lay.filter] = filtersJson(p.filters);
  if (!p.blend.empty()) a[lay.blend] = p.blend;
  // x and y always stay; later entries that hold their default are left out.
  while (a.size() > 4 && a.back() == defaultAt(p.kind, a.size() - 1)) a.erase(a.size() - 1);
  // Trimming stops at the first value from the end that differs from its default. If an image has
  // only scaleX changed, to 2, the array ends after position 4; if only alpha is changed, to 0.5,
  // the scales and skews stay in front of it as 1, 1, 0, 0. The JSON library compares numbers by
  // value, so an integer 1 matches 1.0.
  return a;
}

json childrenJson(const std::vector<ChildPlacement>& children) {
  json a = json::array();
  for (auto& c : children) a.push_back(placementJson(c, std::string(symbolKindKey(c.kind))));
  return a;
}

json clipJson(const ClipData& clip) {
  json pool = json::object();
  for (auto& p : clip.pool) pool[p.symbol] = {symbolKindKey(p.kind), p.count};

  // A frame equal to the one before becomes part of a repeat count.
  json frames = json::array();
  int repeat = 0;
  for (int f = 0; f < clip.frameCount(); ++f) {
    // The number written after a list counts the extra frames, not the total. Frames A A A B B
    // become [A, 2, B, 1]: the 2 is written when B arrives, the final 1 after the loop.
    if (f > 0 && clip.frame(f) == clip.frame(f - 1)) {
      ++repeat;
      continue;
    }
    if (repeat > 0) frames.push_back(repeat);
    repeat = 0;
    json list = json::array();
    for (auto& c : clip.frame(f)) list.push_back(placementJson(c.placement, c.instance));
    frames.push_back(std::move(list));
  }
  if (repeat > 0) frames.push_back(repeat);

  // Starting from an explicit array makes a clip without labels write [] rather than null.
  json labels = json::array();
  for (auto& l : clip.labels) labels.push_back({l.name, l.frame});
  json events = json::object();
  // A single name is stored as a plain string and several as an array, so a reader has to accept
  // both. The keys sort as text, which puts "10" before "2".
  for (auto& [frame, names] : clip.frameEvents) {
    if (names.empty()) continue;
    events[std::to_string(frame)] = names.size() == 1 ? json(names[0]) : json(names);
  }
  return {{"frames", std::move(frames)}, {"labels", std::move(labels)},
          {"objCount", std::move(pool)}, {"frameEvents", std::move(events)},
          {"loop", clip.loop}};
}

template <class T, class F>
void putTable(json& root, SymbolKind kind, const SymbolMap<T>& table, F&& toJson) {
  // An empty table writes no key at all, so a missing key stands for an empty table.
  if (table.empty()) return;
  json& out = root[std::string(symbolKindKey(kind))];
  out = json::object();
  for (auto& [name, value] : table) out[name] = toJson(value);
}

}  // namespace

// The dump has no indentation and keeps non-ASCII characters as UTF-8 instead of escaping them.
std::string writeSymbolJson(const SymbolData& d) {
  json root = json::object();
  auto pivot = [](const Point& p) { return json{jsonNumber(p.x), jsonNumber(p.y)}; };
  putTable(root, SymbolKind::Image, d.images, pivot);
  putTable(root, SymbolKind::Sprite, d.sprites, childrenJson);
  putTable(root, SymbolKind::Clip, d.clips, clipJson);
  putTable(root, SymbolKind::ClipAlt, d.clipsAlt, clipJson);
  putTable(root, SymbolKind::Button, d.buttons, childrenJson);
  putTable(root, SymbolKind::NineSlice, d.nineSlices, [](const Rect& r) {
    return json{jsonNumber(r.x), jsonNumber(r.y), jsonNumber(r.width), jsonNumber(r.height)};
  });
  putTable(root, SymbolKind::ShapeImage, d.shapeImages, pivot);
  putTable(root, SymbolKind::Component, d.components, childrenJson);
  putTable(root, SymbolKind::Particle, d.particles,
           [](const ParticleData& p) { return json{p.config, p.picture}; });
  // Invalid UTF-8 in names is replaced rather than thrown on.
  return root.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The text is at least "{}", even without any symbols, so an empty result means that compression
// failed.
std::vector<uint8_t> writeSymbolData(const SymbolData& d) {
  std::string text = writeSymbolJson(d);
  return deflateZlib(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace engine
