// Ready-made drum voices built from sine sweeps and filtered noise.
//   std::optional<Voice> kick = drumVoice("kick", 0.0, 1.0);   // tune in semitones, decay scale
#pragma once
#include <optional>
#include <string_view>

#include "tools/soundgen/voice.h"

namespace soundgen {

std::optional<Voice> drumVoice(std::string_view name, double tune, double decay);
const char* drumNameList();

}  // namespace soundgen
