// Reads description files: the top level, includes, images, containers, particles; clips,
// rigs and motions are in desc_parse_anim.cpp. Checks of references follow in desc_check.cpp.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/symbols/bundle_files.h"
#include "tools/bundler/desc_parse.h"
#include "tools/bundler/desc_parse_util.h"

namespace bundler {

namespace fs = std::filesystem;
using engine::SymbolKind;

namespace {

// The top description has depth 0, so a file at depth 16 is still read but its own includes are
// refused.
constexpr int kMaxIncludeDepth = 16;

// A string shorter than the prefix compares unequal rather than throwing, since position 0 is
// always valid.
bool startsWith(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// Binary mode keeps the bytes as they are. An empty file counts as read and gives an empty string;
// if the file cannot be opened, out is left alone.
bool readWholeFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return !in.bad();
}

}  // namespace

Parser::Parser(const LoadOptions& options, Description* out, Diag* diag)
    : out_(out), diag_(diag) {
  // Made absolute and canonical once, because resolvePath compares canonical paths against it.
  if (!options.root.empty()) root_ = fs::weakly_canonical(fs::absolute(options.root));
}

// Paths count from the folder of the file that names them, not from the root or the working
// directory. Existence is not checked here; callers do that.
bool Parser::resolvePath(YamlFile& y, const YAML::Node& at, const std::string& rel, std::string* out) {
  if (rel.empty()) {
    y.error(at, "empty file name");
    return false;
  }
  fs::path p(rel);
  if (p.is_absolute()) {
    y.error(at, "'" + rel + "': file paths must be relative to the description");
    return false;
  }
  fs::path full = (fs::path(y.file()).parent_path() / p).lexically_normal();
  // Links are followed for the root check only. The path handed back is the plain normalized one.
  fs::path real = fs::weakly_canonical(fs::absolute(full));
  auto inside = real.lexically_relative(root_);
  // Compares whole path parts, so with root /art the folder /art2 is outside. From /art/ui/a.yaml,
  // "../img/b.svg" gives "img/b.svg" and passes, while "../../b.svg" gives "../b.svg" and fails.
  if (inside.empty() || *inside.begin() == "..") {
    y.error(at, "'" + rel + "' is outside the art folder " + root_.string());
    return false;
  }
  *out = full.string();
  return true;
}

// names_ is shared by all sections and files of one load, so an image and a sprite cannot have the
// same name. The first definition stands, and callers drop the later entry.
bool Parser::defineName(YamlFile& y, const YAML::Node& at, const std::string& name) {
  if (name.empty() || !engine::isPlainFileName(name)) {
    y.error(at, "'" + name + "' is not a usable symbol name (no folders, dots only or control characters)");
    return false;
  }
  auto [it, fresh] = names_.emplace(name, y.loc(at));
  if (!fresh) {
    y.error(at, "symbol '" + name + "' is already defined at " + where(it->second));
    return false;
  }
  return true;
}

void Parser::loadFile(const std::string& path, const Loc& from, int depth) {
  std::string text;
  if (!readWholeFile(path, &text)) {
    diag_->add(from, "cannot read '" + path + "'");
    return;
  }
  parseText(text, path, depth);
}

// active_ holds the files being parsed right now, not all files seen, so each way out after the
// insert must erase the key. A file included by two others is parsed twice, and its symbol names
// then count as duplicates.
void Parser::parseText(const std::string& text, const std::string& path, int depth) {
  // The canonical form makes different spellings of one path match, which the self-include test
  // relies on.
  std::string key = fs::weakly_canonical(fs::absolute(path)).string();
  if (!active_.insert(key).second) {
    diag_->add({path, 0}, "includes itself");
    return;
  }
  out_->sources.push_back(path);
  YamlFile y(path, *diag_);
  YAML::Node doc;
  try {
    doc = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    // yaml-cpp counts lines from 0. An exception without a position has line -1, which becomes 0,
    // the number used here for the whole file.
    diag_->add({path, e.mark.line + 1}, "broken YAML: " + e.msg);
    active_.erase(key);
    return;
  }
  // Entries read before a throw stay in out_, but the rest of this file is skipped.
  try {
    parseDoc(y, doc, depth);
  } catch (const YAML::Exception& e) {
    // yaml-cpp throws on some shape mistakes we did not foresee; report them as errors.
    diag_->add({path, e.mark.line + 1}, "cannot read this part: " + e.msg);
  }
  active_.erase(key);
}

// Includes are read before this file's own sections, so when both define a name the error lands on
// the including file. References may point in either direction, because they are resolved only
// after everything is read.
void Parser::parseDoc(YamlFile& y, const YAML::Node& doc, int depth) {
  bool top = depth == 0;
  if (doc.IsNull()) return;
  if (top) {
    // A map that fails the key check is still parsed, so its other mistakes show up in the same
    // run. Only a document that is not a map stops here.
    if (!y.checkKeys(doc, {"bundle", "include", "images", "sprites", "buttons", "components", "clips",
                           "rigs", "motions", "particles"},
                     "description"))
      if (!doc.IsMap()) return;
    const YAML::Node b = doc["bundle"];
    if (!b.IsDefined()) {
      diag_->add({y.file(), 1}, "the description needs 'bundle: Name'");
    } else if (y.text(b, "bundle", &out_->bundle) && !engine::isPlainFileName(out_->bundle)) {
      y.error(b, "bundle name '" + out_->bundle + "' must be a plain file name");
    }
    out_->bundleLoc = y.loc(b);
  } else if (!y.checkKeys(doc, {"include", "images", "sprites", "buttons", "components", "clips",
                                "rigs", "motions", "particles"},
                          "included file") &&
             !doc.IsMap()) {
    return;
  }
  if (const YAML::Node inc = doc["include"]; inc.IsDefined()) {
    // A single name and a list of names are both accepted; the single one becomes a list of one.
    std::vector<YAML::Node> items;
    if (inc.IsSequence()) for (auto& i : inc) items.push_back(i);
    else items.push_back(inc);
    for (auto& i : items) {
      std::string rel, path;
      if (!y.text(i, "include", &rel) || !resolvePath(y, i, rel, &path)) continue;
      if (depth + 1 > kMaxIncludeDepth) {
        y.error(i, "includes nest deeper than " + std::to_string(kMaxIncludeDepth));
        continue;
      }
      // Tested before loadFile so that the message can quote the name as written. loadFile's own
      // error covers files that exist but cannot be read.
      if (!fs::exists(path)) {
        y.error(i, "included file '" + rel + "' not found");
        continue;
      }
      loadFile(path, y.loc(i), depth + 1);
    }
  }
  // A section that is missing or left empty is skipped without an error, and an entry with an
  // unreadable name does not stop the ones after it.
  auto each = [&](const char* section, auto&& fn) {
    const YAML::Node s = doc[section];
    if (!s.IsDefined() || s.IsNull()) return;
    if (!y.isMap(s, section)) return;
    for (auto it = s.begin(); it != s.end(); ++it) {
      std::string name;
      if (!y.text(it->first, std::string(section) + " name", &name)) continue;
      fn(name, it->first, it->second);
    }
  };
  // This order holds whatever the order in the file, so a name under both images and sprites is
  // reported at the sprite.
  each("images", [&](auto& name, auto& key, auto& v) { parseImage(y, name, key, v); });
  each("sprites", [&](auto& name, auto& key, auto& v) { parseContainer(y, name, key, v, SymbolKind::Sprite); });
  each("buttons", [&](auto& name, auto& key, auto& v) { parseContainer(y, name, key, v, SymbolKind::Button); });
  each("components", [&](auto& name, auto& key, auto& v) { parseContainer(y, name, key, v, SymbolKind::Component); });
  each("particles", [&](auto& name, auto& key, auto& v) { parseParticle(y, name, key, v); });
  each("clips", [&](auto& name, auto& key, auto& v) { parseClip(y, name, key, v); });
  each("rigs", [&](auto& name, auto& key, auto& v) { parseRig(y, name, key, v); });
  each("motions", [&](auto& name, auto& key, auto& v) { parseMotion(y, name, key, v); });
}

// Fills either text or path, never both. SVG files are only located and listed in sources here;
// their content is not read.
bool Parser::readSource(YamlFile& y, const YAML::Node& n, std::string* path, std::string* text) {
  std::string s;
  if (!y.text(n, "source", &s)) return false;
  // Leading blanks are skipped first, so an indented block of SVG still counts as inline. Text
  // without a leading '<' is taken as a file name.
  size_t first = s.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && s[first] == '<') {
    *text = s;
    return true;
  }
  if (!resolvePath(y, n, s, path)) return false;
  if (!fs::is_regular_file(*path)) {
    y.error(n, "file '" + s + "' not found (looked for " + *path + ")");
    return false;
  }
  out_->sources.push_back(*path);
  return true;
}

