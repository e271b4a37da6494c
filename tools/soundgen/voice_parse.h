// Reading voice definitions (oscillators, envelope, filters, effects) from recipe YAML; shared by
// effect layers and music instruments. Part of the recipe parser: failures throw ParseFailure.
//   std::vector<std::string_view> keys = voiceKeys();     // to build a section's allowed keys
//   readVoice(reader, node, voice);                        // fills only the parts present in node
#pragma once
#include <string_view>
#include <vector>

#include "tools/soundgen/recipe.h"
#include "tools/soundgen/yaml_reader.h"

namespace soundgen {

std::vector<std::string_view> voiceKeys();
void readVoice(const Reader& rd, const YAML::Node& map, Voice& voice);
std::vector<Filter> readFilters(const Reader& rd, const YAML::Node& n);
Echo readEcho(const Reader& rd, const YAML::Node& n);
Reverb readReverb(const Reader& rd, const YAML::Node& n);

}  // namespace soundgen
