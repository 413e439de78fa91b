// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics library: builds command batches in a display list for the graphics
// engine. The engine here is a software one (platform/ge.cpp) that carries out
// 2D sprites with nearest texel sampling, the alpha test, source-alpha blending,
// the scissor rectangle, the depth test, clears and block copies.
#pragma once
#include "psptypes.h"

// Contexts
#define GU_DIRECT 0
#define GU_CALL 1
#define GU_SEND 2

// Pixel formats
#define GU_PSM_5650 0
#define GU_PSM_5551 1
#define GU_PSM_4444 2
#define GU_PSM_8888 3

// States for sceGuEnable / sceGuDisable
#define GU_ALPHA_TEST 0
#define GU_DEPTH_TEST 1
#define GU_SCISSOR_TEST 2
#define GU_STENCIL_TEST 3
#define GU_BLEND 4
#define GU_CULL_FACE 5
#define GU_DITHER 6
#define GU_FOG 7
#define GU_CLIP_PLANES 8
#define GU_TEXTURE_2D 9
#define GU_LIGHTING 10
#define GU_MAX_STATUS 22

// Clear bits
#define GU_COLOR_BUFFER_BIT 1
#define GU_STENCIL_BUFFER_BIT 2
#define GU_DEPTH_BUFFER_BIT 4

// Test functions (alpha and depth)
#define GU_NEVER 0
#define GU_ALWAYS 1
#define GU_EQUAL 2
#define GU_NOTEQUAL 3
#define GU_LESS 4
#define GU_LEQUAL 5
#define GU_GREATER 6
#define GU_GEQUAL 7

// Front faces and shading
#define GU_CW 0
#define GU_CCW 1
#define GU_FLAT 0
#define GU_SMOOTH 1

// Texture functions and components
#define GU_TFX_MODULATE 0
#define GU_TFX_DECAL 1
#define GU_TFX_BLEND 2
#define GU_TFX_REPLACE 3
#define GU_TFX_ADD 4
#define GU_TCC_RGB 0
#define GU_TCC_RGBA 1

// Texture filters
#define GU_NEAREST 0
#define GU_LINEAR 1

// Blend operations and factors
#define GU_ADD 0
#define GU_SUBTRACT 1
#define GU_REVERSE_SUBTRACT 2
#define GU_MIN 3
#define GU_MAX 4
#define GU_ABS 5
#define GU_SRC_COLOR 0
#define GU_ONE_MINUS_SRC_COLOR 1
#define GU_SRC_ALPHA 2
#define GU_ONE_MINUS_SRC_ALPHA 3
#define GU_DST_COLOR 0
#define GU_ONE_MINUS_DST_COLOR 1
#define GU_DST_ALPHA 4
#define GU_ONE_MINUS_DST_ALPHA 5
#define GU_FIX 10

// Primitives
#define GU_POINTS 0
#define GU_LINES 1
#define GU_LINE_STRIP 2
#define GU_TRIANGLES 3
#define GU_TRIANGLE_STRIP 4
#define GU_TRIANGLE_FAN 5
#define GU_SPRITES 6

// Vertex format bits
#define GU_TEXTURE_8BIT 1
#define GU_TEXTURE_16BIT 2
#define GU_TEXTURE_32BITF 3
#define GU_TEXTURE_BITS 3
#define GU_COLOR_8888 (7 << 2)
#define GU_COLOR_BITS (7 << 2)
#define GU_NORMAL_BITS (3 << 5)
#define GU_VERTEX_8BIT (1 << 7)
#define GU_VERTEX_16BIT (2 << 7)
#define GU_VERTEX_32BITF (3 << 7)
#define GU_VERTEX_BITS (3 << 7)
#define GU_WEIGHT_BITS (3 << 9)
#define GU_INDEX_BITS (3 << 11)
#define GU_TRANSFORM_3D 0
#define GU_TRANSFORM_2D (1 << 23)

// Sync
#define GU_SYNC_FINISH 0
#define GU_SYNC_SIGNAL 1
#define GU_SYNC_DONE 2
#define GU_SYNC_LIST 3
#define GU_SYNC_SEND 4
#define GU_SYNC_WAIT 0
#define GU_SYNC_NOWAIT 1

#define GU_FALSE 0
#define GU_TRUE 1

// Display-list capacity assumed when sceGuStart is given no size: 1 MiB, the size
// of the game's list. A batch that would run past the end of its list is a hard
// error with a clear message, never an overrun.
#define GU_DEFAULT_LIST_BYTES (1024u * 1024u)

void sceGuInit(void);
void sceGuTerm(void);
void sceGuStart(int cid, void* list, unsigned int listBytes = GU_DEFAULT_LIST_BYTES);
int sceGuFinish(void);
int sceGuSync(int mode, int what);
void* sceGuGetMemory(int size);

void sceGuDrawBuffer(int psm, void* fbp, int fbw);
void sceGuDispBuffer(int width, int height, void* dispbp, int dispbw);
void sceGuDepthBuffer(void* zbp, int zbw);
void* sceGuSwapBuffers(void);
int sceGuDisplay(int state);

void sceGuClear(int flags);
void sceGuClearColor(unsigned int color);
void sceGuClearDepth(unsigned int depth);
void sceGuOffset(unsigned int x, unsigned int y);
void sceGuViewport(int cx, int cy, int width, int height);
void sceGuDepthRange(int near, int far);
void sceGuScissor(int x, int y, int w, int h);
void sceGuEnable(int state);
void sceGuDisable(int state);
void sceGuAlphaFunc(int func, int value, int mask);
void sceGuDepthFunc(int function);
void sceGuFrontFace(int order);
void sceGuShadeModel(int mode);
void sceGuAmbientColor(unsigned int color);
void sceGuBlendFunc(int op, int src, int dest, unsigned int srcfix, unsigned int destfix);

void sceGuTexMode(int tpsm, int maxmips, int a2, int swizzle);
void sceGuTexFunc(int tfx, int tcc);
void sceGuTexFilter(int min, int mag);
void sceGuTexImage(int mipmap, int width, int height, int tbw, const void* tbp);
void sceGuTexScale(float u, float v);

void sceGuDrawArray(int prim, int vtype, int count, const void* indices, const void* vertices);
void sceGuCopyImage(int psm, int sx, int sy, int width, int height, int srcw, void* src,
                    int dx, int dy, int destw, void* dest);
