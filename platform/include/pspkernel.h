// SPDX-License-Identifier: GPL-2.0-or-later
// Threads, callbacks, sleeping, delays, leaving the program, and the data cache.
// One processor: a smaller priority number is more urgent, and a thread gives the
// processor up only inside a platform call that waits.
#pragma once
#include "psptypes.h"
#include "pspmoduleinfo.h"
#include "pspiofilemgr.h"

typedef int (*SceKernelThreadEntry)(SceSize args, void* argp);
typedef int (*SceKernelCallbackFunction)(int arg1, int arg2, void* arg);
struct SceKernelThreadOptParam;

enum PspThreadAttributes {
    PSP_THREAD_ATTR_USER = 0x80000000,
};

// Error codes of the kernel calls (negative results).
enum PspKernelErrors {
    SCE_KERNEL_ERROR_ILLEGAL_PRIORITY = (int)0x8002012A,
    SCE_KERNEL_ERROR_UNKNOWN_THID = (int)0x80020198,
    SCE_KERNEL_ERROR_UNKNOWN_CBID = (int)0x800201A1,
    SCE_KERNEL_ERROR_NOT_DORMANT = (int)0x800201A4,
    SCE_KERNEL_ERROR_ILLEGAL_ADDR = (int)0x800200D3,
    SCE_KERNEL_ERROR_NO_MEMORY = (int)0x80020190,
};

SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int initPriority,
                             int stackSize, SceUInt attr, SceKernelThreadOptParam* option);
int sceKernelStartThread(SceUID thid, SceSize arglen, void* argp);
int sceKernelExitThread(int status);
int sceKernelDeleteThread(SceUID thid);
int sceKernelSleepThread(void);
int sceKernelSleepThreadCB(void);
int sceKernelDelayThread(SceUInt delay);
int sceKernelCreateCallback(const char* name, SceKernelCallbackFunction func, void* arg);
int sceKernelRegisterExitCallback(int cbid);
[[noreturn]] void sceKernelExitGame(void);
void sceKernelDcacheWritebackInvalidateAll(void);
