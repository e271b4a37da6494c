/*
 * Turns the YAML maps of children, layers and keys into placement fields and keyframes. Values
 * that can change over time go through readProps into a Props, which then lands either on a
 * placement as fixed values (applyToPlacement) or on a Track as keys at one frame (addKey);
 * readKeys repeats the second path for each entry of a key list. What stays fixed is read by
 * readFixed straight into the placement. The readers report through the YamlFile, carry on after
 * most errors and return false if they found one, so callers combine the results and drop the item
 * at the end.
 */
#include "tools/bundler/desc_parse_util.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace bundler {
namespace {

using engine::SymbolKind;

struct NumName {
  const char* key;
  Channel channel;
};
// readProps walks this table and channelName searches it, so a new number channel needs a row to
// be read and to be named in messages. scale is missing because it fills two channels and is read
// separately.
constexpr NumName kNumKeys[] = {
    {"x", kX},           {"y", kY},         {"scaleX", kScaleX}, {"scaleY", kScaleY},
    {"rotation", kRotation}, {"skewX", kSkewX}, {"skewY", kSkewY}, {"alpha", kAlpha},
    {"width", kWidth},   {"height", kHeight},
};

const char* channelName(Channel c) {
  for (auto& n : kNumKeys)
    if (n.channel == c) return n.key;
  return "?";
}

// Converts a node and all below it. Plain scalars are typed by their text while quoted ones stay
// strings, so 12 becomes a number and "12" does not. Blank values become JSON null.
nlohmann::json yamlToJson(const YAML::Node& n) {
  if (n.IsMap()) {
    nlohmann::json o = nlohmann::json::object();
    for (auto it = n.begin(); it != n.end(); ++it) o[it->first.Scalar()] = yamlToJson(it->second);
    return o;
  }
  if (n.IsSequence()) {
    nlohmann::json a = nlohmann::json::array();
    for (auto& c : n) a.push_back(yamlToJson(c));
    return a;
  }
  if (!n.IsScalar()) return nullptr;
  const std::string& s = n.Scalar();
  if (n.Tag() == "!") return s;  // quoted: always text
  if (s == "true") return true;
  if (s == "false") return false;
  if (s == "null" || s == "~") return nullptr;
  double v = 0;
  if (parseNumberText(s, &v)) {
    // Whole numbers are stored as integers so that they dump without a decimal point: 3 rather
    // than 3.0, while 2.5 stays as it is.
    if (v == static_cast<double>(static_cast<int64_t>(v)) && std::abs(v) < 9e15)
      return static_cast<int64_t>(v);
    return v;
  }
  return s;
}

bool readFilter(YamlFile& y, const YAML::Node& n, std::vector<engine::FilterSpec>* out) {
  if (!y.checkKeys(n, {"type", "blur", "blurX", "blurY"}, "filter")) return false;
  std::string type;
  if (!n["type"].IsDefined()) {
    y.error(n, "filter needs a type: blur, glow or shadow");
    return false;
  }
  if (!y.text(n["type"], "filter type", &type)) return false;
  engine::FilterSpec f;
  if (type == "blur") f.type = "BlurFilter";
  else if (type == "glow") f.type = "GlowFilter";
  else if (type == "shadow") f.type = "DropShadowFilter";
  else {
    y.error(n["type"], "unknown filter type '" + type + "' (known: blur, glow, shadow)");
    return false;
  }
  float both = 0;
  if (!y.optNumber(n, "blur", &both)) return false;
  // blur sets both directions and blurX or blurY then overrides its own: blur: 4 with blurX: 8
  // gives 8 and 4. With none of them written, both are 0.
  f.blurX = f.blurY = both;
  if (!y.optNumber(n, "blurX", &f.blurX) || !y.optNumber(n, "blurY", &f.blurY)) return false;
  if (f.blurX < 0 || f.blurY < 0) {
    y.error(n, "filter blur must not be negative");
    return false;
  }
  // One filter of each type at most. This also means the sort in readFixed never meets equal
  // types.
  for (auto& o : *out)
    if (o.type == f.type) {
      y.error(n, "filter '" + type + "' given twice");
      return false;
    }
  out->push_back(f);
  return true;
}

}  // namespace

