// SPDX-License-Identifier: GPL-2.0-or-later
// Basic types of the console's interface, as the game and its libraries use them.
#pragma once
#include <cstddef>
#include <cstdint>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;

typedef int SceUID;
typedef unsigned int SceSize;
typedef int SceInt32;
typedef unsigned int SceUInt;
typedef unsigned int SceUInt32;
typedef int64_t SceOff;
typedef int SceMode;
