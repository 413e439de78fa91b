// SPDX-License-Identifier: GPL-2.0-or-later
// The lock scene through our graphics module and engine (eight blitAlphaImageToScreen
// calls into the draw buffer, batches and syncs included) against pixman's OVER on
// the same pictures, premultiplied once beforehand; and each layer on its own.
// Rests on the graphics module, a headless console, pixman 0.42 and Google Benchmark.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "ge_raster.h"
#include "graphics.h"
#include "ratio_report.h"
#include "scene_layers.h"

namespace {

using twbench::kBackground;
using twbench::kLock;
using twbench::kPick;
using twbench::kPictures;
using twbench::kPin;
using twbench::kScene;
using twbench::Layer;

struct PictureSet {
    const char* name;
    Image* pictures[kPictures];
};

// The game's own pictures from assets/.
PictureSet LoadAssets() {
    PictureSet set = {"assets", {}};
    for (int i = 0; i < kPictures; i++) {
        std::string path = std::string(TW_ASSETS_DIR) + "/" + twbench::kSceneFiles[i];
        set.pictures[i] = loadImage(path.c_str());
        if (!set.pictures[i]) {
            std::fprintf(stderr, "scene_bench: cannot load %s\n", path.c_str());
            std::exit(1);
        }
    }
    return set;
}

// Alpha of a shape with a soft edge: 255 inside, 0 outside, a ramp over `soft` pixels.
uint32_t SoftEdge(double inside, double soft) {
    if (inside >= soft) return 255;
    if (inside <= 0) return 0;
    return uint32_t(inside / soft * 255.0);
}

// Pictures with the game's sizes and the same kinds of alpha: an opaque background,
// rounded pins and a thin pick with anti-aliased edges, a lock front with a large
// transparent window framed by a soft border. Colours are random.
PictureSet MakeSynthetic() {
    std::mt19937 rng(7);
    PictureSet set = {"synthetic", {}};
    auto make = [&](int w, int h, auto alphaAt) {
        Image* image = createImage(w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                image->pixels[y * image->bufferWidth + x] = (rng() & 0xFFFFFF) | alphaAt(x, y) << 24;
        return image;
    };
    set.pictures[kBackground] = make(480, 272, [](int, int) { return 255u; });
    set.pictures[kPin] = make(25, 115, [](int x, int y) {
        double dx = std::abs(x - 12.0) - 8.0, top = y < 12 ? (12.0 - y) : 0.0;
        return SoftEdge(std::min(-dx, 12.0 - std::sqrt(dx > 0 ? dx * dx + top * top : top * top)), 2.0);
    });
    set.pictures[kPick] = make(311, 35, [](int x, int y) {
        double shaft = 4.0 - std::abs(y - 24.0), hook = x > 280 ? 6.0 - std::abs(y - (24.0 - (x - 280))) : -1;
        return SoftEdge(std::max(shaft, hook), 1.5);
    });
    set.pictures[kLock] = make(400, 272, [](int x, int y) {
        double dx = std::abs(x - 200.0) - 80.0, dy = std::abs(y - 110.0) - 70.0;
        double outside = std::max(dx, dy);  // distance outside the window
        return SoftEdge(outside, 3.0);
    });
    return set;
}

// Every texel half transparent: each pixel is blended, the worst case for both.
PictureSet MakeTranslucent() {
    std::mt19937 rng(11);
    PictureSet set = {"translucent", {}};
    const int sizes[kPictures][2] = {{480, 272}, {25, 115}, {311, 35}, {400, 272}};
    for (int i = 0; i < kPictures; i++) {
        Image* image = createImage(sizes[i][0], sizes[i][1]);
        for (int k = 0; k < image->bufferWidth * image->bufferHeight; k++)
            image->pixels[k] = (rng() & 0xFFFFFF) | (1 + rng() % 254) << 24;
        set.pictures[i] = image;
    }
    return set;
}

//----------------------------------------------------------------------------------
// pixman's side: premultiplied copies and a destination like our draw buffer.

// A straight-alpha pixel premultiplied, each channel rounded.
uint32_t Premultiply(uint32_t c) {
    uint32_t a = c >> 24, out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) out |= (((c >> shift & 255) * a + 127) / 255) << shift;
    return out;
}

struct PixmanSet {
    std::vector<std::vector<uint32_t>> texels;
    std::vector<pixman_image_t*> images;
};

PixmanSet MakePixmanSet(const PictureSet& set) {
    PixmanSet p;
    for (Image* image : set.pictures) {
        std::vector<uint32_t> texels(size_t(image->bufferWidth) * image->bufferHeight);
        for (size_t i = 0; i < texels.size(); i++) texels[i] = Premultiply(image->pixels[i]);
        p.texels.push_back(std::move(texels));
        p.images.push_back(pixman_image_create_bits(PIXMAN_a8b8g8r8, image->width, image->height,
                                                    p.texels.back().data(), image->bufferWidth * 4));
    }
    return p;
}

std::vector<uint32_t> gPixmanPixels(size_t(PSP_LINE_SIZE) * SCREEN_HEIGHT);
pixman_image_t* gPixmanScreen;

void PixmanLayer(const PixmanSet& p, const Layer& l) {
    pixman_image_composite32(PIXMAN_OP_OVER, p.images[l.picture], nullptr, gPixmanScreen, 0, 0, 0, 0, l.x, l.y,
                             l.width, l.height);
}

//----------------------------------------------------------------------------------
// What a frame must hold: each layer blended with the formula, pixel by pixel.

std::vector<uint32_t> ExpectedFrame(const PictureSet& set, const std::vector<uint32_t>& start) {
    std::vector<uint32_t> frame = start;
    for (const Layer& l : kScene) {
        const Image* image = set.pictures[l.picture];
        for (int y = std::max(0, l.y); y < std::min(SCREEN_HEIGHT, l.y + l.height); y++)
            for (int x = std::max(0, l.x); x < std::min(SCREEN_WIDTH, l.x + l.width); x++) {
                uint32_t src = image->pixels[(y - l.y) * image->bufferWidth + (x - l.x)];
                uint32_t& dst = frame[size_t(y) * PSP_LINE_SIZE + x];
                uint32_t a = src >> 24, out = 0;
                if (a == 0) continue;  // the alpha test
                for (int shift = 0; shift < 32; shift += 8) {
                    uint32_t s = shift == 24 ? 255 : src >> shift & 255, d = dst >> shift & 255;
                    out |= ((s * a + d * (255 - a)) * 2 + 255) / 510 << shift;  // rounded
                }
                dst = out;
            }
    }
    return frame;
}

// Pixels of the visible area where two frames (512 pixels a line) differ.
long DifferingPixels(const uint32_t* a, const uint32_t* b) {
    long n = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) n += a[y * PSP_LINE_SIZE + x] != b[y * PSP_LINE_SIZE + x];
    return n;
}

