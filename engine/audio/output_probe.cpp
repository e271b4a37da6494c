/*
 * Looks for signs that sound can play without opening an audio device. Environment variables are
 * tried first, then server sockets, then the ALSA device directory, and the first hit returns an
 * empty reason.
 */
#include "engine/audio/output_probe.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "engine/core/env.h"

namespace engine {

namespace {

bool isSocket(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// ALSA playback devices are /dev/snd/pcmC<card>D<device>p.
bool hasAlsaPlayback() {
  DIR* d = ::opendir("/dev/snd");
  if (!d) return false;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    size_t n = std::strlen(e->d_name);
    // The final letter separates directions: pcmC0D0p counts, the capture device pcmC0D0c does
    // not.
    if (n > 4 && std::strncmp(e->d_name, "pcmC", 4) == 0 && e->d_name[n - 1] == 'p') {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string missingSoundOutput() {
#if defined(__linux__)
  if (envText("SDL_AUDIODRIVER") || envText("PULSE_SERVER")) return {};
  if (const char* run = envText("XDG_RUNTIME_DIR")) {
    std::string dir = run;
    if (isSocket(dir + "/pulse/native") || isSocket(dir + "/pipewire-0")) return {};
  }
  if (isSocket("/run/pulse/native") || hasAlsaPlayback()) return {};
  return "no sound card or sound server found";
#else
  // Other platforms are not probed; opening the device decides there.
  return {};
#endif
}

}  // namespace engine
