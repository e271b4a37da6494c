// Whether this machine has anywhere to send sound, asked before SDL opens a device: on a
// machine with no sound card SDL's ALSA driver prints a screen of errors before failing.
#pragma once
#include <string>

namespace engine {

// Empty when sound may play: SDL_AUDIODRIVER names a driver, a sound server's socket is
// there (PulseAudio, PipeWire) or ALSA lists a playback device. Otherwise the reason.
std::string missingSoundOutput();

}  // namespace engine
