// SPDX-License-Identifier: GPL-2.0-or-later
// The console's kernel: threads, callbacks, sleeping and delays on one processor,
// and the clock whose events (vertical blanks, audio periods, delays) wake them.
//
// The processor is one host thread. Every console thread is a fiber on it (see
// fiber.h): the most urgent ready thread (smaller priority number) runs, first come
// first served among equals, and the processor changes hands only inside platform
// calls, by a context switch. When no thread can run, the processor's own loop waits
// for the next event: on the virtual clock time jumps to it, on the wall clock the host
// thread sleeps until then. Other host threads (the window's event loop, tests) only
// mark threads ready or end the console, under the kernel's lock, and wake that loop.
// A host with no thread to spare (the browser) drives the processor in turns from its
// own event loop instead (ProcessorTurn), between which it answers its events.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "devices.h"
#include "fiber.h"
#include "host/backend.h"
#include "kernel.h"
#include "pspkernel.h"

namespace console::kernel {

enum class State { Dormant, Ready, Running, Waiting, Dead };

struct Thread {
    SceUID id = 0;
    std::string name;
    int priority = 0;
    size_t stackBytes = 0;
    SceKernelThreadEntry entry = nullptr;
    State state = State::Dormant;
    int64_t readyOrder = 0;      // first come first served among equal priorities
    std::vector<char> args;      // the copied argument block
    fiber::Fiber* fiber = nullptr;  // made when the thread starts
    bool hasRun = false;         // its fiber has been switched to
    bool callbackSleep = false;  // asleep in the mode that delivers callbacks
    Ticks wakeAt = -1;           // a delay's end, or -1
    WaitQueue* queue = nullptr;  // what it waits on, if anything
};

struct Callback {
    std::string name;
    SceKernelCallbackFunction function = nullptr;
    void* argument = nullptr;
    Thread* owner = nullptr;
    int pending = 0;  // notifications not yet delivered
};

namespace {

// Thrown inside a fiber whose thread ends (it exits, or the console ends): unwinds its
// stack to the fiber's entry, so that what lives there is destroyed as a returning
// function's would be. Not an std::exception: nothing but the entry catches it.
struct ThreadEnd {};

// Everything of one run of the console, reset by assignment when the run is over
// (tests boot the console many times in one process).
struct RunState {
    std::map<SceUID, std::unique_ptr<Thread>> threads;
    std::map<SceUID, Callback> callbacks;
    Thread* running = nullptr;  // the holder of the processor, or none
    Thread* current = nullptr;  // whose fiber the processor executes; none: its own loop
    fiber::Fiber* home = nullptr;  // the processor's own loop
    std::vector<fiber::Fiber*> finished;  // fibers left for good, freed by the loop
    int64_t readyCounter = 0;
    int64_t frontCounter = 0;  // preempted threads go before their equals
    SceUID nextId = 0x1001;
    int exitCallback = -1;
    Ticks turnEnd = LLONG_MAX;  // the virtual clock stops here for the processor's turn
    WaitQueue blankWaiters;     // threads waiting for the next vertical blank

    // The clock.
    bool virtualClock = true;
    Ticks now = 0;
    Ticks vblankInterval = kVblankTicks;  // longer at a slower game speed
    Ticks nextVblank = kVblankTicks;
    Ticks nextAudio = 0;  // the audio hardware's first period starts with the console
    int blankLag = 0;     // how many blanks' time past its own a blank may wait (SetBlankLag)
    long long maxFrames = -1;
    const Backend* backend = nullptr;
    std::chrono::steady_clock::time_point wallStart;
    // The wall clock held (the window lost the focus): since when, or none. Console
    // time stands still meanwhile; letting go shifts wallStart by the time held.
    std::optional<std::chrono::steady_clock::time_point> heldSince;
    SceUID mainThread = -1;  // "user_main"
    bool mainAsleep = false;  // "user_main" sleeps with nothing to wake it

