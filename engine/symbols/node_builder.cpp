/*
 * Builds display trees from a bundle's parsed records by recursive descent. The build method picks
 * a maker by kind; containers and clips put their record on a stack while their contents are
 * built, and all of them draw on one node budget held by the builder. A placed child gets its node
 * first and its placement second: makeLook resolves the stored values and applyLook writes them to
 * the node. Clips instead fill a pool of nodes and hand it to a timeline. A symbol that cannot be
 * built comes back as null, and its parent carries on without it.
 */
#include "engine/symbols/node_builder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/symbols/bundle.h"
#include "engine/symbols/symbol_timeline.h"

namespace engine {
namespace {

HAlign hAlign(TextAlign a) {
  return a == TextAlign::Center ? HAlign::Center : a == TextAlign::Right ? HAlign::Right : HAlign::Left;
}

VAlign vAlign(TextVAlign a) {
  return a == TextVAlign::Center ? VAlign::Center : a == TextVAlign::Bottom ? VAlign::Bottom : VAlign::Top;
}

// Covers the format only; the string goes in through the TextField constructor and the box size
// through applyLook.
TextFormat textFormat(const TextFieldData& t) {
  TextFormat f;
  f.font = t.font;
  f.size = t.size;
  f.color = t.color;
  f.bold = t.bold;
  f.italic = t.italic;
  f.hAlign = hAlign(t.align);
  f.vAlign = vAlign(t.valign);
  return f;
}

// Everything but the colour, which is only a tint and needs no new layout.
bool sameLayoutFormat(const TextFormat& f, const TextFieldData& t) {
  // The stored alignments pass through the same mapping as in textFormat, so a format made from
  // equal data compares equal here.
  return f.font == t.font && f.size == t.size && f.bold == t.bold && f.italic == t.italic &&
         f.hAlign == hAlign(t.align) && f.vAlign == vAlign(t.valign);
}

// Two absent filters are equal, while an absent one differs from a present one even if that has no
// blur. The first test ensures that both hold a value before either is dereferenced.
bool sameFilter(const std::optional<BlurFilter>& a, const std::optional<BlurFilter>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->blurX == b->blurX && a->blurY == b->blurY);
}

}  // namespace

// The result keeps a pointer to p, so p must outlive the look and stay at its address. badBlend is
// written on each call and must not be null.
PlacementLook makeLook(const ChildPlacement& p, SymbolKind kind, Point picture, bool* badBlend) {
  PlacementLook l;
  l.source = &p;
  l.kind = kind;
  l.x = p.x;
  l.y = p.y;
  l.skewX = degToRad(p.skewX);
  l.skewY = degToRad(p.skewY);
  l.alpha = p.alpha;
  switch (kind) {
    case SymbolKind::NineSlice:
      // Scale stays at 1 because this kind is resized, not scaled: a picture 40 wide with a stored
      // width of 100 gives boxWidth 100, and without a stored width 40.
      l.boxWidth = p.width.value_or(picture.x);
      l.boxHeight = p.height.value_or(picture.y);
      break;
    // A stored box turns into a factor: width 50 on a picture 200 wide gives scaleX 0.25. With no
    // stored width, or a picture size of 0, the factor is 1, which also avoids a division by zero.
    case SymbolKind::ShapeImage:
      // The box decides the size; the placement's scale does not apply.
      l.scaleX = p.width && picture.x > 0 ? *p.width / picture.x : 1;
      l.scaleY = p.height && picture.y > 0 ? *p.height / picture.y : 1;
      break;
    case SymbolKind::Text:
      l.scaleX = p.scaleX;
      l.scaleY = p.scaleY;
      l.boxWidth = p.width.value_or(0);  // 0: no fixed box
      l.boxHeight = p.height.value_or(0);
      break;
    default:
      l.scaleX = p.scaleX;
      l.scaleY = p.scaleY;
      break;
  }
  // Text fields keep their filters in the data but do not show them.
  if (kind != SymbolKind::Text && !p.filters.empty()) {
    BlurFilter b;
    for (const auto& f : p.filters) {
      // The larger value per axis is taken, not the sum: filters of 20 x 5 and 10 x 30 scale to 2
      // x 0.5 and 1 x 3, and between them 2 x 3 wins.
      b.blurX = std::max(b.blurX, f.blurX * kFilterBlurScale);
      b.blurY = std::max(b.blurY, f.blurY * kFilterBlurScale);
    }
    l.filter = b;
  }
  *badBlend = !p.blend.empty() && !blendModeFromName(p.blend, &l.blend);
  // Sets the mode back to auto whatever the failed lookup left in it. Logging is up to the caller,
  // which knows the bundle's name.
  if (*badBlend) l.blend = BlendMode::Auto;
  return l;
}

