// Resolves the kind of every child from where its symbol is defined and checks references:
// unknown symbols, keys that do not suit a kind, rigs, motions, and symbols containing themselves.
#include <functional>
#include <set>

#include "tools/bundler/desc_parse.h"

namespace bundler {

using engine::SymbolKind;

namespace {

// Anything that is not a box size or properties falls through to text-only. A new extra key for
// another kind needs its own branch here and in extraOwner, or it is refused everywhere but on
// text fields.
bool extraAllowed(const std::string& key, SymbolKind kind) {
  bool boxed = kind == SymbolKind::NineSlice || kind == SymbolKind::ShapeImage || kind == SymbolKind::Text;
  if (key == "width" || key == "height") return boxed;
  if (key == "properties") return kind == SymbolKind::Component;
  return kind == SymbolKind::Text;  // font, color, size, align, valign, italic, bold, text
}

// Branches on the same keys as extraAllowed, so the error names exactly the kinds that function
// accepts.
std::string extraOwner(const std::string& key) {
  if (key == "width" || key == "height") return "nine-slices, shape images and text fields";
  if (key == "properties") return "components";
  return "text fields";
}

// Works in one pass over the description, writing child kinds into it and collecting edges_ on the
// way. Problems go to the Diag and checking goes on, so one run can report many.
class Checker {
 public:
  Checker(Description* d, Diag* diag) : d_(*d), diag_(*diag) {}

  void run() {
    for (auto& c : d_.containers)
      for (auto& child : c.children) {
        resolve(child);
        // A text field's symbol is only a label, not a reference, so it adds no edge.
        if (child.p.kind != SymbolKind::Text) edges_[c.name].push_back(child.p.symbol);
      }
    for (auto& clip : d_.clips)
      for (auto& seg : clip.segments)
        for (auto& layer : seg.layers) checkLayer(clip.name, layer);
    for (auto& [name, rig] : d_.rigs) checkRig(rig);
    // Motions are not symbols and own no edges, so their image keys are only looked up here.
    // checkLayer adds them as edges of each clip that plays the motion.
    for (auto& [name, m] : d_.motions)
      for (auto& [part, t] : m.tracks) checkImageKeys(t.track);
    for (auto& p : d_.particles) {
      SymbolKind k;
      // k is set only when kindOf succeeds, so the lookup must come first. Nine-slices and shape
      // images are refused too.
      if (!d_.kindOf(p.picture, &k) || k != SymbolKind::Image)
        diag_.add(p.pictureLoc, "particle picture '" + p.picture + "' is not an image of this bundle");
    }
    // Must stay last: it reads the edges that the container and clip passes fill in.
    findLoops();
  }

 private:
  void unknown(const Loc& loc, const std::string& symbol) {
    diag_.add(loc, "unknown symbol '" + symbol + "' (not defined in this description or its includes)");
  }

  // kindOf never answers Text, so a text field is known only by its explicit kind. For other
  // children the kind comes from the definition, and a given kind is merely compared with it.
  void resolve(PlacementDesc& pd) {
    engine::ChildPlacement& p = pd.p;
    bool isText = pd.kindGiven && p.kind == SymbolKind::Text;
    if (!isText) {
      SymbolKind k;
      if (!d_.kindOf(p.symbol, &k)) {
        unknown(pd.loc, p.symbol);
        return;
      }
      if (pd.kindGiven && k != p.kind) {
        diag_.add(pd.loc, "'" + p.symbol + "' is a " + std::string(engine::symbolKindKey(k)) + ", not kind " +
                              std::string(engine::symbolKindKey(p.kind)));
        return;
      }
      p.kind = k;
    }
    // Needs the final kind, which is why an unknown symbol or a kind mismatch returns before this
    // point.
    for (auto& e : pd.extras)
      if (!extraAllowed(e.key, p.kind))
        diag_.add(e.loc, "'" + e.key + "' is only for " + extraOwner(e.key) + ", and '" + p.symbol + "' is a " +
                             std::string(engine::symbolKindKey(p.kind)));
  }

  void checkImageKeys(const Track& t, std::vector<std::string>* uses = nullptr) {
    for (auto& k : t.image) {
      SymbolKind kind;
      if (!d_.kindOf(k.value, &kind)) unknown(k.loc, k.value);
      else if (uses) uses->push_back(k.value);
    }
  }

