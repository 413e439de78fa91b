// SPDX-License-Identifier: GPL-2.0-or-later
// The recent messages: a short list under a lock of its own, so that a report from any
// thread (the kernel's lock held or not) never waits on more than a copy.
#include "messages.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace console::messages {
namespace {

struct Line {
    std::string text;
    Clock::time_point posted;
};

std::mutex gMutex;
std::deque<Line> gLines;
std::atomic<void (*)()> gListener{nullptr};
Clock::duration gShown = kShown;

void DropExpired(Clock::time_point now) {
    while (!gLines.empty() && now - gLines.front().posted >= gShown) gLines.pop_front();
}

}  // namespace

void Post(const std::string& line, Clock::time_point now) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gLines.push_back({line, now});
        while (gLines.size() > kKept) gLines.pop_front();
    }
    if (void (*listener)() = gListener.load()) listener();
}

std::vector<std::string> Current(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(gMutex);
    DropExpired(now);
    std::vector<std::string> lines;
    for (const Line& line : gLines) lines.push_back(line.text);
    return lines;
}

Clock::time_point NextExpiry(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(gMutex);
    DropExpired(now);
    return gLines.empty() ? Clock::time_point::max() : gLines.front().posted + gShown;
}

void SetShownFor(std::chrono::milliseconds shown) {
    std::lock_guard<std::mutex> lock(gMutex);
    gShown = shown;
}

void SetListener(void (*listener)()) { gListener.store(listener); }

}  // namespace console::messages
