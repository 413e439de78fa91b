// SPDX-License-Identifier: GPL-2.0-or-later
// The kernel as a table of small thread programs on a virtual clock: who runs when.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "pspdisplay.h"
#include "pspkernel.h"
#include "test_files.h"

namespace {

// Runs small programs on the console's virtual clock and compares what they leave behind: a log of
// words, counters, an exit status or a trace file. The scheduling cases share one log that
// outlives a run, so a test clears it before RunOnConsole and reads it once that call has
// returned. Programs start further threads through the kernel calls, and the order of the logged
// words shows who ran when. Lower priority numbers are more urgent, and main stands at 32, so 20
// goes ahead of it and 40 behind.
std::vector<std::string> gLog;
void Log(const std::string& s) { gLog.push_back(s); }

std::string Joined() {
    std::string out;
    // The space goes in only once something is there, so an empty log gives "" and "a", "b" give
    // "a b" with nothing to trim.
    for (auto& s : gLog) out += (out.empty() ? "" : " ") + s;
    return out;
}

// A thread that logs its name (its argument block) and ends.
int Named(SceSize, void* argp) {
    Log(static_cast<const char*>(argp));
    return 0;
}

// Passes the name as the argument block as well, which is what Named logs. An entry more urgent
// than the caller has already run up to its first wait or its end when this returns.
SceUID Start(const char* name, int priority, SceKernelThreadEntry entry = Named) {
    SceUID id = sceKernelCreateThread(name, entry, priority, 0x1000, 0, nullptr);
    EXPECT_GE(id, 0);
    // The size counts the closing zero, so the thread's block is still a C string: "urgent" passes
    // 7 bytes.
    EXPECT_EQ(sceKernelStartThread(id, SceSize(std::strlen(name) + 1), const_cast<char*>(name)), 0);
    return id;
}

struct SchedulingCase {
    const char* what;
    std::function<void()> program;  // runs on "user_main", priority 32
    const char* expected;
};

class Scheduling : public testing::TestWithParam<SchedulingCase> {};

TEST_P(Scheduling, RunsInPriorityOrder) {
    gLog.clear();
    console::RunOnConsole(GetParam().program);
    EXPECT_EQ(Joined(), GetParam().expected) << GetParam().what;
}

// Logs only after the wait, so the words show the order of waking, not the order of starting.
int WaitsForVblank(SceSize, void* argp) {
    sceDisplayWaitVblankStart();
    Log(static_cast<const char*>(argp));
    return 0;
}

int Spawner(SceSize, void*) {
    Log("spawner");
    Start("inner", 10);  // more urgent: runs at once, inside the start call
    Log("spawner-after");
    return 0;
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, Scheduling,
    testing::Values(
        SchedulingCase{"a more urgent thread runs inside the start call",
                       [] {
                           Start("urgent", 20);
                           Log("main");
                       },
                       "urgent main"},
        SchedulingCase{"less urgent threads wait until main blocks, then run in start order",
                       [] {
                           // Both stand behind main at 32, so starting them only makes them ready.
                           // Main's wait for the blank is what lets them run.
                           Start("first", 40);
                           Start("second", 40);
                           Log("main");
                           sceDisplayWaitVblankStart();
                           Log("main-again");
                       },
                       "main first second main-again"},
        SchedulingCase{"equals run in order of becoming ready",
                       [] {
                           // An equal priority does not displace the running thread: main logs
                           // first, and a and b get their turns, in start order, only when the
                           // delay blocks it.
                           Start("a", 32);
                           Start("b", 32);
                           Log("main");
                           sceKernelDelayThread(1000);
                       },
                       "main a b"},
        SchedulingCase{"a vertical blank wakes its waiters by priority, then first come first served",
                       [] {
                           // Each of the three is more urgent than main and runs at once up to its
                           // wait, so they queue as low, high, low2, then main. At the blank 20
                           // goes first, the two at 30 keep their queue order, and main at 32
                           // comes last.
                           Start("low", 30, WaitsForVblank);
                           Start("high", 20, WaitsForVblank);
                           Start("low2", 30, WaitsForVblank);
                           sceDisplayWaitVblankStart();
                           Log("main");
                       },
                       "high low low2 main"},
        SchedulingCase{"a thread that starts a more urgent one is set aside until it blocks",
                       [] {
                           Start("spawner", 20, Spawner);
                           Log("main");
                       },
                       "spawner inner spawner-after main"},
        SchedulingCase{"a delay ends after the time asked, not before",
                       [] {
                           // Only whole blanks are counted: 29.97 gives 29, while a delay
                           // stretched to the next blank would give 30.
                           unsigned before = sceDisplayGetVcount();
                           sceKernelDelayThread(500000);  // 0.5 s: 29.97 blanks
                           Log(std::to_string(sceDisplayGetVcount() - before));
                       },
                       "29"}),
    [](const testing::TestParamInfo<SchedulingCase>& param) { return "Case" + std::to_string(param.index); });

// The argument block is copied when the thread starts.
int ReadsArgs(SceSize size, void* argp) {
    // The size the thread receives is part of the check: "abc" and its closing zero make 4.
    Log(std::to_string(size) + ":" + static_cast<const char*>(argp));
    return 0;
}

TEST(Kernel, ArgumentBlockIsCopied) {
    gLog.clear();
    console::RunOnConsole([] {
        char block[] = "abc";
        SceUID id = sceKernelCreateThread("reader", ReadsArgs, 40, 0x1000, 0, nullptr);
        sceKernelStartThread(id, sizeof block, block);
        block[0] = 'X';  // the reader runs only after main blocks
        sceDisplayWaitVblankStart();
    });
    EXPECT_EQ(Joined(), "4:abc");
}

TEST(Kernel, RefusesBadThreads) {
    console::RunOnConsole([] {
        // Valid priorities lie between these two refused values, 0 and 200. Errors come back as
        // negative numbers, in place of an id or the 0 of success.
        EXPECT_LT(sceKernelCreateThread("x", Named, 0, 0x1000, 0, nullptr), 0);
        EXPECT_LT(sceKernelCreateThread("x", Named, 200, 0x1000, 0, nullptr), 0);
        EXPECT_LT(sceKernelCreateThread("x", nullptr, 32, 0x1000, 0, nullptr), 0);
        EXPECT_LT(sceKernelStartThread(12345, 0, nullptr), 0);
        // At 40 this thread is still waiting for its first turn when the second start is tried, so
        // the refusal covers a thread that is ready, not just one that has ended.
        SceUID id = Start("once", 40);
        EXPECT_LT(sceKernelStartThread(id, 0, nullptr), 0) << "a started thread cannot start again";
        EXPECT_LT(sceKernelDeleteThread(12345), 0);
    });
}

//----------------------------------------------------------------------------------
// Callbacks: delivered to the creating thread, only while it sleeps in the CB mode.

int gCallbackRuns = 0;
bool gOnSleeper = false;
thread_local bool tIsSleeper = false;

int CountingCallback(int, int, void*) {
    gCallbackRuns++;
    gOnSleeper = tIsSleeper;
    return 0;
}

// Creates the callback itself, since main would otherwise be the thread it is delivered to. After
// a callback has run the thread stays in its sleep, ready for another.
int SleeperCB(SceSize, void*) {
    tIsSleeper = true;
    int cb = sceKernelCreateCallback("Exit Callback", CountingCallback, nullptr);
    sceKernelRegisterExitCallback(cb);
    sceKernelSleepThreadCB();
    return 0;
}

// Differs from SleeperCB in the kind of sleep, so a count that stays at zero is down to that.
int SleeperPlain(SceSize, void*) {
    int cb = sceKernelCreateCallback("Exit Callback", CountingCallback, nullptr);
    sceKernelRegisterExitCallback(cb);
    sceKernelSleepThread();
    return 0;
}

TEST(Kernel, CallbackRunsOnItsSleepingThreadInCallbackSleep) {
    gCallbackRuns = 0;
    gOnSleeper = false;
    console::RunOnConsole([] {
        // At 17 the sleeper runs before Start returns, so its callback is registered by the time
        // main makes the request.
        Start("update_thread", 17, SleeperCB);
        EXPECT_TRUE(console::RequestExitCallback());
        EXPECT_EQ(gCallbackRuns, 0) << "nothing runs before a platform call";
        console::YieldPoint();
        EXPECT_EQ(gCallbackRuns, 1) << "the more urgent sleeper runs its callback at the next platform call";
        EXPECT_TRUE(gOnSleeper);
        EXPECT_TRUE(console::RequestExitCallback());
        sceDisplayWaitVblankStart();
        EXPECT_EQ(gCallbackRuns, 2) << "it sleeps again and takes the next one";
    });
}

TEST(Kernel, CallbackWaitsWhileItsThreadSleepsWithoutCallbacks) {
    gCallbackRuns = 0;
    console::RunOnConsole([] {
        Start("plain", 17, SleeperPlain);
        // True says that a callback is registered, not that it has run or will run soon.
        EXPECT_TRUE(console::RequestExitCallback());
        for (int i = 0; i < 10; i++) sceDisplayWaitVblankStart();
        EXPECT_EQ(gCallbackRuns, 0);
    });
}

TEST(Kernel, NoExitCallbackRegistered) {
    // Registrations belong to one console run: those made by the tests above do not count here.
    console::RunOnConsole([] { EXPECT_FALSE(console::RequestExitCallback()); });
}

int ExitingCallback(int, int, void*) {
    sceKernelExitGame();
}

int ExitSleeper(SceSize, void*) {
    sceKernelRegisterExitCallback(sceKernelCreateCallback("Exit Callback", ExitingCallback, nullptr));
    sceKernelSleepThreadCB();
    return 0;
}

TEST(Kernel, ExitCallbackEndsTheConsoleWithStatusZero) {
    console::Options options;
    options.tracePath = testing::TempDir() + "exit.trace";
    bool mainWentOn = false;
    int status = console::RunOnConsole(
        [&] {
            Start("update_thread", 17, ExitSleeper);
            for (int i = 0; i < 3; i++) sceDisplayWaitVblankStart();
            console::RequestExitCallback();
            // Main's fourth wait lets the sleeper at 17 in. Its callback exits before another
            // blank passes, hence "exit 3" in the trace after three blanks waited.
            sceDisplayWaitVblankStart();
            mainWentOn = true;  // never: the exit ends main where it stands
        },
        options);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(mainWentOn);
    EXPECT_NE(support::ReadFile(options.tracePath).find("exit 3\n"), std::string::npos);
}

//----------------------------------------------------------------------------------
// The clock

TEST(Clock, MaxFramesEndsAfterThatManyBlanksAndTracesAreIdentical) {
    std::string traces[2];
    for (int run = 0; run < 2; run++) {
        console::Options options;
        options.maxFrames = 50;
        // A file for each run, so the second trace does not overwrite the first.
        options.tracePath = testing::TempDir() + "clock" + std::to_string(run) + ".trace";
        int status = console::RunOnConsole(
            [] {
                Start("waiter", 20, WaitsForVblank);
                // Never returns by itself, so the frame limit is what ends the run, and it does so
                // with status 0.
                for (;;) sceDisplayWaitVblankStart();
            },
            options);
        EXPECT_EQ(status, 0);
        traces[run] = support::ReadFile(options.tracePath);
    }
    EXPECT_EQ(traces[0], traces[1]);
    size_t blanks = 0;
    // Counts the blanks by their trace entries, stepping one character past each match. The line
    // end in the check for "vblank 50" keeps a longer number from matching.
    for (size_t p = traces[0].find("vblank "); p != std::string::npos; p = traces[0].find("vblank ", p + 1)) blanks++;
    EXPECT_EQ(blanks, 50u);
    EXPECT_NE(traces[0].find("vblank 50\n"), std::string::npos);
}

// Every console thread is a fiber on one host thread, the console's processor; a run
// holds at most three host threads (the caller, the processor, and a back-end's own).
pid_t gHostThread[2];
int SleepsForever(SceSize, void*) { return sceKernelSleepThread(); }
int RecordsHostThread(SceSize, void*) {
    gHostThread[1] = gettid();
    return 0;
}

// Linux keeps one entry here for each thread of the process, so the count takes in the caller and
// any helper threads too.
size_t HostThreadsNow() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) count++;
    return count;
}