    // The end.
    bool ending = false;
    int exitStatus = 0;
};

// The run's state, and what lasts from run to run: the lock, the wake-ups, and the
// counts other threads read without the lock (reset with the run).
struct Kernel : RunState {
    std::mutex mutex;
    std::condition_variable wake;  // wakes the processor's loop waiting for an event
    std::condition_variable endedCv;
    std::atomic<uint64_t> vblanks{0};  // read without the lock (sceDisplayGetVcount)
};

Kernel k;
thread_local bool tProcessor = false;  // the calling host thread is the processor
std::atomic<bool> gEnding{false};

// The console thread making the call, or null on any other host thread.
Thread* Self() { return tProcessor ? k.current : nullptr; }

//----------------------------------------------------------------------------------
// Scheduling (lock held)

Thread* BestReady() {
    Thread* best = nullptr;
    for (auto& [id, t] : k.threads) {
        if (t->state != State::Ready) continue;
        if (!best || t->priority < best->priority ||
            (t->priority == best->priority && t->readyOrder < best->readyOrder))
            best = t.get();
    }
    return best;
}

void MakeReady(Thread* t) {
    if (t->queue) {
        auto& w = t->queue->waiters;
        w.erase(std::remove(w.begin(), w.end(), t), w.end());
        t->queue = nullptr;
    }
    t->wakeAt = -1;
    t->state = State::Ready;
    t->readyOrder = ++k.readyCounter;
}

// Gives the processor to the most urgent ready thread, if the processor is free.
void Dispatch() {
    if (k.running) return;
    Thread* next = BestReady();
    if (!next) return;
    next->state = State::Running;
    k.running = next;
}

// Ends the calling thread's fiber by unwinding it (see ThreadEnd). A fiber already
// unwinding (a destructor that makes a platform call) goes on with that instead.
void EndThread() {
    if (std::uncaught_exceptions() == 0) throw ThreadEnd{};
}

void BeginEnd(int status) {
    if (k.ending) return;
    k.ending = true;
    k.exitStatus = status;
    gEnding.store(true);
    k.endedCv.notify_all();
    k.wake.notify_all();
    if (k.backend) k.backend->ending();
}

// Notifies the exit callback (lock held); false when none is registered.
bool NotifyExitCallback() {
    auto it = k.callbacks.find(k.exitCallback);
    if (k.ending || it == k.callbacks.end()) return false;
    Callback& cb = it->second;
    cb.pending++;
    Thread* owner = cb.owner;
    if (owner && owner->state == State::Waiting && owner->callbackSleep) {
        MakeReady(owner);
        k.wake.notify_all();  // from another host thread: the idle processor runs it
    }
    return true;
}

// The main thread asleep with no call to wake it: the game waits for nothing but HOME
// (the back-end hears of it with the next blank).
void NoteSleep(Thread* self) {
    if (self && self->id == k.mainThread) k.mainAsleep = true;
}

//----------------------------------------------------------------------------------
// The clock (lock held)

Ticks EarliestTimer() {
    Ticks earliest = LLONG_MAX;
    for (auto& [id, t] : k.threads)
        if (t->state == State::Waiting && t->wakeAt >= 0) earliest = std::min(earliest, t->wakeAt);
    return earliest;
}

// A vertical blank: the devices have it, then the kernel does what it asks, wakes the
// threads that waited for it, and ends the run after --max-frames blanks.
void FireVblank() {
    uint64_t n = k.vblanks.load() + 1;
    k.vblanks.store(n);
    devices::Blank asks = devices::OnVblank(n, k.mainAsleep, !k.blankWaiters.waiters.empty());
    if (asks == devices::Blank::OutputLost) BeginEnd(3);
    else if (asks == devices::Blank::Leave && !NotifyExitCallback()) BeginEnd(0);
    WakeAll(k.blankWaiters);
    if (k.maxFrames >= 0 && (long long)n >= k.maxFrames) BeginEnd(0);
}

// The audio hardware takes its blocks; the devices say when the next period comes.
void FireAudio() { k.nextAudio += devices::OnAudioPeriod(NowLocked(), 0); }

// The audio period taken ahead of its time (Backend::audioAhead), `ahead` before it.
void FireAudioAhead(Ticks ahead) { k.nextAudio += devices::OnAudioPeriod(NowLocked(), ahead); }

void FireTimers(Ticks now) {
    std::vector<Thread*> due;
    for (auto& [id, t] : k.threads)
        if (t->state == State::Waiting && t->wakeAt >= 0 && t->wakeAt <= now) due.push_back(t.get());
    std::sort(due.begin(), due.end(), [](Thread* a, Thread* b) {
        return a->wakeAt != b->wakeAt ? a->wakeAt < b->wakeAt : a->id < b->id;
    });
    for (Thread* t : due) MakeReady(t);
}

// The time between two vertical blanks at a game speed in per cent (0: full speed).
Ticks VblankInterval(int percent) {
    return percent > 0 && percent < 100 ? (kVblankTicks * 100 + percent - 1) / percent : kVblankTicks;
}

// The time of the next event of the clock: a blank, an audio period or a delay's end.
Ticks NextEvent() { return std::min({k.nextVblank, k.nextAudio, EarliestTimer()}); }

// Processes every event due at or before `until`, in time order; among events at the
// same moment: the vertical blank, then the audio period, then delays.
void FireEventsUntil(Ticks until) {
    while (!k.ending) {
        Ticks next = NextEvent();
        if (next > until) break;
        k.now = std::max(k.now, next);
        if (k.nextVblank == next) {
            k.nextVblank += k.vblankInterval;
            FireVblank();
        }
        if (k.nextAudio == next && !k.ending) FireAudio();
        FireTimers(next);
    }
}

// Virtual clock: no console thread can run, so time jumps to the next event.
void AdvanceVirtual() { FireEventsUntil(NextEvent()); }

// Console time from the wall clock: whole microseconds and the rest apart, so that the
// product stays far inside 64 bits (nanoseconds times ticks a second would not).
Ticks WallTicks() {
    auto elapsed = k.heldSince.value_or(std::chrono::steady_clock::now()) - k.wallStart;
    int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    return ns / 1000 * kTicksPerMicrosecond + ns % 1000 * kTicksPerMicrosecond / 1000;
}

// Rounded up to the next microsecond: a wait until this moment never ends before t
// (ending just before it would cost a second wake-up for nothing).
std::chrono::steady_clock::time_point WallTimeOf(Ticks t) {
    return k.wallStart + std::chrono::nanoseconds((t + kTicksPerMicrosecond - 1) / kTicksPerMicrosecond * 1000);
}

// The next moment a blank or a delay's end is due on the wall clock. The audio period
// wakes nobody by itself (Backend::audioAhead says when it is taken), so an idle
// console wakes 60 times a second, not 103.
Ticks NextDue() { return std::min(k.nextVblank, EarliestTimer()); }

// The next moment the wall clock's processor must wake for: the next due event, the
// blank as late as the host lets it wait (SetBlankLag).
Ticks NextWake() { return std::min(k.nextVblank + k.blankLag * k.vblankInterval, EarliestTimer()); }

// Wall clock: fires the events whose time has come (at the processor's wake-ups and
// at every platform call, so a thread that computes for long still sees them).
void FireDueEvents() {
    Ticks now = WallTicks();
    if (NextDue() > now) return;
    // Fell far behind (the host stalled): skip the missed periods instead of racing. A
    // blank the host lets wait (SetBlankLag) is not behind for that.
    const Ticks slack = 4 * kVblankTicks + k.blankLag * k.vblankInterval;
    if (k.nextVblank + slack < now) k.nextVblank = now;
    if (k.nextAudio + slack < now) k.nextAudio = now;
    k.now = now;
    FireEventsUntil(now);
}

//----------------------------------------------------------------------------------
// Hand-over

// The calling thread has given the processor up (it waits, sleeps or has ended):
// passes it on, and on the virtual clock moves time on until some thread can run
// (within the processor's turn: past its end, the processor's loop takes over).
void PassOn() {
    if (k.running && k.running == Self()) k.running = nullptr;
    Dispatch();
    while (k.virtualClock && k.running == nullptr && !k.ending &&
           (k.turnEnd == LLONG_MAX || NextEvent() <= k.turnEnd)) {
        AdvanceVirtual();
        Dispatch();
    }
}

fiber::Fiber* FiberOf(Thread* t) { return t ? t->fiber : k.home; }

// Runs `next`'s fiber (none: the processor's loop) from the calling context; returns
// when the calling context is switched to again. The lock is let go meanwhile, so
// that every fiber takes and drops it as a thread would.
void SwitchTo(Lock& lock, Thread* next) {
    fiber::Fiber* from = FiberOf(k.current);
    k.current = next;
    if (next) next->hasRun = true;
    lock.unlock();
    fiber::Switch(from, FiberOf(next));
    lock.lock();
}

// Runs whoever holds the processor until it is the calling thread's again.
void WaitForProcessor(Lock& lock) {
    Thread* self = Self();
    while (k.running != self && !k.ending) SwitchTo(lock, k.running);
    if (k.ending) EndThread();
}

// The calling thread steps back for a more urgent one and goes before its equals.
void Preempt(Lock& lock, Thread* self) {
    self->state = State::Ready;
    self->readyOrder = --k.frontCounter;
    k.running = nullptr;
    Dispatch();
    WaitForProcessor(lock);
}

// Runs the callbacks notified to the calling thread (lock held; released meanwhile).
void DeliverCallbacks(Lock& lock) {
    Thread* self = Self();
    bool again = true;
    while (again) {
        again = false;
        for (auto& [id, cb] : k.callbacks) {
            if (cb.owner != self || cb.pending == 0) continue;
            cb.pending--;
            auto function = cb.function;
            void* argument = cb.argument;
            lock.unlock();
            function(0, 0, argument);
            lock.lock();
            if (k.ending) EndThread();
            again = true;
            break;
        }
    }
}

// Every fiber starts here: the thread's entry, then the end of the thread (returned,
// exited, or unwound because the console ends).
void FiberMain(void* p) {
    Thread* self = static_cast<Thread*>(p);
    bool returned = false;
    try {
        self->entry(SceSize(self->args.size()), self->args.empty() ? nullptr : self->args.data());
        returned = true;
    } catch (const ThreadEnd&) {
    }
    Lock lock(k.mutex);
    if (returned) {
        self->state = State::Dead;
        PassOn();
    } else {
        // Exited (and passed the processor on) or unwound at the console's end.
        self->state = State::Dead;
        if (k.running == self) k.running = nullptr;
    }
    fiber::Fiber* me = self->fiber;
    k.finished.push_back(me);
    Thread* next = k.ending ? nullptr : k.running;
    k.current = next;
    if (next) next->hasRun = true;
    lock.unlock();
    fiber::Exit(me, FiberOf(next));
}

void FreeFinished() {
    for (fiber::Fiber* f : k.finished) fiber::Destroy(f);
    k.finished.clear();
}

// One turn of the processor: runs the thread that holds it, and the next, until none
// can run; the virtual clock meanwhile moves on from event to event up to `until`.
// Returns the console time of the next event, or -1 once the console is ending.
Ticks RunUntilIdle(Lock& lock, Ticks until) {
    k.turnEnd = until;
    for (;;) {
        if (k.ending) return -1;
        FreeFinished();
        if (!k.virtualClock) FireDueEvents();
        Dispatch();
        if (k.running) {
            SwitchTo(lock, k.running);
        } else if (k.virtualClock) {
            Ticks next = NextEvent();
            if (next > until) return next;
            FireEventsUntil(next);
        } else if (k.backend->audioAhead && !k.ending && k.nextAudio < NextWake()) {
            // Nothing to run, and the audio period comes before the next wake-up: taken
            // now, the threads it wakes run in this turn.
            FireAudioAhead(std::max<Ticks>(0, k.nextAudio - NowLocked()));
        } else {
            return NextWake();
        }
    }
}

// At the end: unwinds every fiber that has run and frees them all.
void EndFibers(Lock& lock) {
    std::vector<SceUID> live;
    for (auto& [id, t] : k.threads)
        if (t->hasRun && t->state != State::Dead) live.push_back(id);
    for (SceUID id : live) {
        auto it = k.threads.find(id);
        if (it != k.threads.end() && it->second->state != State::Dead) SwitchTo(lock, it->second.get());
    }
    FreeFinished();
    for (auto& [id, t] : k.threads)
        if (!t->hasRun) fiber::Destroy(std::exchange(t->fiber, nullptr));
    fiber::Destroy(std::exchange(k.home, nullptr));
}

// The processor on a host thread of its own: turns until the end, sleeping on the
// wall clock until the next event (or a wake-up from another host thread) between.
void Processor() {
    tProcessor = true;
    Lock lock(k.mutex);
    k.home = fiber::OfHostThread();
    // The wall clock starts with the processor, not when its host thread was asked for:
    // on a busy host that thread may come late, and the game would miss its first blanks.
    if (!k.virtualClock) k.wallStart = std::chrono::steady_clock::now();
    for (;;) {
        Ticks next = RunUntilIdle(lock, LLONG_MAX);
        if (next < 0) break;
        if (k.heldSince) {  // until the clock goes on or steps (or the end)
            devices::OnHeld();
            k.wake.wait(lock);
        } else {
            k.wake.wait_until(lock, WallTimeOf(next));
        }
    }
    EndFibers(lock);
    tProcessor = false;
}

size_t StackBytes(int requested) {
    // The console's sizes are tight for the host's C library (and far too tight under
    // the sanitizers): never go below 256 KiB, four times that when sanitized.
    size_t bytes = std::max<size_t>(requested > 0 ? size_t(requested) : 0, 256 * 1024);
#ifdef TW_SANITIZED
    bytes *= 4;
#endif
    return (bytes + 4095) & ~size_t(4095);
}

}  // namespace

//----------------------------------------------------------------------------------
// For the devices

Lock Enter() {
    Lock lock(k.mutex);
    Thread* self = Self();
    if (!self) return lock;
    if (k.ending) {
        EndThread();
        return lock;
    }
    if (!k.virtualClock) FireDueEvents();
    if (k.running == self) {
        Thread* best = BestReady();
        if (best && best->priority < self->priority) Preempt(lock, self);
    }
    return lock;
}

void Block(Lock& lock, WaitQueue* q) {
    Thread* self = Self();
    if (!self) return;
    self->state = State::Waiting;
    if (q) {
        self->queue = q;
        q->waiters.push_back(self);
    }
    PassOn();
    WaitForProcessor(lock);
}

void BlockUntil(Lock& lock, Ticks wakeAt) {
    Thread* self = Self();
    if (!self) return;
    self->state = State::Waiting;
    self->wakeAt = wakeAt;
    PassOn();
    WaitForProcessor(lock);
}

void WakeAll(WaitQueue& q) {
    while (!q.waiters.empty()) MakeReady(q.waiters.front());
}

}  // namespace console::kernel