// Name, filter, box and text format are compared first and set only on a difference; the other
// setters run on each call. The look must come from makeLook, as l.source is dereferenced without
// a test.
void applyLook(DisplayObject& n, const PlacementLook& l) {
  if (n.name() != l.source->name) n.setName(l.source->name);
  n.setPosition(l.x, l.y);
  n.setScaleX(l.scaleX);
  n.setScaleY(l.scaleY);
  n.setSkewX(l.skewX);
  n.setSkewY(l.skewY);
  n.setAlpha(l.alpha);
  if (!sameFilter(n.filter(), l.filter)) n.setFilter(l.filter);
  n.setBlendMode(l.blend);
  if (l.kind == SymbolKind::NineSlice) {
    // If the node is of another class than l.kind says, the cast gives null and the size is left
    // alone.
    if (auto* s = dynamic_cast<NineSlice*>(&n))
      if (s->sliceWidth() != l.boxWidth || s->sliceHeight() != l.boxHeight)
        s->setSize(l.boxWidth, l.boxHeight);
  } else if (l.kind == SymbolKind::Text) {
    if (auto* t = dynamic_cast<TextField*>(&n)) {
      if (t->boxWidth() != l.boxWidth || t->boxHeight() != l.boxHeight)
        t->setBoxSize(l.boxWidth, l.boxHeight);
      const TextFieldData& d = l.source->text;
      // The colour is compared only when the layout format matches, because setFormat already
      // brings the new colour along.
      if (!sameLayoutFormat(t->format(), d)) t->setFormat(textFormat(d));
      else if (t->color() != d.color) t->setColor(d.color);
    }
  }
}

// Counts before comparing, so exactly kMaxBuildNodes nodes pass and the next one is refused.
// overBudget_ is not cleared again: the message appears once per builder, and build then returns
// null at once.
bool NodeBuilder::countNode() {
  if (++nodes_ <= kMaxBuildNodes) return true;
  if (!overBudget_)
    logLine("bundle ", bundle_.name(), ": more than ", kMaxBuildNodes,
            " nodes in one symbol, the rest is left out");
  overBudget_ = true;
  return false;
}

// Compares addresses of records, not names, since one name may occur in several tables. Only
// records still being built are on the stack, so a symbol may be used many times side by side.
// Each success needs one matching leave; a refusal pushes nothing.
bool NodeBuilder::enter(const void* record, std::string_view key, std::string_view name) {
  if (std::find(stack_.begin(), stack_.end(), record) != stack_.end()) {
    logLine("bundle ", bundle_.name(), ": ", key, " '", name, "' contains itself, left out");
    return false;
  }
  // With 64 records open the next is refused, which also bounds the recursion through build.
  if (static_cast<int>(stack_.size()) >= kMaxBuildDepth) {
    logLine("bundle ", bundle_.name(), ": ", key, " '", name, "' is nested more than ",
            kMaxBuildDepth, " levels deep, left out");
    return false;
  }
  stack_.push_back(record);
  return true;
}

