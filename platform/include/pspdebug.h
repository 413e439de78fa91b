// SPDX-License-Identifier: GPL-2.0-or-later
// The debug screen: text in 8x8 glyphs, white on black, written into the start of
// video memory. Everything printed is also echoed to standard error and the trace.
#pragma once

void pspDebugScreenInit(void);
void pspDebugScreenPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void pspDebugScreenSetXY(int x, int y);
int pspDebugScreenGetX(void);
int pspDebugScreenGetY(void);

// The font: 256 glyphs of 8 bytes, one byte per row from the top, bit 0x80 leftmost.
extern const unsigned char msx[2048];