//----------------------------------------------------------------------------------
// The console's public face

using namespace console;
using namespace console::kernel;

SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int initPriority,
                             int stackSize, SceUInt attr, SceKernelThreadOptParam* option) {
    (void)attr;
    (void)option;
    Lock lock = Enter();
    if (!entry) return SCE_KERNEL_ERROR_ILLEGAL_ADDR;
    if (initPriority < 1 || initPriority > 126) return SCE_KERNEL_ERROR_ILLEGAL_PRIORITY;
    auto t = std::make_unique<Thread>();
    t->id = k.nextId++;
    t->name = name ? name : "";
    t->priority = initPriority;
    t->stackBytes = StackBytes(stackSize);
    t->entry = entry;
    SceUID id = t->id;
    k.threads[id] = std::move(t);
    return id;
}

int sceKernelStartThread(SceUID thid, SceSize arglen, void* argp) {
    Lock lock = Enter();
    auto it = k.threads.find(thid);
    if (it == k.threads.end()) return SCE_KERNEL_ERROR_UNKNOWN_THID;
    Thread* t = it->second.get();
    if (t->state != State::Dormant || t->fiber) return SCE_KERNEL_ERROR_NOT_DORMANT;
    if (argp && arglen > 0) t->args.assign(static_cast<char*>(argp), static_cast<char*>(argp) + arglen);
    t->fiber = fiber::Create(t->stackBytes, FiberMain, t);
    if (!t->fiber) return SCE_KERNEL_ERROR_NO_MEMORY;
    MakeReady(t);
    Thread* self = Self();
    if (!self) {
        k.wake.notify_all();  // started by the system: runs when the processor is free
    } else if (t->priority < self->priority) {
        Preempt(lock, self);
    }
    return 0;
}

