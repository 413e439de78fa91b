// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics engine's pixel pipeline: one 2D sprite into a 32-bit colour buffer.
// A per-fragment reference path defines the result; a path for the unscaled sprite,
// the hot path of every frame, gives the same pixels eight at a time, with AVX2
// where the processor has it (chosen at start-up) and portable code elsewhere.
#include "ge_raster.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

//----------------------------------------------------------------------------------
// Source over destination, eight pixels at a time. Most pixels of real pictures are
// opaque or transparent: eight opaque pixels are copied, eight transparent ones left,
// eight of only those two kinds selected, and only the rest blended.

// 32 bytes of 0xAABBGGRR pixels, and their channels widened to 16-bit lanes, where
// the blend of one channel fits (at most 255 * 255 + 128 + 254). GNU vector types,
// because the plain per-byte loop needs each alpha spread over its pixel's four
// lanes, which the auto-vectoriser turns into slow scalar code (the plain loop took
// about 2.5 times as long per frame).
typedef uint8_t U8x32 __attribute__((vector_size(32)));
typedef uint16_t U16x32 __attribute__((vector_size(64)));
typedef uint32_t U32x8 __attribute__((vector_size(32)));
typedef int32_t I32x8 __attribute__((vector_size(32)));
constexpr int kChunk = 8;

// Eight pixels of source over destination: BlendOver for each, exactly. Pointers
// rather than vector values, so that the portable build passes no AVX-sized values.
__attribute__((always_inline)) inline void BlendOver8(uint32_t* dst, const uint32_t* src) {
    U8x32 s8, d8;
    std::memcpy(&s8, src, 32);
    std::memcpy(&d8, dst, 32);
    U8x32 a8 = __builtin_shufflevector(s8, s8, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 19, 19, 19,
                                       19, 23, 23, 23, 23, 27, 27, 27, 27, 31, 31, 31, 31);
    s8 |= (U8x32)(U32x8{} + 0xFF000000u);  // the alpha byte mixes 255 over dst alpha
    U16x32 s = __builtin_convertvector(s8, U16x32), d = __builtin_convertvector(d8, U16x32);
    U16x32 a = __builtin_convertvector(a8, U16x32);
    U16x32 t = s * a + d * (255 - a) + 128;
    U8x32 r = __builtin_convertvector((t + (t >> 8)) >> 8, U8x32);
    std::memcpy(dst, &r, 32);
}

// Eight pixels whose alphas are all 0 or 255: an opaque source pixel replaces its
// destination pixel and a transparent one leaves it, which is what the formula gives.
// The sign bit of a pixel is the top bit of its alpha. Where a picture's edge runs
// between opaque and transparent this is several times cheaper than the blend.
__attribute__((always_inline)) inline void Select8(uint32_t* dst, const uint32_t* src) {
    I32x8 s, d;
    std::memcpy(&s, src, 32);
    std::memcpy(&d, dst, 32);
    I32x8 opaque = s >> 31;  // all ones where alpha is 255
    I32x8 r = (s & opaque) | (d & ~opaque);
    std::memcpy(dst, &r, 32);
}

// The last few pixels of a span, one at a time. (Through an eight-pixel buffer they
// cost more: the buffer's narrow stores cannot feed its wide load.)
__attribute__((always_inline)) inline void BlendOverTail(uint32_t* dst, const uint32_t* src, int n) {
    for (int i = 0; i < n; i++) {
        uint32_t alpha = src[i] >> 24;
        if (alpha == 255)
            dst[i] = src[i];
        else if (alpha != 0)
            dst[i] = BlendOver(src[i], dst[i]);
    }
}

// Eight pixels, portably: their alphas read as four 64-bit words of two pixels each.
// Alpha + 1 is 0 or 1 in its byte exactly for alphas 255 and 0 (a carry out of the
// lower alpha lands in bit 32, which is not looked at).
__attribute__((always_inline)) inline void Chunk8Portable(uint32_t* dst, const uint32_t* src) {
    constexpr uint64_t kAlphas = 0xFF000000FF000000ull, kOne = 0x0100000001000000ull;
    constexpr uint64_t kAbove1 = 0xFE000000FE000000ull;
    uint64_t w[4];
    std::memcpy(w, src, 32);
    uint64_t all = w[0] & w[1] & w[2] & w[3], any = w[0] | w[1] | w[2] | w[3], partial = 0;
    if ((all & kAlphas) == kAlphas) {
        std::memcpy(dst, w, 32);
    } else if (any & kAlphas) {
        for (uint64_t word : w) partial |= ((word & kAlphas) + kOne) & kAbove1;
        partial ? BlendOver8(dst, src) : Select8(dst, src);
    }
}

