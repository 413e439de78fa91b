// SPDX-License-Identifier: GPL-2.0-or-later
// The lock scene in the page: the same eight blitAlphaImageToScreen calls as
// scene_bench.cpp's Scene/assets/portable (batches, list encoding and sceGuSync
// included), on a headless console, built with emscripten. Without Google Benchmark
// there: repetitions of as many scenes as fill 100 ms, timed with the page's clock;
// prints the median, least and most microseconds a scene, then "done".
// bench/web_bench.mjs runs it in headless Chromium next to the desktop figure.
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "console.h"
#include "host/backend.h"
#include "ge_raster.h"
#include "graphics.h"
#include "scene_layers.h"

namespace {

constexpr int kRepetitions = 10;
constexpr double kRepetitionMs = 100.0;

Image* gPictures[twbench::kPictures];

void DrawScene() {
    for (const twbench::Layer& l : twbench::kScene)
        blitAlphaImageToScreen(0, 0, l.width, l.height, gPictures[l.picture], l.x, l.y);
}

int BenchMain(int, char**) {
    initGraphics();
    for (int i = 0; i < twbench::kPictures; i++) {
        gPictures[i] = loadImage(twbench::kSceneFiles[i]);
        if (!gPictures[i]) {
            std::printf("scene_web: cannot load %s\n", twbench::kSceneFiles[i]);
            return 1;
        }
    }
    console::ge::UsePortableBlending(true);  // the only code there is here; said for clarity
    for (int i = 0; i < 50; i++) DrawScene();  // warm up
    std::vector<double> microseconds;
    for (int r = 0; r < kRepetitions; r++) {
        double start = emscripten_get_now(), elapsed = 0;
        long scenes = 0;
        do {
            DrawScene();
            scenes++;
            elapsed = emscripten_get_now() - start;
        } while (elapsed < kRepetitionMs);
        microseconds.push_back(elapsed * 1000.0 / double(scenes));
    }
    std::sort(microseconds.begin(), microseconds.end());
    std::printf("scene_us median %.2f min %.2f max %.2f repetitions %d\n",
                (microseconds[kRepetitions / 2 - 1] + microseconds[kRepetitions / 2]) / 2, microseconds.front(),
                microseconds.back(), kRepetitions);
    return 0;
}

void Tick() {
    if (console::ProcessorTurn(LLONG_MAX) >= 0) return;
    emscripten_cancel_main_loop();
    console::FinishConsole();
    std::printf("done\n");
}

}  // namespace

int main() {
    if (chdir("/game") != 0) std::perror("scene_web: /game");
    console::Options options;
    char name[] = "scene_web";
    char* argv[] = {name, nullptr};
    if (console::StartConsole(options, console::HeadlessBackend(), BenchMain, 1, argv) != 0) return 2;
    emscripten_set_main_loop(Tick, 0, false);
    return 0;
}