int sceKernelExitThread(int status) {
    (void)status;
    Lock lock = Enter();
    Thread* self = Self();
    if (!self) return SCE_KERNEL_ERROR_UNKNOWN_THID;
    self->state = State::Dead;
    PassOn();
    throw ThreadEnd{};
}

int sceKernelDeleteThread(SceUID thid) {
    Lock lock = Enter();
    auto it = k.threads.find(thid);
    if (it == k.threads.end()) return SCE_KERNEL_ERROR_UNKNOWN_THID;
    Thread* t = it->second.get();
    if (t->state != State::Dead && t->state != State::Dormant) return SCE_KERNEL_ERROR_NOT_DORMANT;
    // A dead thread's fiber is already on the finished list; a dormant one has none.
    k.threads.erase(it);
    return 0;
}

int sceKernelSleepThread(void) {
    Lock lock = Enter();
    NoteSleep(Self());
    for (;;) Block(lock, nullptr);
}

int sceKernelSleepThreadCB(void) {
    Lock lock = Enter();
    Thread* self = Self();
    NoteSleep(self);
    for (;;) {
        DeliverCallbacks(lock);
        self->callbackSleep = true;
        bool pending = false;
        for (auto& [id, cb] : k.callbacks) pending |= (cb.owner == self && cb.pending > 0);
        if (!pending) Block(lock, nullptr);
        self->callbackSleep = false;
    }
}

