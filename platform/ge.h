// The graphics engine's inside view for the rest of the console: the GU library hands
// it each finished batch, and the start-up or a test may reset it between runs. The
// GU library itself is in pspgu.h, the list's format in ge_list.h.
#pragma once
#include <cstdint>

namespace console::ge {

// Carries out the commands of [p, end), a batch the GU library finished; everything
// is drawn when it returns. State set by a batch stays in force for the next.
void Execute(const uint32_t* p, const uint32_t* end);

// Puts the engine back in its power-on state (sceGuInit).
void Reset();

// Forgets which texture addresses the trace has numbered: the next texture used is
// "tex=0" again. Reset does this too.
void ResetTraceTextureIds();

}  // namespace console::ge
