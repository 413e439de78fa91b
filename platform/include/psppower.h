// SPDX-License-Identifier: GPL-2.0-or-later
// Clock rates: accepted and remembered; the host runs at its own speed.
#pragma once

int scePowerSetClockFrequency(int pllfreq, int cpufreq, int busfreq);
