// SPDX-License-Identifier: GPL-2.0-or-later
// Fibers: a stack and a saved processor context each, switched by hand on one host
// thread. The kernel runs every console thread as a fiber on the console's processor,
// so handing the processor over is a context switch, not a host wake-up.
//
// One small interface over the host's context switch (ucontext on Linux); the
// sanitizers are told of every switch, so AddressSanitizer knows which stack is live
// and ThreadSanitizer sees each fiber as a thread of its own.
#pragma once
#include <cstddef>

namespace console::fiber {

struct Fiber;

// The calling host thread's own context: what the first switch leaves and what a
// fiber switches back to. Freed with Destroy on that thread, once no fiber runs.
Fiber* OfHostThread();

// A fiber that runs entry(argument) on a fresh stack of at least stackBytes the first
// time it is switched to; null when there is no memory for the stack. entry must not
// return: a fiber ends with Exit.
Fiber* Create(size_t stackBytes, void (*entry)(void* argument), void* argument);

// Saves the running context into `from` and runs `to`; returns once some context
// switches back to `from`. Both belong to the calling host thread.
void Switch(Fiber* from, Fiber* to);

// Leaves `from` for good and runs `to`; `from` may then be destroyed by another context.
[[noreturn]] void Exit(Fiber* from, Fiber* to);

// Frees a fiber that does not run: never started, or left through Exit.
void Destroy(Fiber* fiber);

}  // namespace console::fiber
