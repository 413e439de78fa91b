// SPDX-License-Identifier: GPL-2.0-or-later
// Clock rates: a request within the console's ranges is accepted (0), any other refused
// (-1); the host runs at its own speed whatever they are.
#pragma once

int scePowerSetClockFrequency(int pllfreq, int cpufreq, int busfreq);