// Leaves unwritten values unset, which is how addKey knows to make no key and applyToPlacement to
// use a default. A bad number clears the result but the other values are still read.
bool readProps(YamlFile& y, const YAML::Node& map, Props* out) {
  bool ok = true;
  for (auto& k : kNumKeys) {
    const YAML::Node n = map[k.key];
    if (!n.IsDefined()) continue;
    if (y.emptyValue(map, k.key)) {
      ok = false;
      continue;
    }
    float v = 0;
    if (!y.number(n, k.key, &v)) {
      ok = false;
      continue;
    }
    out->num[k.channel] = v;
    // Only some kinds allow width and height, and the kind is not known here, so the place of each
    // is noted for the later check.
    if (k.channel == kWidth || k.channel == kHeight) {
      if (v < 0) {
        y.error(n, std::string(k.key) + " must not be negative");
        ok = false;
      }
      out->extras.push_back({k.key, y.loc(n)});
    }
  }
  // Comes after the table loop so that scaleX and scaleY are already filled in and the clash can
  // be seen. scale: 2 alone sets both channels to 2; together with scaleX it is an error, even if
  // the values agree.
  if (const YAML::Node n = map["scale"]; n.IsDefined() && !y.emptyValue(map, "scale")) {
    float v = 0;
    if (out->num[kScaleX] || out->num[kScaleY]) {
      y.error(n, "give either scale or scaleX/scaleY, not both");
      ok = false;
    } else if (y.number(n, "scale", &v)) {
      out->num[kScaleX] = out->num[kScaleY] = v;
    } else {
      ok = false;
    }
  }
  if (const YAML::Node n = map["visible"]; n.IsDefined() && !y.emptyValue(map, "visible")) {
    bool v = true;
    if (y.boolean(n, "visible", &v)) out->visible = v;
    else ok = false;
  }
  if (const YAML::Node n = map["image"]; n.IsDefined() && !y.emptyValue(map, "image")) {
    std::string v;
    if (y.text(n, "image", &v) && !v.empty()) {
      out->image = v;
      out->imageLoc = y.loc(n);
    } else {
      if (v.empty()) y.error(n, "image: expected a symbol name");
      ok = false;
    }
  }
  if (const YAML::Node n = map["text"]; n.IsDefined() && !y.emptyValue(map, "text")) {
    std::string v;
    if (y.text(n, "text", &v)) out->text = v;
    else ok = false;
    out->extras.push_back({"text", y.loc(n)});
  }
  return ok;
}

