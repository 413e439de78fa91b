// SPDX-License-Identifier: GPL-2.0-or-later
// The GU library: sceGu* calls encode commands into the caller's display list
// (ge_list.h); sceGuFinish hands the batch to the graphics engine (ge.cpp), which
// carries it out before the call returns. Also points the display at the buffers.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "console.h"
#include "ge.h"
#include "ge_list.h"
#include "pspdisplay.h"
#include "pspge.h"
#include "pspgu.h"

namespace console::ge {
namespace {

// The GU library's own state: the open batch and the buffers it hands the engine.
struct Library {
    uint32_t* start = nullptr;  // the open batch; null when none is open
    uint32_t* cursor = nullptr;
    uint32_t* end = nullptr;
    unsigned listBytes = 0;
    uintptr_t drawOffset = 0;
    int drawWidth = PSP_SCREEN_LINE;
    int drawPsm = GU_PSM_8888;
    uintptr_t dispOffset = 0;
    int dispWidth = PSP_SCREEN_LINE;
    bool hasDepth = false;  // no depth buffer until sceGuDepthBuffer names one
    uintptr_t depthOffset = 0;
    int depthWidth = PSP_SCREEN_LINE;
    bool displayOn = false;
};

Library gLib;

//----------------------------------------------------------------------------------
// Building the list.

[[noreturn]] void ListOverflow() {
    Report("graphics engine", "display list overflow: a batch needs more than the %u bytes of its list",
           gLib.listBytes);
    std::abort();
}

// Room for a command with n argument words; null (with a warning) outside a batch.
uint32_t* Put(Op op, size_t n) {
    if (!gLib.start) {
        WarnOnce(kOutsideBatch, "a GU call outside a batch (no sceGuStart) was ignored");
        return nullptr;
    }
    if (size_t(gLib.end - gLib.cursor) < 1 + n) ListOverflow();
    uint32_t* p = gLib.cursor;
    p[0] = uint32_t(op) | uint32_t(n << 8);
    gLib.cursor += 1 + n;
    return p + 1;
}

void Emit(Op op, std::initializer_list<uint32_t> args) {
    if (uint32_t* p = Put(op, args.size())) std::copy(args.begin(), args.end(), p);
}

}  // namespace
}  // namespace console::ge

//----------------------------------------------------------------------------------
// The GU library.

using namespace console;
using namespace console::ge;

void* sceGeEdramGetAddr(void) { return Vram(); }

unsigned int sceGeEdramGetSize(void) { return kVramBytes; }

void sceGuInit(void) {
    gLib = Library();
    Reset();
}

void sceGuTerm(void) { gLib.start = gLib.cursor = gLib.end = nullptr; }

void sceGuStart(int cid, void* list, unsigned int listBytes) {
    (void)cid;  // every batch runs directly: there are no call or send lists
    gLib.start = gLib.cursor = gLib.end = nullptr;
    if (!list) {
        WarnOnce(kNoList, "sceGuStart without a display list: no batch opened");
        return;
    }
    auto first = (reinterpret_cast<uintptr_t>(list) + 3) & ~uintptr_t(3);
    auto last = (reinterpret_cast<uintptr_t>(list) + listBytes) & ~uintptr_t(3);
    gLib.listBytes = listBytes;
    gLib.start = gLib.cursor = reinterpret_cast<uint32_t*>(first);
    gLib.end = reinterpret_cast<uint32_t*>(std::max(first, last));
    // Each batch begins by giving the engine the library's current buffers.
    if (uint32_t* p = Put(kDrawBuffer, 4)) {
        p[0] = uint32_t(gLib.drawPsm);
        PutPointer(p + 1, reinterpret_cast<void*>(gLib.drawOffset));
        p[3] = uint32_t(gLib.drawWidth);
    }
    if (!gLib.hasDepth) return;
    if (uint32_t* p = Put(kDepthBuffer, 3)) {
        PutPointer(p, reinterpret_cast<void*>(gLib.depthOffset));
        p[2] = uint32_t(gLib.depthWidth);
    }
}

int sceGuFinish(void) {
    if (!gLib.start) return 0;
    Emit(kEnd, {});
    uint32_t* start = gLib.start;
    uint32_t* end = gLib.cursor;
    gLib.start = gLib.cursor = gLib.end = nullptr;
    Execute(start, end);
    NoteVramWrite();
    return int((end - start) * 4);
}

int sceGuSync(int mode, int what) {
    (void)mode, (void)what;  // a batch is complete when sceGuFinish returns
    YieldPoint();
    return 0;
}

void* sceGuGetMemory(int size) {
    size_t words = (size_t(std::max(size, 0)) + 3) / 4;
    uint32_t* p = Put(kData, 1);
    if (!p) return nullptr;
    if (size_t(gLib.end - gLib.cursor) < words) ListOverflow();
    p[0] = uint32_t(words);
    gLib.cursor += words;
    return p + 1;
}

void sceGuDrawBuffer(int psm, void* fbp, int fbw) {
    gLib.drawPsm = psm;
    gLib.drawOffset = reinterpret_cast<uintptr_t>(fbp);
    gLib.drawWidth = fbw;
    if (uint32_t* p = Put(kDrawBuffer, 4)) {
        p[0] = uint32_t(psm);
        PutPointer(p + 1, fbp);
        p[3] = uint32_t(fbw);
    }
}

