// SPDX-License-Identifier: GPL-2.0-or-later
// Leaving from outside the game (a signal, the window's close or its leave dialog):
// the console takes the request at its next vertical blank as HOME confirmed, through
// the program's exit callback, or ends at once with status 0 when it has none.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "console.h"
#include "leave.h"
#include "pspdisplay.h"
#include "pspkernel.h"

namespace {

int gCallbackRuns = 0;

int LeavingCallback(int, int, void*) {
    gCallbackRuns++;
    sceKernelExitGame();
    return 0;
}

int CallbackThread(SceSize, void*) {
    sceKernelRegisterExitCallback(sceKernelCreateCallback("Exit Callback", LeavingCallback, nullptr));
    sceKernelSleepThreadCB();
    return 0;
}

struct LeaveCase {
    const char* name;
    bool callback;  // the program registered an exit callback
};

class LeaveRequest : public testing::TestWithParam<LeaveCase> {};

TEST_P(LeaveRequest, IsTakenAtTheNextVerticalBlank) {
    const LeaveCase c = GetParam();
    gCallbackRuns = 0;
    unsigned requestedAt = 0, lastBlank = 0;
    bool wentOn = false;
    int status = console::RunOnConsole([&] {
        if (c.callback) {
            SceUID thread = sceKernelCreateThread("update_thread", CallbackThread, 17, 0x1000, 0, nullptr);
            sceKernelStartThread(thread, 0, nullptr);
        }
        for (int i = 0; i < 10; i++) sceDisplayWaitVblankStart();
        requestedAt = sceDisplayGetVcount();
        console::leave::Request();
        for (int i = 0; i < 100; i++) {
            lastBlank = sceDisplayGetVcount();
            sceDisplayWaitVblankStart();
        }
        wentOn = true;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(wentOn) << "the program was ended";
    EXPECT_EQ(gCallbackRuns, c.callback ? 1 : 0);
    EXPECT_EQ(lastBlank, requestedAt) << "ended at the first vertical blank after the request";
}

INSTANTIATE_TEST_SUITE_P(Leave, LeaveRequest,
                         testing::Values(LeaveCase{"WithExitCallback", true}, LeaveCase{"WithoutExitCallback", false}),
                         [](const testing::TestParamInfo<LeaveCase>& p) { return std::string(p.param.name); });

// Two requests (SIGINT then SIGTERM, say) that both come before the watchdog starts
// watching are still two: the second ends the process at once instead of the grace
// period running out.
TEST(Watchdog, TwoRequestsBeforeTheWatchBeginsEndTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no console has run
    EXPECT_EXIT(
        {
            console::leave::Install();
            console::leave::Request();
            console::leave::Request();
            console::leave::WatchUntilEnded();
        },
        testing::ExitedWithCode(0), "asked again to leave");
}

// A leave asked for after a play-again (a TERM, the close button, Quit) ends the
// process: the play-again is called off.
TEST(PlayAgain, ALeaveAskedForAfterItCallsItOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            console::leave::RequestPlayAgain();
            const bool asked = console::leave::PlayAgainRequested();
            console::leave::Request();
            _exit(asked && !console::leave::PlayAgainRequested() && console::leave::Requested() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A program run afresh to play again starts with SIGINT and SIGTERM blocked, one
// perhaps waiting since the run before ended: it is taken as a leave once the handlers
// are in place.
TEST(PlayAgain, ASignalKeptForTheNewRunIsTakenAtItsStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sigset_t leaving;
            sigemptyset(&leaving);
            sigaddset(&leaving, SIGTERM);
            sigprocmask(SIG_BLOCK, &leaving, nullptr);
            raise(SIGTERM);  // waits, blocked
            const bool before = console::leave::Requested();
            console::leave::Install();
            _exit(!before && console::leave::Requested() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
