// Everything the game needs for sound in one include.
//   #include "engine/audio/audio.h"
//   engine::Mixer::instance().start();
#pragma once
#include "engine/audio/channel.h"
#include "engine/audio/decode.h"
#include "engine/audio/mixer.h"
#include "engine/audio/sound.h"