Point NodeBuilder::pictureSize(std::string_view name) const {
  TextureRegion r;
  if (!bundle_.region(name, &r)) return {};
  return {r.width(), r.height()};
}

NodePtr NodeBuilder::build(SymbolKind kind, std::string_view name) {
  if (overBudget_) return nullptr;
  switch (kind) {
    case SymbolKind::Image:
    case SymbolKind::ShapeImage: return buildImage(name, kind);
    case SymbolKind::NineSlice: return buildNineSlice(name);
    case SymbolKind::Sprite:
    case SymbolKind::Component:
    case SymbolKind::Button: return buildContainer(kind, name);
    case SymbolKind::Clip:
    case SymbolKind::ClipAlt: return buildClip(kind, name);
    case SymbolKind::Particle:
      // Particle systems are not played; an empty sprite keeps the place and the name.
      if (!countNode()) return nullptr;
      return std::make_shared<Sprite>();
    case SymbolKind::Text:
      // A text's string and format live in its placement, so a name alone gives nothing to look
      // up. buildChild and buildClip handle this kind before they would call build.
      logLine("bundle ", bundle_.name(), ": text '", name,
              "' can only be built from a placement");
      return nullptr;
  }
  // Reached only by a value outside the enum, as the switch covers each kind.
  return nullptr;
}

// The picture decides whether the node can be built; the table adds only the pivot, and a picture
// without an entry keeps the node's default pivot. Counting after the lookup means a missing
// picture uses no budget.
NodePtr NodeBuilder::buildImage(std::string_view name, SymbolKind kind) {
  TextureRegion region;
  if (!bundle_.region(name, &region)) {
    logLine("bundle ", bundle_.name(), ": ", symbolKindKey(kind), " '", name,
            "' has no picture of that name");
    return nullptr;
  }
  if (!countNode()) return nullptr;
  const auto& table = kind == SymbolKind::Image ? bundle_.data_.images : bundle_.data_.shapeImages;
  auto img = std::make_shared<Image>(std::move(region));
  if (auto it = table.find(name); it != table.end()) img->setPivot(it->second.x, it->second.y);
  return img;
}

// Unlike buildImage, this needs both a record, which holds the centre rectangle, and a picture of
// the same name.
NodePtr NodeBuilder::buildNineSlice(std::string_view name) {
  auto it = bundle_.data_.nineSlices.find(name);
  if (it == bundle_.data_.nineSlices.end()) {
    logLine("bundle ", bundle_.name(), ": no s9 '", name, "'");
    return nullptr;
  }
  TextureRegion region;
  if (!bundle_.region(name, &region)) {
    logLine("bundle ", bundle_.name(), ": s9 '", name, "' has no picture of that name");
    return nullptr;
  }
  if (!countNode()) return nullptr;
  return std::make_shared<NineSlice>(std::move(region), it->second);
}

NodePtr NodeBuilder::buildContainer(SymbolKind kind, std::string_view name) {
  const SymbolData& d = bundle_.data_;
  // Sprites and components are built alike, so either table serves the other's key.
  const SymbolMap<std::vector<ChildPlacement>>* tables[2] = {&d.sprites, &d.components};
  // The table of the requested kind comes first and the other is the fallback. Buttons fill both
  // places with their own table, so they do not fall back to sprites.
  if (kind == SymbolKind::Component) std::swap(tables[0], tables[1]);
  if (kind == SymbolKind::Button) tables[0] = tables[1] = &d.buttons;
  const std::vector<ChildPlacement>* children = nullptr;
  // The !children test keeps the first hit, so the preferred table wins when both hold the name.
  for (auto* t : tables)
    if (auto it = t->find(name); it != t->end() && !children) children = &it->second;
  std::string_view key = symbolKindKey(kind);
  if (!children) {
    logLine("bundle ", bundle_.name(), ": no ", key, " '", name, "'");
    return nullptr;
  }
  if (!enter(children, key, name)) return nullptr;
  if (!countNode()) {
    // The record was already pushed by enter. Left on the stack, it would make a later use of the
    // same symbol look like a symbol containing itself.
    leave();
    return nullptr;
  }
  NodePtr out;
  if (kind == SymbolKind::Button) {
    auto b = std::make_shared<Button>();
    addChildren(b->face(), *children);
    out = b;
  } else {
    auto s = std::make_shared<Sprite>();
    addChildren(*s, *children);
    out = s;
  }
  leave();
  return out;
}

