// SPDX-License-Identifier: GPL-2.0-or-later
// Key repeat through Xlib's keyboard extension (see key_repeat.h); kept apart from the
// tests, whose names X's headers would clash with.
#include "key_repeat.h"

#include <X11/XKBlib.h>

namespace window_test {

bool SetKeyRepeat(unsigned delay, unsigned interval) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool set = XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delay, interval);
    unsigned readDelay = 0, readInterval = 0;
    set = set && XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &readDelay, &readInterval) && readDelay == delay &&
          readInterval == interval;
    XCloseDisplay(display);
    return set;
}

}  // namespace window_test
