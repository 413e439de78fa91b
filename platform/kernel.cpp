// The console's kernel: threads, callbacks, sleeping and delays on one processor,
// and the clock whose events (vertical blanks, audio periods, delays) wake them.
// Rests on host threads (pthreads): every console thread is one host thread, but only
// the holder of the single processor token runs; the token passes to the most urgent
// ready thread (smaller priority number), first come first served among equals, and
// only inside platform calls. Every hand-over goes through one mutex; the thread that
// gets the processor is woken through its own semaphore once that mutex is free, so
// it never wakes only to find the lock still taken.
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kernel.h"
#include "pspkernel.h"

namespace console::kernel {

enum class State { Dormant, Ready, Running, Waiting, Dead };

// A host semaphore that waits in the kernel at once (no spinning, no yielding: an
// idle console must cost nothing).
class Semaphore {
public:
    Semaphore() { sem_init(&sem_, 0, 0); }
    ~Semaphore() { sem_destroy(&sem_); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    void Post() { sem_post(&sem_); }
    void Wait() {
        while (sem_wait(&sem_) != 0) {
        }  // interrupted by a signal: wait on
    }

private:
    sem_t sem_;
};

struct Thread {
    SceUID id = 0;
    std::string name;
    int priority = 0;
    size_t stackBytes = 0;
    SceKernelThreadEntry entry = nullptr;
    State state = State::Dormant;
    int64_t readyOrder = 0;     // first come first served among equal priorities
    Semaphore turn;  // posted when the processor becomes this thread's
    std::vector<char> args;      // the copied argument block
    pthread_t host{};
    bool hostStarted = false;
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

struct Kernel {
    std::mutex mutex;
    std::map<SceUID, std::unique_ptr<Thread>> threads;
    std::map<SceUID, Callback> callbacks;
    std::vector<pthread_t> toJoin;  // host threads of every console thread ever started
    Thread* running = nullptr;      // the holder of the processor, or none
    Thread* toWake = nullptr;       // given the processor, not yet posted (see LetGo)
    int64_t readyCounter = 0;
    int64_t frontCounter = 0;  // preempted threads go before their equals
    SceUID nextId = 0x1001;
    int exitCallback = -1;

    // The clock.
    bool virtualClock = true;
    Ticks now = 0;
    Ticks nextVblank = kVblankTicks;
    Ticks nextAudio = 0;  // the audio hardware's first period starts with the console
    std::atomic<uint64_t> vblanks{0};  // read by the trace without the lock
    long long maxFrames = -1;
    bool latchPending = false;
    const Backend* backend = nullptr;
    std::chrono::steady_clock::time_point wallStart;
    // The host processor every host thread of the console runs on (see PinHere).
    cpu_set_t hostCpu{};
    bool pinned = false;
    std::condition_variable tickerCv;  // wakes the real clock's ticker early
    Ticks tickerPlan = LLONG_MIN;      // when the sleeping ticker wakes; LLONG_MIN: awake

