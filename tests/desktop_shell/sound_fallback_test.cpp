// A machine with no sound card and no sound server: the game goes silent with one log line
// instead of passing on the sound library's screen of driver errors.
#include <dirent.h>

#include <cstring>

#include "run_tovu.h"

namespace {

bool machineHasAlsaPlayback() {
  DIR* d = opendir("/dev/snd");
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d))
    if (std::strncmp(e->d_name, "pcmC", 4) == 0 && e->d_name[std::strlen(e->d_name) - 1] == 'p') found = true;
  closedir(d);
  return found;
}

TEST(SoundFallback, NoSoundOutputMeansOneLineAndSilence) {
  if (machineHasAlsaPlayback()) GTEST_SKIP() << "this machine has a sound card";
  shell_test::Folder store, runtime;
  auto r = shell_test::runTovu({"--headless", "--frames", "5", "--store", store.path()},
                               {{"SDL_AUDIODRIVER", std::nullopt},
                                {"PULSE_SERVER", std::nullopt},
                                {"XDG_RUNTIME_DIR", runtime.path()}});
  ASSERT_EQ(r.code, 0) << r.err;
  int audioLines = 0;
  for (const auto& line : r.errLines()) {
    EXPECT_EQ(line.find("ALSA"), std::string::npos) << line;
    if (line.rfind("audio:", 0) == 0) ++audioLines;
  }
  EXPECT_EQ(audioLines, 1) << r.err;
  EXPECT_NE(r.err.find("running silent"), std::string::npos) << r.err;
}

}  // namespace
