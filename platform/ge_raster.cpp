// The graphics engine's pixel pipeline: one 2D sprite into a 32-bit colour buffer.
// A per-fragment reference path defines the result; a row-at-a-time path for the
// unscaled sprite, the hot path of every frame, gives the same pixels faster.
#include "ge_raster.h"

#include <algorithm>
#include <cstring>

#include "pspgu.h"

namespace console::ge {
namespace {

// A sprite placed on the target: corners ordered, texel steps in 16.16 fixed point,
// and the part of it inside the clip rectangle.
struct Mapping {
    int x0, y0, x1, y1;      // x0 < x1, y0 < y1
    int64_t u0, v0;          // texel coordinates at the x0 and y0 edges
    int64_t stepU, stepV;    // texels per pixel, 16.16
    int cx0, cy0, cx1, cy1;  // clipped rectangle, not empty
};

// Orders the corners and clips; false when nothing of the sprite is on the target.
bool MapSprite(const Target& t, const Sprite& s, Mapping& m) {
    int x0 = s.x0, x1 = s.x1, u0 = s.u0, u1 = s.u1;
    int y0 = s.y0, y1 = s.y1, v0 = s.v0, v1 = s.v1;
    if (x0 > x1) std::swap(x0, x1), std::swap(u0, u1);
    if (y0 > y1) std::swap(y0, y1), std::swap(v0, v1);
    if (x0 == x1 || y0 == y1) return false;
    m.x0 = x0, m.y0 = y0, m.x1 = x1, m.y1 = y1;
    m.u0 = u0, m.v0 = v0;
    m.stepU = (int64_t(u1 - u0) << 16) / (x1 - x0);
    m.stepV = (int64_t(v1 - v0) << 16) / (y1 - y0);
    m.cx0 = std::max(x0, t.clipX0), m.cx1 = std::min(x1, t.clipX1);
    m.cy0 = std::max(y0, t.clipY0), m.cy1 = std::min(y1, t.clipY1);
    return m.cx0 < m.cx1 && m.cy0 < m.cy1;
}

// Nearest texel for pixel p of an edge starting at p0: the texel under the pixel's
// centre, wrapped by the (power-of-two) size.
inline int TexelAt(int64_t t0, int64_t step, int p, int p0, int size) {
    int64_t fixed = (t0 << 16) + int64_t(p - p0) * step + step / 2;
    return int((fixed >> 16) & (size - 1));
}

// x / 255 rounded to nearest, exact for 0 <= x <= 255 * 255.
inline uint32_t Div255(uint32_t x) {
    uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}

// Two pixels in 16-bit lanes (lanes 3 and 7 hold the alphas). Written with vector
// types because the plain per-byte loop needs the alpha spread over its pixel's
// four lanes, which the auto-vectoriser for SSE2 turns into slow scalar code: the
// plain loop took about 2.5 times as long per frame.
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint8_t U8x8 __attribute__((vector_size(8)));

inline U8x8 BlendOver2(U8x8 src, U8x8 dst) {
    U16x8 s = __builtin_convertvector(src, U16x8);
    U16x8 d = __builtin_convertvector(dst, U16x8);
    U16x8 a = __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7);
    s |= U16x8{0, 0, 0, 255, 0, 0, 0, 255};  // the alpha byte mixes 255 over dst alpha
    U16x8 t = s * a + d * (255 - a) + 128;   // at most 255 * 255 + 128: fits 16 bits
    return __builtin_convertvector((t + (t >> 8)) >> 8, U8x8);
}

// Source over destination for n pixels. Eight pixels that are all opaque are copied
// and eight that are all transparent skipped: the formula gives exactly that, and most
// pixels of real pictures are one or the other. The test reads them as four 64-bit
// words, two alpha bytes in each.
void BlendOverSpan(uint32_t* __restrict dst, const uint32_t* __restrict src, int n) {
    constexpr uint64_t kAlphas = 0xFF000000FF000000ull;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w[4];
        std::memcpy(w, src + i, 32);
        uint64_t all = w[0] & w[1] & w[2] & w[3], any = w[0] | w[1] | w[2] | w[3];
        if ((all & kAlphas) == kAlphas) {
            std::memcpy(dst + i, w, 32);
        } else if ((any & kAlphas) != 0) {
            for (int k = 0; k < 8; k += 2) {
                U8x8 s, d;
                std::memcpy(&s, src + i + k, 8);
                std::memcpy(&d, dst + i + k, 8);
                U8x8 r = BlendOver2(s, d);
                std::memcpy(dst + i + k, &r, 8);
            }
        }
    }
    for (; i < n; i++) dst[i] = BlendOver(src[i], dst[i]);
}

// Replaces pixels whose source alpha is not 0 (the alpha test "greater than 0"
// with blending off).
void CopyVisibleSpan(uint32_t* __restrict dst, const uint32_t* __restrict src, int n) {
    for (int i = 0; i < n; i++) dst[i] = (src[i] >> 24) ? src[i] : dst[i];
}