int sceKernelDelayThread(SceUInt delay) {
    Lock lock = Enter();
    BlockUntil(lock, NowLocked() + Ticks(delay) * kTicksPerMicrosecond);
    return 0;
}

int sceKernelCreateCallback(const char* name, SceKernelCallbackFunction func, void* arg) {
    Lock lock = Enter();
    if (!func) return SCE_KERNEL_ERROR_ILLEGAL_ADDR;
    SceUID id = k.nextId++;
    Callback& cb = k.callbacks[id];
    cb.name = name ? name : "";
    cb.function = func;
    cb.argument = arg;
    cb.owner = Self();
    return id;
}

int sceKernelRegisterExitCallback(int cbid) {
    Lock lock = Enter();
    if (!k.callbacks.count(cbid)) return SCE_KERNEL_ERROR_UNKNOWN_CBID;
    k.exitCallback = cbid;
    return 0;
}

void sceKernelExitGame(void) {
    {
        Lock lock = Enter();
        Trace("exit");
        BeginEnd(0);
        if (Self()) throw ThreadEnd{};
    }
    // Called from a host thread that is not a console thread: wait for the end.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

namespace console {

bool RequestExitCallback() {
    Lock lock(k.mutex);
    return NotifyExitCallback();
}

}  // namespace console

namespace console::kernel {

Ticks NowLocked() { return k.virtualClock ? k.now : WallTicks(); }

WaitQueue& BlankWaiters() { return k.blankWaiters; }

}  // namespace console::kernel

namespace console {

void Shutdown(int status) {
    Lock lock(k.mutex);
    BeginEnd(status);
    if (Self()) throw ThreadEnd{};
}

bool Ending() { return gEnding.load(); }

void HoldClock(bool hold) {
    Lock lock(k.mutex);
    auto now = std::chrono::steady_clock::now();
    if (hold && !k.heldSince) {
        k.heldSince = now;
    } else if (!hold && k.heldSince) {
        k.wallStart += now - *k.heldSince;
        k.heldSince.reset();
        k.wake.notify_all();
    }
}

void StepClock() {
    Lock lock(k.mutex);
    if (!k.heldSince || k.virtualClock) return;
    // The held moment moves on to the next blank's: the processor then fires what is
    // due up to it, runs the threads it wakes until they wait, and stays held.
    const Ticks frozen = WallTicks();
    if (k.nextVblank > frozen) {
        const Ticks ahead = k.nextVblank - frozen;
        k.wallStart -= std::chrono::nanoseconds((ahead * 1000 + kTicksPerMicrosecond - 1) / kTicksPerMicrosecond);
    }
    k.wake.notify_all();
}

void SetGameSpeed(int percent) {
    Lock lock(k.mutex);
    const Ticks last = k.nextVblank - k.vblankInterval;
    k.vblankInterval = VblankInterval(percent);
    k.nextVblank = last + k.vblankInterval;
    k.wake.notify_all();
}

void SetBlankLag(int blanks) {
    Lock lock(k.mutex);
    k.blankLag = std::max(0, blanks);
}

void YieldPoint() { Lock lock = Enter(); }

uint64_t VblankCount() { return k.vblanks.load(); }

Ticks Now() {
    Lock lock(k.mutex);
    return kernel::NowLocked();
}

int StartConsole(const Options& options, const Backend* backend, int (*userMain)(int, char**), int argc,
                 char* argv[]) {
    {
        // The game speed first: a back-end may change it as it opens (a player's setting).
        Lock lock(k.mutex);
        k.vblankInterval = VblankInterval(options.speed);
        k.nextVblank = k.vblankInterval;
    }
    // What the run writes, then the host's devices: either refused, nothing stays open.
    if (int refused = devices::Open(options, backend)) return refused;

    // The argument block: the strings one after another, each zero-terminated.
    std::vector<char> block;
    for (int i = 0; i < argc; i++) block.insert(block.end(), argv[i], argv[i] + std::strlen(argv[i]) + 1);

    static int (*sUserMain)(int, char**);
    sUserMain = userMain;
    auto entry = [](SceSize args, void* argp) -> int {
        // Cut the block into at most 19 arguments, followed by a null entry.
        char* argvOut[20] = {};
        int count = 0;
        char* p = static_cast<char*>(argp);
        char* end = p + args;
        while (p && p < end && count < 19) {
            argvOut[count++] = p;
            p += std::strlen(p) + 1;
        }
        int status = sUserMain(count, argvOut);
        console::Shutdown(status);
        return status;
    };

    {
        Lock lock(k.mutex);
        k.virtualClock = !(backend->realClock || options.realtime);
        k.backend = backend;
        k.maxFrames = options.maxFrames;
        k.wallStart = std::chrono::steady_clock::now();
        devices::Boot(!k.virtualClock);
    }
    SceUID userMainId =
        sceKernelCreateThread("user_main", entry, 32, 0x40000, PSP_THREAD_ATTR_USER, nullptr);
    {
        Lock lock(k.mutex);
        k.mainThread = userMainId;
    }
    sceKernelStartThread(userMainId, SceSize(block.size()), block.data());
    return 0;
}

Ticks ProcessorTurn(Ticks until) {
    tProcessor = true;
    Lock lock(k.mutex);
    if (!k.home) k.home = fiber::OfHostThread();
    Ticks next = RunUntilIdle(lock, until);
    if (next < 0) EndFibers(lock);
    tProcessor = false;
    return next;
}

int FinishConsole() {
    Lock lock(k.mutex);
    int status = k.exitStatus;
    devices::Halt(NowLocked());
    devices::Close();
    // Ready for another run.
    static_cast<RunState&>(k) = RunState();
    k.vblanks.store(0);
    gEnding.store(false);
    return status;
}

int RunConsole(const Options& options, const Backend* backend, int (*userMain)(int, char**),
               int argc, char* argv[]) {
    if (int refused = StartConsole(options, backend, userMain, argc, argv)) return refused;
    std::thread processor(Processor);
    backend->run();  // the window's event loop, or a wait
    WaitUntilEnded();
    processor.join();
    return FinishConsole();
}

void WaitUntilEnded() {
    Lock lock(k.mutex);
    k.endedCv.wait(lock, [] { return k.ending; });
}

}  // namespace console