void sceGuDispBuffer(int width, int height, void* dispbp, int dispbw) {
    (void)width, (void)height;  // the display always shows 480 x 272
    gLib.dispOffset = reinterpret_cast<uintptr_t>(dispbp);
    gLib.dispWidth = dispbw;
}

void sceGuDepthBuffer(void* zbp, int zbw) {
    gLib.hasDepth = true;
    gLib.depthOffset = reinterpret_cast<uintptr_t>(zbp);
    gLib.depthWidth = zbw;
    if (uint32_t* p = Put(kDepthBuffer, 3)) {
        PutPointer(p, zbp);
        p[2] = uint32_t(zbw);
    }
}

// Points the display at the display buffer, or blanks it while the display is off.
static void ShowDisplayBuffer() {
    void* top = gLib.displayOn ? Vram() + gLib.dispOffset : nullptr;
    sceDisplaySetFrameBuf(top, gLib.dispWidth, PSP_DISPLAY_PIXEL_FORMAT_8888, PSP_DISPLAY_SETBUF_NEXTFRAME);
}

void* sceGuSwapBuffers(void) {
    std::swap(gLib.drawOffset, gLib.dispOffset);
    if (TraceEnabled()) Trace("flip");
    if (gLib.displayOn) ShowDisplayBuffer();
    return reinterpret_cast<void*>(gLib.drawOffset);
}

int sceGuDisplay(int state) {
    bool was = gLib.displayOn;
    gLib.displayOn = state != GU_FALSE;
    ShowDisplayBuffer();
    return was ? GU_TRUE : GU_FALSE;
}

void sceGuClear(int flags) { Emit(kClear, {uint32_t(flags)}); }
void sceGuClearColor(unsigned int color) { Emit(kClearColor, {color}); }
void sceGuClearDepth(unsigned int depth) { Emit(kClearDepth, {depth}); }
void sceGuOffset(unsigned int, unsigned int) { Emit(kIgnored, {}); }
void sceGuViewport(int, int, int, int) { Emit(kIgnored, {}); }
void sceGuDepthRange(int, int) { Emit(kIgnored, {}); }

void sceGuScissor(int x, int y, int w, int h) {
    Emit(kScissor, {uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(h)});
}

void sceGuEnable(int state) { Emit(kEnable, {uint32_t(state)}); }
void sceGuDisable(int state) { Emit(kDisable, {uint32_t(state)}); }

void sceGuAlphaFunc(int func, int value, int mask) {
    Emit(kAlphaFunc, {uint32_t(func), uint32_t(value), uint32_t(mask)});
}

void sceGuDepthFunc(int function) { Emit(kDepthFunc, {uint32_t(function)}); }
void sceGuFrontFace(int) { Emit(kIgnored, {}); }
void sceGuShadeModel(int) { Emit(kIgnored, {}); }
void sceGuAmbientColor(unsigned int color) { Emit(kAmbientColor, {color}); }

void sceGuBlendFunc(int op, int src, int dest, unsigned int srcfix, unsigned int destfix) {
    Emit(kBlendFunc, {uint32_t(op), uint32_t(src), uint32_t(dest), srcfix, destfix});
}

void sceGuTexMode(int tpsm, int, int, int) { Emit(kTexMode, {uint32_t(tpsm)}); }
void sceGuTexFunc(int tfx, int tcc) { Emit(kTexFunc, {uint32_t(tfx), uint32_t(tcc)}); }
void sceGuTexFilter(int, int) { Emit(kIgnored, {}); }  // sampling is always nearest

void sceGuTexImage(int mipmap, int width, int height, int tbw, const void* tbp) {
    if (uint32_t* p = Put(kTexImage, 6)) {
        p[0] = uint32_t(mipmap), p[1] = uint32_t(width), p[2] = uint32_t(height), p[3] = uint32_t(tbw);
        PutPointer(p + 4, tbp);
    }
}

// 2D sprites give texel coordinates as they are: the scale does not apply to them.
void sceGuTexScale(float, float) { Emit(kIgnored, {}); }

void sceGuDrawArray(int prim, int vtype, int count, const void* indices, const void* vertices) {
    if (uint32_t* p = Put(kDrawArray, 7)) {
        p[0] = uint32_t(prim), p[1] = uint32_t(vtype), p[2] = uint32_t(count);
        PutPointer(p + 3, indices);
        PutPointer(p + 5, vertices);
    }
}

void sceGuCopyImage(int psm, int sx, int sy, int width, int height, int srcw, void* src, int dx, int dy,
                    int destw, void* dest) {
    if (uint32_t* p = Put(kCopyImage, 13)) {
        p[0] = uint32_t(psm), p[1] = uint32_t(sx), p[2] = uint32_t(sy), p[3] = uint32_t(width);
        p[4] = uint32_t(height), p[5] = uint32_t(srcw);
        PutPointer(p + 6, src);
        p[8] = uint32_t(dx), p[9] = uint32_t(dy), p[10] = uint32_t(destw);
        PutPointer(p + 11, dest);
    }
}
