// SPDX-License-Identifier: GPL-2.0-or-later
// What the platform tells the player (Report's lines: a file that did not load and from
// which folder, a screenshot saved, a pad connected, no sound device...), kept for a few
// seconds so a window can show them over the picture as well as on standard error.
#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace console::messages {

using Clock = std::chrono::steady_clock;
// How long a message stays on show unless set otherwise.
constexpr auto kShown = std::chrono::seconds(4);
// Sets how long messages stay on show (the player's setting). Any thread.
void SetShownFor(std::chrono::milliseconds shown);
// At most this many are kept; an older one gives way to a newer.
constexpr size_t kKept = 4;

// Keeps one line. Any thread; calls the listener (outside the module's lock).
void Post(const std::string& line, Clock::time_point now = Clock::now());
// The lines posted less than the time on show (SetShownFor; kShown by default) before
// `now`, oldest first.
std::vector<std::string> Current(Clock::time_point now = Clock::now());
// When the oldest line on show goes, or Clock::time_point::max() with none on show.
Clock::time_point NextExpiry(Clock::time_point now = Clock::now());
// Called after every Post (a window wakes its event loop); null: none. Any thread.
void SetListener(void (*listener)());

}  // namespace console::messages
