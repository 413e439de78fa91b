// SPDX-License-Identifier: GPL-2.0-or-later
// The processor in turns (StartConsole, ProcessorTurn, FinishConsole: how the browser
// drives it from its own event loop) runs the console exactly as the processor's own
// host thread does: the same threads at the same console times, the same trace and
// exit status, however long or short the turns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console.h"
#include "host/backend.h"
#include "pspdisplay.h"
#include "pspkernel.h"
#include "test_files.h"

namespace {

std::vector<std::string> gLog;

void Log(const char* who) {
    gLog.push_back(std::string(who) + "@" + std::to_string(console::Now()) + "/" +
                   std::to_string(console::VblankCount()));
}

int Ticker(SceSize, void* argp) {
    for (int i = 0; i < 6; i++) {
        sceDisplayWaitVblankStart();
        Log(static_cast<const char*>(argp));
    }
    return 0;
}

int Sleeper(SceSize, void*) {
    for (int i = 0; i < 5; i++) {
        sceKernelDelayThread(7000 + 3000 * i);
        Log("sleeper");
    }
    sceKernelExitThread(0);
    return 0;
}

void Begin(const char* name, int priority, SceKernelThreadEntry entry) {
    SceUID id = sceKernelCreateThread(name, entry, priority, 0x1000, 0, nullptr);
    sceKernelStartThread(id, SceSize(std::strlen(name) + 1), const_cast<char*>(name));
}

// user_main: threads more and less urgent than itself, blanks, delays; ends with 7.
int Program(int, char**) {
    Begin("urgent", 20, Ticker);
    Begin("sleeper", 40, Sleeper);
    Begin("idle", 60, Ticker);
    for (int i = 0; i < 10; i++) {
        sceDisplayWaitVblankStart();
        Log("main");
        if (i == 4) sceKernelDelayThread(25000);
    }
    return 7;
}

struct Outcome {
    std::vector<std::string> log;
    std::string trace;
    int status = -1;
};

// turn < 0: the processor on its own host thread (RunConsole); else turns that each
// let the virtual clock move on by at most `turn` ticks past the next event.
Outcome RunWith(console::Ticks turn) {
    std::string trace = std::filesystem::temp_directory_path() / ("tw-turn-" + std::to_string(getpid()) + ".trace");
    console::Options options;
    options.headless = true;
    options.tracePath = trace;
    options.maxFrames = 40;  // past the program's end: it ends by returning
    const console::Backend* backend = console::HeadlessBackend();
    gLog.clear();
    char name[] = "turns";
    char* argv[] = {name, nullptr};
    Outcome run;
    if (turn < 0) {
        run.status = console::RunConsole(options, backend, Program, 1, argv);
    } else {
        EXPECT_EQ(console::StartConsole(options, backend, Program, 1, argv), 0) << "the outputs and the back-end open";
        console::Ticks until = 0;
        for (int turns = 0;; turns++) {
            console::Ticks next = console::ProcessorTurn(until);
            if (next < 0) break;
            EXPECT_GT(next, until) << "a turn stops only before an event past its end";
            if (turns == 100000) {  // far more than the run's events: the turns go nowhere
                ADD_FAILURE() << "the console does not end";
                console::Shutdown(1);
            }
            until = turn == LLONG_MAX ? LLONG_MAX : next + turn;
        }
        run.status = console::FinishConsole();
    }
    run.log = gLog;
    run.trace = support::ReadFile(trace);
    std::remove(trace.c_str());
    return run;
}

TEST(ProcessorTurns, RunTheConsoleAsItsOwnThreadDoes) {
    const Outcome whole = RunWith(-1);
    ASSERT_EQ(whole.status, 7);
    ASSERT_EQ(whole.log.size(), 6u + 5u + 6u + 10u) << "every thread ran to its end";
    ASSERT_NE(whole.trace.find("vblank 10"), std::string::npos);
    const console::Ticks turns[] = {0, 1, console::kVblankTicks / 3, 5 * console::kVblankTicks, LLONG_MAX};
    for (console::Ticks turn : turns) {
        SCOPED_TRACE(testing::Message() << "turns of " << turn << " ticks");
        const Outcome stepped = RunWith(turn);
        EXPECT_EQ(stepped.status, whole.status);
        EXPECT_EQ(stepped.log, whole.log);
        EXPECT_EQ(stepped.trace, whole.trace);
    }
}

// On the wall clock, driven as the page drives it (a turn when the returned time has
// come): the audio periods wake nobody. Taken on time or late (the window), each comes
// at a blank's wake-up; taken ahead (the page), each comes in the turn of the blank
// before it is due, once the threads that blank woke have run (so it holds what they
// played), and the back-end hears how far ahead: at most up to the next blank.
// Counted over the turns that began on time: a turn the host woke late (a busy
// machine) may find the next blank due too, whatever the console asked for, so those
// say nothing of what the console asks.
struct AudioTurns {
    int periods = 0;        // audio periods the back-end got
    int withoutBlank = 0;   // ... in a turn in which no blank came
    int ahead = 0;          // ... ahead of their time
    int aheadOfThreads = 0; // ... ahead, before the thread woken by the blank had run
    int aheadMost = 0;      // the most pairs ahead
    int uncovered = 0;      // turns after which the periods taken end before the next wake-up
    // Blanks a turn took, by whether the blanks could wait (SetBlankLag): turns counted.
    std::vector<int> blanksLagging, blanksOnTime;
};
// How late a turn may begin and still count: a quarter of a blank.
constexpr console::Ticks kOnTime = console::kVblankTicks / 4;

bool gInTurn = false;
int gPeriodsThisTurn = 0;
// The end of the last period taken as far as the host can tell, on the host's steady
// clock in ticks (the back-end is called with the kernel's lock held: no Now() there).
console::Ticks gCovered = 0;
console::Ticks SteadyTicks() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return ns.count() / 1000 * console::kTicksPerMicrosecond;
}
uint64_t gBlankSeen = 0;  // the last blank the program's thread saw
std::set<uint64_t> gWokenAt;  // the blanks the program's thread woke at
// Blanks at which a period was taken ahead while the thread had not yet seen them: a
// fault if the thread then woke at that blank (it was ready and had not run). A host
// that stalls the thread for a whole blank in its frame makes it miss one, which woke
// nobody; those say nothing.
std::vector<uint64_t> gUnseenAt;
AudioTurns gSeen;

