/*
 * Writes a byte buffer to disk in two steps: into the path plus .part, then a rename over the
 * target. Failures are logged and reported as false, after an attempt to remove the partial file.
 */
#include "tools/soundgen/output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/log.h"

namespace soundgen {

bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string tmp = path + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      engine::logLine(path, ": cannot write");
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      engine::logLine(path, ": writing failed");
      out.close();
      std::remove(tmp.c_str());
      return false;
    }
  }
  // The inner scope has closed the stream by now; some platforms refuse to rename an open file.
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    engine::logLine(path, ": cannot replace (", ec.message(), ")");
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace soundgen