// Appends to extras and filters and fills the rest in place, so it expects a fresh PlacementDesc.
// It keeps going after an error to report the others too.
bool readFixed(YamlFile& y, const YAML::Node& map, PlacementDesc* out) {
  bool ok = true;
  engine::ChildPlacement& p = out->p;
  out->loc = y.loc(map);
  ok &= y.optText(map, "symbol", &p.symbol);
  if (const YAML::Node n = map["kind"]; n.IsDefined()) {
    std::string k;
    // kindGiven tells a written kind from the default in p.kind. The key bdc is refused here even
    // if the engine recognises it.
    if (y.text(n, "kind", &k) && engine::symbolKindFromKey(k, &p.kind) && k != "bdc") {
      out->kindGiven = true;
    } else {
      y.error(n, "unknown kind '" + k + "' (known: img, spr, mc, btn, s9, text, shapeImg, comp, particle)");
      ok = false;
    }
  }
  if (const YAML::Node n = map["name"]; n.IsDefined() && !n.IsNull()) {
    std::string v;
    if (y.text(n, "name", &v)) p.name = v;
    else ok = false;
  }
  if (const YAML::Node n = map["filter"]; n.IsDefined()) {
    // One filter may be written as a plain map, several as a list.
    if (n.IsSequence()) {
      for (auto& f : n) ok &= readFilter(y, f, &p.filters);
    } else {
      ok &= readFilter(y, n, &p.filters);
    }
    // Sorting by type name makes the result independent of the order written: shadow then blur
    // gives BlurFilter, DropShadowFilter, the same as blur then shadow.
    std::sort(p.filters.begin(), p.filters.end(),
              [](auto& a, auto& b) { return a.type < b.type; });
  }
  if (const YAML::Node n = map["blend"]; n.IsDefined()) {
    if (!y.text(n, "blend", &p.blend)) {
      ok = false;
    } else if (!engine::isBlendModeName(p.blend)) {
      y.error(n, "unknown blend mode '" + p.blend +
                     "' (known: auto, none, normal, add, multiply, screen, erase, below)");
      // Cleared so that an unknown name does not stay in the placement.
      p.blend.clear();
      ok = false;
    }
  }
  // Text style: only text fields take these (checked once kinds are known).
  engine::TextFieldData& t = p.text;
  for (const char* key : {"font", "color", "size", "align", "valign", "italic", "bold"})
    if (const YAML::Node n = map[key]; n.IsDefined()) out->extras.push_back({key, y.loc(n)});
  ok &= y.optText(map, "font", &t.font);
  ok &= y.optColor(map, "color", &t.color);
  if (const YAML::Node n = map["size"]; n.IsDefined()) {
    if (!y.number(n, "size", &t.size)) ok = false;
    else if (t.size <= 0) {
      y.error(n, "size must be above 0");
      ok = false;
    }
  }
  if (const YAML::Node n = map["align"]; n.IsDefined()) {
    std::string a;
    // The return value is not needed: whatever is not one of the three words, blank text included,
    // ends in the error branch.
    y.text(n, "align", &a);
    if (a == "left") t.align = engine::TextAlign::Left;
    else if (a == "center") t.align = engine::TextAlign::Center;
    else if (a == "right") t.align = engine::TextAlign::Right;
    else {
      y.error(n, "align: expected left, center or right");
      ok = false;
    }
  }
  if (const YAML::Node n = map["valign"]; n.IsDefined()) {
    std::string a;
    y.text(n, "valign", &a);
    if (a == "top") t.valign = engine::TextVAlign::Top;
    else if (a == "center") t.valign = engine::TextVAlign::Center;
    else if (a == "bottom") t.valign = engine::TextVAlign::Bottom;
    else {
      y.error(n, "valign: expected top, center or bottom");
      ok = false;
    }
  }
  ok &= y.optBoolean(map, "italic", &t.italic);
  ok &= y.optBoolean(map, "bold", &t.bold);
  if (const YAML::Node n = map["properties"]; n.IsDefined()) {
    out->extras.push_back({"properties", y.loc(n)});
    // Kept as compact JSON text. The JSON object sorts its keys, so speed: 2 followed by id: "7"
    // is stored as {"id":"7","speed":2}.
    if (y.isMap(n, "properties")) p.properties = yamlToJson(n).dump();
    else ok = false;
  }
  return ok;
}

// Writes the neutral value for each transform channel that is unset, replacing what the placement
// held. visible and image are not applied here.
void applyToPlacement(const Props& pr, engine::ChildPlacement* p) {
  auto get = [&](Channel c, float fallback) { return pr.num[c] ? *pr.num[c] : fallback; };
  p->x = get(kX, 0);
  p->y = get(kY, 0);
  p->scaleX = get(kScaleX, 1);
  p->scaleY = get(kScaleY, 1);
  // A rotation is the same angle on both skews, added to any skew written: rotation 30 with skewX
  // 10 gives skewX 40 and skewY 30.
  float r = get(kRotation, 0);
  p->skewX = get(kSkewX, 0) + r;
  p->skewY = get(kSkewY, 0) + r;
  p->alpha = get(kAlpha, 1);
  // Width, height and text have no neutral value to fall back on, so the placement keeps its own
  // unless they were written.
  if (pr.num[kWidth]) p->width = *pr.num[kWidth];
  if (pr.num[kHeight]) p->height = *pr.num[kHeight];
  if (pr.text) p->text.text = *pr.text;
}

// Each channel has its own key list, and only the values set in pr add to theirs. A channel's
// frames must strictly increase, so callers add keys in frame order; a value at or before the
// channel's last key is reported and left out, while the other channels still get theirs.
bool addKey(YamlFile& y, const YAML::Node& at, const Props& pr, float frame, Ease ease, Track* track) {
  bool ok = true;
  auto twice = [&](const char* what) {
    y.error(at, std::string(what) + " is set twice at frame " + std::to_string(static_cast<int>(frame)) +
                    " (on the layer and in a key at frame 0?)");
    ok = false;
  };
  for (int c = 0; c < kChannels; ++c) {
    if (!pr.num[c]) continue;
    auto& keys = track->num[c];
    if (!keys.empty() && keys.back().frame >= frame) twice(channelName(static_cast<Channel>(c)));
    else keys.push_back({frame, *pr.num[c], ease});
  }
  // visible, image and text carry no ease, unlike the number channels. They carry a source
  // location instead.
  if (pr.visible) {
    if (!track->visible.empty() && track->visible.back().frame >= frame) twice("visible");
    else track->visible.push_back({frame, *pr.visible, y.loc(at)});
  }
  if (pr.image) {
    if (!track->image.empty() && track->image.back().frame >= frame) twice("image");
    else track->image.push_back({frame, *pr.image, pr.imageLoc});
  }
  if (pr.text) {
    if (!track->text.empty() && track->text.back().frame >= frame) twice("text");
    else track->text.push_back({frame, *pr.text, y.loc(at)});
  }
  return ok;
}

