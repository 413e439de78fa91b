// SPDX-License-Identifier: GPL-2.0-or-later
// Fibers in the browser (see fiber.h), over emscripten's fibers: WebAssembly cannot
// switch stacks by itself, so a switch unwinds the leaving context's call stack into
// its Asyncify buffer and rewinds the other's from its own (the program is linked
// with -sASYNCIFY). Each fiber has a C stack (locals whose address is taken) and an
// Asyncify buffer (the locals of its calls while it is switched out).
#include <emscripten/fiber.h>

#include <cstdlib>

#include "fiber.h"

namespace console::fiber {

// The Asyncify buffer of every context. What a switched-out context keeps there is
// the live locals of its calls at the switch: at most 316 bytes, measured over a
// whole game played headless and in a page with keys and the leave dialog. 64 KiB
// leaves a wide margin for paths not taken there; running out traps at once.
constexpr size_t kAsyncifyBytes = 64 * 1024;

struct Fiber {
    emscripten_fiber_t context{};
    void* cStack = nullptr;  // null for the host thread's own context
    void* asyncify = nullptr;
};

namespace {

Fiber* NewFiber() {
    auto* f = new Fiber();
    f->asyncify = std::malloc(kAsyncifyBytes);
    if (!f->asyncify) {
        delete f;
        return nullptr;
    }
    return f;
}

}  // namespace

Fiber* OfHostThread() {
    Fiber* f = NewFiber();
    if (f) emscripten_fiber_init_from_current_context(&f->context, f->asyncify, kAsyncifyBytes);
    return f;
}

Fiber* Create(size_t stackBytes, void (*entry)(void*), void* argument) {
    size_t bytes = (stackBytes + 15) / 16 * 16;
    Fiber* f = NewFiber();
    if (!f) return nullptr;
    f->cStack = std::aligned_alloc(16, bytes);
    if (!f->cStack) {
        Destroy(f);
        return nullptr;
    }
    emscripten_fiber_init(&f->context, entry, argument, f->cStack, bytes, f->asyncify, kAsyncifyBytes);
    return f;
}

void Switch(Fiber* from, Fiber* to) { emscripten_fiber_swap(&from->context, &to->context); }

void Exit(Fiber* from, Fiber* to) {
    // The leaving context is unwound into its own buffer like any other, and never
    // rewound: whoever destroys it frees that buffer.
    emscripten_fiber_swap(&from->context, &to->context);
    std::abort();
}

void Destroy(Fiber* fiber) {
    if (!fiber) return;
    std::free(fiber->cStack);
    std::free(fiber->asyncify);
    delete fiber;
}

}  // namespace console::fiber
