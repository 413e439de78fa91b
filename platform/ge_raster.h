// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics engine's pixel pipeline: draws one 2D sprite into a 32-bit colour
// buffer with nearest texel sampling, the alpha test, the depth test and source-alpha
// blending. Plain functions over plain records; it knows nothing of the console.
#pragma once
#include <cstdint>

namespace console::ge {

// Where fragments land. Only pixels inside [clipX0, clipX1) x [clipY0, clipY1) are
// touched; the caller makes that rectangle lie inside both buffers.
struct Target {
    uint32_t* color;  // 0xAABBGGRR pixels
    int colorStride;  // pixels per line
    uint16_t* depth;  // may be null while the depth test is off
    int depthStride;
    int clipX0, clipY0, clipX1, clipY1;
};

// Texture level 0. width and height are powers of two: texel coordinates wrap by
// them, so every read stays inside stride x height texels (stride >= width).
struct Texture {
    const uint32_t* texels;
    int stride;
    int width, height;
};

// The render state that decides what one fragment does.
struct PixelState {
    bool texture;             // off: every fragment has constantColor
    uint32_t constantColor;
    bool alphaTest;
    int alphaFunc;            // GU_NEVER ... GU_GEQUAL: texel alpha against alphaRef
    uint8_t alphaRef, alphaMask;
    bool depthTest;
    int depthFunc;            // fragment z against the depth buffer
    bool depthWrite;
    bool blend;               // source over: src * a + dst * (255 - a), see BlendOver
    bool depthKnownZero;      // the caller knows the clip area of the depth buffer is all 0
};

// A sprite as the engine is given it: two corners with their texel coordinates.
// The rectangle covers x from min(x0, x1) to max(x0, x1) - 1, y likewise; texel
// coordinate u0 belongs to the edge at x0 and u1 to the edge at x1.
struct Sprite {
    int u0, v0, x0, y0;
    int u1, v1, x1, y1;
    uint16_t z;
};

// The result of comparing value with ref under one of the eight test functions.
bool TestPasses(int func, int value, int ref);

// One pixel of source over destination: colour c = (src_c*a + dst_c*(255-a)) / 255
// rounded, a the source alpha; the alpha byte likewise with 255 for the source's.
uint32_t BlendOver(uint32_t src, uint32_t dst);

// Draws the sprite one fragment at a time: the definition of what a sprite does.
void DrawSpriteReference(const Target& target, const Texture& texture, const PixelState& state,
                         const Sprite& sprite);

// Draws the sprite with the row-at-a-time path when it applies (an unscaled textured
// sprite under the state the game uses) and returns true; false, touching nothing,
// when it does not apply.
bool DrawSpriteFast(const Target& target, const Texture& texture, const PixelState& state,
                    const Sprite& sprite);

// The fast path blends with code built for the widest instructions the processor
// has (chosen at start-up), or, after UsePortableBlending(true), with the portable
// code every processor runs. For tests, which check both against the reference.
void UsePortableBlending(bool portable);

// Draws the sprite: the fast path where it applies, the reference path otherwise.
void DrawSprite(const Target& target, const Texture& texture, const PixelState& state,
                const Sprite& sprite);

}  // namespace console::ge
