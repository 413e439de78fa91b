// SPDX-License-Identifier: GPL-2.0-or-later
// MikMod's output driver onto the audio channel library: MikMod's software mixer
// fills channel 0. Rests on MikMod 3.3 (its VC_* software mixer) and pspaudiolib.h.
#pragma once
#include <mikmod.h>

// Register it with MikMod_RegisterDriver before MikMod_RegisterAllDrivers, so that
// MikMod_Init picks it ahead of the desktop's own drivers.
extern MDRIVER drv_pspaudio;
