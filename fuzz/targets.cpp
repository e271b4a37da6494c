/*
 * Holds what the fuzz entries share: the table that names them, the scratch folders they write to
 * and the abort that reports a broken promise.
 */
#include <stdlib.h>
#include <unistd.h>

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

namespace {

struct ProcessFolder {
  std::filesystem::path path;
  ProcessFolder() {
    std::error_code ec;
    // Falls back to the system's temporary folder when shared memory is absent or not writable.
    const bool shm = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
    std::string tmpl = (shm ? std::string("/dev/shm") : std::filesystem::temp_directory_path(ec).string()) +
                       "/tovu-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) broken("fuzz", "cannot create a scratch folder");
    // mkdtemp has replaced the X's in place, so this is the real name.
    path = tmpl;
  }
  ~ProcessFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

std::filesystem::path scratchFolder(const char* name) {
  // Made on the first call; asking for the same name again returns the same folder with its
  // contents.
  static ProcessFolder root;
  std::filesystem::path p = root.path / name;
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  return p;
}

void broken(const char* target, const char* what) {
  std::fprintf(stderr, "fuzz %s: %s\n", target, what);
  std::abort();
}

}  // namespace fuzz
