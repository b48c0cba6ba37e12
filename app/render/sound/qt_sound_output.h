// The typing sounds' audio output: one QAudioSink on the default device, pulling 16-bit mono
// samples at 44.1 kHz from the mixer. Main thread.
#pragma once

#include <memory>

#include "core/editor/services/typing_sound_player.h"

std::unique_ptr<SoundOutput> makeQtSoundOutput();