// The straight-alpha value of a premultiplied pixman pixel, for comparing frames.
uint32_t Unpremultiply(uint32_t c) {
    uint32_t a = c >> 24, out = a << 24;
    if (a == 0) return 0;
    for (int shift = 0; shift < 24; shift += 8) out |= std::min(255u, ((c >> shift & 255) * 255 + a / 2) / a) << shift;
    return out;
}

//----------------------------------------------------------------------------------
// The benchmarks.

std::vector<PictureSet> gSets;
std::vector<PixmanSet> gPixman;

void DrawSceneOurs(const PictureSet& set) {
    for (const Layer& l : kScene)
        blitAlphaImageToScreen(0, 0, l.width, l.height, set.pictures[l.picture], l.x, l.y);
}

void BM_SceneOurs(benchmark::State& state, int setIndex) {
    const PictureSet& set = gSets[setIndex];
    for (auto _ : state) {
        DrawSceneOurs(set);
        benchmark::ClobberMemory();
    }
    // Exact results: the frame is the formula's, pixel for pixel, over a known start.
    Color* screen = getVramDrawBuffer();
    for (int i = 0; i < PSP_LINE_SIZE * SCREEN_HEIGHT; i++) screen[i] = 0xFF000000u | uint32_t(i * 2654435761u);
    std::vector<uint32_t> start(screen, screen + PSP_LINE_SIZE * SCREEN_HEIGHT);
    DrawSceneOurs(set);
    state.counters["wrong_pixels"] = double(DifferingPixels(screen, ExpectedFrame(set, start).data()));
}

void BM_ScenePixman(benchmark::State& state, int setIndex) {
    const PixmanSet& p = gPixman[setIndex];
    for (auto _ : state) {
        for (const Layer& l : kScene) PixmanLayer(p, l);
        benchmark::ClobberMemory();
    }
    // pixman works on premultiplied pixels: how many of its pixels, read back as
    // straight alpha, differ from the formula's, both drawn over opaque black.
    std::vector<uint32_t> start(size_t(PSP_LINE_SIZE) * SCREEN_HEIGHT, 0xFF000000u);
    std::fill(gPixmanPixels.begin(), gPixmanPixels.end(), 0xFF000000u);
    for (const Layer& l : kScene) PixmanLayer(p, l);
    std::vector<uint32_t> expected = ExpectedFrame(gSets[setIndex], start), got(gPixmanPixels.size());
    for (size_t i = 0; i < got.size(); i++) got[i] = Unpremultiply(gPixmanPixels[i]);
    state.counters["wrong_pixels"] = double(DifferingPixels(got.data(), expected.data()));
}