int Blanks(int, char**) {
    for (int i = 0; i < 30; i++) {
        sceDisplayWaitVblankStart();
        gBlankSeen = console::VblankCount();
        gWokenAt.insert(gBlankSeen);
    }
    return 0;
}

// `lag`: how many blanks' time the blanks may wait, until the program's thread has
// seen `lagBlanks` blanks; then none. `speed`: the game speed in per cent.
AudioTurns TurnsOnTheWallClock(bool audioAhead, int lag = 0, uint64_t lagBlanks = 0, int speed = 100) {
    static console::Backend backend;
    backend = *console::HeadlessBackend();
    backend.realClock = true;
    backend.audioAhead = audioAhead;
    backend.audioQueued = [] { return -1; };
    backend.audio = [](const int16_t*, int count, int ahead) {
        gCovered = std::max(gCovered, SteadyTicks() + (std::max(ahead, 0) + count) * console::kPairTicks);
        if (!gInTurn) return;
        gPeriodsThisTurn++;
        if (ahead <= 0) return;
        gSeen.ahead++;
        if (gBlankSeen != console::VblankCount()) gUnseenAt.push_back(console::VblankCount());
        gSeen.aheadMost = std::max(gSeen.aheadMost, ahead);
    };
    console::Options options;
    options.headless = true;
    char name[] = "turns";
    char* argv[] = {name, nullptr};
    gSeen = AudioTurns();
    gBlankSeen = 0;
    gCovered = 0;
    gWokenAt.clear();
    gUnseenAt.clear();
    EXPECT_EQ(console::StartConsole(options, &backend, Blanks, 1, argv), 0);
    console::SetGameSpeed(speed);
    console::SetBlankLag(lag);
    bool lagging = lag > 0;
    console::Ticks asked = -1;  // when the last turn asked for the next
    for (;;) {
        uint64_t blanks = console::VblankCount();
        if (lagging && blanks >= lagBlanks) {
            console::SetBlankLag(0);
            lagging = false;
            asked = -1;  // the wake-up was asked for with the lag
        }
        // (The first turn, the start, is no blank's: it takes the first period, due then.)
        const bool onTime = asked >= 0 && console::Now() - asked <= kOnTime;
        gInTurn = true;
        gPeriodsThisTurn = 0;
        console::Ticks next = console::ProcessorTurn(LLONG_MAX);
        gInTurn = false;
        if (onTime) {
            gSeen.periods += gPeriodsThisTurn;
            if (gPeriodsThisTurn > 0 && console::VblankCount() == blanks) gSeen.withoutBlank += gPeriodsThisTurn;
            if (next >= 0) (lagging ? gSeen.blanksLagging : gSeen.blanksOnTime).push_back(int(console::VblankCount() - blanks));
        }
        if (next < 0) break;
        if (audioAhead && gCovered + (console::Now() - SteadyTicks()) < next) gSeen.uncovered++;
        asked = next;
        // As the page plans its next turn: from now, for as long as the console asks.
        std::this_thread::sleep_for(std::chrono::microseconds((next - console::Now()) / console::kTicksPerMicrosecond));
    }
    EXPECT_EQ(console::FinishConsole(), 0);
    for (uint64_t blank : gUnseenAt) gSeen.aheadOfThreads += int(gWokenAt.count(blank));
    return gSeen;
}

