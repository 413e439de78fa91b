// The audio hardware's side facing the clock: eight channels, each holding at most
// one queued block, taken every 1024 frames and mixed into the console's output.
#pragma once
#include "console.h"

namespace console::audiohw {
void Boot(const Options& options, const Backend* backend);
void Halt();  // hands the last partial period to the capture
}  // namespace console::audiohw
