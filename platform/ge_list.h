// SPDX-License-Identifier: GPL-2.0-or-later
// The display list's format, shared by the GU library (gu.cpp), which writes it, and
// the graphics engine (ge.cpp), which carries it out.
#pragma once
#include <cstdint>

namespace console::ge {

// A command in the list is a header word, the opcode in its low byte and the number
// of argument words above it, followed by those words. A pointer takes two words.
enum Op : uint32_t {
    kEnd = 1,
    kData,  // one word: the number of data words that follow (sceGuGetMemory)
    kDrawBuffer,
    kDepthBuffer,
    kClear,
    kClearColor,
    kClearDepth,
    kScissor,
    kEnable,
    kDisable,
    kAlphaFunc,
    kDepthFunc,
    kBlendFunc,
    kTexMode,
    kTexFunc,
    kTexImage,
    kAmbientColor,
    kDrawArray,
    kCopyImage,
    kIgnored,  // state that 2D sprites do not use: offset, viewport, shading, ...
    kOpCount
};

// Argument words of each command, to tell a damaged list from a sound one.
constexpr uint32_t ArgWords(uint32_t op) {
    switch (op) {
        case kData: case kClear: case kClearColor: case kClearDepth: case kEnable: case kDisable:
        case kDepthFunc: case kTexMode: case kAmbientColor:
            return 1;
        case kTexFunc: return 2;
        case kDepthBuffer: case kAlphaFunc: return 3;
        case kDrawBuffer: case kScissor: return 4;
        case kBlendFunc: return 5;
        case kTexImage: return 6;
        case kDrawArray: return 7;
        case kCopyImage: return 13;
        default: return 0;
    }
}

inline void PutPointer(uint32_t* p, const void* pointer) {
    uint64_t v = reinterpret_cast<uintptr_t>(pointer);
    p[0] = uint32_t(v);
    p[1] = uint32_t(v >> 32);
}

inline const void* GetPointer(const uint32_t* p) {
    return reinterpret_cast<const void*>(uintptr_t(p[0] | (uint64_t(p[1]) << 32)));
}

}  // namespace console::ge