// Our scene with the engine's portable blending code instead of the code built for
// the processor's widest instructions: what the wider code gains.
void BM_ScenePortable(benchmark::State& state, int setIndex) {
    console::ge::UsePortableBlending(true);
    for (auto _ : state) {
        DrawSceneOurs(gSets[setIndex]);
        benchmark::ClobberMemory();
    }
    console::ge::UsePortableBlending(false);
}

// The per-fragment reference path of the engine on the same scene, for scale.
void BM_SceneReference(benchmark::State& state, int setIndex) {
    const PictureSet& set = gSets[setIndex];
    std::vector<uint32_t> pixels(size_t(PSP_LINE_SIZE) * SCREEN_HEIGHT);
    console::ge::Target t = {pixels.data(), PSP_LINE_SIZE, nullptr, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    console::ge::PixelState st = {};
    st.texture = true, st.alphaTest = true, st.alphaFunc = 6 /* greater */, st.alphaMask = 0xFF, st.blend = true;
    for (auto _ : state) {
        for (const Layer& l : kScene) {
            const Image* image = set.pictures[l.picture];
            console::ge::Texture tex = {image->pixels, image->bufferWidth, image->bufferWidth, image->bufferHeight};
            for (int j = 0; j < l.width; j += 64) {
                int w = std::min(64, l.width - j);
                console::ge::Sprite s = {j, 0, l.x + j, l.y, j + w, l.height, l.x + j + w, l.y + l.height, 0};
                console::ge::DrawSpriteReference(t, tex, st, s);
            }
        }
        benchmark::ClobberMemory();
    }
}

void BM_LayerOurs(benchmark::State& state, int setIndex, int layer) {
    const PictureSet& set = gSets[setIndex];
    const Layer& l = kScene[layer];
    for (auto _ : state) {
        blitAlphaImageToScreen(0, 0, l.width, l.height, set.pictures[l.picture], l.x, l.y);
        benchmark::ClobberMemory();
    }
}

void BM_LayerPixman(benchmark::State& state, int setIndex, int layer) {
    const PixmanSet& p = gPixman[setIndex];
    for (auto _ : state) {
        PixmanLayer(p, kScene[layer]);
        benchmark::ClobberMemory();
    }
}

// Registers every benchmark and returns the pairs to compare.
std::vector<twbench::Pair> Register() {
    std::vector<twbench::Pair> pairs;
    auto add = [](const std::string& name, auto fn, auto... args) {
        benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Unit(benchmark::kMicrosecond);
    };
    for (int s = 0; s < int(gSets.size()); s++) {
        std::string base = std::string("Scene/") + gSets[s].name;
        add(base + "/ours", BM_SceneOurs, s);
        add(base + "/pixman", BM_ScenePixman, s);
        pairs.push_back({base + "/ours", base + "/pixman"});
    }
    add("Scene/assets/portable", BM_ScenePortable, 0);
    pairs.push_back({"Scene/assets/portable", "Scene/assets/pixman"});
    pairs.push_back({"Scene/assets/ours", "Scene/assets/portable"});
    add("Scene/assets/reference", BM_SceneReference, 0);
    for (int s = 0; s < int(gSets.size()); s++) {
        // One of each layer: the background, the lifted pin 2, the pick, the lock.
        for (int layer : {0, 2, 6, 7}) {
            std::string base = std::string("Layer/") + gSets[s].name + "/" + kScene[layer].name;
            add(base + "/ours", BM_LayerOurs, s, layer);
            add(base + "/pixman", BM_LayerPixman, s, layer);
            pairs.push_back({base + "/ours", base + "/pixman"});
        }
    }
    return pairs;
}

}  // namespace

// Runs every benchmark on the thread "user_main" of a headless console, as the game
// draws: initGraphics first, then blits into the draw buffer.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gPixmanScreen = pixman_image_create_bits(PIXMAN_a8b8g8r8, SCREEN_WIDTH, SCREEN_HEIGHT, gPixmanPixels.data(),
                                             PSP_LINE_SIZE * 4);
    int status = console::RunOnConsole([] {
        initGraphics();
        gSets = {LoadAssets(), MakeSynthetic(), MakeTranslucent()};
        for (const PictureSet& set : gSets) gPixman.push_back(MakePixmanSet(set));
        twbench::RatioReporter reporter(Register());
        benchmark::RunSpecifiedBenchmarks(&reporter);
    });
    benchmark::Shutdown();
    return status;
}