TEST(ProcessorTurns, OnTheWallClockTheAudioPeriodsComeInTheBlanksTurnsAheadOnlyWhenTheBackEndAsks) {
    // Half a second of console time has some 21 periods.
    const AudioTurns ahead = TurnsOnTheWallClock(true);
    ASSERT_GE(ahead.periods, 5) << "too few turns began on time to tell";
    EXPECT_EQ(ahead.withoutBlank, 0) << "no turn of their own";
    EXPECT_GE(ahead.ahead * 2, ahead.periods) << "most are taken ahead of their time";
    EXPECT_EQ(ahead.aheadOfThreads, 0) << "taken once the thread the blank woke has run";
    EXPECT_EQ(ahead.uncovered, 0) << "the sound is taken up to the next wake-up, every turn";
    EXPECT_GT(ahead.aheadMost, 0);
    EXPECT_LE(ahead.aheadMost, int(console::kVblankTicks / console::kPairTicks)) << "at most up to the next blank";
    const AudioTurns onTime = TurnsOnTheWallClock(false);
    ASSERT_GE(onTime.periods, 5) << "too few turns began on time to tell";
    EXPECT_EQ(onTime.withoutBlank, 0) << "periods wait for the next blank's wake-up";
    EXPECT_EQ(onTime.ahead, 0) << "never ahead";
}

// A host whose wake-ups cost lets the blanks wait two blanks past their time: each turn
// takes three blanks, the audio periods up to the next wake-up come ahead in it (the
// sound plays on between the turns), and with the lag taken back each turn takes one
// blank again.
TEST(ProcessorTurns, BlanksThatMayWaitComeThreeATurnWithTheAudioPeriodsAheadOfThem) {
    for (int speed : {100, 75, 50}) {  // the wait counts in blanks of the game speed
        SCOPED_TRACE(testing::Message() << "at " << speed << " %");
        const console::Ticks blank = console::kVblankTicks * 100 / speed;
        const AudioTurns run = TurnsOnTheWallClock(true, 2, 18, speed);
        ASSERT_GE(run.blanksLagging.size(), 2u) << "too few turns began on time to tell";
        for (int blanks : run.blanksLagging) EXPECT_EQ(blanks, 3) << "the blank due and the two after it";
        ASSERT_GE(run.blanksOnTime.size(), 2u) << "too few turns began on time to tell";
        for (int blanks : run.blanksOnTime) EXPECT_EQ(blanks, 1) << "one blank a turn without the lag";
        EXPECT_EQ(run.withoutBlank, 0) << "no turn of their own";
        EXPECT_EQ(run.uncovered, 0) << "the sound is taken up to the next wake-up, every turn";
        EXPECT_EQ(run.aheadOfThreads, 0) << "taken once the thread the blank woke has run";
        EXPECT_GT(run.aheadMost, int(blank / console::kPairTicks)) << "beyond the next blank";
        EXPECT_LE(run.aheadMost, int(3 * blank / console::kPairTicks)) << "at most up to the next wake-up";
    }
}

}  // namespace