// After the source is found, problems are gathered in ok instead of returning at once, so one
// image can report several. It is stored only when all checks passed.
void Parser::parseImage(YamlFile& y, const std::string& name, const YAML::Node& key, const YAML::Node& v) {
  if (!defineName(y, key, name)) return;
  ImageDesc img;
  img.loc = y.loc(key);
  img.name = name;
  // The prefix only sets the default. An image named s9_panel with kind: img ends up as a plain
  // image and then may not have a grid.
  img.kind = startsWith(name, "s9_") ? SymbolKind::NineSlice
             : (startsWith(name, "shape_") || startsWith(name, "shp_")) ? SymbolKind::ShapeImage
                                                                         : SymbolKind::Image;
  if (v.IsScalar()) {  // shorthand: just the source
    img.sourceLoc = y.loc(v);
    if (!readSource(y, v, &img.svgPath, &img.svgText)) return;
    // The shorthand has no place for a grid, and a nine-slice cannot do without one.
    if (img.kind == SymbolKind::NineSlice) y.error(v, "nine-slice '" + name + "' needs a grid: write it as a map");
    else out_->images.push_back(std::move(img));
    return;
  }
  if (!y.checkKeys(v, {"source", "kind", "scale", "pivot", "grid", "loose"}, "image")) return;
  bool ok = true;
  if (const YAML::Node k = v["kind"]; k.IsDefined()) {
    std::string s;
    y.text(k, "kind", &s);
    if (s == "img") img.kind = SymbolKind::Image;
    else if (s == "s9") img.kind = SymbolKind::NineSlice;
    else if (s == "shapeImg") img.kind = SymbolKind::ShapeImage;
    else {
      y.error(k, "image kind must be img, s9 or shapeImg");
      ok = false;
    }
  }
  if (!v["source"].IsDefined()) {
    y.error(key, "image '" + name + "' needs a source (an SVG file or inline SVG)");
    return;
  }
  img.sourceLoc = y.loc(v["source"]);
  // &= does not short-circuit, so the source is read and its errors reported even after a bad
  // kind.
  ok &= readSource(y, v["source"], &img.svgPath, &img.svgText);
  if (y.optNumber(v, "scale", &img.scale) && (img.scale <= 0 || img.scale > 16)) {
    y.error(v["scale"], "scale must be above 0 and at most 16");
    ok = false;
  }
  // Tests the final kind, so this has to come after the kind key has been applied.
  if (const YAML::Node p = v["pivot"]; p.IsDefined()) {
    if (img.kind == SymbolKind::NineSlice) {
      y.error(p, "nine-slice images have no pivot");
      ok = false;
    } else if (p.IsScalar() && p.Scalar() == "center") {
      img.pivotCenter = true;
    } else {
      ok &= y.pair(p, "pivot (or \"center\")", &img.pivot.x, &img.pivot.y);
    }
  }
  const YAML::Node g = v["grid"];
  if (img.kind == SymbolKind::NineSlice) {
    if (!g.IsDefined()) {
      y.error(key, "nine-slice '" + name + "' needs grid: [x, y, width, height]");
      ok = false;
    } else if (!g.IsSequence() || g.size() != 4) {
      y.error(g, "grid: expected [x, y, width, height]");
      ok = false;
    } else {
      // The four numbers are read in order and the first bad one stops the reading. The size test
      // below needs ok, so it is also skipped after an earlier error in this image.
      ok &= y.number(g[0], "grid", &img.grid.x) && y.number(g[1], "grid", &img.grid.y) &&
            y.number(g[2], "grid", &img.grid.width) && y.number(g[3], "grid", &img.grid.height);
      if (ok && (img.grid.width <= 0 || img.grid.height <= 0)) {
        y.error(g, "grid width and height must be above 0");
        ok = false;
      }
    }
  } else if (g.IsDefined()) {
    y.error(g, "only nine-slice images (s9_ or kind: s9) have a grid");
    ok = false;
  }
  ok &= y.optBoolean(v, "loose", &img.loose);
  if (ok) out_->images.push_back(std::move(img));
}