void NodeBuilder::addChildren(Sprite& into, const std::vector<ChildPlacement>& children) {
  for (const auto& p : children)
    if (NodePtr c = buildChild(p)) into.addChild(std::move(c));
}

NodePtr NodeBuilder::buildChild(const ChildPlacement& p) {
  NodePtr node;
  if (p.kind == SymbolKind::Text) {
    if (!countNode()) return nullptr;
    node = std::make_shared<TextField>(0, 0, p.text.text, textFormat(p.text));
  } else {
    node = build(p.kind, p.symbol);
  }
  if (!node) return nullptr;
  bool badBlend = false;
  Point picture;
  // makeLook uses the picture size for these two kinds only, so the others skip the lookup.
  if (p.kind == SymbolKind::NineSlice || p.kind == SymbolKind::ShapeImage)
    picture = pictureSize(p.symbol);
  PlacementLook look = makeLook(p, p.kind, picture, &badBlend);
  if (badBlend)
    logLine("bundle ", bundle_.name(), ": ", symbolKindKey(p.kind), " '", p.symbol,
            "' has unknown blend mode '", p.blend, "', ignored");
  applyLook(*node, look);
  return node;
}

NodePtr NodeBuilder::buildClip(SymbolKind kind, std::string_view name) {
  const SymbolData& d = bundle_.data_;
  // "mc" first, then "bdc"; asked for "bdc", the other way round.
  const SymbolMap<ClipData>* tables[2] = {&d.clips, &d.clipsAlt};
  if (kind == SymbolKind::ClipAlt) std::swap(tables[0], tables[1]);
  const ClipData* data = nullptr;
  for (auto* t : tables)
    if (auto it = t->find(name); it != t->end() && !data) data = &it->second;
  if (!data) {
    logLine("bundle ", bundle_.name(), ": no clip '", name, "'");
    return nullptr;
  }
  if (!enter(data, "clip", name)) return nullptr;
  if (!countNode()) {
    leave();
    return nullptr;
  }
  // The plan is cached per record, so further clips of the same symbol share it. The reference is
  // used again after the nested builds below, which can add plans of other clips, so plans_ must
  // keep references valid across insertion.
  auto& plan = bundle_.plans_[data];
  if (!plan) plan = ClipPlan::build(*data, bundle_, name);

  std::vector<NodePtr> pool;
  pool.reserve(plan->slots.size());
  // Position i of the pool must belong to slot i, so a node that could not be built still takes
  // its place as null.
  for (const auto& slot : plan->slots) {
    NodePtr n;
    if (slot.kind == SymbolKind::Text) {
      if (countNode()) n = std::make_shared<TextField>(0, 0);
    } else {
      n = build(slot.kind, *slot.symbol);
    }
    pool.push_back(std::move(n));  // a null slot is skipped by the timeline
  }
  leave();

  // shared_from_this requires the bundle to be owned by a shared_ptr; otherwise it throws
  // std::bad_weak_ptr.
  auto timeline = std::make_shared<SymbolTimeline>(plan, bundle_.shared_from_this());
  auto clip = std::make_shared<Clip>(timeline, bundle_.fps(), plan->loop);
  // The clip is constructed with the timeline and the timeline needs the clip, hence this second
  // step.
  timeline->attach(*clip, std::move(pool));
  return clip;
}

}  // namespace engine
