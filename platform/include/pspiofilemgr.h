// SPDX-License-Identifier: GPL-2.0-or-later
// Files of the console over the host's files.
#pragma once
#include "psptypes.h"

#define PSP_O_RDONLY 0x0001
#define PSP_O_WRONLY 0x0002
#define PSP_O_RDWR (PSP_O_RDONLY | PSP_O_WRONLY)
#define PSP_O_APPEND 0x0100
#define PSP_O_CREAT 0x0200
#define PSP_O_TRUNC 0x0400

#define PSP_SEEK_SET 0
#define PSP_SEEK_CUR 1
#define PSP_SEEK_END 2

// A descriptor (0 or more), or a negative error code. Only regular files open: a
// folder, a pipe or a device is refused (the open never waits on one).
SceUID sceIoOpen(const char* file, int flags, SceMode mode);
int sceIoClose(SceUID fd);
int sceIoRead(SceUID fd, void* data, SceSize size);
SceOff sceIoLseek(SceUID fd, SceOff offset, int whence);
