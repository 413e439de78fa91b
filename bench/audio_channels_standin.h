// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for the audio channel library in the audio benchmarks: it runs no channel
// threads and only keeps the callbacks that the players install, so that a benchmark
// can call a channel's callback itself, block after block, on its own thread.
#pragma once
#include "pspaudiolib.h"

namespace twbench {

// The callback and user data installed on a channel (null callback: none).
pspAudioCallback_t ChannelCallback(int channel);
void* ChannelData(int channel);

}  // namespace twbench