    // The end.
    bool ending = false;
    int exitStatus = 0;
    std::condition_variable endedCv;
};

Kernel k;
thread_local Thread* tSelf = nullptr;
std::atomic<bool> gEnded{false};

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
    k.toWake = next;
}

// Lets go of the lock, then wakes the thread that was given the processor, if any.
// Every path that may have dispatched ends its hold on the lock here (or in
// WaitForProcessor, which comes here).
void LetGo(Lock& lock) {
    Thread* woken = std::exchange(k.toWake, nullptr);
    lock.unlock();
    if (woken) woken->turn.Post();
}

// Ends the calling console thread's host thread (the console is ending or the
// thread has exited). Unwinds its stack.
[[noreturn]] void EndHostThread(Lock& lock) {
    if (tSelf) {
        tSelf->state = State::Dead;
        if (k.running == tSelf) k.running = nullptr;
    }
    LetGo(lock);
    pthread_exit(nullptr);
}

void BeginEnd(int status) {
    if (k.ending) return;
    k.ending = true;
    k.exitStatus = status;
    gEnded.store(true);
    for (auto& [id, t] : k.threads) t->turn.Post();
    k.endedCv.notify_all();
    k.tickerCv.notify_all();
    if (k.backend) k.backend->ending();
}

//----------------------------------------------------------------------------------
// The clock (lock held)

Ticks AudioPeriodTicks() { return Ticks(kAudioPeriodFrames) * kAudioFrameTicks; }

Ticks EarliestTimer() {
    Ticks earliest = LLONG_MAX;
    for (auto& [id, t] : k.threads)
        if (t->state == State::Waiting && t->wakeAt >= 0) earliest = std::min(earliest, t->wakeAt);
    return earliest;
}

void FireVblank() {
    uint64_t n = k.vblanks.load() + 1;
    k.vblanks.store(n);
    devices::OnVblank(n);
    if (k.running == nullptr) {
        devices::LatchDisplay();
    } else {
        k.latchPending = true;  // taken at the running thread's next platform call
    }
    if (k.maxFrames >= 0 && (long long)n >= k.maxFrames) BeginEnd(0);
}

// After the audio hardware has taken its blocks, plans its next period. With a sound
// device the period follows the device's consumption: a little shorter when its
// queue runs low, a little longer when it runs full.
void FireAudio() {
    devices::OnAudioPeriod();
    Ticks period = AudioPeriodTicks();
    if (!k.virtualClock) {
        int queued = k.backend->audioQueued();
        if (queued >= 0) {
            const int target = 2 * kAudioPeriodFrames;
            int adjust = std::clamp((queued - target) / 8, -256, 256);
            period += Ticks(adjust) * kAudioFrameTicks;
        }
    }
    k.nextAudio += period;
}

void FireTimers(Ticks now) {
    std::vector<Thread*> due;
    for (auto& [id, t] : k.threads)
        if (t->state == State::Waiting && t->wakeAt >= 0 && t->wakeAt <= now) due.push_back(t.get());
    std::sort(due.begin(), due.end(), [](Thread* a, Thread* b) {
        return a->wakeAt != b->wakeAt ? a->wakeAt < b->wakeAt : a->id < b->id;
    });
    for (Thread* t : due) MakeReady(t);
}

// Processes every event due at or before `until`, in time order; among events at the
// same moment: the vertical blank, then the audio period, then delays.
void FireEventsUntil(Ticks until) {
    while (!k.ending) {
        Ticks next = std::min({k.nextVblank, k.nextAudio, EarliestTimer()});
        if (next > until) break;
        k.now = std::max(k.now, next);
        if (k.nextVblank == next) {
            k.nextVblank += kVblankTicks;
            FireVblank();
        }
        if (k.nextAudio == next && !k.ending) FireAudio();
        FireTimers(next);
    }
}

// Virtual clock: no console thread can run, so time jumps to the next event.
void AdvanceVirtual() {
    Ticks next = std::min({k.nextVblank, k.nextAudio, EarliestTimer()});
    FireEventsUntil(next);
}

// Console time from the wall clock: whole microseconds and the rest apart, so that the
// product stays far inside 64 bits (nanoseconds times ticks a second would not).
Ticks WallTicks() {
    auto elapsed = std::chrono::steady_clock::now() - k.wallStart;
    int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    return ns / 1000 * kTicksPerMicrosecond + ns % 1000 * kTicksPerMicrosecond / 1000;
}

// Rounded up to the next microsecond: a wait until this moment never ends before t
// (ending just before it would cost a second wake-up for nothing).
std::chrono::steady_clock::time_point WallTimeOf(Ticks t) {
    return k.wallStart + std::chrono::nanoseconds((t + kTicksPerMicrosecond - 1) / kTicksPerMicrosecond * 1000);
}

// The console has one processor: only one of its host threads runs at a time, so
// they all stay on one host processor, the one the console booted on. A hand-over
// then wakes a thread on the processor it is already on, which costs a fraction of
// waking another processor (an idle console's cost is mostly hand-overs), and
// nothing is lost: there is never a second console thread to run in parallel.
void ChooseHostCpu() {
    int cpu = sched_getcpu();
    CPU_ZERO(&k.hostCpu);
    k.pinned = cpu >= 0 && cpu < CPU_SETSIZE;
    if (k.pinned) CPU_SET(cpu, &k.hostCpu);
}

void PinHere() {
    if (k.pinned) pthread_setaffinity_np(pthread_self(), sizeof k.hostCpu, &k.hostCpu);
}

// Real clock: a host thread that sleeps until the next event and fires it.
void Ticker() {
    PinHere();
    Lock lock(k.mutex);
    while (!k.ending) {
        // The audio period wakes nobody by itself: it is taken at the first wake-up at
        // or after its time, at the latest the next vertical blank (less than a blank
        // late, well inside the two periods the sound device holds). The host then
        // wakes 60 times a second instead of 103, and each wake-up is what an idle
        // console costs.
        Ticks next = std::min(k.nextVblank, EarliestTimer());
        Ticks now = WallTicks();
        if (next > now) {
            k.tickerPlan = next;
            k.tickerCv.wait_until(lock, WallTimeOf(next));
            k.tickerPlan = LLONG_MIN;
            continue;
        }
        // Fell far behind (the host stalled): skip the missed periods instead of racing.
        const Ticks slack = 4 * kVblankTicks;
        if (k.nextVblank + slack < now) k.nextVblank = now;
        if (k.nextAudio + slack < now) k.nextAudio = now;
        k.now = now;
        FireEventsUntil(now);
        Dispatch();
        LetGo(lock);
        lock.lock();
    }
}

//----------------------------------------------------------------------------------
// Hand-over

// Processes what a vertical blank left for a moment when no thread draws.
void TakePendingLatch() {
    if (k.latchPending) {
        k.latchPending = false;
        devices::LatchDisplay();
    }
}

// The calling thread has given the processor up (it waits, sleeps or has ended):
// passes it on, and on the virtual clock moves time on until some thread can run.
void PassOn() {
    if (k.running == tSelf) k.running = nullptr;
    TakePendingLatch();
    Dispatch();
    while (k.virtualClock && k.running == nullptr && !k.ending) {
        AdvanceVirtual();
        Dispatch();
    }
}

// Waits until the processor is the calling thread's again. A post left over from an
// earlier hand-over only costs one more look.
void WaitForProcessor(Lock& lock) {
    if (k.toWake == tSelf) k.toWake = nullptr;  // the thread gave the processor to itself
    while (k.running != tSelf && !k.ending) {
        LetGo(lock);
        tSelf->turn.Wait();
        lock.lock();
    }
    if (k.ending) EndHostThread(lock);
}

// Runs the callbacks notified to the calling thread (lock held; released meanwhile).
void DeliverCallbacks(Lock& lock) {
    bool again = true;
    while (again) {
        again = false;
        for (auto& [id, cb] : k.callbacks) {
            if (cb.owner != tSelf || cb.pending == 0) continue;
            cb.pending--;
            auto function = cb.function;
            void* argument = cb.argument;
            lock.unlock();
            function(0, 0, argument);
            lock.lock();
            if (k.ending) EndHostThread(lock);
            again = true;
            break;
        }
    }
}

void* HostThreadMain(void* p) {
    Thread* self = static_cast<Thread*>(p);
    tSelf = self;
    {
        Lock lock(k.mutex);
        WaitForProcessor(lock);
    }
    int status = self->entry(SceSize(self->args.size()), self->args.empty() ? nullptr : self->args.data());
    (void)status;
    Lock lock(k.mutex);
    self->state = State::Dead;
    PassOn();
    LetGo(lock);
    return nullptr;
}

size_t HostStackBytes(int requested) {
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

std::mutex& Mutex() { return k.mutex; }

Lock Enter() {
    Lock lock(k.mutex);
    if (k.ending && tSelf) EndHostThread(lock);
    if (tSelf && k.running == tSelf) {
        TakePendingLatch();
        Thread* best = BestReady();
        if (best && best->priority < tSelf->priority) {
            tSelf->state = State::Ready;
            tSelf->readyOrder = --k.frontCounter;
            k.running = nullptr;
            Dispatch();
            WaitForProcessor(lock);
        }
    }
    return lock;
}

void Block(Lock& lock, WaitQueue* q) {
    if (!tSelf) return;
    tSelf->state = State::Waiting;
    if (q) {
        tSelf->queue = q;
        q->waiters.push_back(tSelf);
    }
    PassOn();
    WaitForProcessor(lock);
}

void BlockUntil(Lock& lock, Ticks wakeAt) {
    if (!tSelf) return;
    tSelf->state = State::Waiting;
    tSelf->wakeAt = wakeAt;
    // The sleeping ticker only needs waking when this delay ends before its plan.
    if (!k.virtualClock && wakeAt < k.tickerPlan) k.tickerCv.notify_all();
    PassOn();
    WaitForProcessor(lock);
}

void WakeAll(WaitQueue& q) {
    while (!q.waiters.empty()) MakeReady(q.waiters.front());
}

bool OnConsoleThread() { return tSelf != nullptr; }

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
    t->stackBytes = HostStackBytes(stackSize);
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
    if (t->state != State::Dormant || t->hostStarted) return SCE_KERNEL_ERROR_NOT_DORMANT;
    if (argp && arglen > 0) t->args.assign(static_cast<char*>(argp), static_cast<char*>(argp) + arglen);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, t->stackBytes);
    if (k.pinned) pthread_attr_setaffinity_np(&attr, sizeof k.hostCpu, &k.hostCpu);
    int err = pthread_create(&t->host, &attr, HostThreadMain, t);
    pthread_attr_destroy(&attr);
    if (err != 0) return SCE_KERNEL_ERROR_NO_MEMORY;
    t->hostStarted = true;
    k.toJoin.push_back(t->host);
    MakeReady(t);
    if (!tSelf) {
        Dispatch();  // started by the system: runs when the processor is free
        LetGo(lock);
    } else if (t->priority < tSelf->priority) {
        tSelf->state = State::Ready;
        tSelf->readyOrder = --k.frontCounter;
        k.running = nullptr;
        Dispatch();
        WaitForProcessor(lock);
    }
    return 0;
}

int sceKernelExitThread(int status) {
    (void)status;
    Lock lock = Enter();
    if (!tSelf) return SCE_KERNEL_ERROR_UNKNOWN_THID;
    tSelf->state = State::Dead;
    PassOn();
    EndHostThread(lock);
}

int sceKernelDeleteThread(SceUID thid) {
    Lock lock = Enter();
    auto it = k.threads.find(thid);
    if (it == k.threads.end()) return SCE_KERNEL_ERROR_UNKNOWN_THID;
    Thread* t = it->second.get();
    if (t->state != State::Dead && t->state != State::Dormant) return SCE_KERNEL_ERROR_NOT_DORMANT;
    // The host thread may still be on its way out; RunConsole joins it at the end.
    k.threads.erase(it);
    return 0;
}

int sceKernelSleepThread(void) {
    Lock lock = Enter();
    for (;;) Block(lock, nullptr);
}

int sceKernelSleepThreadCB(void) {
    Lock lock = Enter();
    for (;;) {
        DeliverCallbacks(lock);
        tSelf->callbackSleep = true;
        bool pending = false;
        for (auto& [id, cb] : k.callbacks) pending |= (cb.owner == tSelf && cb.pending > 0);
        if (!pending) Block(lock, nullptr);
        tSelf->callbackSleep = false;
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
    cb.owner = tSelf;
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
        if (tSelf) EndHostThread(lock);
    }
    // Called from a host thread that is not a console thread: wait for the end.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void sceKernelDcacheWritebackInvalidateAll(void) {
    // Host memory is coherent; passing through the kernel's lock orders the processor's
    // writes before the engine's reads (and is a platform call like any other). A game
    // calls this once it has drawn with the processor: the picture may have changed.
    Lock lock = Enter();
    NoteVramWrite();
}

namespace console {

bool RequestExitCallback() {
    Lock lock(k.mutex);
    bool notified = kernel::NotifyExitCallback();
    kernel::LetGo(lock);
    return notified;
}

}  // namespace console

namespace console::kernel {

bool NotifyExitCallback() {
    auto it = k.callbacks.find(k.exitCallback);
    if (k.ending || it == k.callbacks.end()) return false;
    Callback& cb = it->second;
    cb.pending++;
    Thread* owner = cb.owner;
    if (owner && owner->state == State::Waiting && owner->callbackSleep) {
        MakeReady(owner);
        if (!k.virtualClock) Dispatch();
    }
    return true;
}

Ticks NowLocked() { return k.virtualClock ? k.now : WallTicks(); }

void EndLocked(int status) { BeginEnd(status); }

}  // namespace console::kernel

namespace console {

void Shutdown(int status) {
    Lock lock(k.mutex);
    BeginEnd(status);
    if (tSelf) EndHostThread(lock);
}

bool Ended() { return gEnded.load(); }

void YieldPoint() { Lock lock = Enter(); }

uint64_t VblankCount() { return k.vblanks.load(); }

Ticks Now() {
    Lock lock(k.mutex);
    return kernel::NowLocked();
}

int RunConsole(const Options& options, const Backend* backend, int (*userMain)(int, char**),
               int argc, char* argv[]) {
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
        ChooseHostCpu();
        devices::Boot(options, backend);
    }
    std::thread ticker;
    if (!k.virtualClock) ticker = std::thread(Ticker);