  void checkLayer(const std::string& clip, LayerDesc& layer) {
    auto& uses = edges_[clip];
    if (!layer.isUse) {
      resolve(layer.base);
      if (layer.base.p.kind != SymbolKind::Text) uses.push_back(layer.base.p.symbol);
      else if (!layer.track.image.empty())
        diag_.add(layer.track.image.front().loc, "a text field has no picture to swap");
      // A picture swapped in by a key is shown by the clip as well, so it counts when looking for
      // loops.
      checkImageKeys(layer.track, &uses);
      return;
    }
    UseDesc& u = layer.use;
    auto rig = d_.rigs.find(u.rig);
    if (rig == d_.rigs.end()) {
      diag_.add(u.rigLoc, "unknown rig '" + u.rig + "'");
      return;
    }
    // A part's own image counts as shown even where the skin names another symbol for that part.
    for (auto& part : rig->second.parts) uses.push_back(part.image);
    // The part name and the symbol are checked separately, so one entry can give two errors.
    for (auto& [part, sym] : u.skin) {
      bool found = false;
      for (auto& p : rig->second.parts) found = found || p.part == part;
      if (!found) diag_.add(sym.second, "rig '" + u.rig + "' has no part '" + part + "'");
      SymbolKind k;
      if (!d_.kindOf(sym.first, &k)) unknown(sym.second, sym.first);
      else uses.push_back(sym.first);
    }
    if (u.motion.empty()) return;
    auto m = d_.motions.find(u.motion);
    if (m == d_.motions.end()) {
      diag_.add(u.motionLoc, "unknown motion '" + u.motion + "'");
      return;
    }
    // Whether a motion fits depends on the rig it is paired with, so this runs for each use and
    // the error points at the use, with the track's place in brackets.
    for (auto& [part, t] : m->second.tracks) {
      bool found = false;
      for (auto& p : rig->second.parts) found = found || p.part == part;
      if (!found)
        diag_.add(u.motionLoc, "motion '" + u.motion + "' moves part '" + part + "' (" + where(t.loc) +
                                   "), which rig '" + u.rig + "' does not have");
      for (auto& k : t.track.image) uses.push_back(k.value);
    }
  }

  void checkRig(const RigDesc& rig) {
    std::map<std::string, const PartDesc*> byName;
    // These pointers reach into rig.parts and last only for this call. If two parts share a name,
    // the later one wins.
    for (auto& p : rig.parts) byName[p.part] = &p;
    for (auto& p : rig.parts) {
      SymbolKind k;
      if (!d_.kindOf(p.image, &k)) unknown(p.imageLoc, p.image);
      if (p.parent.empty()) continue;
      if (!byName.count(p.parent)) {
        diag_.add(p.parentLoc, "rig '" + rig.name + "' has no part '" + p.parent + "'");
        continue;
      }
      // Walk up; a chain longer than the rig means a loop.
      const PartDesc* q = &p;
      // With 2 parts where a and b are each other's parent, the walk goes a, b, a, b and stops at
      // steps 3, above the 2 parts. A missing ancestor makes q null and ends the walk; it is
      // reported at the part that names it.
      for (size_t steps = 0; q && !q->parent.empty(); ++steps) {
        if (steps > rig.parts.size()) {
          diag_.add(p.parentLoc, "part '" + p.part + "' is its own ancestor in rig '" + rig.name + "'");
          break;
        }
        auto it = byName.find(q->parent);
        q = it == byName.end() ? nullptr : it->second;
      }
    }
  }

  // Depth-first walk. A symbol marked done is not entered again, so shared symbols cost one visit,
  // and meeting one that is still on the path is a loop.
  void findLoops() {
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& s) {
      state[s] = 1;
      path.push_back(s);
      for (auto& next : edges_[s]) {
        if (state[next] == 1) {
          std::string chain;
          bool on = false;
          // Skips the part of the path before the loop. With path a, b, c, where c shows b, the
          // text becomes "b > c > b".
          for (auto& p : path) {
            on = on || p == next;
            if (on) chain += p + " > ";
          }
          diag_.add(locOf(next), "symbol '" + next + "' contains itself (" + chain + next + ")");
        } else if (state[next] == 0) {
          visit(next);
        }
      }
      path.pop_back();
      state[s] = 2;
    };
    // edges_[s] in visit can insert empty entries while this loop runs. That is allowed because
    // inserting into a std::map keeps iterators and references valid; an unordered map would not
    // do here.
    for (auto& [s, e] : edges_)
      if (state[s] == 0) visit(s);
  }

  // Only containers and clips get outgoing edges, so a symbol inside a loop is one of these.
  Loc locOf(const std::string& symbol) const {
    for (auto& c : d_.containers)
      if (c.name == symbol) return c.loc;
    for (auto& c : d_.clips)
      if (c.name == symbol) return c.loc;
    return {d_.file, 0};
  }

  Description& d_;
  Diag& diag_;
  std::map<std::string, std::vector<std::string>> edges_;  // symbol -> symbols it shows
};

}  // namespace

void checkDescription(Description* d, Diag* diag) { Checker(d, diag).run(); }

}  // namespace bundler
