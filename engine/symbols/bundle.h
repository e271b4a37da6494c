// A loaded symbol bundle: its atlas textures, loose pictures and parsed symbol data, and the
// builder that turns symbols into display nodes.
//   auto b = Bundle::create("CommonMenu", std::move(data), {{atlasTexture, atlas}}, {}, 60);
//   std::shared_ptr<Clip> c = b->createClip("mc_loading");   // null + log line when absent
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/button.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "engine/display/sprite.h"
#include "engine/display/text_field.h"
#include "engine/symbols/atlas.h"
#include "engine/symbols/symbol_data.h"

namespace engine {

struct ClipPlan;

struct AtlasPage {
  TexturePtr texture;
  Atlas atlas;
};

class Bundle : public std::enable_shared_from_this<Bundle> {
 public:
  // pages: atlas pictures with their descriptions; loose: extra pictures found by base name.
  static std::shared_ptr<Bundle> create(std::string name, SymbolData data, std::vector<AtlasPage> pages,
                                        std::map<std::string, TexturePtr> loose, float fps = 60);

  const std::string& name() const { return name_; }
  float fps() const { return fps_; }
  const SymbolData& data() const { return data_; }

  bool hasClip(std::string_view name) const;    // "mc" or "bdc"
  bool hasSprite(std::string_view name) const;  // "spr" (components count too)
  bool hasImage(std::string_view name) const;   // "img" record, or a picture of that name
  bool hasButton(std::string_view name) const;
  bool hasNineSlice(std::string_view name) const;

  // Null (and a log line) when the bundle has no such symbol or its picture is missing.
  std::shared_ptr<Clip> createClip(std::string_view name);
  std::shared_ptr<Sprite> createSprite(std::string_view name);
  std::shared_ptr<Image> createImage(std::string_view name);
  std::shared_ptr<Button> createButton(std::string_view name);
  std::shared_ptr<NineSlice> createNineSlice(std::string_view name);
  // Any kind, by the kind key of a child placement ("img", "spr", "mc", ...). Text fields exist
  // only as placements, so "text" yields null; "particle" yields an empty sprite.
  NodePtr createByKind(std::string_view kindKey, std::string_view name);

  // The picture of that name: an atlas region or a loose picture.
  bool region(std::string_view name, TextureRegion* out) const;
  // All textures (atlas pages and loose pictures), e.g. to free or restore them.
  std::vector<TexturePtr> textures() const;

 private:
  friend class NodeBuilder;
  Bundle() = default;
  std::string name_;
  float fps_ = 60;
  SymbolData data_;
  std::vector<AtlasPage> pages_;
  std::map<std::string, TexturePtr, std::less<>> loose_;
  std::map<std::string, TextureRegion, std::less<>> regions_;
  // Each clip record is prepared for playback once, on its first use.
  std::map<const ClipData*, std::shared_ptr<const ClipPlan>> plans_;
};

}  // namespace engine
