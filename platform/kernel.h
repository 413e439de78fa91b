// SPDX-License-Identifier: GPL-2.0-or-later
// The kernel's inside view for the console's devices: the kernel lock and wait queues
// (the clock's events reach the devices through devices.h, one call an event). Device
// calls take the lock, change their state and may block the calling console thread
// until an event of the clock wakes it.
#pragma once
#include <deque>
#include <mutex>

#include "console.h"

namespace console::kernel {

struct Thread;

// Threads blocked on one condition, woken first come first served.
struct WaitQueue {
    std::deque<Thread*> waiters;
};

using Lock = std::unique_lock<std::mutex>;

// Enters a platform call: takes the lock (the one lock that orders every hand-over and
// every device's state) and lets a more urgent ready thread run first.
Lock Enter();

// Blocks the calling console thread on q (or on nothing: a sleep only a callback or
// the end of the console ends) and hands the processor to the next thread. Returns
// with the lock held once woken and holding the processor again. A thread that
// is not a console thread must not block.
void Block(Lock& lock, WaitQueue* q);
// Blocks the calling console thread until console time reaches wakeAt.
void BlockUntil(Lock& lock, Ticks wakeAt);

// Wake the waiters of q (lock held). They run once the processor is theirs.
void WakeAll(WaitQueue& q);

// Console time now (lock held).
Ticks NowLocked();

// The threads that wait for the next vertical blank (the display's wait and the
// controller's read), woken together after each blank, first come first served.
WaitQueue& BlankWaiters();

}  // namespace console::kernel
