// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics engine: carries out the display lists the GU library (gu.cpp) writes,
// at once, on the calling thread: render state, textured 2D sprites, clears and block
// copies into video memory. Rests on the pixel pipeline (ge_raster), video memory and
// the trace.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console.h"
#include "ge.h"
#include "ge_list.h"
#include "ge_raster.h"
#include "pspdisplay.h"
#include "pspge.h"
#include "pspgu.h"

namespace console::ge {
namespace {

constexpr int kScreenWidth = PSP_SCREEN_WIDTH;
constexpr int kScreenHeight = PSP_SCREEN_HEIGHT;
constexpr int kSpriteFormat = GU_TEXTURE_16BIT | GU_VERTEX_16BIT | GU_TRANSFORM_2D;

enum DepthKnown { kDepthUnknown, kDepthAllZero, kDepthNotAllZero };

// The engine's state, changed only by carrying out commands; it stays in force from
// batch to batch.
struct Engine {
    uintptr_t drawOffset = 0;
    int drawWidth = PSP_SCREEN_LINE;
    int drawPsm = GU_PSM_8888;
    bool hasDepth = false;
    uintptr_t depthOffset = 0;
    int depthWidth = PSP_SCREEN_LINE;
    bool enabled[GU_MAX_STATUS] = {};
    int scissorX = 0, scissorY = 0, scissorW = kScreenWidth, scissorH = kScreenHeight;
    int alphaFunc = GU_ALWAYS, alphaRef = 0, alphaMask = 0xFF;
    int depthFunc = GU_ALWAYS;
    int blendOp = GU_ADD, blendSrc = GU_SRC_ALPHA, blendDst = GU_ONE_MINUS_SRC_ALPHA;
    int texPsm = GU_PSM_8888;
    int texFunc = GU_TFX_REPLACE, texComponents = GU_TCC_RGBA;
    const void* texels = nullptr;
    int texWidth = 1, texHeight = 1, texStride = 1;
    uint32_t clearColor = 0;
    uint16_t clearDepth = 0;
    uint32_t ambientColor = 0xFFFFFFFF;
    // Whether the visible area of the depth buffer holds only 0, so that the depth
    // test of sprites of z 0 needs no read of it. A clear with depth 0 makes it so and
    // sprites of z 0 keep it; when unknown, one look at the buffer tells. Processor
    // writes into the depth buffer are not seen; nothing of the game makes any.
    DepthKnown depthKnown = kDepthUnknown;
};

Engine gEng;
std::vector<const void*> gTraceTextures;  // index = the texture's number in the trace

// A blit arrives as vertical strips side by side, each in its own draw command. A run
// of such strips, drawn as one sprite, gives the same pixels (each pixel depends only
// on its texel and its old value, and the strips do not overlap) and lets the
// rasteriser walk whole rows: the scene benchmark measured the background 1.4 and the
// lock front 1.75 times as fast that way. The run is drawn when a sprite does not
// continue it and before any other command.
struct PendingRun {
    bool active = false;
    Target target;
    Texture tex;
    PixelState st;
    Sprite sprite;
};
PendingRun gRun;

bool gWarned[kWarningCount];

// Largest power of two not above v (1 for v < 2): texture sizes wrap by it.
int FloorPower2(int v) {
    int p = 1;
    while (v >= 2 * p && p < (1 << 30)) p *= 2;
    return p;
}

//----------------------------------------------------------------------------------
// Carrying out a batch.

// Rows (at most maxRows) of a buffer at offset in video memory, lineBytes apart and
// usedBytes wide each, that lie wholly inside video memory.
int RowsInVram(uint64_t offset, uint64_t lineBytes, uint64_t usedBytes, int maxRows) {
    if (lineBytes == 0 || offset + usedBytes > kVramBytes) return 0;
    return int(std::min<uint64_t>(maxRows, (kVramBytes - offset - usedBytes) / lineBytes + 1));
}

// True when the engine has a depth buffer it can address.
bool DepthUsable() { return gEng.hasDepth && gEng.depthOffset % 2 == 0 && gEng.depthWidth > 0; }

// The depth buffer's visible area (at most 480 x 272, inside video memory): what a
// clear covers and all that sprites can reach.
uint16_t* DepthArea(int& width, int& rows) {
    const Engine& e = gEng;
    width = std::min(kScreenWidth, e.depthWidth);
    rows = RowsInVram(e.depthOffset, uint64_t(e.depthWidth) * 2, uint64_t(width) * 2, kScreenHeight);
    return reinterpret_cast<uint16_t*>(Vram() + e.depthOffset);
}

// Looks at the depth buffer's visible area: all 0 or not.
DepthKnown LookAtDepth() {
    int width, rows;
    const uint16_t* depth = DepthArea(width, rows);
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < width; x++)
            if (depth[size_t(y) * gEng.depthWidth + x] != 0) return kDepthNotAllZero;
    return kDepthAllZero;
}

// The colour buffer and (when asked) the depth buffer, clipped to the visible screen,
// to video memory and, when the scissor test is on, to the scissor rectangle. False
// when there is nothing to draw on.
bool MakeTarget(Target& t, bool withDepth) {
    const Engine& e = gEng;
    if (e.drawPsm != GU_PSM_8888 || e.drawOffset % 4 != 0 || e.drawWidth <= 0) {
        WarnOnce(kDrawFormat, "only 32-bit draw buffers at 4-byte offsets are drawn on; drawing skipped");
        return false;
    }
    t.color = reinterpret_cast<uint32_t*>(Vram() + e.drawOffset);
    t.colorStride = e.drawWidth;
    t.clipX0 = 0, t.clipY0 = 0;
    t.clipX1 = std::min(kScreenWidth, e.drawWidth);
    t.clipY1 = RowsInVram(e.drawOffset, uint64_t(e.drawWidth) * 4, uint64_t(t.clipX1) * 4, kScreenHeight);
    t.depth = nullptr, t.depthStride = 0;
    if (withDepth) {
        t.depth = reinterpret_cast<uint16_t*>(Vram() + e.depthOffset);
        t.depthStride = e.depthWidth;
        t.clipX1 = std::min(t.clipX1, e.depthWidth);
        t.clipY1 = std::min(t.clipY1, RowsInVram(e.depthOffset, uint64_t(e.depthWidth) * 2,
                                                 uint64_t(t.clipX1) * 2, kScreenHeight));
    }
    if (e.enabled[GU_SCISSOR_TEST]) {
        t.clipX0 = std::max(t.clipX0, e.scissorX), t.clipY0 = std::max(t.clipY0, e.scissorY);
        t.clipX1 = std::min<int64_t>(t.clipX1, int64_t(e.scissorX) + e.scissorW);
        t.clipY1 = std::min<int64_t>(t.clipY1, int64_t(e.scissorY) + e.scissorH);
    }
    return t.clipX0 < t.clipX1 && t.clipY0 < t.clipY1;
}

// The trace's number for a texture address: 0, 1, ... in order of first use.
int TraceTextureId(const void* texels) {
    auto it = std::find(gTraceTextures.begin(), gTraceTextures.end(), texels);
    if (it != gTraceTextures.end()) return int(it - gTraceTextures.begin());
    gTraceTextures.push_back(texels);
    return int(gTraceTextures.size() - 1);
}

void Clear(int flags) {
    if (TraceEnabled()) Trace("clear");
    Engine& e = gEng;
    Target t;
    if ((flags & GU_COLOR_BUFFER_BIT) && MakeTarget(t, false)) {
        for (int y = 0; y < t.clipY1; y++) std::fill_n(t.color + size_t(y) * t.colorStride, t.clipX1, e.clearColor);
    }
    if ((flags & GU_DEPTH_BUFFER_BIT) && DepthUsable()) {
        int width, rows;
        uint16_t* depth = DepthArea(width, rows);
        for (int y = 0; y < rows; y++) std::fill_n(depth + size_t(y) * e.depthWidth, width, e.clearDepth);
        e.depthKnown = e.clearDepth == 0 ? kDepthAllZero : kDepthNotAllZero;
    }
}

// Draws the pending run of strips, if any.
void FlushRun() {
    if (!gRun.active) return;
    gRun.active = false;
    DrawSprite(gRun.target, gRun.tex, gRun.st, gRun.sprite);
}

// True for a sprite that maps texels one to one, corners in order: what a blit's
// strips are, and the only kind gathered into runs.
bool OneToOne(const Sprite& s) {
    return s.x0 < s.x1 && s.y0 < s.y1 && s.u1 - s.u0 == s.x1 - s.x0 && s.v1 - s.v0 == s.y1 - s.y0;
}

// True when sprite s, drawn under the same state, starts where the run ends.
bool ContinuesRun(const Sprite& s, const PixelState& st) {
    const Sprite& r = gRun.sprite;
    return s.x0 == r.x1 && s.u0 == r.u1 && s.y0 == r.y0 && s.y1 == r.y1 && s.v0 == r.v0 && s.v1 == r.v1 &&
           s.z == r.z && st.depthKnownZero == gRun.st.depthKnownZero;
}

// Draws a sprite, gathering one-to-one strips into runs. A texture that shares
// memory with the colour buffer is drawn strip by strip, in the order given.
void Draw(const Target& target, const Texture& tex, const PixelState& st, const Sprite& s, bool mayGather) {
    if (gRun.active && mayGather && OneToOne(s) && ContinuesRun(s, st)) {
        gRun.sprite.x1 = s.x1, gRun.sprite.u1 = s.u1;
        return;
    }
    FlushRun();
    if (!mayGather || !OneToOne(s)) {
        DrawSprite(target, tex, st, s);
        return;
    }
    gRun.active = true;
    gRun.target = target, gRun.tex = tex, gRun.st = st, gRun.sprite = s;
}

// True when the texture's memory and the colour buffer's rows that can be drawn share
// a byte.
bool TextureInTarget(const Texture& tex, const Target& t) {
    auto texLo = reinterpret_cast<uintptr_t>(tex.texels);
    uintptr_t texHi = texLo + size_t(tex.stride) * tex.height * 4;
    auto colorLo = reinterpret_cast<uintptr_t>(t.color);
    uintptr_t colorHi = colorLo + size_t(t.clipY1) * t.colorStride * 4;
    return texLo < colorHi && colorLo < texHi;
}

void DrawArray(const uint32_t* a) {
    int prim = int(a[0]), vtype = int(a[1]), count = int(a[2]);
    const void* indices = GetPointer(a + 3);
    const auto* vertices = static_cast<const uint8_t*>(GetPointer(a + 5));
    if (prim != GU_SPRITES || indices) {
        WarnOnce(kPrimitive, "only sprites without an index list are drawn; other primitives skipped");
        return;
    }
    if (vtype != kSpriteFormat) {
        WarnOnce(kPrimitive, "only 2D sprites with 16-bit texture coordinates and positions are drawn");
        return;
    }
    if (!vertices || count < 2) return;

    Engine& e = gEng;
    PixelState st = {};
    st.texture = e.enabled[GU_TEXTURE_2D];
    st.constantColor = e.ambientColor;
    st.alphaTest = e.enabled[GU_ALPHA_TEST];
    st.alphaFunc = e.alphaFunc;
    st.alphaRef = uint8_t(e.alphaRef);
    st.alphaMask = uint8_t(e.alphaMask);
    st.depthTest = e.enabled[GU_DEPTH_TEST] && DepthUsable();  // no depth buffer: nothing to test
    st.depthFunc = e.depthFunc;
    st.depthWrite = true;
    st.blend = e.enabled[GU_BLEND];
    if (st.blend && (e.blendOp != GU_ADD || e.blendSrc != GU_SRC_ALPHA || e.blendDst != GU_ONE_MINUS_SRC_ALPHA))
        WarnOnce(kBlendMode, "only source-alpha blending is supported; drawn as source over");
    if (st.texture && e.texFunc != GU_TFX_REPLACE)
        WarnOnce(kTexFunction, "only the texture function 'replace' is supported; texels replace the colour");
    Texture tex = {static_cast<const uint32_t*>(e.texels), e.texStride, e.texWidth, e.texHeight};
    bool texUsable = e.texels && e.texPsm == GU_PSM_8888 && e.texStride > 0 &&
                     reinterpret_cast<uintptr_t>(e.texels) % 4 == 0;
    if (st.texture && !texUsable && e.texels)
        WarnOnce(kTexFormat, "only 32-bit textures at 4-byte addresses are drawn; sprites skipped");
    Target target;
    bool drawable = MakeTarget(target, st.depthTest) && (!st.texture || texUsable);
    if (drawable && st.depthTest && e.depthKnown == kDepthUnknown) {
        FlushRun();  // a pending run may still write depth
        e.depthKnown = LookAtDepth();
    }
    bool mayGather = drawable && st.texture && !TextureInTarget(tex, target);

    struct Vertex {
        uint16_t u, v;
        int16_t x, y;
        uint16_t z;
    };
    static_assert(sizeof(Vertex) == 10);
    for (int i = 0; i + 1 < count; i += 2) {
        Vertex v[2];
        std::memcpy(v, vertices + size_t(i) * sizeof(Vertex), sizeof v);
        if (TraceEnabled()) {
            Trace("sprite", "tex=%d u=%d,%d,%d,%d xy=%d,%d,%d,%d", st.texture ? TraceTextureId(e.texels) : -1,
                  v[0].u, v[0].v, v[1].u, v[1].v, v[0].x, v[0].y, v[1].x, v[1].y);
        }
        Sprite s = {v[0].u, v[0].v, v[0].x, v[0].y, v[1].u, v[1].v, v[1].x, v[1].y, v[1].z};
        if (st.depthTest && s.z != 0 && e.depthKnown == kDepthAllZero) e.depthKnown = kDepthUnknown;
        if (!drawable) continue;
        st.depthKnownZero = e.depthKnown == kDepthAllZero;
        Draw(target, tex, st, s, mayGather);
    }
}

void CopyImage(const uint32_t* a) {
    int psm = int(a[0]), sx = int(a[1]), sy = int(a[2]), width = int(a[3]), height = int(a[4]);
    int srcw = int(a[5]);
    const auto* src = static_cast<const uint8_t*>(GetPointer(a + 6));
    int dx = int(a[8]), dy = int(a[9]), destw = int(a[10]);
    auto* dest = const_cast<uint8_t*>(static_cast<const uint8_t*>(GetPointer(a + 11)));
    if (TraceEnabled()) Trace("copy", "src=%d,%d size=%d,%d dst=%d,%d", sx, sy, width, height, dx, dy);
    if (width <= 0 || height <= 0 || !src || !dest) return;
    int64_t bpp = psm == GU_PSM_8888 ? 4 : 2;
    // A destination in video memory is cut to video memory, row by row.
    bool clip = InVram(dest, 1);
    uintptr_t vramLo = reinterpret_cast<uintptr_t>(Vram()), vramHi = vramLo + kVramBytes;
    uintptr_t depthLo = vramLo + gEng.depthOffset;
    uintptr_t depthHi = depthLo + (uint64_t(kScreenHeight - 1) * gEng.depthWidth + kScreenWidth) * 2;
    for (int r = 0; r < height; r++) {
        uintptr_t s0 = reinterpret_cast<uintptr_t>(src) + ((int64_t(sy) + r) * srcw + sx) * bpp;
        uintptr_t d0 = reinterpret_cast<uintptr_t>(dest) + ((int64_t(dy) + r) * destw + dx) * bpp;
        uintptr_t d1 = d0 + width * bpp;
        if (clip) {
            uintptr_t lo = std::max(d0, vramLo), hi = std::min(d1, vramHi);
            if (lo >= hi) continue;
            s0 += lo - d0, d0 = lo, d1 = hi;
        }
        if (gEng.hasDepth && d0 < depthHi && depthLo < d1) gEng.depthKnown = kDepthUnknown;
        std::memmove(reinterpret_cast<void*>(d0), reinterpret_cast<const void*>(s0), d1 - d0);
    }
}

// Carries out the commands of [p, end) in order; a run of strips still pending is
// drawn before any command that could see or change what it draws.
void ExecuteCommands(const uint32_t* p, const uint32_t* end) {
    Engine& e = gEng;
    while (p < end) {
        uint32_t op = p[0] & 0xFF, n = p[0] >> 8;
        const uint32_t* a = p + 1;
        if (op == 0 || op >= kOpCount || n != ArgWords(op) || n > size_t(end - a)) {
            WarnOnce(kDamaged, "damaged display list: the rest of the batch was skipped");
            return;
        }
        p = a + n;
        if (op != kData && op != kDrawArray && op != kIgnored) FlushRun();
        switch (Op(op)) {
            case kEnd: return;
            case kData:
                if (a[0] > size_t(end - p)) {
                    WarnOnce(kDamaged, "damaged display list: the rest of the batch was skipped");
                    return;
                }
                p += a[0];
                break;
            case kDrawBuffer:
                e.drawPsm = int(a[0]);
                e.drawOffset = uintptr_t(GetPointer(a + 1));
                e.drawWidth = int(a[3]);
                break;
            case kDepthBuffer: {
                uintptr_t offset = uintptr_t(GetPointer(a));
                if (!e.hasDepth || offset != e.depthOffset || int(a[2]) != e.depthWidth) e.depthKnown = kDepthUnknown;
                e.hasDepth = true;
                e.depthOffset = offset;
                e.depthWidth = int(a[2]);
                break;
            }
            case kClear: Clear(int(a[0])); break;
            case kClearColor: e.clearColor = a[0]; break;
            case kClearDepth: e.clearDepth = uint16_t(a[0]); break;
            case kScissor:
                e.scissorX = int(a[0]), e.scissorY = int(a[1]), e.scissorW = int(a[2]), e.scissorH = int(a[3]);
                break;
            case kEnable:
            case kDisable:
                if (a[0] < GU_MAX_STATUS) e.enabled[a[0]] = op == kEnable;
                break;
            case kAlphaFunc: e.alphaFunc = int(a[0]), e.alphaRef = int(a[1]), e.alphaMask = int(a[2]); break;
            case kDepthFunc: e.depthFunc = int(a[0]); break;
            case kBlendFunc: e.blendOp = int(a[0]), e.blendSrc = int(a[1]), e.blendDst = int(a[2]); break;
            case kTexMode: e.texPsm = int(a[0]); break;
            case kTexFunc: e.texFunc = int(a[0]), e.texComponents = int(a[1]); break;
            case kTexImage:
                if (a[0] != 0) break;  // only level 0 is sampled
                // Wrapping by a width above the line width would read past the buffer.
                e.texStride = int(a[3]);
                e.texWidth = FloorPower2(std::min(int(a[1]), e.texStride));
                e.texHeight = FloorPower2(int(a[2]));
                e.texels = GetPointer(a + 4);
                break;
            case kAmbientColor: e.ambientColor = a[0]; break;
            case kDrawArray: DrawArray(a); break;
            case kCopyImage: CopyImage(a); break;
            case kIgnored: break;
            case kOpCount: break;
        }
    }
}

}  // namespace

void Execute(const uint32_t* p, const uint32_t* end) {
    ExecuteCommands(p, end);
    FlushRun();
}

void WarnOnce(Warning kind, const char* text) {
    if (gWarned[kind]) return;
    gWarned[kind] = true;
    Report("graphics engine", "%s", text);
}

void Reset() {
    gEng = Engine();
    gRun = PendingRun();
    std::fill(std::begin(gWarned), std::end(gWarned), false);
    gTraceTextures.clear();  // the next texture used is "tex=0" again
}

}  // namespace console::ge
