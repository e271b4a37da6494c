// Paths from outside must never leave the asset folder: refused paths, symlinks, file tests.
#include <gtest/gtest.h>

#include "asset_fixture.h"
#include "engine/assets/asset_paths.h"
#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using test::AssetFolder;
using test::loadAll;

TEST(AssetPaths, RefusesPathsThatCouldLeaveTheFolder) {
  // The string with the embedded NUL is built with an explicit length of 7, the NUL included.
  // Built from the bare literal it would end after "a" and become an ordinary, acceptable path.
  const std::string refused[] = {
      "../x.png",  "/etc/passwd",  "a/../../b", "http://x/y.png", "file:///etc/x", "C:\\x",
      "a\\..\\b",  "..",           "a/..",      "",               "icon/",         "icon/.",
      "C:x.png",   "data:text,hi", std::string("a\0b.png", 7),     "a/\x01.png"};
  AssetFolder dir;
  dir.write("x.png", test::pngBytes(2, 2));  // so an escape that resolves back in would load
  // The library's root is a subfolder of the folder that holds x.png, so "../x.png" names a file
  // that exists and only the path check stands in the way.
  AssetLibrary lib(dir.path() + "/sub");
  for (const auto& path : refused) {
    SCOPED_TRACE(testing::PrintToString(path));
    EXPECT_FALSE(AssetLibrary::isSafeAssetPath(path));
    LogCapture cap;
    EXPECT_FALSE(lib.enqueue({path}));
    EXPECT_FALSE(lib.others().enqueue({path}));
    // One refused path turns down the whole bundle, even though "B/B.bytes" beside it is
    // acceptable.
    EXPECT_FALSE(lib.enqueueBundle("B", {"B/B.bytes", path}));
    EXPECT_TRUE(cap.contains("refused path '" + path + "'"));
  }
  LogCapture cap;
  // Nothing was accepted into the queue, so this load has no files to take and must not bring in
  // x.png.
  ASSERT_TRUE(loadAll(lib));
  EXPECT_EQ(lib.others().getTexture("x"), nullptr);
}

TEST(AssetPaths, AcceptsOrdinaryRelativePathsAndNeverDecodesEscapes) {
  for (const char* path : {"x.png", "icon/7.png", "./a/b.png", "a//b.png", "icon/%2e%2e/x.png", "~/x.png"}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(AssetLibrary::isSafeAssetPath(path));
  }
  // "%2e%2e" is a literal folder name: the file inside it loads, nothing above the folder does.
  AssetFolder dir;
  dir.write("icon/%2e%2e/x.png", test::pngBytes(3, 3));
  AssetLibrary lib(dir.path());
  ASSERT_TRUE(lib.enqueue({"icon/%2e%2e/x.png"}));
  ASSERT_TRUE(loadAll(lib));
  auto tex = lib.others().getTexture("x");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 3);
}

// Only the last dot of the last path segment counts, so "a/b.tar.gz" splits into "b.tar" and "gz",
// and "dir.v2/file" has no extension. A leading dot belongs to the name. The extension is
// lowercased while the base name keeps its case, as "Level/Tag.PNG" shows.
TEST(AssetPaths, BaseNamesAndExtensions) {
  struct Case {
    const char* path;
    const char* base;
    const char* ext;
  } cases[] = {{"UISound/click.mp3", "click", "mp3"}, {"icon/7.png", "7", "png"},
               {"a/b.tar.gz", "b.tar", "gz"},          {"Level/Tag.PNG", "Tag", "png"},
               {"noext", "noext", ""},                 {"dir.v2/file", "file", ""},
               {"a/.hidden", ".hidden", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(assetBaseName(c.path), c.base);
    EXPECT_EQ(assetExtension(c.path), c.ext);
  }
}

// Builds two separate temporary folders and three links in the inner one: a file link and a folder
// link that lead to the outside folder, and an alias in a subfolder that points back to a file
// inside.
class AssetSymlinks : public testing::Test {
 protected:
  void SetUp() override {
    outside.write("secret.png", test::pngBytes(2, 2));
    inside.write("ok.png", test::pngBytes(2, 2));
    std::error_code ec;
    // The error_code overloads report a failed link through the assertion below instead of
    // throwing out of SetUp.
    fs::create_symlink(fs::path(outside.path()) / "secret.png", fs::path(inside.path()) / "link.png", ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::create_directory_symlink(outside.path(), fs::path(inside.path()) / "out", ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::create_directories(fs::path(inside.path()) / "real");
    fs::create_symlink(fs::path(inside.path()) / "ok.png", fs::path(inside.path()) / "real/alias.png", ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  // Members are destroyed in reverse order, so the folder with the links goes first. remove_all
  // deletes a symlink itself and does not follow it, so the outside files are left to their own
  // fixture.
  AssetFolder outside, inside;
};

TEST_F(AssetSymlinks, LinksLeadingOutsideAreRefusedWhenLoading) {
  AssetLibrary lib(inside.path());
  LogCapture cap;
  // All three paths are harmless as text, so enqueue accepts them. Where a link leads is found out
  // only when the file is loaded, which is why the refusals appear after loadAll.
  ASSERT_TRUE(lib.enqueue({"link.png", "out/secret.png", "real/alias.png"}));
  ASSERT_TRUE(loadAll(lib));
  EXPECT_EQ(lib.others().getTexture("link"), nullptr);
  EXPECT_EQ(lib.others().getTexture("secret"), nullptr);
  EXPECT_TRUE(cap.contains("'link.png': leads outside the asset folder"));
  EXPECT_TRUE(cap.contains("'out/secret.png': leads outside the asset folder"));
  // A link that stays inside the folder is an ordinary file.
  EXPECT_NE(lib.others().getTexture("alias"), nullptr);
}

TEST_F(AssetSymlinks, FileExistsOnlyForRegularFilesInsideTheFolder) {
  AssetLibrary lib(inside.path());
  EXPECT_TRUE(lib.fileExists("ok.png"));
  EXPECT_TRUE(lib.fileExists("real/alias.png"));
  EXPECT_FALSE(lib.fileExists("ok.atf"));  // the compressed variant is never shipped
  EXPECT_FALSE(lib.fileExists("real"));    // a folder is not a file
  LogCapture cap;
  EXPECT_FALSE(lib.fileExists("link.png"));
  EXPECT_FALSE(lib.fileExists("out/secret.png"));
  // Both folders are siblings in the temp directory, so this path would reach a real file. The
  // false result therefore comes from the '..' segment, as the log check below confirms, and not
  // from a missing file.
  EXPECT_FALSE(lib.fileExists("../" + fs::path(outside.path()).filename().string() + "/secret.png"));
  EXPECT_TRUE(cap.contains("'link.png'"));
  EXPECT_TRUE(cap.contains("/secret.png': '..' segment"));
}

}  // namespace
}  // namespace engine
