// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures in memory and the screen: Image creation and release, the engine's set-up,
// the two frame buffers and the blits that draw pictures through the engine.
// Rests on the GU library, the display and the kernel's cache call.
#include <cstdlib>
#include <cstring>

#include "graphics.h"
#include "graphics_internal.h"
#include "pspdisplay.h"
#include "pspge.h"
#include "pspgu.h"
#include "pspkernel.h"

namespace {

// Allocates pictures with power-of-two buffers and draws them through the graphics engine into
// whichever of two frame buffers is hidden. Set-up comes first: until it has finished, flips,
// clears and blits return at once. Each drawing call then opens a batch with guStart, records
// commands, finishes and waits for the engine, because the next batch overwrites the same display
// list. flipScreen swaps the buffers in the library and toggles dispBufferNumber with it, and that
// number tells the address functions which buffer is which.
constexpr uintptr_t kFrameBuffer1 = 0x88000;  // byte offset: 512 x 272 x 4 after buffer 0
constexpr uintptr_t kDepthBuffer = 0x110000;
constexpr int kStripWidth = 64;

// The display list, reused from its start by every batch.
alignas(16) unsigned int list[262144];

// Processor address of video memory, for pointer access to pixels; the set-up calls take plain
// offsets from vramOffset instead.
Color* g_vram_base = static_cast<Color*>(sceGeEdramGetAddr());
int dispBufferNumber = 0;  // the frame buffer on display; the other one is drawn into
int initialized = 0;

// An offset into video memory in the form the GU library takes buffer addresses.
void* vramOffset(uintptr_t offset) { return reinterpret_cast<void*>(offset); }

}  // namespace

//----------------------------------------------------------------------------------
// Pictures.

int getNextPower2(int value) {
    if (value < 0 || value > (1 << 30)) return 0;
    if (value == 0) return 1;
    int bits = 0;
    // Counts the significant bits: 5 gives 3, so p is 8; 8 gives 4, so p is 16.
    for (unsigned v = unsigned(value); v != 0; v >>= 1) bits++;
    long long p = 1LL << bits;
    // p equals twice the value only for an exact power of two, which is returned unchanged (8
    // stays 8). For 2^30, p is 2^31, which is why it is a long long.
    return p == 2LL * value ? value : int(p);
}

Image* createImage(int width, int height) {
    if (width < 0 || height < 0) return nullptr;
    // A size of 0 gives a buffer side of 1, so the allocation below is never empty. A 100 x 60
    // picture gets 128 x 64 pixels, 32768 bytes.
    int bufferWidth = getNextPower2(width), bufferHeight = getNextPower2(height);
    if (bufferWidth == 0 || bufferHeight == 0) return nullptr;
    auto* image = static_cast<Image*>(std::malloc(sizeof(Image)));
    if (!image) return nullptr;
    image->width = width;
    image->height = height;
    image->bufferWidth = bufferWidth;
    image->bufferHeight = bufferHeight;
    size_t bytes = size_t(bufferWidth) * size_t(bufferHeight) * sizeof(Color);
    void* pixels = nullptr;
    if (posix_memalign(&pixels, 16, bytes) != 0) {
        std::free(image);
        return nullptr;
    }
    image->pixels = static_cast<Color*>(pixels);
    std::memset(image->pixels, 0, bytes);
    return image;
}

// Takes a non-null picture. The buffer goes first because its address is read from the record.
void freeImage(Image* image) {
    std::free(image->pixels);
    std::free(image);
}

//----------------------------------------------------------------------------------
// The screen.

int graphicsInitialized() { return initialized; }

void initGraphics() {
    dispBufferNumber = 0;
    sceGuInit();
    guStart();
    sceGuDrawBuffer(GU_PSM_8888, vramOffset(kFrameBuffer1), PSP_LINE_SIZE);
    sceGuDispBuffer(SCREEN_WIDTH, SCREEN_HEIGHT, vramOffset(0), PSP_LINE_SIZE);
    sceGuClear(GU_COLOR_BUFFER_BIT | GU_DEPTH_BUFFER_BIT);
    sceGuDepthBuffer(vramOffset(kDepthBuffer), PSP_LINE_SIZE);
    sceGuOffset(2048 - (SCREEN_WIDTH / 2), 2048 - (SCREEN_HEIGHT / 2));
    sceGuViewport(2048, 2048, SCREEN_WIDTH, SCREEN_HEIGHT);
    sceGuDepthRange(50000, 10000);
    sceGuScissor(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    sceGuEnable(GU_SCISSOR_TEST);
    // Drops pixels whose alpha is 0 before they reach the colour or depth buffer.
    sceGuAlphaFunc(GU_GREATER, 0, 0xFF);
    sceGuEnable(GU_ALPHA_TEST);
    // Equal depth passes, so sprites at depth 0 show over a depth buffer cleared to 0, and later
    // ones cover earlier ones.
    sceGuDepthFunc(GU_GEQUAL);
    sceGuEnable(GU_DEPTH_TEST);
    sceGuFrontFace(GU_CW);
    sceGuShadeModel(GU_SMOOTH);
    sceGuEnable(GU_CULL_FACE);
    sceGuEnable(GU_TEXTURE_2D);
    sceGuEnable(GU_CLIP_PLANES);
    sceGuTexMode(GU_PSM_8888, 0, 0, 0);
    sceGuTexFunc(GU_TFX_REPLACE, GU_TCC_RGBA);
    sceGuTexFilter(GU_NEAREST, GU_NEAREST);
    sceGuAmbientColor(0xFFFFFFFF);
    sceGuEnable(GU_BLEND);
    sceGuBlendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA, 0, 0);
    sceGuFinish();
    sceGuSync(GU_SYNC_FINISH, GU_SYNC_WAIT);
    sceDisplayWaitVblankStart();
    sceGuDisplay(GU_TRUE);
    // Set last, once the engine has completed the set-up batch.
    initialized = 1;
}

