// SPDX-License-Identifier: GPL-2.0-or-later
// The X server's own key repeat, set for a test's server so that whether a held key
// has repeated before it is let go is certain rather than a race.
#pragma once

namespace window_test {

// Sets the key repeat of the X server that DISPLAY names: a held key repeats after
// `delay` milliseconds, then every `interval`. False when the server cannot be reached
// or has no keyboard extension.
bool SetKeyRepeat(unsigned delay, unsigned interval);

}  // namespace window_test
