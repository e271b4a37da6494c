/*
 * Converts between atlas XML and a list of named regions. Reading works at two levels: a problem
 * with the document or its imagePath fails the whole parse, while a problem in a single SubTexture
 * costs only that entry and a log line. The region reader fills in a full frame even where none is
 * given, so the frame fields hold usable values whether or not the region is trimmed. Writing
 * leaves those filled-in frames out again.
 */
#include "engine/symbols/atlas.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "engine/core/log.h"
#include "engine/symbols/json_number.h"

namespace engine {
namespace {

// Always returns false so that callers can report and leave in one statement; a null error pointer
// drops the text.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// A finite number filling the whole attribute (surrounding blanks allowed).
bool parseNumber(const char* text, float* out) {
  std::string_view s(text);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // from_chars accepts a leading minus but not a plus, so "+5" would be refused without this.
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return false;
  float v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The pointer check refuses trailing text such as "12px"; the finite check refuses "inf" and
  // "nan", which from_chars parses.
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Reads one SubTexture; false with *why when it must be skipped.
bool readRegion(const pugi::xml_node& node, AtlasRegion* r, std::string* why) {
  pugi::xml_attribute name = node.attribute("name");
  if (!name) {
    *why = "no name";
    return false;
  }
  // Stored before the checks below so that the caller's log line can name a region that gets
  // skipped.
  r->name = name.value();
  struct Field {
    const char* attr;
    float* value;
  };
  const Field required[] = {{"x", &r->region.x}, {"y", &r->region.y},
                            {"width", &r->region.width}, {"height", &r->region.height}};
  for (auto& f : required) {
    pugi::xml_attribute a = node.attribute(f.attr);
    if (!a) {
      *why = std::string("missing ") + f.attr;
      return false;
    }
    if (!parseNumber(a.value(), f.value)) {
      *why = std::string(f.attr) + "=\"" + a.value() + "\" is not a number";
      return false;
    }
  }
  if (r->region.width < 0 || r->region.height < 0) {
    *why = "negative size";
    return false;
  }
  const Field frame[] = {{"frameX", &r->frameX}, {"frameY", &r->frameY},
                         {"frameWidth", &r->frameWidth}, {"frameHeight", &r->frameHeight}};
  int present = 0;
  for (auto& f : frame) {
    pugi::xml_attribute a = node.attribute(f.attr);
    if (!a) continue;
    ++present;
    if (!parseNumber(a.value(), f.value)) {
      *why = std::string(f.attr) + "=\"" + a.value() + "\" is not a number";
      return false;
    }
  }
  if (present != 0 && present != 4) {
    *why = "frameX, frameY, frameWidth and frameHeight must be given together";
    return false;
  }
  // With region width 20, frameX -4 and frameWidth 28, the picture sits 4 pixels in from the left
  // of its frame and leaves 4 on the right.
  r->trimmed = present == 4;
  if (!r->trimmed) {
    r->frameX = r->frameY = 0;
    r->frameWidth = r->region.width;
    r->frameHeight = r->region.height;
  } else if (r->frameWidth < 0 || r->frameHeight < 0) {
    *why = "negative frame size";
    return false;
  }
  return true;
}

}  // namespace

// Linear scan; the returned pointer refers into regions, so it is valid only until that vector is
// changed.
const AtlasRegion* Atlas::find(std::string_view name) const {
  for (auto& r : regions)
    if (r.name == name) return &r;
  return nullptr;
}

bool parseAtlas(const char* xml, size_t n, const std::string& fileName, Atlas* out,
                std::string* error) {
  *out = Atlas{};
  pugi::xml_document doc;
  pugi::xml_parse_result res = doc.load_buffer(xml, n);
  if (!res)
    return fail(error, fileName + ": broken XML (" + res.description() + " at byte " +
                           std::to_string(res.offset) + ")");
  pugi::xml_node root = doc.child("TextureAtlas");
  if (!root) return fail(error, fileName + ": no TextureAtlas element");
  pugi::xml_attribute image = root.attribute("imagePath");
  if (!image) return fail(error, fileName + ": TextureAtlas has no imagePath");
  if (!isPlainFileName(image.value()))
    return fail(error, fileName + ": imagePath \"" + image.value() + "\" is not a plain file name");
  out->imagePath = image.value();

  std::set<std::string, std::less<>> seen;
  int index = 0;
  for (pugi::xml_node node : root.children("SubTexture")) {
    AtlasRegion r;
    std::string why;
    // Reading comes before the name is claimed, so a malformed entry does not block a later one: a
    // bad "hero" followed by a good "hero" keeps the second.
    if (!readRegion(node, &r, &why)) {
      logLine("atlas: ", fileName, ": SubTexture ", index, r.name.empty() ? "" : " '", r.name,
              r.name.empty() ? "" : "'", " skipped: ", why);
    } else if (!seen.insert(r.name).second) {
      logLine("atlas: ", fileName, ": SubTexture '", r.name, "' skipped: name already used");
    } else {
      out->regions.push_back(std::move(r));
    }
    // Counts skipped entries too, so the logged number is the element's zero-based position among
    // the SubTextures.
    ++index;
  }
  return true;
}

std::string writeAtlas(const Atlas& atlas) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("TextureAtlas");
  root.append_attribute("imagePath") = atlas.imagePath.c_str();
  auto put = [](pugi::xml_node& n, const char* attr, float v) {
    n.append_attribute(attr) = formatFloat(v).c_str();
  };
  for (auto& r : atlas.regions) {
    pugi::xml_node n = root.append_child("SubTexture");
    n.append_attribute("name") = r.name.c_str();
    put(n, "x", r.region.x);
    put(n, "y", r.region.y);
    put(n, "width", r.region.width);
    put(n, "height", r.region.height);
    // Omitting the frame loses nothing: parsing gives an untrimmed region 0, 0 and its own size
    // again.
    if (r.trimmed) {
      put(n, "frameX", r.frameX);
      put(n, "frameY", r.frameY);
      put(n, "frameWidth", r.frameWidth);
      put(n, "frameHeight", r.frameHeight);
    }
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace engine