void disableGraphics() { initialized = 0; }

void guStart() { sceGuStart(GU_DIRECT, list, sizeof(list)); }

void flipScreen() {
    if (!initialized) return;
    sceGuSwapBuffers();
    // Must go with the library's swap: if one happened alone, the address functions would name the
    // wrong buffers.
    dispBufferNumber ^= 1;
}

Color* getVramDrawBuffer() {
    Color* vram = g_vram_base;
    // Pointer steps count pixels, so the byte offset is divided by 4: 0x88000 becomes 139264, or
    // 512 x 272.
    if (dispBufferNumber == 0) vram += kFrameBuffer1 / sizeof(Color);
    return vram;
}

Color* getVramDisplayBuffer() {
    Color* vram = g_vram_base;
    if (dispBufferNumber == 1) vram += kFrameBuffer1 / sizeof(Color);
    return vram;
}

void clearScreen() {
    if (!initialized) return;
    guStart();
    sceGuClearDepth(0);
    sceGuClear(GU_COLOR_BUFFER_BIT | GU_DEPTH_BUFFER_BIT);
    sceGuFinish();
    sceGuSync(GU_SYNC_FINISH, GU_SYNC_WAIT);
}

void blitAlphaImageToScreen(int sx, int sy, int width, int height, Image* source, int dx, int dy) {
    if (!initialized) return;
    // The engine reads main memory, not the processor's cache, so pixels just written by software
    // must be flushed first.
    sceKernelDcacheWritebackInvalidateAll();
    guStart();
    sceGuTexImage(0, source->bufferWidth, source->bufferHeight, source->bufferWidth, source->pixels);
    float u = 1.0f / float(source->bufferWidth);
    float v = 1.0f / float(source->bufferHeight);
    sceGuTexScale(u, v);

    // The sprite vertex: texel column and row, screen position, depth.
    struct Vertex {
        unsigned short u, v;
        short x, y, z;
    };
    // Vertical strips at most 64 pixels wide, texels one to one onto pixels.
    for (long long j = 0; j < width; j += kStripWidth) {
        int left = int(j);
        int w = width - left < kStripWidth ? width - left : kStripWidth;
        // Taken from the display list itself, so the vertices last until the next batch restarts
        // it.
        auto* vertices = static_cast<Vertex*>(sceGuGetMemory(2 * sizeof(Vertex)));
        vertices[0] = {(unsigned short)(sx + left), (unsigned short)sy, (short)(dx + left), (short)dy, 0};
        // The corner opposite the first, one past the last column and row. Both corners move by
        // the same w and height, so nothing is scaled.
        vertices[1] = {(unsigned short)(sx + left + w), (unsigned short)(sy + height), (short)(dx + left + w),
                       (short)(dy + height), 0};
        sceGuDrawArray(GU_SPRITES, GU_TEXTURE_16BIT | GU_VERTEX_16BIT | GU_TRANSFORM_2D, 2, nullptr, vertices);
    }
    sceGuFinish();
    sceGuSync(GU_SYNC_FINISH, GU_SYNC_WAIT);
}

void blitImageToScreen(int sx, int sy, int width, int height, Image* source, int dx, int dy) {
    if (!initialized) return;
    // Looked up on each call, since the draw buffer changes with every flip.
    Color* vram = getVramDrawBuffer();
    sceKernelDcacheWritebackInvalidateAll();
    guStart();
    sceGuCopyImage(GU_PSM_8888, sx, sy, width, height, source->bufferWidth, source->pixels, dx, dy,
                   PSP_LINE_SIZE, vram);
    sceGuFinish();
    sceGuSync(GU_SYNC_FINISH, GU_SYNC_WAIT);
}
