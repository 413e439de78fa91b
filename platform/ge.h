// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics engine's inside view for the rest of the console: the GU library hands
// it each finished batch, and the start-up or a test may reset it between runs. The
// GU library itself is in pspgu.h, the list's format in ge_list.h.
#pragma once
#include <cstdint>

namespace console::ge {

// Carries out the commands of [p, end), a batch the GU library finished; everything
// is drawn when it returns. State set by a batch stays in force for the next.
void Execute(const uint32_t* p, const uint32_t* end);

// Kinds of unsupported use or misuse of the engine and the GU library, each reported
// once per run (until Reset).
enum Warning {
    kPrimitive, kDrawFormat, kTexFormat, kTexFunction, kBlendMode, kDamaged,  // engine
    kOutsideBatch, kNoList,                                                   // library
    kWarningCount
};
void WarnOnce(Warning kind, const char* text);

// Puts the engine back in its power-on state (sceGuInit); the trace numbers the
// textures it names from "tex=0" again.
void Reset();

}  // namespace console::ge
