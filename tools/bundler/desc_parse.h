// The description parser (internal to tools/bundler; use loadDescription in description.h).
// One Parser reads the top file and its includes into one Description.
#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <yaml-cpp/yaml.h>

#include "tools/bundler/description.h"
#include "tools/bundler/yaml_read.h"

namespace bundler {

class Parser {
 public:
  Parser(const LoadOptions& options, Description* out, Diag* diag);
  void parseText(const std::string& text, const std::string& path, int depth);

 private:
  void loadFile(const std::string& path, const Loc& from, int depth);
  void parseDoc(YamlFile& y, const YAML::Node& doc, int depth);
  // A file named by the description: relative to the naming file, inside the art folder.
  bool resolvePath(YamlFile& y, const YAML::Node& at, const std::string& rel, std::string* out);
  bool defineName(YamlFile& y, const YAML::Node& at, const std::string& name);
  bool readSource(YamlFile& y, const YAML::Node& n, std::string* path, std::string* text);

  void parseImage(YamlFile& y, const std::string& name, const YAML::Node& key, const YAML::Node& v);
  void parseContainer(YamlFile& y, const std::string& name, const YAML::Node& key, const YAML::Node& v,
                      engine::SymbolKind kind);
  void parseParticle(YamlFile& y, const std::string& name, const YAML::Node& key, const YAML::Node& v);
  bool parseChild(YamlFile& y, const YAML::Node& n, PlacementDesc* out);
  bool finishSymbol(YamlFile& y, const YAML::Node& n, PlacementDesc* out);

  // desc_parse_anim.cpp
  void parseClip(YamlFile& y, const std::string& name, const YAML::Node& key, const YAML::Node& v);
  bool parseSegment(YamlFile& y, const YAML::Node& n, SegmentDesc* out);
  bool parseLayer(YamlFile& y, const YAML::Node& n, int length, LayerDesc* out);
  bool parseUse(YamlFile& y, const YAML::Node& n, int length, UseDesc* out);
  void parseRig(YamlFile& y, const std::string& name, const YAML::Node& key, const YAML::Node& v);
  void parseMotion(YamlFile& y, const std::string& name, const YAML::Node& key, const YAML::Node& v);

  Description* out_;
  Diag* diag_;
  std::filesystem::path root_;
  std::set<std::string> active_;    // files being read, to catch include loops
  std::map<std::string, Loc> names_;  // every symbol name, unique across kinds
  std::map<std::string, Loc> rigNames_, motionNames_;
};

// desc_check.cpp: resolves kinds and checks every reference once everything is read.
void checkDescription(Description* d, Diag* diag);

}  // namespace bundler
