// SPDX-License-Identifier: GPL-2.0-or-later
// Leaving from outside the game. SIGINT, SIGTERM, the window's close button and its
// leave dialog ask the console to leave as HOME confirmed does; the console takes the
// request at its next vertical blank (devices::OnVblank). A watchdog ends the process
// itself, after closing the outputs, when the console has not ended a few seconds
// after a request (it may be stuck in a host call, on a hung network file system say),
// or at once on a second request.
#pragma once

namespace console::leave {

// For the process's start-up, once, before anything else runs: the handlers of SIGINT
// and SIGTERM, SIGPIPE and SIGXFSZ ignored (a write to a pipe nobody reads, or past
// the file size limit, is then a write error of that output), and the watchdog armed.
void Install();
// Asks the console to leave, and the process to end: a play-again asked for before is
// called off. Any thread, and safe in a signal handler.
void Request();
// At each vertical blank: true once for the requests made since the last call.
bool Take();
// Asks the console to leave as Request does, and the process to play again once it has:
// the desktop's main runs the program afresh (the console's power cycle).
void RequestPlayAgain();
// True once a request to leave was made (in this process).
bool Requested();
// True once RequestPlayAgain was called.
bool PlayAgainRequested();

// The watchdog, on a host thread that has nothing else to do while the console runs
// (the headless back-end's run, a thread of the window's): returns once the console has
// ended. After Install it also ends the process when the console does not end in time
// after a request; without Install (tests that boot consoles) it only waits.
void WatchUntilEnded();
// Wakes WatchUntilEnded to see that the console is ending (the back-end's `ending`).
void WakeWatch();

}  // namespace console::leave
