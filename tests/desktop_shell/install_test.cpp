// `cmake --install` into a temporary prefix: the files land where a Linux desktop looks for
// them, the metadata validates, and the installed game, moved to another prefix, still finds
// its assets and plays a script headless.
#include <filesystem>

#include "run_tovu.h"

namespace {

namespace fs = std::filesystem;
using shell_test::Folder;
using shell_test::Process;

constexpr const char* kAppId = "com.quillmere.Tovu";

TEST(Install, RelocatedPrefixHasEverythingAndTheGameRuns) {
  Folder tmp;
  auto install = Process({TOVU_CMAKE, "--install", TOVU_BINARY_DIR, "--prefix", tmp / "first"}).wait(300);
  ASSERT_EQ(install.code, 0) << install.out << install.err;
  fs::rename(tmp / "first", tmp / "moved");  // nothing may point back at the install prefix
  std::string prefix = tmp / "moved";
  const std::string expected[] = {
      "bin/tovu",
      "share/tovu/level.xml",
      "share/tovu/data/services-sim.json",
      "share/tovu/desktop/tovu.png",
      std::string("share/applications/") + kAppId + ".desktop",
      std::string("share/metainfo/") + kAppId + ".metainfo.xml",
      std::string("share/icons/hicolor/scalable/apps/") + kAppId + ".svg",
      std::string("share/icons/hicolor/48x48/apps/") + kAppId + ".png",
      std::string("share/icons/hicolor/256x256/apps/") + kAppId + ".png",
  };
  for (const auto& rel : expected) EXPECT_TRUE(fs::is_regular_file(prefix + "/" + rel)) << rel;

  if (*TOVU_APPSTREAMCLI) {
    auto v = Process({TOVU_APPSTREAMCLI, "validate", "--no-net",
                      prefix + "/share/metainfo/" + kAppId + ".metainfo.xml"})
                 .wait(60);
    EXPECT_EQ(v.code, 0) << v.out << v.err;
  }
  if (*TOVU_DESKTOP_FILE_VALIDATE) {
    auto v = Process({TOVU_DESKTOP_FILE_VALIDATE, prefix + "/share/applications/" + kAppId + ".desktop"}).wait(60);
    EXPECT_EQ(v.code, 0) << v.out << v.err;
    EXPECT_EQ(v.out, "");
  }

  Folder elsewhere;
  auto play = Process({prefix + "/bin/tovu", "--script", std::string(TOVU_SHELL_DATA) + "/home.play"},
                      {{"TOVU_ASSETS", std::nullopt}}, elsewhere.path())
                  .wait(120);
  EXPECT_EQ(play.code, 0) << play.err;
}

}  // namespace
