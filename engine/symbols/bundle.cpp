/*
 * Joins atlas regions and loose pictures into one table from picture name to texture region, and
 * answers lookups from it and from the symbol data. The table is filled once, when the bundle is
 * created, with atlas pages in order and then loose pictures; the first to claim a name keeps it.
 * Unusable pictures are logged and left out, and the bundle is still returned. Requests for
 * display nodes go to a NodeBuilder made for that one call.
 */
#include "engine/symbols/bundle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/symbols/node_builder.h"
#include "engine/symbols/symbol_timeline.h"

namespace engine {
namespace {

bool insideTexture(const Rect& r, const Texture& t) {
  // Touching the far edge is allowed: x 64 with width 64 fits a texture 128 wide, while x 65 does
  // not.
  return r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0 &&
         r.right() <= static_cast<float>(t.width()) && r.bottom() <= static_cast<float>(t.height());
}

// Casts a built node to the class the caller asked for; builders only make the right class.
template <class T>
std::shared_ptr<T> as(NodePtr n) {
  // A null node stays null, and a node of another class also becomes null.
  return std::dynamic_pointer_cast<T>(std::move(n));
}

}  // namespace

std::shared_ptr<Bundle> Bundle::create(std::string name, SymbolData data,
                                       std::vector<AtlasPage> pages,
                                       std::map<std::string, TexturePtr> loose, float fps) {
  // The constructor is private, so make_shared could not reach it.
  std::shared_ptr<Bundle> b(new Bundle);
  b->name_ = std::move(name);
  // Written as a negation so that NaN, which fails every ordered comparison, is caught along with
  // zero and negative rates.
  if (!(fps > 0) || !std::isfinite(fps)) {
    logLine("bundle ", b->name_, ": frame rate ", fps, " is not usable, 60 used");
    fps = 60;
  }
  b->fps_ = fps;
  b->data_ = std::move(data);
  b->pages_ = std::move(pages);

  for (const auto& page : b->pages_) {
    if (!page.texture) {
      logLine("bundle ", b->name_, ": atlas page '", page.atlas.imagePath,
              "' has no picture, its regions are left out");
      continue;
    }
    for (const auto& r : page.atlas.regions) {
      if (!insideTexture(r.region, *page.texture)) {
        logLine("bundle ", b->name_, ": region '", r.name, "' lies outside atlas picture '",
                page.atlas.imagePath, "', left out");
        continue;
      }
      TextureRegion tr;
      tr.texture = page.texture;
      tr.region = r.region;
      if (r.trimmed) {
        tr.frameX = r.frameX;
        tr.frameY = r.frameY;
        tr.frameWidth = r.frameWidth;
        tr.frameHeight = r.frameHeight;
      }
      // emplace never overwrites, which is what makes the first page win.
      if (!b->regions_.emplace(r.name, std::move(tr)).second)
        logLine("bundle ", b->name_, ": picture '", r.name, "' is in more than one atlas page, the first is used");
    }
  }
  for (auto& [picName, tex] : loose) {
    if (!tex) {
      logLine("bundle ", b->name_, ": loose picture '", picName, "' is empty, left out");
      continue;
    }
    if (b->regions_.count(picName)) {
      logLine("bundle ", b->name_, ": loose picture '", picName, "' has the name of an atlas region, the region is used");
    } else {
      // Must run before tex is moved into loose_ below, or the region would be made from a
      // moved-from pointer.
      b->regions_.emplace(picName, TextureRegion::whole(tex));
    }
    // Kept even when an atlas region took the name, so textures() still reports it.
    b->loose_.emplace(picName, std::move(tex));
  }
  return b;
}

bool Bundle::hasClip(std::string_view name) const { return data_.findClip(name) != nullptr; }

bool Bundle::hasSprite(std::string_view name) const {
  return data_.sprites.count(name) > 0 || data_.components.count(name) > 0;
}

bool Bundle::hasImage(std::string_view name) const {
  return data_.images.count(name) > 0 || regions_.count(name) > 0;
}

bool Bundle::hasButton(std::string_view name) const { return data_.buttons.count(name) > 0; }

bool Bundle::hasNineSlice(std::string_view name) const { return data_.nineSlices.count(name) > 0; }

std::shared_ptr<Clip> Bundle::createClip(std::string_view name) {
  return as<Clip>(NodeBuilder(*this).build(SymbolKind::Clip, name));
}

std::shared_ptr<Sprite> Bundle::createSprite(std::string_view name) {
  return as<Sprite>(NodeBuilder(*this).build(SymbolKind::Sprite, name));
}

std::shared_ptr<Image> Bundle::createImage(std::string_view name) {
  return as<Image>(NodeBuilder(*this).build(SymbolKind::Image, name));
}

std::shared_ptr<Button> Bundle::createButton(std::string_view name) {
  return as<Button>(NodeBuilder(*this).build(SymbolKind::Button, name));
}

std::shared_ptr<NineSlice> Bundle::createNineSlice(std::string_view name) {
  return as<NineSlice>(NodeBuilder(*this).build(SymbolKind::NineSlice, name));
}

NodePtr Bundle::createByKind(std::string_view kindKey, std::string_view name) {
  SymbolKind kind;
  if (!symbolKindFromKey(kindKey, &kind)) {
    logLine("bundle ", name_, ": unknown kind '", kindKey, "' asked for '", name, "'");
    return nullptr;
  }
  return NodeBuilder(*this).build(kind, name);
}

bool Bundle::region(std::string_view name, TextureRegion* out) const {
  auto it = regions_.find(name);
  if (it == regions_.end()) return false;
  // A null out turns the call into a plain existence test.
  if (out) *out = it->second;
  return true;
}

std::vector<TexturePtr> Bundle::textures() const {
  std::vector<TexturePtr> out;
  auto add = [&](const TexturePtr& t) {
    // Pages may share a texture, and a loose picture may repeat one, so each pointer is listed
    // once; pages without a picture are passed over.
    if (t && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  };
  for (const auto& p : pages_) add(p.texture);
  for (const auto& [n, t] : loose_) add(t);
  return out;
}

}  // namespace engine
