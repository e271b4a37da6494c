// The game in a real window (a virtual X server): it shows its own icon, boots, and a quit
// request from the desktop ends it cleanly with its progress saved.
#include <filesystem>

#include "engine/storage/key_value_store.h"
#include "run_tovu.h"

namespace {

TEST(Window, HasTheGameIconAndQuitsCleanlyWithItsProgressSaved) {
  if (!*TOVU_XVFB_RUN || !*TOVU_XPROP) GTEST_SKIP() << "xvfb-run or xprop is not installed";
  shell_test::Folder store;
  std::string saveFile = store / "com.quillmere.tovu13.0.kv";
  // Waits (up to 90 s: a loaded machine under the sanitizers boots slowly) for the window's icon
  // and for the first save, then asks the game to quit.
  std::string session =
      "\"$0\" --store \"$1\" & pid=$!\n"
      "for i in $(seq 900); do \"$3\" -name Tovu _NET_WM_ICON 2>/dev/null | head -c 60 > icon.txt;"
      "  [ -s icon.txt ] && [ -e \"$2\" ] && break; sleep 0.1; done\n"
      "cat icon.txt; echo\n"
      "kill -TERM $pid; wait $pid; echo \"exit=$?\"\n";
  shell_test::Folder work;
  auto r = shell_test::Process({TOVU_XVFB_RUN, "-a", "sh", "-c", session, TOVU_EXE, store.path(), saveFile, TOVU_XPROP},
                               {{"SDL_VIDEODRIVER", std::nullopt}}, work.path())
               .wait(180);
  ASSERT_FALSE(r.timedOut) << r.err;
  EXPECT_NE(r.out.find("Icon (128 x 128)"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << r.err;
  auto saved = engine::KeyValueStore::open(store.path(), "com.quillmere.tovu13.0");
  ASSERT_TRUE(saved->get("gold")) << r.out << r.err;
  EXPECT_EQ(saved->get("gold")->integer(), 100);
}

}  // namespace
