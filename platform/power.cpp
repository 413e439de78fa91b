// SPDX-License-Identifier: GPL-2.0-or-later
// The processor's clock rates: a request within the console's ranges is accepted, but
// the host runs at its own speed, so nothing keeps or reads the rates.
#include "kernel.h"
#include "psppower.h"

int scePowerSetClockFrequency(int pllfreq, int cpufreq, int busfreq) {
    console::kernel::Lock lock = console::kernel::Enter();
    if (pllfreq < 19 || pllfreq > 333 || cpufreq < 1 || cpufreq > 333 || busfreq < 1 || busfreq > 167) return -1;
    return 0;
}
