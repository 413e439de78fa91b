// SPDX-License-Identifier: GPL-2.0-or-later
// Fibers over ucontext (see fiber.h). Stacks are mapped with a guard page below them,
// so a fiber that runs off its stack faults at once instead of writing over another's.
#include "fiber.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define TW_FIBER_ASAN 1
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(__SANITIZE_THREAD__)
#define TW_FIBER_TSAN 1
#include <sanitizer/tsan_interface.h>
#endif

namespace console::fiber {

struct Fiber {
    ucontext_t context{};
    void (*entry)(void*) = nullptr;
    void* argument = nullptr;
    void* mapping = nullptr;  // guard page and stack; null for a host thread's own context
    size_t mappingBytes = 0;
    // The stack's extent, for AddressSanitizer.
    const void* stackBottom = nullptr;
    size_t stackBytes = 0;
    void* tsan = nullptr;  // ThreadSanitizer's context for this fiber
};

namespace {

// The fiber a host thread is switching into: a new fiber's first run reads it.
thread_local Fiber* tStarting = nullptr;

// Before a switch: tells the sanitizers where execution goes. `fakeStack` keeps the
// leaving context's fake stack (AddressSanitizer's home for its frames' locals); null
// when the leaving context ends for good.
void BeforeSwitch(Fiber* to, void** fakeStack) {
#ifdef TW_FIBER_ASAN
    __sanitizer_start_switch_fiber(fakeStack, to->stackBottom, to->stackBytes);
#else
    (void)fakeStack;
#endif
#ifdef TW_FIBER_TSAN
    __tsan_switch_to_fiber(to->tsan, 0);
#else
    (void)to;
#endif
}

// After a switch, in the context that now runs.
void AfterSwitch(void* fakeStack) {
#ifdef TW_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#else
    (void)fakeStack;
#endif
}

// The C library's own swapcontext. AddressSanitizer's wrapper of it prints a warning
// on standard error at the first switch (the console's error stream is the player's),
// and clears the shadow of the stack switched to; the annotations above already tell
// it all it needs, so sanitized builds call past the wrapper.
int SwapContext(ucontext_t* from, const ucontext_t* to) {
#ifdef TW_FIBER_ASAN
    using Swap = int (*)(ucontext_t*, const ucontext_t*);
    static Swap real = [] {
        void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        void* symbol = libc ? dlsym(libc, "swapcontext") : nullptr;
        return symbol ? reinterpret_cast<Swap>(symbol) : &swapcontext;
    }();
    return real(from, to);
#else
    return swapcontext(from, to);
#endif
}

void Start() {
    Fiber* self = tStarting;
    AfterSwitch(nullptr);
    self->entry(self->argument);
    std::abort();  // entry must end through Exit
}

}  // namespace

Fiber* OfHostThread() {
    auto* f = new Fiber();
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* bottom = nullptr;
        size_t bytes = 0;
        if (pthread_attr_getstack(&attr, &bottom, &bytes) == 0) {
            f->stackBottom = bottom;
            f->stackBytes = bytes;
        }
        pthread_attr_destroy(&attr);
    }
#ifdef TW_FIBER_TSAN
    f->tsan = __tsan_get_current_fiber();
#endif
    return f;
}

Fiber* Create(size_t stackBytes, void (*entry)(void*), void* argument) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t stack = (stackBytes + page - 1) / page * page;
    size_t bytes = stack + page;
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    mprotect(mapping, page, PROT_NONE);  // the guard: stacks grow down into it

    auto* f = new Fiber();
    f->entry = entry;
    f->argument = argument;
    f->mapping = mapping;
    f->mappingBytes = bytes;
    f->stackBottom = static_cast<char*>(mapping) + page;
    f->stackBytes = stack;
    getcontext(&f->context);
    f->context.uc_stack.ss_sp = const_cast<void*>(f->stackBottom);
    f->context.uc_stack.ss_size = stack;
    f->context.uc_link = nullptr;
    makecontext(&f->context, Start, 0);
#ifdef TW_FIBER_TSAN
    f->tsan = __tsan_create_fiber(0);
#endif
    return f;
}

void Switch(Fiber* from, Fiber* to) {
    void* fakeStack = nullptr;
    tStarting = to;
    BeforeSwitch(to, &fakeStack);
    SwapContext(&from->context, &to->context);
    AfterSwitch(fakeStack);
}

void Exit(Fiber* from, Fiber* to) {
    (void)from;
    tStarting = to;
    BeforeSwitch(to, nullptr);
    setcontext(&to->context);
    std::abort();  // setcontext returns only on failure
}

void Destroy(Fiber* fiber) {
    if (!fiber) return;
#ifdef TW_FIBER_TSAN
    if (fiber->mapping) __tsan_destroy_fiber(fiber->tsan);
#endif
    if (fiber->mapping) munmap(fiber->mapping, fiber->mappingBytes);
    delete fiber;
}

}  // namespace console::fiber