// Without an ease key, out is left as it was and the result is true, so callers set their default
// before the call.
bool readEase(YamlFile& y, const YAML::Node& map, Ease* out) {
  const YAML::Node n = map["ease"];
  if (!n.IsDefined()) return true;
  std::string name;
  if (!y.text(n, "ease", &name)) return false;
  Ease e = easingFor(name);
  if (!e) {
    y.error(n, "unknown easing '" + name + "' (linear, easeIn, easeOut, easeInOut, hold, ...)");
    return false;
  }
  *out = e;
  return true;
}

bool readKeys(YamlFile& y, const YAML::Node& list, float maxFrame, Ease defaultEase,
              const KeyList& known, Track* track, std::vector<ExtraKey>* extras) {
  if (!y.isList(list, "keys")) return false;
  bool ok = true;
  // Below the first valid frame, so a key at frame 0 passes the order check.
  float last = -1;
  for (auto& k : list) {
    if (!y.checkKeys(k, known, "key")) {
      ok = false;
      continue;
    }
    int frame = 0;
    if (!k["frame"].IsDefined()) {
      y.error(k, "key needs a frame");
      ok = false;
      continue;
    }
    if (!y.integer(k["frame"], "frame", &frame)) {
      ok = false;
      continue;
    }
    // maxFrame itself is allowed. A key refused here does not move last.
    if (frame < 0 || frame > maxFrame) {
      y.error(k["frame"], "key frame " + std::to_string(frame) + " is outside 0.." +
                              std::to_string(static_cast<int>(maxFrame)));
      ok = false;
      continue;
    }
    // Compared with the last key that passed this test, not simply the one before: in 0, 20, 10,
    // 15 both 10 and 15 are refused, as each is behind 20.
    if (frame <= last) {
      y.error(k["frame"], "keys must be in increasing frame order (frame " + std::to_string(frame) +
                              " after " + std::to_string(static_cast<int>(last)) + ")");
      ok = false;
      continue;
    }
    // Moved on before the values are read, so a key with a bad value still counts for the order of
    // those after it.
    last = static_cast<float>(frame);
    // The key's own ease wins over the default handed down from the layer, use or motion.
    Ease ease = defaultEase;
    Props pr;
    if (!readEase(y, k, &ease) || !readProps(y, k, &pr)) {
      ok = false;
      continue;
    }
    if (extras) extras->insert(extras->end(), pr.extras.begin(), pr.extras.end());
    ok &= addKey(y, k, pr, static_cast<float>(frame), ease, track);
  }
  return ok;
}

bool readEvents(YamlFile& y, const YAML::Node& map, int maxFrame,
                std::map<int, std::vector<std::string>>* out) {
  if (!y.isMap(map, "events")) return false;
  bool ok = true;
  for (auto it = map.begin(); it != map.end(); ++it) {
    int frame = 0;
    if (!y.integer(it->first, "event frame", &frame)) {
      ok = false;
      continue;
    }
    if (frame < 0 || frame > maxFrame) {
      y.error(it->first, "event frame " + std::to_string(frame) + " is outside 0.." + std::to_string(maxFrame));
      ok = false;
      continue;
    }
    // Creates the frame's entry even if no name follows, so an empty list leaves a frame with no
    // names. Names are appended in the order written.
    auto& names = (*out)[frame];
    auto addName = [&](const YAML::Node& n) {
      std::string s;
      if (!y.text(n, "event name", &s) || s.empty()) {
        if (s.empty() && n.IsScalar()) y.error(n, "event name is empty");
        ok = false;
      } else {
        names.push_back(s);
      }
    };
    const YAML::Node value = it->second;  // the iterator's proxy is a temporary
    if (value.IsSequence()) for (auto& n : value) addName(n);
    else addName(value);
  }
  return ok;
}

}  // namespace bundler
