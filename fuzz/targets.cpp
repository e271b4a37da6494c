#include <cstdio>
#include <cstdlib>

#include "fuzz/entries.h"

namespace fuzz {

std::span<const Target> targets() {
  static const Target all[] = {
      {"store_file", storeFile},     {"store_open", storeOpen}, {"atlas_xml", atlasXml},
      {"symbol_data", symbolData},   {"tables", tables},        {"png", png},
      {"sound", sound},              {"services_json", servicesJson}, {"play_script", playScript},
      {"asset_paths", assetPaths},
  };
  return all;
}

void broken(const char* target, const char* what) {
  std::fprintf(stderr, "fuzz %s: %s\n", target, what);
  std::abort();
}

}  // namespace fuzz
