/*
 * Turns a parsed description into a bundle in memory, then into files. buildBundle draws the
 * pictures first and stops if that reported errors, packs trimmed copies of the non-loose ones
 * into the atlas, then fills the symbol records from the same list of drawn pictures and bakes the
 * clips last. writeBundle works from the finished BuiltBundle alone and does not go back to the
 * description. Both report through the caller's Diag, so one run can show several problems.
 */
#include "tools/bundler/bundle_build.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/render/renderer.h"
#include "engine/symbols/symbol_writer.h"
#include "tools/bundler/atlas_pack.h"
#include "tools/bundler/clip_bake.h"
#include "tools/bundler/svg_raster.h"

namespace bundler {

namespace fs = std::filesystem;
using engine::SymbolKind;

namespace {

// Opens in binary mode so the bytes arrive unchanged. An empty file gives an empty string and
// true; false means the file could not be opened.
bool readFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Writes next to the target, then renames: a failed run never leaves half a file behind.
bool writeWhole(const std::string& path, const void* data, size_t n, Diag* diag) {
  std::string tmp = path + ".part";
  {
    // The stream lives in its own block so that the file is flushed and closed before the rename
    // below.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      diag->addPlain(path + ": cannot write");
      return false;
    }
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
    if (!out) {
      diag->addPlain(path + ": cannot write");
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    diag->addPlain(path + ": cannot write (" + ec.message() + ")");
    // The message was taken from ec above, so ec can be reused here and a failed removal stays
    // silent.
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

std::string escapeDep(const std::string& p) {
  std::string out;
  for (char c : p) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}


}  // namespace

// Resets *out first; after a false return it may be partly filled and should not be written. The
// final result is diag->ok(), so errors the caller already had in diag make it false too.
bool buildBundle(const Description& d, BuiltBundle* out, Diag* diag) {
  *out = BuiltBundle();
  out->name = d.bundle;
  // Drops repeated sources but keeps the order of first appearance: a, b, a gives a, b.
  std::set<std::string> seen;
  for (auto& s : d.sources)
    if (seen.insert(s).second) out->sources.push_back(s);

  // Pictures.
  struct Drawn {
    // Points into d.images, so the description must stay unchanged while this list is in use. The
    // trimmed picture and its box are filled later, and just for pictures that go into the atlas.
    const ImageDesc* desc;
    engine::PixelImage full, trimmed;
    TrimBox box;
  };
  std::vector<Drawn> drawn;
  for (auto& img : d.images) {
    Drawn dr{&img, {}, {}, {}};
    std::string svg, err;
    if (!img.svgPath.empty() && !readFile(img.svgPath, &svg)) {
      diag->add(img.sourceLoc, "cannot read '" + img.svgPath + "'");
      continue;
    }
    if (img.svgPath.empty()) svg = img.svgText;
    // Inline SVG has no path of its own, so the file it was written in takes that role for the
    // rasterizer.
    std::string base = img.svgPath.empty() ? img.sourceLoc.file : img.svgPath;
    if (!rasterizeSvg(svg, fs::absolute(base).string(), img.scale, &dr.full, &err)) {
      std::string what = img.svgPath.empty() ? "inline SVG of '" + img.name + "'" : img.svgPath;
      diag->add(img.sourceLoc, what + ": " + err);
      continue;
    }
    drawn.push_back(std::move(dr));
  }
  // Checked after the loop so that every bad picture is reported in one run. Going on would pack
  // an atlas without the skipped pictures.
  if (!diag->ok()) return false;

  std::vector<PackInput> pack;
  // Both lists hold pointers into drawn, which must not grow or be reordered from here on.
  // pack[i], packed[i] and atlas.places[i] belong together; loose pictures are skipped, so i is
  // not an index into drawn.
  std::vector<Drawn*> packed;
  for (auto& dr : drawn) {
    if (dr.desc->loose) continue;
    dr.box = findTrim(dr.full);
    dr.trimmed = crop(dr.full, dr.box);
    pack.push_back({dr.desc->name, &dr.trimmed});
    packed.push_back(&dr);
  }
  PackResult atlas;
  std::string why;
  if (!packAtlas(pack, kMaxAtlasSide, &atlas, &why)) {
    diag->add({d.file, 0}, "atlas: " + why);
    return false;
  }
  out->atlasPicture = std::move(atlas.picture);
  out->atlas.imagePath = d.bundle + ".png";
  for (size_t i = 0; i < packed.size(); ++i) {
    Drawn& dr = *packed[i];
    engine::AtlasRegion r;
    r.name = dr.desc->name;
    r.region = {static_cast<float>(atlas.places[i].x), static_cast<float>(atlas.places[i].y),
                static_cast<float>(dr.box.width), static_cast<float>(dr.box.height)};
    // Example: a 100x80 picture whose trim box is 60x40 at (10, 5) gets a 60x40 region, frameX
    // -10, frameY -5 and a 100x80 frame. If trimming removed nothing, the offsets are 0 and the
    // frame has the region's size.
    r.trimmed = dr.box.x != 0 || dr.box.y != 0 || dr.box.width != dr.full.width || dr.box.height != dr.full.height;
    r.frameX = r.trimmed ? static_cast<float>(-dr.box.x) : 0;
    r.frameY = r.trimmed ? static_cast<float>(-dr.box.y) : 0;
    r.frameWidth = static_cast<float>(r.trimmed ? dr.full.width : dr.box.width);
    r.frameHeight = static_cast<float>(r.trimmed ? dr.full.height : dr.box.height);
    out->atlas.regions.push_back(std::move(r));
  }
  // Sorting has to wait until the loop is over, because places are matched to pictures by index.
  std::sort(out->atlas.regions.begin(), out->atlas.regions.end(),
            [](auto& a, auto& b) { return a.name < b.name; });

  // Symbol records.
  engine::SymbolData& data = out->data;
  for (auto& dr : drawn) {
    const ImageDesc& img = *dr.desc;
    // Pivots are in pixels of the untrimmed raster, so trimming does not shift them. The centre
    // comes from the already scaled size, while a written pivot is scaled here: 10 at scale 2
    // becomes 20.
    engine::Point pivot = img.pivotCenter
                              ? engine::Point{dr.full.width / 2.f, dr.full.height / 2.f}
                              : engine::Point{img.pivot.x * img.scale, img.pivot.y * img.scale};
    if (img.kind == SymbolKind::Image) data.images[img.name] = pivot;
    else if (img.kind == SymbolKind::ShapeImage) data.shapeImages[img.name] = pivot;
    else
      data.nineSlices[img.name] = {img.grid.x * img.scale, img.grid.y * img.scale, img.grid.width * img.scale,
                                   img.grid.height * img.scale};
    // Moves the pixels out, so it must stay after the pivot calculation, which reads the size of
    // full.
    if (img.loose) out->loose[img.name] = std::move(dr.full);
  }
  for (auto& c : d.containers) {
    std::vector<engine::ChildPlacement> children;
    for (auto& ch : c.children) children.push_back(ch.p);
    if (c.kind == SymbolKind::Sprite) data.sprites[c.name] = std::move(children);
    else if (c.kind == SymbolKind::Button) data.buttons[c.name] = std::move(children);
    else data.components[c.name] = std::move(children);
  }
  for (auto& p : d.particles) data.particles[p.name] = {p.config, p.picture};
  for (auto& c : d.clips) {
    engine::ClipData clip;
    // A clip that fails is left out and the loop goes on, so later clips get their errors reported
    // as well.
    if (bakeClip(d, c, &clip, diag)) data.clips[c.name] = std::move(clip);
  }
  return diag->ok();
}

std::string atlasXmlText(const BuiltBundle& b) { return engine::writeAtlas(b.atlas); }

// An empty result is what writeBundle takes as a failed encode.
std::vector<uint8_t> atlasPng(const BuiltBundle& b) {
  std::vector<uint8_t> png;
  engine::encodePng(b.atlasPicture, &png);
  return png;
}

std::vector<uint8_t> symbolBytes(const BuiltBundle& b) { return engine::writeSymbolData(b.data); }

// Puts each source on its own continued line: outputs a and b with source c give "a b:", a
// backslash, then an indented c on the next line.
std::string depfileText(const std::vector<std::string>& outputs, const std::vector<std::string>& sources) {
  std::string out;
  for (auto& o : outputs) out += (out.empty() ? "" : " ") + escapeDep(o);
  out += ":";
  for (auto& s : sources) out += " \\\n  " + escapeDep(s);
  return out + "\n";
}

// Stores the three main files first, then the loose pictures, and the depfile last. Files already
// renamed into place stay there when a later step fails.
bool writeBundle(const BuiltBundle& b, const WriteOptions& o, Diag* diag) {
  std::error_code ec;
  fs::create_directories(o.outDir, ec);
  if (ec) {
    diag->addPlain(o.outDir + ": cannot create the folder (" + ec.message() + ")");
    return false;
  }
  fs::path dir(o.outDir);
  std::string xmlPath = (dir / (b.name + ".xml")).string();
  std::string pngPath = (dir / (b.name + ".png")).string();
  std::string bytesPath = (dir / (b.name + ".bytes")).string();

  std::string xml = atlasXmlText(b);
  std::vector<uint8_t> png = atlasPng(b), bytes = symbolBytes(b);
  if (png.empty()) {
    diag->addPlain(pngPath + ": cannot encode the atlas picture");
    return false;
  }
  // The chain stops at the first failure, so the remaining main files are not touched.
  bool ok = writeWhole(xmlPath, xml.data(), xml.size(), diag) && writeWhole(pngPath, png.data(), png.size(), diag) &&
            writeWhole(bytesPath, bytes.data(), bytes.size(), diag);
  if (ok && !b.loose.empty()) {
    fs::path looseDir = o.looseDir.empty() ? dir / "big_images" : fs::path(o.looseDir);
    fs::create_directories(looseDir, ec);
    // Unlike the main files, one failed loose picture does not stop the others; ok remembers the
    // failure.
    for (auto& [name, pic] : b.loose) {
      std::vector<uint8_t> bytes;
      std::string path = (looseDir / (name + ".png")).string();
      if (!engine::encodePng(pic, &bytes)) {
        diag->addPlain(path + ": cannot encode");
        ok = false;
        continue;
      }
      ok &= writeWhole(path, bytes.data(), bytes.size(), diag);
    }
  }
  // Written once everything else has succeeded, so a depfile never names outputs of a run that
  // failed on the way. Paths are made absolute and normalized, which frees them from the folder
  // the tool was started in.
  if (ok && !o.depfile.empty()) {
    std::vector<std::string> sources;
    for (auto& s : b.sources) sources.push_back(fs::absolute(s).lexically_normal().string());
    std::vector<std::string> outputs;
    for (auto& p : {xmlPath, pngPath, bytesPath}) outputs.push_back(fs::absolute(p).lexically_normal().string());
    std::string text = depfileText(outputs, sources);
    ok &= writeWhole(o.depfile, text.data(), text.size(), diag);
  }
  return ok;
}

}  // namespace bundler
