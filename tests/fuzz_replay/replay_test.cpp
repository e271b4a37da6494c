// Every kept fuzz input (fuzz/seeds/<target>/ and fuzz/regressions/<target>/) through the same
// entry the fuzzer runs: what a fuzzer once found stays found, in the optimised and sanitizer
// builds alike. A broken promise aborts inside the entry with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "fuzz/entries.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs(const std::string& kind, const std::string& target) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(TOVU_SOURCE_DIR) / "fuzz" / kind / target, ec))
    if (e.is_regular_file()) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<uint8_t> readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

namespace fuzz {
void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }
}  // namespace fuzz

namespace {

class FuzzReplay : public testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzReplay, KeptInputsRunCleanly) {
  const fuzz::Target& t = GetParam();
  std::vector<fs::path> files = inputs("seeds", t.name);
  ASSERT_FALSE(files.empty()) << "no seeds for " << t.name;
  const std::vector<fs::path> found = inputs("regressions", t.name);
  files.insert(files.end(), found.begin(), found.end());
  engine::LogCapture quiet;  // refused inputs log; that is expected
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    const std::vector<uint8_t> bytes = readAll(f);
    EXPECT_EQ(t.run(bytes.data(), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(fuzz::targets().begin(), fuzz::targets().end()),
                         [](const testing::TestParamInfo<fuzz::Target>& i) { return std::string(i.param.name); });

}  // namespace
