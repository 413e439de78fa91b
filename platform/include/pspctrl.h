// SPDX-License-Identifier: GPL-2.0-or-later
// The controller: sampled once per vertical blank.
#pragma once
#include "psptypes.h"

enum PspCtrlButtons {
    PSP_CTRL_SELECT = 0x000001,
    PSP_CTRL_START = 0x000008,
    PSP_CTRL_UP = 0x000010,
    PSP_CTRL_RIGHT = 0x000020,
    PSP_CTRL_DOWN = 0x000040,
    PSP_CTRL_LEFT = 0x000080,
    PSP_CTRL_LTRIGGER = 0x000100,
    PSP_CTRL_RTRIGGER = 0x000200,
    PSP_CTRL_TRIANGLE = 0x001000,
    PSP_CTRL_CIRCLE = 0x002000,
    PSP_CTRL_CROSS = 0x004000,
    PSP_CTRL_SQUARE = 0x008000,
    PSP_CTRL_HOME = 0x010000,
};

struct SceCtrlData {
    unsigned int TimeStamp;  // microseconds of console time at the sample
    unsigned int Buttons;    // PspCtrlButtons held
    unsigned char Lx;        // analogue stick, 128 at rest
    unsigned char Ly;
    unsigned char Rsrv[6];
};

// Waits for the next sample and fills count records with it; returns count.
int sceCtrlReadBufferPositive(SceCtrlData* pad_data, int count);
