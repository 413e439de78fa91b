// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the game's desktop icon from code alone: a brass padlock with a pick in its
// keyhole, on the dark blue drafting board of the lock scene, as a rounded square. Each
// size is drawn on its own (not scaled from another), so small sizes stay sharp. Writes
// tumblerwerk-N.png for each size into the folder it is given. Rests on the graphics
// module (createImage, the pixel operations, saveImage) and tools/pictures_*.h.
#include <cstdio>
#include <filesystem>
#include <string>

#include "graphics.h"
#include "pictures_lock.h"
#include "pictures_save.h"

namespace {

using namespace pictures;

// The sizes the desktop's icon theme gets (share/icons/hicolor/NxN/apps); 192 and 512
// are also the browser edition's, those its web app manifest names.
constexpr int kSizes[] = {16, 32, 48, 64, 128, 192, 256, 512};

// Paints the icon into a square image of side n; the shapes are given in units of the
// side, so every size shows the same picture.
void paintIcon(Image* image, int n) {
    const double s = n;
    auto box = [&](double px, double py, double x0, double y0, double x1, double y1, double r) {
        return sdRect(px, py, x0 * s, y0 * s, x1 * s, y1 * s, r * s);
    };

    // The board: a rounded square with a faint grid and a darker rim.
    auto board = [&](double px, double py) { return box(px, py, 0.03, 0.03, 0.97, 0.97, 0.17); };
    paint(image, 0, 0, n, n, board, [&](double px, double py, double d) {
        double x = px / s, y = py / s;
        double light = 0.25 - 0.45 * std::hypot(x - 0.4, y - 0.35) + 0.5 * bevel(board, px, py, d, 0.05 * s);
        Rgb c = lit(kPaper, light);
        double cell = s / 8, line = std::max(1.0, s / 128);
        bool grid = std::fmod(px + cell / 2, cell) < line || std::fmod(py + cell / 2, cell) < line;
        return grid && n >= 48 ? mix(c, kInk, 0.12) : c;
    });

    // The shackle: a steel U whose legs run down into the body.
    const double cx = 0.5 * s, arcY = 0.40 * s, radius = 0.17 * s, half = 0.045 * s;
    auto shackle = [&](double px, double py) {
        double ring = std::fabs(std::hypot(px - cx, py - arcY) - radius) - half;
        double arc = py <= arcY ? ring : 1e30;
        double left = sdRect(px, py, cx - radius - half, arcY, cx - radius + half, 0.60 * s);
        double right = sdRect(px, py, cx + radius - half, arcY, cx + radius + half, 0.60 * s);
        return std::min(arc, std::min(left, right));
    };
    paintShadow(image, 0, 0, n, n, [&](double px, double py) { return shackle(px - 0.015 * s, py - 0.02 * s); },
                0.02 * s, 0.5);
    paint(image, 0, 0, n, n, shackle, [&](double px, double py, double d) {
        return lit(kNickel, 0.15 + 0.6 * bevel(shackle, px, py, d, half) - 0.2 * (py / s - 0.2));
    });

    // The body: a brass block with bevelled edges, lit from the upper left.
    auto body = [&](double px, double py) { return box(px, py, 0.20, 0.46, 0.80, 0.88, 0.07); };
    paintShadow(image, 0, 0, n, n, [&](double px, double py) { return body(px - 0.02 * s, py - 0.03 * s); },
                0.03 * s, 0.6);
    paint(image, 0, 0, n, n, body, [&](double px, double py, double d) {
        double v = clamp01((py / s - 0.46) / 0.42);
        double grain = n >= 64 ? 0.05 * brushed(px * 256 / s, py * 256 / s, 61) : 0;
        return lit(kBrass, 0.22 - 0.35 * v + grain + 0.5 * bevel(body, px, py, d, 0.05 * s));
    });

    // The keyhole: a round top and a tapering slot, dark, with a bright lower lip.
    auto keyhole = [&](double px, double py) {
        double round = sdCircle(px, py, cx, 0.61 * s, 0.065 * s);
        double slot = sdPolygon(px, py, {{cx - 0.03 * s, 0.62 * s}, {cx + 0.03 * s, 0.62 * s},
                                         {cx + 0.05 * s, 0.79 * s}, {cx - 0.05 * s, 0.79 * s}});
        return std::min(round, slot);
    };
    paintFlat(image, 0, 0, n, n, [&](double px, double py) { return keyhole(px, py - 0.012 * s); },
              {255, 236, 190}, 0.45);
    paintFlat(image, 0, 0, n, n, keyhole, {20, 12, 6});

    // The pick: a steel shaft from the keyhole down to the lower right, a red grip.
    const Point tip = {cx + 0.01 * s, 0.66 * s}, joint = {0.76 * s, 0.84 * s}, end = {0.89 * s, 0.93 * s};
    auto shaft = [&](double px, double py) { return sdCapsule(px, py, tip.x, tip.y, joint.x, joint.y, 0.022 * s); };
    auto grip = [&](double px, double py) { return sdCapsule(px, py, joint.x, joint.y, end.x, end.y, 0.05 * s); };
    auto pick = [&](double px, double py) { return std::min(shaft(px, py), grip(px, py)); };
    paintShadow(image, 0, 0, n, n, [&](double px, double py) { return pick(px - 0.015 * s, py - 0.02 * s); },
                0.02 * s, 0.55);
    paint(image, 0, 0, n, n, shaft, [&](double px, double py, double d) {
        return lit(kPickSteel, 0.1 + 0.7 * bevel(shaft, px, py, d, 0.022 * s));
    });
    paint(image, 0, 0, n, n, grip, [&](double px, double py, double d) {
        return lit(kGrip, 0.05 + 0.6 * bevel(grip, px, py, d, 0.04 * s));
    });

    // Outside the board is transparent: cut what the shadows and the grip laid there.
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            double cover = clamp01(0.5 - board(x + 0.5, y + 0.5));
            Color c = getPixelImage(x, y, image);
            putPixelImage(pack(rgbOf(c), alphaOf(c) * cover), x, y, image);
        }
}

bool makeIcon(int n, const std::filesystem::path& folder) {
    std::string path = (folder / ("tumblerwerk-" + std::to_string(n) + ".png")).string();
    return savePicture("make_icon", path, path, n, n, true, [n](Image* image) {
        fillImageRect(0, 0, 0, n, n, image);
        paintIcon(image, n);
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (int status = pictures::outputFolder("make_icon", argc, argv, &folder)) return status;
    for (int n : kSizes)
        if (!makeIcon(n, folder)) return 1;
    std::printf("make_icon: wrote %zu icons to %s\n", std::size(kSizes), argv[1]);
    return 0;
}