// True when the byte ranges [a, a + an) and [b, b + bn) share a byte.
bool Overlap(const void* a, size_t an, const void* b, size_t bn) {
    auto pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + bn && pb < pa + an;
}

}  // namespace

bool TestPasses(int func, int value, int ref) {
    switch (func) {
        case GU_NEVER: return false;
        case GU_ALWAYS: return true;
        case GU_EQUAL: return value == ref;
        case GU_NOTEQUAL: return value != ref;
        case GU_LESS: return value < ref;
        case GU_LEQUAL: return value <= ref;
        case GU_GREATER: return value > ref;
        case GU_GEQUAL: return value >= ref;
        default: return true;
    }
}

uint32_t BlendOver(uint32_t src, uint32_t dst) {
    uint32_t a = src >> 24, ia = 255 - a;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t s = shift == 24 ? 255 : (src >> shift) & 255;
        uint32_t d = (dst >> shift) & 255;
        out |= Div255(s * a + d * ia) << shift;
    }
    return out;
}

void DrawSpriteReference(const Target& t, const Texture& tex, const PixelState& st, const Sprite& s) {
    Mapping m;
    if (!MapSprite(t, s, m)) return;
    for (int y = m.cy0; y < m.cy1; y++) {
        int tv = st.texture ? TexelAt(m.v0, m.stepV, y, m.y0, tex.height) : 0;
        for (int x = m.cx0; x < m.cx1; x++) {
            uint32_t src = st.constantColor;
            if (st.texture) src = tex.texels[size_t(tv) * tex.stride + TexelAt(m.u0, m.stepU, x, m.x0, tex.width)];
            int alpha = int(src >> 24);
            if (st.alphaTest && !TestPasses(st.alphaFunc, alpha & st.alphaMask, st.alphaRef & st.alphaMask))
                continue;
            uint16_t* z = st.depthTest ? &t.depth[size_t(y) * t.depthStride + x] : nullptr;
            if (z && !TestPasses(st.depthFunc, s.z, *z)) continue;
            uint32_t& dst = t.color[size_t(y) * t.colorStride + x];
            dst = st.blend ? BlendOver(src, dst) : src;
            if (z && st.depthWrite) *z = s.z;
        }
    }
}

bool DrawSpriteFast(const Target& t, const Texture& tex, const PixelState& st, const Sprite& s) {
    Mapping m;
    if (!st.texture) return false;
    // Alpha test: off, always, or "alpha greater than 0" (which blending gives anyway).
    bool alphaAll = !st.alphaTest || st.alphaFunc == GU_ALWAYS;
    bool alphaNonZero = st.alphaTest && st.alphaFunc == GU_GREATER && st.alphaMask == 0xFF &&
                        st.alphaRef == 0;
    if (!alphaAll && !alphaNonZero) return false;
    // Depth test: every fragment passes and writes nothing new. With a depth buffer
    // known to be all 0 in the clip area this needs no read of it.
    if (st.depthTest && !(st.depthKnownZero && s.z == 0 && TestPasses(st.depthFunc, 0, 0))) return false;
    if (!MapSprite(t, s, m)) return true;
    if (m.stepU != 0x10000 || m.stepV != 0x10000) return false;
    // A texture that shares memory with the drawn rows goes the reference way.
    const uint32_t* firstRow = t.color + size_t(m.cy0) * t.colorStride;
    size_t drawnBytes = (size_t(m.cy1 - m.cy0 - 1) * t.colorStride + m.cx1) * 4;
    if (Overlap(tex.texels, size_t(tex.stride) * tex.height * 4, firstRow, drawnBytes)) return false;

    for (int y = m.cy0; y < m.cy1; y++) {
        const uint32_t* row = tex.texels + size_t(int((m.v0 + y - m.y0) & (tex.height - 1))) * tex.stride;
        uint32_t* dst = t.color + size_t(y) * t.colorStride + m.cx0;
        int u = int((m.u0 + m.cx0 - m.x0) & (tex.width - 1));
        for (int left = m.cx1 - m.cx0; left > 0;) {
            int n = std::min(left, tex.width - u);  // up to where the texture wraps
            if (st.blend)
                BlendOverSpan(dst, row + u, n);
            else if (alphaNonZero)
                CopyVisibleSpan(dst, row + u, n);
            else
                std::memcpy(dst, row + u, size_t(n) * 4);
            dst += n, left -= n, u = 0;
        }
    }
    return true;
}

void DrawSprite(const Target& t, const Texture& tex, const PixelState& st, const Sprite& s) {
    if (!DrawSpriteFast(t, tex, st, s)) DrawSpriteReference(t, tex, st, s);
}

}  // namespace console::ge
