/*
 * Turns a bundle's zlib-packed JSON into SymbolData and salvages what it can from bad input. The
 * bytes are inflated, parsed into a JSON tree and walked by Reader table by table and record by
 * record. Damage is contained at a low level: a bad optional value usually keeps its default, a
 * bad child or frame entry is dropped, a bad record is skipped, each with a log line. The whole
 * parse fails only when the bytes or JSON cannot be decoded, the top level is no object or an
 * exception escapes, and the output is then empty.
 */
#include "engine/symbols/symbol_reader.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/symbols/json_number.h"
#include "engine/symbols/placement_layout.h"
#include "engine/symbols/zlib.h"

namespace engine {
namespace {

using json = nlohmann::json;

// Greatest nesting accepted for a component's editable properties.
constexpr int kMaxPropertyDepth = 32;

// Element i of a list, or nullptr when the list is shorter or the element is null.
const json* at(const json& list, size_t i) {
  // The null test makes an explicit null in the file act like a missing entry, so the field keeps
  // its default and nothing is logged.
  if (!list.is_array() || i >= list.size() || list[i].is_null()) return nullptr;
  return &list[i];
}

// Reports a part that is ignored while the record around it is kept; Reader::skip reports the loss
// of a whole record.
void note(const std::string& where, const std::string& what) {
  logLine("symbols: ", where, ": ", what);
}

std::string typeName(const json& j) { return j.type_name(); }

// A short account of a value for log lines; containers are only named, since printing a
// deeply nested one would recurse as deep as it goes.
std::string describe(const json& j) {
  if (j.is_structured()) return typeName(j);
  // With the default handler dump throws on invalid UTF-8; replace substitutes the bad bytes, so
  // writing a log line cannot abort the parse for that reason.
  std::string text = j.dump(-1, ' ', false, json::error_handler_t::replace);
  // The limit counts bytes: 60 are kept as they are, while 61 or more become the first 57 plus
  // three dots.
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

// Nesting below `limit` levels; checked before anything walks a value recursively.
bool shallow(const json& j, int limit) {
  // Each container uses up one level. With limit 1 an object holding a number passes, but one
  // holding an empty object fails, as the inner object is met with limit 0. The check's own
  // recursion is bounded the same way.
  if (!j.is_structured()) return true;
  if (limit <= 0) return false;
  for (auto& v : j) if (!shallow(v, limit - 1)) return false;
  return true;
}

// An optional number at position i; false (with *why) when present but not a number.
bool optFloat(const json& list, size_t i, const char* field, float* out, std::string* why) {
  const json* v = at(list, i);
  // A missing entry counts as success and leaves *out at the value the caller gave it.
  if (!v) return true;
  if (!readFloat(*v, out)) {
    *why = std::string(field) + " is not a number (" + typeName(*v) + ")";
    return false;
  }
  return true;
}

// v is what at returned, so null simply means that no filter is stored.
void readFilters(const json* v, const std::string& where, std::vector<FilterSpec>* out) {
  if (!v) return;
  if (!v->is_object()) {
    note(where, "filter is not an object (" + typeName(*v) + "), ignored");
    return;
  }
  // The JSON library keeps object members sorted by key, which gives the order by type that
  // FilterSpec lists are meant to have.
  for (auto& [type, params] : v->items()) {
    if (type != "GlowFilter" && type != "DropShadowFilter" && type != "BlurFilter") {
      note(where, "unknown filter '" + type + "' ignored");
      continue;
    }
    FilterSpec f{type, 0, 0};
    bool ok = params.is_object();
    // A missing blur stays 0 and does not reject the filter; only a value that is not a number
    // does. The contains test must come first, since operator[] on a const object requires the key
    // to exist.
    if (ok && params.contains("blurX")) ok = readFloat(params["blurX"], &f.blurX);
    if (ok && params.contains("blurY")) ok = readFloat(params["blurY"], &f.blurY);
    if (!ok) {
      note(where, "filter '" + type + "' needs numbers blurX and blurY, ignored");
      continue;
    }
    out->push_back(std::move(f));
  }
}

// The name is validated here but stored as text; makeLook turns it into a BlendMode. An ignored
// name leaves *out as it was.
void readBlend(const json* v, const std::string& where, std::string* out) {
  if (!v) return;
  if (v->is_string() && isBlendModeName(v->get_ref<const std::string&>())) {
    *out = v->get<std::string>();
    return;
  }
  note(where, "unknown blend mode " + describe(*v) + " ignored");
}

void readBox(const json& list, size_t i, const char* field, const std::string& where,
             std::optional<float>* out) {
  const json* v = at(list, i);
  if (!v) return;
  float f = 0;
  // Zero is a valid size. A negative one is ignored and the optional stays unset, so makeLook
  // falls back as if no box had been stored.
  if (readFloat(*v, &f) && f >= 0) {
    *out = f;
    return;
  }
  note(where, std::string(field) + " is not a size (" + describe(*v) + "), ignored");
}

// Accepts an integer from 0 to 0xFFFFFF or a string of six hex digits with an optional # or 0x in
// front. *out is written only on success, so a bad colour keeps the default.
bool parseColor(const json& v, uint32_t* out) {
  int64_t n = 0;
  if (readInt(v, &n)) {
    if (n < 0 || n > 0xFFFFFF) return false;
    *out = static_cast<uint32_t>(n);
    return true;
  }
  if (!v.is_string()) return false;
  std::string_view s = v.get_ref<const std::string&>();
  if (s.starts_with('#')) s.remove_prefix(1);
  else if (s.starts_with("0x") || s.starts_with("0X")) s.remove_prefix(2);
  // Short forms such as #fff are refused. Exactly six digits also keep the result within 24 bits.
  if (s.size() != 6) return false;
  uint32_t c = 0;
  for (char ch : s) {
    int d = ch >= '0' && ch <= '9' ? ch - '0'
          : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
          : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    if (d < 0) return false;
    // Each digit moves the earlier ones up by four bits: after '1' and 'A' c is 0x1A, and a
    // following '2' makes it 0x1A2.
    c = c << 4 | static_cast<uint32_t>(d);
  }
  *out = c;
  return true;
}

// Each entry is judged alone: an unusable one is logged and keeps the default in *t, and none of
// them can fail the placement.
void readText(const json& list, const std::string& where, TextFieldData* t) {
  auto bad = [&](const char* field, const json& v) {
    note(where, std::string(field) + " " + describe(v) + " is not usable, default kept");
  };
  if (const json* v = at(list, kTextFont)) {
    if (v->is_string()) t->font = v->get<std::string>();
    else bad("font", *v);
  }
  if (const json* v = at(list, kTextColor))
    if (!parseColor(*v, &t->color)) bad("colour", *v);
  if (const json* v = at(list, kTextSize)) {
    float s = 0;
    // Unlike a box, a font size of zero is refused as well.
    if (readFloat(*v, &s) && s > 0) t->size = s;
    else bad("size", *v);
  }
  if (const json* v = at(list, kTextAlign)) {
    std::string a = v->is_string() ? v->get<std::string>() : "";
    if (a == "left") t->align = TextAlign::Left;
    else if (a == "center") t->align = TextAlign::Center;
    else if (a == "right") t->align = TextAlign::Right;
    else bad("alignment", *v);
  }
  if (const json* v = at(list, kTextItalic)) {
    if (v->is_boolean()) t->italic = v->get<bool>();
    else bad("italic", *v);
  }
  if (const json* v = at(list, kTextBold)) {
    if (v->is_boolean()) t->bold = v->get<bool>();
    else bad("bold", *v);
  }
  if (const json* v = at(list, kTextString)) {
    if (v->is_string()) t->text = v->get<std::string>();
    else bad("text", *v);
  }
  if (const json* v = at(list, kTextVAlign)) {
    std::string a = v->is_string() ? v->get<std::string>() : "";
    if (a == "top") t->valign = TextVAlign::Top;
    else if (a == "center") t->valign = TextVAlign::Center;
    else if (a == "bottom") t->valign = TextVAlign::Bottom;
    else bad("vertical alignment", *v);
  }
}

// Positions 2 onward, shared by child placements and clip frame entries; p->kind is set.
// Transform and name must be right (false with *why); the rest falls back to defaults.
bool readPlacementTail(const json& list, const std::string& where, ChildPlacement* p,
                       std::string* why) {
  // The chain stops at the first bad number, so *why names that field. Missing entries pass, which
  // makes a list with nothing after its first two positions valid.
  if (!optFloat(list, 2, "x", &p->x, why) || !optFloat(list, 3, "y", &p->y, why) ||
      !optFloat(list, 4, "scale x", &p->scaleX, why) ||
      !optFloat(list, 5, "scale y", &p->scaleY, why) ||
      !optFloat(list, 6, "skew x", &p->skewX, why) ||
      !optFloat(list, 7, "skew y", &p->skewY, why) || !optFloat(list, 8, "alpha", &p->alpha, why))
    return false;
  if (const json* v = at(list, 9)) {
    if (!v->is_string()) {
      *why = "instance name is not a string (" + typeName(*v) + ")";
      return false;
    }
    p->name = v->get<std::string>();
  }
  // p->kind decides what the later positions mean: position 10 is the width of a nine-slice, the
  // properties of a component and the filter of a sprite. A wrong kind here would misread the rest
  // of the list.
  PlacementLayout lay = placementLayout(p->kind);
  if (lay.width >= 0) readBox(list, lay.width, "width", where, &p->width);
  if (lay.height >= 0) readBox(list, lay.height, "height", where, &p->height);
  if (lay.properties >= 0) {
    if (const json* v = at(list, lay.properties)) {
      // The depth has to be checked before dump, which recurses once per level.
      if (v->is_object() && shallow(*v, kMaxPropertyDepth))
        p->properties = v->dump(-1, ' ', false, json::error_handler_t::replace);
      else
        note(where, "editable properties are not an object of at most " +
                        std::to_string(kMaxPropertyDepth) + " levels, ignored");
    }
  }
  if (p->kind == SymbolKind::Text) readText(list, where, &p->text);
  readFilters(at(list, lay.filter), where, &p->filters);
  readBlend(at(list, lay.blend), where, &p->blend);
  return true;
}

// Holds just the bundle name for messages. Results go straight into the SymbolData passed in, so
// no state carries over from one record to the next.
class Reader {
 public:
  explicit Reader(const std::string& bundle) : bundle_(bundle) {}

  void read(const json& root, SymbolData* out) {
    for (auto& [key, table] : root.items()) {
      SymbolKind kind;
      // Text has a kind key but no table in SymbolData, because its data sits in the placement. A
      // top-level table of that kind is therefore treated like an unknown key.
      if (!symbolKindFromKey(key, &kind) || kind == SymbolKind::Text) {
        logLine("symbols: ", bundle_, ": unknown key '", key, "' ignored");
        continue;
      }
      if (!table.is_object()) {
        logLine("symbols: ", bundle_, ": '", key, "' is not an object of symbols (",
                typeName(table), "), ignored");
        continue;
      }
      for (auto& [name, record] : table.items()) readRecord(kind, key, name, record, out);
    }
  }

 private:
  std::string where(std::string_view key, std::string_view name) const {
    return bundle_ + ": " + std::string(key) + " '" + std::string(name) + "'";
  }

  void skip(std::string_view key, std::string_view name, const std::string& why) const {
    logLine("symbols: ", where(key, name), " skipped: ", why);
  }

  // Each case parses into local values or checks the record first and stores only on success, so a
  // failed record leaves no partly filled entry behind.
  void readRecord(SymbolKind kind, const std::string& key, const std::string& name,
                  const json& rec, SymbolData* out) {
    std::string why;
    bool ok = false;
    switch (kind) {
      case SymbolKind::Image:
      case SymbolKind::ShapeImage: {
        Point pivot;
        ok = readPivot(rec, &pivot, &why);
        if (ok) (kind == SymbolKind::Image ? out->images : out->shapeImages)[name] = pivot;
        break;
      }
      case SymbolKind::Sprite:
      case SymbolKind::Button:
      case SymbolKind::Component: {
        std::vector<ChildPlacement> children;
        ok = readChildren(rec, where(key, name), &children, &why);
        auto& table = kind == SymbolKind::Sprite   ? out->sprites
                      : kind == SymbolKind::Button ? out->buttons
                                                   : out->components;
        if (ok) table[name] = std::move(children);
        break;
      }
      case SymbolKind::Clip:
      case SymbolKind::ClipAlt: {
        ClipData clip;
        ok = readClip(rec, where(key, name), &clip, &why);
        if (ok) (kind == SymbolKind::Clip ? out->clips : out->clipsAlt)[name] = std::move(clip);
        break;
      }
      case SymbolKind::NineSlice: {
        Rect r;
        ok = readGrid(rec, &r, &why);
        if (ok) out->nineSlices[name] = r;
        break;
      }
      case SymbolKind::Particle: {
        ok = rec.is_array() && rec.size() >= 2 && rec[0].is_string() && rec[1].is_string();
        if (ok) out->particles[name] = {rec[0].get<std::string>(), rec[1].get<std::string>()};
        else why = "record is not [emitter XML, picture name]";
        break;
      }
      // Not reached from read, which filters this kind out; the case completes the switch.
      case SymbolKind::Text:
        break;
    }
    if (!ok) skip(key, name, why);
  }

  // Both numbers are optional, so an empty list is a valid record with the default pivot. Further
  // elements are ignored.
  static bool readPivot(const json& rec, Point* p, std::string* why) {
    if (!rec.is_array()) {
      *why = "record is not a list [pivot x, pivot y] (" + typeName(rec) + ")";
      return false;
    }
    return optFloat(rec, 0, "pivot x", &p->x, why) && optFloat(rec, 1, "pivot y", &p->y, why);
  }

  static bool readGrid(const json& rec, Rect* r, std::string* why) {
    // All four numbers are required here. The size test has to stand before the indexing, as
    // operator[] on a const list does not check its range. On failure *r may be partly filled, and
    // readRecord then discards it.
    bool ok = rec.is_array() && rec.size() >= 4 && readFloat(rec[0], &r->x) &&
              readFloat(rec[1], &r->y) && readFloat(rec[2], &r->width) &&
              readFloat(rec[3], &r->height);
    if (!ok) *why = "record is not [x, y, width, height]";
    else if (r->width < 0 || r->height < 0) *why = "grid centre has a negative size";
    return ok && r->width >= 0 && r->height >= 0;
  }

  // Fails only when the record is not a list. A bad child is dropped and its siblings keep their
  // order, so a sprite may end up with fewer children than the file lists, or none.
  bool readChildren(const json& rec, const std::string& at, std::vector<ChildPlacement>* out,
                    std::string* why) const {
    if (!rec.is_array()) {
      *why = "record is not a list of children (" + typeName(rec) + ")";
      return false;
    }
    for (size_t i = 0; i < rec.size(); ++i) {
      // Uses the position in the file, which can differ from the position in *out once a child has
      // been dropped.
      std::string w = at + " child " + std::to_string(i);
      ChildPlacement p;
      std::string childWhy;
      if (readChild(rec[i], w, &p, &childWhy)) out->push_back(std::move(p));
      else logLine("symbols: ", w, " dropped: ", childWhy);
    }
    return true;
  }

  // Sets symbol and kind before the tail is read, because the tail's layout depends on the kind.
  // Whether the symbol exists is not checked here; NodeBuilder finds that out when it looks the
  // name up.
  static bool readChild(const json& c, const std::string& w, ChildPlacement* p, std::string* why) {
    if (!c.is_array() || c.size() < 2 || !c[0].is_string() || !c[1].is_string()) {
      *why = "not a list starting with symbol name and kind key";
      return false;
    }
    p->symbol = c[0].get<std::string>();
    const std::string& key = c[1].get_ref<const std::string&>();
    if (!symbolKindFromKey(key, &p->kind)) {
      *why = "unknown kind '" + key + "'";
      return false;
    }
    return readPlacementTail(c, w, p, why);
  }

  bool readClip(const json& rec, const std::string& w, ClipData* clip, std::string* why) const {
    if (!rec.is_object()) {
      *why = "record is not an object (" + typeName(rec) + ")";
      return false;
    }
    if (!rec.contains("frames") || !rec["frames"].is_array()) {
      *why = "\"frames\" is missing or not a list";
      return false;
    }
    // The order matters: frame entries are checked against the pool, and labels and events against
    // the final frame count. A failure in pool or frames costs the whole clip, while bad labels,
    // events or loop flags cost only themselves.
    if (!readPool(rec, clip, why) || !readFrames(rec["frames"], w, clip, why)) return false;
    readLabels(rec, w, clip);
    readEvents(rec, w, clip);
    if (rec.contains("loop")) {
      if (rec["loop"].is_boolean()) clip->loop = rec["loop"].get<bool>();
      else note(w, "\"loop\" is not true/false, kept true");
    }
    return true;
  }

  // No objCount means an empty pool. The clip is still read, but its frame entries are then all
  // dropped as not in the pool, leaving empty frames that keep its length. A single bad pool entry
  // rejects the clip.
  static bool readPool(const json& rec, ClipData* clip, std::string* why) {
    if (!rec.contains("objCount")) return true;
    const json& pool = rec["objCount"];
    if (!pool.is_object()) {
      *why = "\"objCount\" is not an object";
      return false;
    }
    // Members come sorted by key, which yields the symbol name order that ClipData::pool promises.
    for (auto& [symbol, entry] : pool.items()) {
      PoolEntry p{symbol, SymbolKind::Image, 0};
      int64_t count = -1;
      // Any kind may be pooled, text fields included.
      bool ok = entry.is_array() && entry.size() >= 2 && entry[0].is_string() &&
                symbolKindFromKey(entry[0].get_ref<const std::string&>(), &p.kind) &&
                readInt(entry[1], &count);
      // The range is tested on the 64-bit value, so the narrowing to int below cannot change it.
      if (!ok || count < 0 || count > kMaxPoolInstances) {
        *why = "pool entry '" + symbol + "' is not [kind key, count 0.." +
               std::to_string(kMaxPoolInstances) + "]";
        return false;
      }
      p.count = static_cast<int>(count);
      clip->pool.push_back(std::move(p));
    }
    return true;
  }

  // An array item is a new frame and an integer repeats the frame before it that many more times.
  // The items A, 3, B give the five frames A, A, A, A, B.
  static bool readFrames(const json& frames, const std::string& w, ClipData* clip,
                         std::string* why) {
    bool haveFrame = false;
    FrameList last;
    for (size_t i = 0; i < frames.size(); ++i) {
      const json& item = frames[i];
      int64_t repeat = 0;
      if (readInt(item, &repeat)) {
        // haveFrame tells a leading count, which has nothing to repeat, from one that follows a
        // frame that happens to be empty.
        if (repeat < 1 || !haveFrame) {
          note(w, "frames item " + std::to_string(i) +
                      (haveFrame ? " is not a positive repeat count" : " repeats before any frame") +
                      ", ignored");
          continue;
        }
        // Compares with the room left instead of adding, so a huge count cannot overflow. With
        // 99990 frames present, a count of 10 still fits and 11 rejects the clip.
        if (repeat > kMaxClipFrames - clip->frameCount()) {
          *why = "more than " + std::to_string(kMaxClipFrames) + " frames";
          return false;
        }
        clip->addFrame(last, static_cast<int>(repeat));
        continue;
      }
      if (!item.is_array()) {
        // An ignored item leaves last unchanged, so a count after it repeats the last frame that
        // was read.
        note(w, "frames item " + std::to_string(i) + " is neither a frame nor a repeat count (" +
                    typeName(item) + "), ignored");
        continue;
      }
      if (clip->frameCount() >= kMaxClipFrames) {
        *why = "more than " + std::to_string(kMaxClipFrames) + " frames";
        return false;
      }
      last = readFrame(item, w + " frame " + std::to_string(clip->frameCount()), *clip);
      // addFrame gets a copy, because last must survive for a repeat count that may follow.
      clip->addFrame(last);
      haveFrame = true;
    }
    return true;
  }

  static FrameList readFrame(const json& list, const std::string& w, const ClipData& clip) {
    FrameList frame;
    // Pool symbol and instance pairs already shown in this frame. An instance can have only one
    // placement per frame, so the first entry wins and later ones are dropped.
    std::set<std::pair<std::string, int>> used;
    for (size_t i = 0; i < list.size(); ++i) {
      const json& e = list[i];
      std::string ew = w + " entry " + std::to_string(i);
      std::string why;
      FrameChild child;
      const PoolEntry* pool = nullptr;
      int64_t instance = -1;
      if (!e.is_array() || e.size() < 2 || !e[0].is_string()) {
        why = "not a list starting with pool symbol name and instance";
      } else if (!(pool = clip.findPool(e[0].get_ref<const std::string&>()))) {
        why = "'" + e[0].get<std::string>() + "' is not in the pool";
      } else if (!readInt(e[1], &instance) || instance < 0 || instance >= pool->count) {
        why = "instance is not 0.." + std::to_string(pool->count - 1) + " of '" + pool->symbol + "'";
      } else if (!used.emplace(pool->symbol, static_cast<int>(instance)).second) {
        why = "instance " + std::to_string(instance) + " of '" + pool->symbol +
              "' is already shown in this frame";
      } else {
        // Symbol and kind come from the pool entry, since position 1 of a frame entry holds the
        // instance and not a kind key as in a sprite's child. The kind must be set before the tail
        // is read.
        child.placement.symbol = pool->symbol;
        child.placement.kind = pool->kind;
        child.instance = static_cast<int>(instance);
        if (readPlacementTail(e, ew, &child.placement, &why)) {
          frame.push_back(std::move(child));
          continue;
        }
        // The entry is dropped after all, so its instance is released and a later entry of this
        // frame may still show it.
        used.erase({pool->symbol, static_cast<int>(instance)});
      }
      logLine("symbols: ", ew, " dropped: ", why);
    }
    return frame;
  }

  // A label must point at an existing frame, so a clip without frames loses all its labels.
  static void readLabels(const json& rec, const std::string& w, ClipData* clip) {
    if (!rec.contains("labels")) return;
    const json& labels = rec["labels"];
    if (!labels.is_array()) {
      note(w, "\"labels\" is not a list, ignored");
      return;
    }
    for (size_t i = 0; i < labels.size(); ++i) {
      const json& l = labels[i];
      int64_t frame = -1;
      if (!l.is_array() || l.size() < 2 || !l[0].is_string() || !readInt(l[1], &frame) ||
          frame < 0 || frame >= clip->frameCount()) {
        note(w, "label " + std::to_string(i) +
                    " is not [name, frame 0.." + std::to_string(clip->frameCount() - 1) +
                    "], ignored");
        continue;
      }
      clip->labels.push_back({l[0].get<std::string>(), static_cast<int>(frame)});
    }
    // The stable sort keeps labels on the same frame in file order.
    std::stable_sort(clip->labels.begin(), clip->labels.end(),
                     [](const FrameLabel& a, const FrameLabel& b) { return a.frame < b.frame; });
  }

  static void readEvents(const json& rec, const std::string& w, ClipData* clip) {
    if (!rec.contains("frameEvents")) return;
    const json& events = rec["frameEvents"];
    if (!events.is_object()) {
      note(w, "\"frameEvents\" is not an object, ignored");
      return;
    }
    for (auto& [key, value] : events.items()) {
      int frame = -1;
      auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), frame);
      // The whole key must be a number: for "12a" parsing stops at the letter, ptr falls short of
      // the end and the entry is ignored.
      bool keyOk = ec == std::errc() && ptr == key.data() + key.size() && frame >= 0 &&
                   frame < clip->frameCount();
      std::vector<std::string> names;
      bool valueOk = value.is_string() || value.is_array();
      // A single string is treated as a list of one name. In a list, one element that is not a
      // string rejects the whole entry, including its good names.
      if (value.is_string()) names.push_back(value.get<std::string>());
      else if (value.is_array())
        for (auto& n : value) {
          if (n.is_string()) names.push_back(n.get<std::string>());
          else valueOk = false;
        }
      if (!keyOk || !valueOk) {
        note(w, "frame event '" + key + "' is not frame 0.." +
                    std::to_string(clip->frameCount() - 1) + " mapped to a name or a list of names, ignored");
        continue;
      }
      // An empty list is accepted without a message but adds no entry, so the names stored for a
      // frame are not an empty list.
      if (!names.empty()) clip->frameEvents[frame] = std::move(names);
    }
  }

