// Reads the animation parts of a description: clips with their segments and layers, rigs and
// motions.
#include "tools/bundler/desc_parse.h"
#include "tools/bundler/desc_parse_util.h"

namespace bundler {

using engine::SymbolKind;

namespace {

// Keys of a layer that places a symbol: the fixed ones go to readFixed, the values to readProps,
// and ease and keys are read by parseLayer. There is no image, since the layer names what it shows
// with symbol and only a key may set image. A new property needs an entry here as well as code in
// its reader, or checkKeys turns it away.
const KeyList kLayerKeys = {
    "symbol", "kind",   "name",  "filter", "blend",  "font",   "color",  "size",   "align",
    "valign", "italic", "bold",  "properties", "ease", "keys", "x",      "y",      "scale",
    "scaleX", "scaleY", "rotation", "skewX", "skewY", "alpha", "visible", "width", "height", "text"};

const KeyList kLayerKeyKeys = {
    "frame", "ease",  "x",     "y",     "scale",   "scaleX", "scaleY", "rotation",
    "skewX", "skewY", "alpha", "visible", "image", "width",  "height", "text"};

// Keys of a use move the whole rig, so image, width, height and text are left out. parseUse passes
// no extras list to readKeys for that reason; allowing width, height or text here would need one.
const KeyList kUseKeyKeys = {
    "frame", "ease", "x", "y", "scale", "scaleX", "scaleY", "rotation", "skewX", "skewY", "alpha", "visible"};

// Same as the use keys plus image, so a motion can also change a part's picture.
const KeyList kMotionKeyKeys = {
    "frame", "ease", "x", "y", "scale", "scaleX", "scaleY", "rotation", "skewX", "skewY", "alpha", "visible", "image"};

// Longest clip or motion we accept, matching what the engine will load.
constexpr int kMaxFrames = engine::kMaxClipFrames;

}  // namespace

// Faults inside segments are gathered in ok instead of ending the parse, so one run reports as
// many as it can. The clip reaches out_ only when every segment and the total length passed.
// Missing or empty segments end it at once, as there is nothing further to check.
void Parser::parseClip(YamlFile& y, const std::string& name, const YAML::Node& key, const YAML::Node& v) {
  if (!defineName(y, key, name)) return;
  if (!y.checkKeys(v, {"loop", "segments"}, "clip")) return;
  ClipDesc c;
  c.loc = y.loc(key);
  c.name = name;
  bool ok = y.optBoolean(v, "loop", &c.loop);
  const YAML::Node segs = v["segments"];
  if (!segs.IsDefined()) {
    y.error(key, "clip '" + name + "' needs segments");
    return;
  }
  if (!y.isList(segs, "segments")) return;
  if (segs.size() == 0) {
    y.error(segs, "clip '" + name + "' has no segments");
    return;
  }
  // Each segment is held to kMaxFrames by parseSegment, but several together can still exceed it,
  // so the sum gets its own check. Segments that failed to parse are not counted.
  long total = 0;
  for (auto& s : segs) {
    SegmentDesc sd;
    if (!parseSegment(y, s, &sd)) {
      ok = false;
      continue;
    }
    // A label may occur once per clip. The repeat is still appended, so its length counts toward
    // total and later segments are compared with it; ok keeps the clip from being stored.
    for (auto& other : c.segments)
      if (other.label == sd.label) {
        y.error(s, "label '" + sd.label + "' is already used in this clip (" + where(other.loc) + ")");
        ok = false;
      }
    total += sd.length;
    c.segments.push_back(std::move(sd));
  }
  if (total > kMaxFrames) {
    y.error(key, "clip '" + name + "' is " + std::to_string(total) + " frames long; at most " +
                     std::to_string(kMaxFrames));
    ok = false;
  }
  if (ok) out_->clips.push_back(std::move(c));
}

// Label and length come first because the length bounds the events and every layer's keys; without
// a valid one the segment is given up. A bad event or layer only clears the result, so the
// remaining layers are still read.
bool Parser::parseSegment(YamlFile& y, const YAML::Node& n, SegmentDesc* out) {
  if (!y.checkKeys(n, {"label", "length", "layers", "events"}, "segment")) return false;
  out->loc = y.loc(n);
  if (!n["label"].IsDefined() || !n["length"].IsDefined()) {
    y.error(n, "segment needs a label and a length");
    return false;
  }
  if (!y.text(n["label"], "label", &out->label)) return false;
  if (out->label.empty()) {
    y.error(n["label"], "label is empty");
    return false;
  }
  if (!y.integer(n["length"], "length", &out->length)) return false;
  if (out->length < 1 || out->length > kMaxFrames) {
    y.error(n["length"], "label '" + out->label + "' has length " + std::to_string(out->length) +
                             "; a segment is 1 to " + std::to_string(kMaxFrames) + " frames long");
    return false;
  }
  bool ok = true;
  // The last event frame is length - 1, while keys may use the full length: a segment of 10 frames
  // takes events at 0 to 9 and keys at 0 to 10.
  if (const YAML::Node ev = n["events"]; ev.IsDefined())
    ok &= readEvents(y, ev, out->length - 1, &out->events);
  // A layers key with a blank value counts as no layers. List order is kept because it is the
  // drawing order.
  if (const YAML::Node layers = n["layers"]; layers.IsDefined() && !layers.IsNull()) {
    if (!y.isList(layers, "layers")) return false;
    for (auto& l : layers) {
      LayerDesc ld;
      if (parseLayer(y, l, out->length, &ld)) out->layers.push_back(std::move(ld));
      else ok = false;
    }
  }
  return ok;
}

bool Parser::parseLayer(YamlFile& y, const YAML::Node& n, int length, LayerDesc* out) {
  out->loc = y.loc(n);
  // A layer is either a rig or a symbol: once use is present, no other key is accepted beside it.
  // IsMap is tested first because yaml-cpp throws when a scalar node is indexed by a key.
  if (n.IsMap() && n["use"].IsDefined()) {
    if (!y.checkKeys(n, {"use"}, "rig layer")) return false;
    out->isUse = true;
    return parseUse(y, n["use"], length, &out->use);
  }
  if (!y.checkKeys(n, kLayerKeys, "layer")) return false;
  bool ok = readFixed(y, n, &out->base);
  Props pr;
  ok &= readProps(y, n, &pr);
  Ease ease = nullptr;
  // Read ahead of the keys, which take it as their default. The frame 0 keys made from the layer's
  // own values get a null ease instead.
  ok &= readEase(y, n, &ease);
  // The symbol's kind may not be settled yet, so the places of width, height and text are kept for
  // the check that runs once everything is read.
  out->base.extras.insert(out->base.extras.end(), pr.extras.begin(), pr.extras.end());
  // Has to run before readKeys, as addKey only appends behind a channel's last key. With x: 5 on
  // the layer, a key at frame 0 may set y but not x, and a key at frame 10 may set both.
  ok &= addKey(y, n, pr, 0, nullptr, &out->track);  // values on the layer are keys at frame 0
  if (const YAML::Node keys = n["keys"]; keys.IsDefined())
    ok &= readKeys(y, keys, static_cast<float>(length), ease, kLayerKeyKeys, &out->track, &out->base.extras);
  return ok && finishSymbol(y, n, &out->base);
}

bool Parser::parseUse(YamlFile& y, const YAML::Node& n, int length, UseDesc* out) {
  if (!y.checkKeys(n, {"rig", "motion", "at", "scale", "flip", "from", "speed", "loop", "alpha", "skin", "keys", "ease"},
                   "use"))
    return false;
  out->loc = y.loc(n);
  if (!n["rig"].IsDefined()) {
    y.error(n, "use needs a rig");
    return false;
  }
  bool ok = y.text(n["rig"], "rig", &out->rig);
  out->rigLoc = y.loc(n["rig"]);
  if (n["motion"].IsDefined()) {
    ok &= y.text(n["motion"], "motion", &out->motion);
    out->motionLoc = y.loc(n["motion"]);
  }
  if (n["at"].IsDefined()) ok &= y.pair(n["at"], "at", &out->at.x, &out->at.y);
  // The chain stops at the first bad value. The fields after it keep their defaults (flip false,
  // from 0, speed 1, loop true), which pass the range checks below, so one mistake does not set
  // off others.
  ok &= y.optNumber(n, "scale", &out->scale) && y.optBoolean(n, "flip", &out->flip) &&
        y.optNumber(n, "from", &out->from) && y.optNumber(n, "speed", &out->speed) &&
        y.optBoolean(n, "loop", &out->loop);
  // The defaults pass this check and the next two, so a failure means the key was written and its
  // node can be used for the message. A negative scale is accepted.
  if (out->scale == 0) {
    y.error(n["scale"], "scale must not be 0");
    ok = false;
  }
  if (out->speed <= 0) {
    y.error(n["speed"], "speed must be above 0");
    ok = false;
  }
  if (out->from < 0) {
    y.error(n["from"], "from must not be negative");
    ok = false;
  }
  Props pr;
  if (n["alpha"].IsDefined() && y.number(n["alpha"], "alpha", &pr.num[kAlpha].emplace()))
    ok &= addKey(y, n, pr, 0, nullptr, &out->track);
  // Maps a part name to the picture that replaces its own, with the place of the picture for later
  // messages. Neither name is looked up here.
  if (const YAML::Node skin = n["skin"]; skin.IsDefined()) {
    if (y.isMap(skin, "skin")) {
      for (auto it = skin.begin(); it != skin.end(); ++it) {
        std::string part, symbol;
        if (y.text(it->first, "skin part", &part) && y.text(it->second, "skin picture", &symbol))
          out->skin[part] = {symbol, y.loc(it->second)};
        else ok = false;
      }
    } else {
      ok = false;
    }
  }
  Ease ease = nullptr;
  ok &= readEase(y, n, &ease);
  if (const YAML::Node keys = n["keys"]; keys.IsDefined())
    ok &= readKeys(y, keys, static_cast<float>(length), ease, kUseKeyKeys, &out->track, nullptr);
  return ok;
}

// Rigs have a name map of their own, so a rig and a motion may share a name. The name is taken
// before the body is read: a rig that fails still blocks a second definition, and the message
// points back to the first.
void Parser::parseRig(YamlFile& y, const std::string& name, const YAML::Node& key, const YAML::Node& v) {
  auto [it, fresh] = rigNames_.emplace(name, y.loc(key));
  if (!fresh) {
    y.error(key, "rig '" + name + "' is already defined at " + where(it->second));
    return;
  }
  if (!y.checkKeys(v, {"parts"}, "rig")) return;
  RigDesc rig;
  rig.loc = y.loc(key);
  rig.name = name;
  const YAML::Node parts = v["parts"];
  if (!parts.IsDefined() || !y.isList(parts, "parts") || parts.size() == 0) {
    y.error(key, "rig '" + name + "' needs a list of parts");
    return;
  }
  bool ok = true;
  for (auto& p : parts) {
    if (!y.checkKeys(p, {"part", "image", "parent", "name", "x", "y", "scale", "scaleX", "scaleY",
                         "rotation", "skewX", "skewY", "alpha"},
                     "rig part")) {
      ok = false;
      continue;
    }
    PartDesc pd;
    pd.loc = y.loc(p);
    if (!p["part"].IsDefined() || !p["image"].IsDefined()) {
      y.error(p, "rig part needs a part name and an image");
      ok = false;
      continue;
    }
    bool good = y.text(p["part"], "part", &pd.part) && y.text(p["image"], "image", &pd.image);
    pd.imageLoc = y.loc(p["image"]);
    if (p["parent"].IsDefined()) {
      good &= y.text(p["parent"], "parent", &pd.parent);
      pd.parentLoc = y.loc(p["parent"]);
    }
    // A blank name counts as not given and leaves the optional unset.
    if (const YAML::Node nm = p["name"]; nm.IsDefined() && !nm.IsNull()) {
      std::string s;
      good &= y.text(nm, "name", &s);
      pd.name = s;
    }
    Props pr;
    good &= readProps(y, p, &pr);
    // Values not written take the neutral rest pose: a part with only x: 12 gets x 12, y 0,
    // rotation 0, scales 1 and alpha 1. Rotation stays apart from the skews here, whereas
    // applyToPlacement adds it into them.
    auto get = [&](Channel c, float fallback) { return pr.num[c] ? *pr.num[c] : fallback; };
    pd.x = get(kX, 0);
    pd.y = get(kY, 0);
    pd.scaleX = get(kScaleX, 1);
    pd.scaleY = get(kScaleY, 1);
    pd.rotation = get(kRotation, 0);
    pd.skewX = get(kSkewX, 0);
    pd.skewY = get(kSkewY, 0);
    pd.alpha = get(kAlpha, 1);
    // Motion tracks and skins address parts by name, so a name may occur once per rig. Parts that
    // failed earlier are not in the list and cannot clash.
    for (auto& other : rig.parts)
      if (other.part == pd.part) {
        y.error(p["part"], "part '" + pd.part + "' is already in rig '" + name + "'");
        good = false;
      }
    if (good) rig.parts.push_back(std::move(pd));
    ok &= good;
  }
  if (ok) out_->rigs[name] = std::move(rig);
}

// Claims the name the way parseRig does. The length must be valid before anything else is read,
// since it limits the keys and the events. The motion's ease is the default for the keys of all
// its tracks, and a motion without tracks is accepted.
void Parser::parseMotion(YamlFile& y, const std::string& name, const YAML::Node& key, const YAML::Node& v) {
  auto [it, fresh] = motionNames_.emplace(name, y.loc(key));
  if (!fresh) {
    y.error(key, "motion '" + name + "' is already defined at " + where(it->second));
    return;
  }
  if (!y.checkKeys(v, {"length", "ease", "tracks", "events"}, "motion")) return;
  MotionDesc m;
  m.loc = y.loc(key);
  m.name = name;
  int length = 0;
  if (!v["length"].IsDefined() || !y.integer(v["length"], "length", &length) || length < 1 ||
      length > kMaxFrames) {
    y.error(v["length"].IsDefined() ? v["length"] : key, "motion '" + name + "' needs a length of at least 1 frame");
    return;
  }
  m.length = static_cast<float>(length);
  Ease ease = nullptr;
  bool ok = readEase(y, v, &ease);
  const YAML::Node tracks = v["tracks"];
  if (tracks.IsDefined() && y.isMap(tracks, "tracks")) {
    for (auto t = tracks.begin(); t != tracks.end(); ++t) {
      std::string part;
      if (!y.text(t->first, "part", &part)) {
        ok = false;
        continue;
      }
      MotionTrack mt;
      mt.loc = y.loc(t->first);
      if (m.tracks.count(part)) {
        y.error(t->first, "part '" + part + "' has two tracks");
        ok = false;
        continue;
      }
      // The track is stored even when its keys failed, so a second track for the same part is
      // still noticed; ok then keeps the whole motion out.
      ok &= readKeys(y, t->second, m.length, ease, kMotionKeyKeys, &mt.track, nullptr);
      m.tracks[part] = std::move(mt);
    }
  } else if (tracks.IsDefined()) {
    ok = false;
  }
  // The end frame is included, unlike in a segment: a motion of length 10 takes events at 0 to 10.
  if (const YAML::Node ev = v["events"]; ev.IsDefined()) ok &= readEvents(y, ev, length, &m.events);
  if (ok) out_->motions[name] = std::move(m);
}

}  // namespace bundler