    SceUID userMainId =
        sceKernelCreateThread("user_main", entry, 32, 0x40000, PSP_THREAD_ATTR_USER, nullptr);
    sceKernelStartThread(userMainId, SceSize(block.size()), block.data());

    backend->run();  // the window's event loop, or a wait
    WaitUntilEnded();
    int status;
    std::vector<pthread_t> hosts;
    {
        Lock lock(k.mutex);
        status = k.exitStatus;
    }
    if (ticker.joinable()) ticker.join();
    {
        Lock lock(k.mutex);
        hosts = k.toJoin;
    }
    for (pthread_t h : hosts) pthread_join(h, nullptr);

    Lock lock(k.mutex);
    devices::Halt();
    backend->close();
    // Ready for another run (tests boot the console many times in one process).
    k.threads.clear();
    k.callbacks.clear();
    k.toJoin.clear();
    k.running = nullptr;
    k.toWake = nullptr;
    k.tickerPlan = LLONG_MIN;
    k.exitCallback = -1;
    k.now = 0;
    k.nextVblank = kVblankTicks;
    k.nextAudio = 0;
    k.vblanks.store(0);
    k.latchPending = false;
    k.ending = false;
    gEnded.store(false);
    return status;
}

void WaitUntilEnded() {
    Lock lock(k.mutex);
    k.endedCv.wait(lock, [] { return k.ending; });
}

}  // namespace console