  std::string bundle_;
};

// Returns false so that callers can report and leave in one statement; error may be null when the
// text is not wanted.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

// True means that the JSON was readable, not that each record was kept; skipped parts show up only
// in the log.
bool parseSymbolJson(std::string_view text, const std::string& bundleName, SymbolData* out,
                     std::string* error) {
  *out = SymbolData{};
  std::string file = bundleName + ".bytes";
  // The outer handlers keep exceptions of the JSON library or a failed allocation from reaching
  // the caller. The inner one exists to word a syntax error separately.
  try {
    json root;
    try {
      root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
      return fail(error, file + ": not valid JSON (" + e.what() + ")");
    }
    if (!root.is_object())
      return fail(error, file + ": top level is " + typeName(root) + ", not an object");
    Reader(bundleName).read(root, out);
    return true;
  } catch (const std::exception& e) {
    *out = SymbolData{};
    // Reader may have filled some tables before the exception, so the output is cleared again and
    // a failed parse does not hand out partial data.
    return fail(error, file + ": unreadable symbol data (" + e.what() + ")");
  } catch (...) {
    *out = SymbolData{};
    return fail(error, file + ": unreadable symbol data");
  }
}

// The output is cleared before inflating, so it is empty on that failure too and old contents do
// not survive.
bool parseSymbolData(const uint8_t* zlibBytes, size_t n, const std::string& bundleName,
                     SymbolData* out, std::string* error) {
  *out = SymbolData{};
  std::vector<uint8_t> text;
  std::string why;
  if (!inflateZlib(zlibBytes, n, &text, &why))
    return fail(error, bundleName + ".bytes: " + why);
  // The view points into text, which lives until this function returns; the strings in *out are
  // copies and do not depend on it.
  return parseSymbolJson(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                         bundleName, out, error);
}

}  // namespace engine
