// Walkthrough pages: the desktop opener refuses every address but a shipped page, and the 24
// pages we ship are plain, self-contained and name their level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "sdk/WebPage.h"

namespace {

namespace fs = std::filesystem;

// Proves that an address opens only when it has the exact packaged form and leads to a real file
// inside the Raiders folder. The fixture builds a small asset tree on disk for each test, and its
// launcher records the argument list instead of starting a browser. So a test can check both the
// returned result and whether a start was attempted at all. The last test uses no fixture and
// reads the real pages from the source tree.
struct WebPage : ::testing::Test {
  fs::path folder;
  std::vector<std::vector<std::string>> launched;
  sdk::PageLauncher launcher = [this](const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
  };

  void SetUp() override {
    static std::mt19937 rng(std::random_device{}());
    folder = fs::temp_directory_path() / ("tovu-pages-" + std::to_string(rng()));
    // The name has the right form and the path exists, so only a check for a regular file can
    // refuse it.
    fs::create_directories(folder / "Raiders" / "9.html");  // a folder, not a page
    for (const char* page : {"1.html", "7.html"}) std::ofstream(folder / "Raiders" / page) << "<p>ok</p>";
    std::ofstream(folder / "secret.html") << "outside";
    fs::create_symlink("/etc/passwd", folder / "Raiders" / "8.html");
    // The target lies inside the folder passed to the opener but outside Raiders, so containment
    // has to be judged against Raiders itself.
    fs::create_symlink(folder / "secret.html", folder / "Raiders" / "5.html");
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown. Links are
    // removed as links, so their targets stay.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

TEST_F(WebPage, OpensAShippedPageWithTheBrowserAndNoShell) {
  ASSERT_TRUE(sdk::openPackagedPage("file:///android_asset/Raiders/7.html", folder.string(), launcher));
  ASSERT_EQ(launched.size(), 1u);
  // The temp directory may itself be a link, so the expected path is resolved too.
  const std::string page = fs::canonical(folder / "Raiders" / "7.html").string();
  EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", page}));
}

TEST_F(WebPage, RefusesEverythingElseWithALogLine) {
  // 1.html exists, so the variants built on it must fail for their form and not for a missing
  // file. The entry with length 38 is the 36 characters of a good address, a NUL and an x; without
  // the length the literal would end at the NUL and be a good address.
  const std::vector<std::string> refused = {
      "../x",
      "file:///etc/passwd",
      "file:///android_asset/Raiders/25.html",  // the right form, but no such page
      "file:///android_asset/Raiders/1.html;rm -rf /",
      "file:///android_asset/Raiders/1.html?x=1",
      "file:///android_asset/Raiders/1.html#top",
      "file:///android_asset/Raiders/../Raiders/1.html",
      "file:///android_asset/Raiders/./1.html",
      "file:///android_asset/Raiders/123.html",
      "file:///android_asset/Raiders/a.html",
      "file:///android_asset/Raiders/.html",
      "file:///android_asset/Raiders/1.htm",
      "file:///android_asset/Raiders/1.HTML",
      "FILE:///android_asset/Raiders/1.html",
      "file:///android_asset/raiders/1.html",
      "http://example.com/Raiders/1.html",
      "file:///android_asset/Raiders/",
      "file:///android_asset/Raiders/8.html",  // a link out of the folder
      "file:///android_asset/Raiders/5.html",  // a link to a file beside the folder
      "file:///android_asset/Raiders/9.html",  // a folder
      std::string("file:///android_asset/Raiders/1.html\0x", 38),
      "",
  };
  for (const std::string& address : refused) {
    // A new capture for each address, so an earlier log line cannot satisfy a later check.
    engine::LogCapture cap;
    EXPECT_FALSE(sdk::openPackagedPage(address, folder.string(), launcher)) << address;
    EXPECT_TRUE(cap.contains("web page: refused")) << address;
  }
  EXPECT_TRUE(launched.empty());
  // No Raiders folder at all.
  EXPECT_FALSE(sdk::openPackagedPage("file:///android_asset/Raiders/1.html", (folder / "nowhere").string(), launcher));
  EXPECT_TRUE(launched.empty());
}

TEST_F(WebPage, LauncherFailureIsReportedAndMissingProgramsDoNotStart) {
  // The page is a good one, so the false here can come only from the launcher.
  EXPECT_FALSE(sdk::openPackagedPage("file:///android_asset/Raiders/1.html", folder.string(),
                                     [](const std::vector<std::string>&) { return false; }));
  engine::LogCapture cap;
  EXPECT_FALSE(sdk::spawnDetached({"tovu-no-such-program-anywhere"}));
  EXPECT_TRUE(cap.contains("could not start"));
  EXPECT_FALSE(sdk::spawnDetached({}));
  EXPECT_TRUE(sdk::spawnDetached({"true"}));
}

TEST(ShippedPages, EveryLevelHasAPlainPageNamingIt) {
  for (int n = 1; n <= 24; ++n) {
    const fs::path page = fs::path(TOVU_SOURCE_DIR) / "data" / "Raiders" / (std::to_string(n) + ".html");
    std::ifstream in(page);
    ASSERT_TRUE(in) << page;
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    // Both characters around the number matter: a page for level 11 does not contain the marker
    // for level 1.
    EXPECT_NE(html.find("第" + std::to_string(n) + "关"), std::string::npos) << page;
    EXPECT_NE(html.find("charset=\"utf-8\""), std::string::npos) << page;
    for (const char* banned : {"<script", "http:", "https:", "src=", "href=", "@import", "url("})
      EXPECT_EQ(html.find(banned), std::string::npos) << page << " has " << banned;
  }
  // Adding a page 25 fails here until the loop bound above is raised with it.
  EXPECT_FALSE(fs::exists(fs::path(TOVU_SOURCE_DIR) / "data" / "Raiders" / "25.html"));
}

}  // namespace
