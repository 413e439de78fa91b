// SPDX-License-Identifier: GPL-2.0-or-later
// The display: shows a frame buffer in video memory at every vertical blank.
#pragma once
#include "psptypes.h"

// The screen: 480 x 272 visible pixels, shown from frame buffers whose lines hold 512.
enum PspDisplaySize {
    PSP_SCREEN_WIDTH = 480,
    PSP_SCREEN_HEIGHT = 272,
    PSP_SCREEN_LINE = 512,
};

enum PspDisplayPixelFormats {
    PSP_DISPLAY_PIXEL_FORMAT_565 = 0,
    PSP_DISPLAY_PIXEL_FORMAT_5551 = 1,
    PSP_DISPLAY_PIXEL_FORMAT_4444 = 2,
    PSP_DISPLAY_PIXEL_FORMAT_8888 = 3,
};

enum PspDisplaySetBufSync {
    PSP_DISPLAY_SETBUF_IMMEDIATE = 0,
    PSP_DISPLAY_SETBUF_NEXTFRAME = 1,
};

// Returns when the next vertical blank begins (60000/1001 per second).
int sceDisplayWaitVblankStart(void);
// Shows topaddr (inside video memory; null blanks the screen) from the next blank.
int sceDisplaySetFrameBuf(void* topaddr, int bufferwidth, int pixelformat, int sync);
int sceDisplaySetMode(int mode, int width, int height);
// Vertical blanks since start-up.
unsigned int sceDisplayGetVcount(void);
