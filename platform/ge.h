// The graphics engine's inside view for the rest of the console: what the start-up
// or a test may reset between runs. The GU library itself is in pspgu.h.
#pragma once

namespace console::ge {

// Forgets which texture addresses the trace has numbered: the next texture used is
// "tex=0" again. sceGuInit does this too.
void ResetTraceTextureIds();

}  // namespace console::ge