// Source over destination for rows of n pixels: one call per sprite rather than
// per row, which matters for narrow sprites.
void BlendOverRectPortable(uint32_t* __restrict dst, int dstStride, const uint32_t* __restrict src, int srcStride,
                           int n, int rows) {
    for (int r = 0; r < rows; r++, dst += dstStride, src += srcStride) {
        int i = 0;
        for (; i + kChunk <= n; i += kChunk) Chunk8Portable(dst + i, src + i);
        if (i < n) BlendOverTail(dst + i, src + i, n - i);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same built for AVX2: eight pixels fill one register (two in the blend) and one
// vptest tells all opaque or all transparent. Written with intrinsics because GCC
// does not turn the word tests above into vptest; the scene benchmark measures this
// code against the portable one (Scene/assets/portable, bench/README.md).

// N times eight pixels tested together first: then wide opaque and transparent areas
// cost one test and one branch per N * 8 pixels (the scene benchmark measured about
// 15 % less time on the background and the lock front with groups of 32 pixels).
template <int N>
__attribute__((target("avx2"), always_inline)) inline void ChunksAvx2(uint32_t* dst, const uint32_t* src) {
    const __m256i alphas = _mm256_set1_epi32(int(0xFF000000u));
    __m256i v[N], all = _mm256_set1_epi32(-1), any = _mm256_setzero_si256();
    for (int k = 0; k < N; k++) {
        v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k * kChunk));
        all = _mm256_and_si256(all, v[k]);
        any = _mm256_or_si256(any, v[k]);
    }
    if (_mm256_testc_si256(all, alphas)) {
        for (int k = 0; k < N; k++) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k * kChunk), v[k]);
        return;
    }
    if (_mm256_testz_si256(any, alphas)) return;
    if constexpr (N > 1) {
        for (int k = 0; k < N; k++) ChunksAvx2<1>(dst + k * kChunk, src + k * kChunk);
    } else if (_mm256_testz_si256(_mm256_add_epi32(v[0], _mm256_set1_epi32(0x01000000)),
                                  _mm256_set1_epi32(int(0xFE000000u)))) {
        Select8(dst, src);  // alphas + 1 all 0 or 1: only alphas 255 and 0
    } else {
        BlendOver8(dst, src);
    }
}

__attribute__((target("avx2"))) void BlendOverRectAvx2(uint32_t* __restrict dst, int dstStride,
                                                       const uint32_t* __restrict src, int srcStride, int n, int rows) {
    for (int r = 0; r < rows; r++, dst += dstStride, src += srcStride) {
        int i = 0;
        for (; i + 4 * kChunk <= n; i += 4 * kChunk) ChunksAvx2<4>(dst + i, src + i);
        for (; i + kChunk <= n; i += kChunk) ChunksAvx2<1>(dst + i, src + i);
        if (i < n) BlendOverTail(dst + i, src + i, n - i);
    }
}
#endif

using RectFunction = void (*)(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int n, int rows);

// The widest blending code the processor runs, chosen once.
RectFunction WidestBlendOverRect() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();  // this may run before libgcc's own start-up has probed
    if (__builtin_cpu_supports("avx2")) return BlendOverRectAvx2;
#endif
    return BlendOverRectPortable;
}

void BlendOverRectFirst(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int n, int rows);

// The blending code in use. It starts as the chooser below, so that it is right
// whenever a sprite is drawn, even by another file's start-up code.
RectFunction BlendOverRect = BlendOverRectFirst;

// The first call: chooses the code, then blends with it.
void BlendOverRectFirst(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int n, int rows) {
    BlendOverRect = WidestBlendOverRect();
    BlendOverRect(dst, dstStride, src, srcStride, n, rows);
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

void UsePortableBlending(bool portable) {
    BlendOverRect = portable ? BlendOverRectPortable : WidestBlendOverRect();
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

    // Blocks of rows and columns up to where the texture wraps; each pixel is drawn
    // once, so their order does not matter.
    for (int y = m.cy0; y < m.cy1;) {
        int v = int((m.v0 + y - m.y0) & (tex.height - 1));
        int rows = std::min(m.cy1 - y, tex.height - v);
        const uint32_t* row = tex.texels + size_t(v) * tex.stride;
        uint32_t* dst = t.color + size_t(y) * t.colorStride + m.cx0;
        int u = int((m.u0 + m.cx0 - m.x0) & (tex.width - 1));
        for (int left = m.cx1 - m.cx0; left > 0;) {
            int n = std::min(left, tex.width - u);
            if (st.blend) {
                BlendOverRect(dst, t.colorStride, row + u, tex.stride, n, rows);
            } else {
                for (int r = 0; r < rows; r++) {
                    uint32_t* d = dst + size_t(r) * t.colorStride;
                    const uint32_t* src = row + size_t(r) * tex.stride + u;
                    if (alphaNonZero)
                        CopyVisibleSpan(d, src, n);
                    else
                        std::memcpy(d, src, size_t(n) * 4);
                }
            }
            dst += n, left -= n, u = 0;
        }
        y += rows;
    }
    return true;
}

void DrawSprite(const Target& t, const Texture& tex, const PixelState& st, const Sprite& s) {
    if (!DrawSpriteFast(t, tex, st, s)) DrawSpriteReference(t, tex, st, s);
}

}  // namespace console::ge
