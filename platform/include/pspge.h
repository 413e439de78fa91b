// SPDX-License-Identifier: GPL-2.0-or-later
// Video memory: 2 MiB that the display and the graphics engine work on.
#pragma once
#include "psptypes.h"

#define PSP_VRAM_SIZE (2u * 1024u * 1024u)

// Processor address of the start of video memory.
void* sceGeEdramGetAddr(void);
unsigned int sceGeEdramGetSize(void);