// Keys for all kinds are accepted here, since a child's kind may depend on a symbol defined later
// or in another file. checkDescription refuses the unsuitable ones once kinds are known.
const KeyList kChildKeys = {
    "symbol", "kind",   "name",  "x",      "y",      "scale",  "scaleX", "scaleY", "rotation",
    "skewX",  "skewY",  "alpha", "filter", "blend",  "width",  "height", "font",   "color",
    "size",   "align",  "valign", "italic", "bold",  "text",   "properties"};

bool Parser::parseChild(YamlFile& y, const YAML::Node& n, PlacementDesc* out) {
  if (!y.checkKeys(n, kChildKeys, "child")) return false;
  Props pr;
  // The single & makes both readers run, so errors from both are reported. C++ does not fix which
  // goes first, so neither may depend on the other's result.
  bool ok = readFixed(y, n, out) & readProps(y, n, &pr);
  applyToPlacement(pr, &out->p);
  out->extras.insert(out->extras.end(), pr.extras.begin(), pr.extras.end());
  // Comes last because it looks at the kind, symbol and name in the filled placement.
  return ok && finishSymbol(y, n, out);
}

bool Parser::finishSymbol(YamlFile& y, const YAML::Node& n, PlacementDesc* out) {
  engine::ChildPlacement& p = out->p;
  if (out->kindGiven && p.kind == SymbolKind::Text) {
    // A text field's symbol only names its pool in clips.
    if (p.symbol.empty()) p.symbol = p.name && !p.name->empty() ? *p.name : "text";
    return true;
  }
  if (p.symbol.empty()) {
    y.error(n, "child needs a symbol (or kind: text)");
    return false;
  }
  return true;
}