TEST(Kernel, ConsoleThreadsAreFibersOnOneHostThread) {
    size_t hostThreads = 0;
    console::RunOnConsole([&] {
        gHostThread[0] = gettid();
        // At 20 it records its host thread inside the start call, before main goes on.
        sceKernelStartThread(sceKernelCreateThread("other", RecordsHostThread, 20, 0x1000, 0, nullptr), 0, nullptr);
        for (int i = 0; i < 4; i++)
            sceKernelStartThread(sceKernelCreateThread("sleeper", SleepsForever, 40, 0x1000, 0, nullptr), 0, nullptr);
        // Lets the four sleepers at 40 run and fall asleep, so they are all alive when the threads
        // are counted. With a host thread each, the count would be at least 6: the caller, main
        // and these four.
        sceDisplayWaitVblankStart();
        hostThreads = HostThreadsNow();
    });
    EXPECT_EQ(gHostThread[0], gHostThread[1]);
    EXPECT_NE(gHostThread[0], gettid()) << "the caller's thread waits; the processor runs the console";
    EXPECT_LE(hostThreads, 3u);
}

// When the console ends, a thread that still waits is unwound: what lives on its
// stack is destroyed, as it would be when its function returned.
struct Guard {
    // Not owned: the counter must outlive the console run, as the guards are destroyed while it
    // ends.
    int* destroyed;
    ~Guard() { ++*destroyed; }
};
int gDestroyed = 0;
int SleepsWithAGuard(SceSize, void*) {
    Guard guard{&gDestroyed};
    return sceKernelSleepThread();
}

TEST(Kernel, EndingTheConsoleUnwindsEveryWaitingThread) {
    gDestroyed = 0;
    int status = console::RunOnConsole([] {
        Guard guard{&gDestroyed};
        // At 20 each thread builds its guard and falls asleep before the next is started. Three
        // guards and main's own make the 4 expected below.
        for (int i = 0; i < 3; i++)
            sceKernelStartThread(sceKernelCreateThread("guarded", SleepsWithAGuard, 20, 0x1000, 0, nullptr), 0, nullptr);
        sceKernelExitGame();  // ends the console from this thread, mid-function
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gDestroyed, 4);
}

TEST(Clock, TwoConsoleRunsInOneProcessStartAfresh) {
    for (int run = 0; run < 2; run++) {
        // A value no fresh run gives, so the check also fails if the program never ran.
        unsigned seen = 99;
        console::RunOnConsole([&] {
            seen = sceDisplayGetVcount();
            // Moves the count on from 0, so a clock carried over into the second run would show.
            sceDisplayWaitVblankStart();
        });
        EXPECT_EQ(seen, 0u);
    }
}

}  // namespace