void Parser::parseContainer(YamlFile& y, const std::string& name, const YAML::Node& key,
                            const YAML::Node& v, SymbolKind kind) {
  if (!defineName(y, key, name)) return;
  ContainerDesc c;
  c.loc = y.loc(key);
  c.name = name;
  c.kind = kind;
  // A container with no value is valid and has no children. Below, a child that fails to parse is
  // left out and its siblings are still read.
  if (!v.IsNull()) {
    if (!y.isList(v, name + " children")) return;
    for (auto& child : v) {
      PlacementDesc pd;
      if (parseChild(y, child, &pd)) c.children.push_back(std::move(pd));
    }
  }
  out_->containers.push_back(std::move(c));
}

void Parser::parseParticle(YamlFile& y, const std::string& name, const YAML::Node& key, const YAML::Node& v) {
  if (!defineName(y, key, name)) return;
  if (!y.checkKeys(v, {"config", "picture"}, "particle system")) return;
  ParticleDesc pd;
  pd.loc = y.loc(key);
  pd.name = name;
  if (!v["config"].IsDefined() || !v["picture"].IsDefined()) {
    y.error(key, "particle system needs config (XML file or inline XML) and picture");
    return;
  }
  std::string s;
  if (!y.text(v["config"], "config", &s)) return;
  // Here a '<' anywhere means inline XML, unlike readSource, which looks only at the first
  // character that is not blank.
  if (s.find('<') != std::string::npos) {
    pd.config = s;
  } else {
    if (!resolvePath(y, v["config"], s, &pd.configPath)) return;
    // Unlike SVG sources, the file's content is loaded right away, so config holds the XML in both
    // cases.
    if (!readWholeFile(pd.configPath, &pd.config)) {
      y.error(v["config"], "file '" + s + "' not found");
      return;
    }
    out_->sources.push_back(pd.configPath);
  }
  // Only the name is stored. Whether it is an image is checked later, when all files are in.
  if (!y.text(v["picture"], "picture", &pd.picture)) return;
  pd.pictureLoc = y.loc(v["picture"]);
  out_->particles.push_back(std::move(pd));
}

// The pointer goes into the images vector, so it is good only until images is changed.
const ImageDesc* Description::findImage(const std::string& name) const {
  for (auto& i : images)
    if (i.name == name) return &i;
  return nullptr;
}

// Images answer with their own stored kind, while clips and particles have a fixed one. When the
// name is unknown, out is not written. Rigs and motions are not symbols and are not looked up.
bool Description::kindOf(const std::string& name, SymbolKind* out) const {
  if (auto* i = findImage(name)) return *out = i->kind, true;
  for (auto& c : containers)
    if (c.name == name) return *out = c.kind, true;
  for (auto& c : clips)
    if (c.name == name) return *out = SymbolKind::Clip, true;
  for (auto& p : particles)
    if (p.name == name) return *out = SymbolKind::Particle, true;
  return false;
}

bool loadDescriptionText(const std::string& text, const std::string& file, const LoadOptions& options,
                         Description* out, Diag* diag) {
  *out = Description();
  out->file = file;
  LoadOptions opt = options;
  // The default root is the folder above the description's own: for /art/ui/hero.yaml it is /art,
  // so the file can reach neighbours such as /art/img.
  if (opt.root.empty()) opt.root = fs::absolute(file).parent_path().parent_path().string();
  Parser parser(opt, out, diag);
  parser.parseText(text, file, 0);
  // Skipped after parse errors, because entries dropped while parsing would show up again as
  // unknown symbols.
  if (diag->ok()) checkDescription(out, diag);
  return diag->ok();
}

// If the file cannot be read, out keeps its old content, since clearing happens in
// loadDescriptionText.
bool loadDescription(const std::string& path, const LoadOptions& options, Description* out, Diag* diag) {
  std::string text;
  if (!readWholeFile(path, &text)) {
    diag->add({path, 0}, "cannot read the description");
    return false;
  }
  return loadDescriptionText(text, path, options, out, diag);
}

}  // namespace bundler
