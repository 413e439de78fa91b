// SPDX-License-Identifier: GPL-2.0-or-later
// The fixed layers of the lock scene: the background (a drafting table, with the lock's
// dark insides where the front has windows) and the lock front, a cut-away cylinder
// with windows for the chambers and the keyway. Rests on pictures_parts.h.
#pragma once
#include "pictures_buttons.h"
#include "pictures_parts.h"

namespace pictures {

constexpr Rgb kBrass = {170, 130, 64};
constexpr Rgb kPlugBrass = {208, 166, 82};
constexpr Rgb kFlangeBrass = {184, 140, 66};
constexpr Rgb kNickel = {150, 156, 164};
constexpr Rgb kPaper = {24, 36, 54};  // the drafting table's dark blue board
constexpr Rgb kInk = {120, 170, 220};  // its faint grid and lettering

// Paints a slotted screw head centred at (cx, cy) with radius r, slot turned by `angle`.
inline void paintScrew(Image* image, double cx, double cy, double r, double angle) {
    auto head = [&](double px, double py) { return sdCircle(px, py, cx, cy, r); };
    int x0 = int(cx - r - 3), y0 = int(cy - r - 3), x1 = int(cx + r + 4), y1 = int(cy + r + 4);
    paintShadow(image, x0, y0, x1, y1, [&](double px, double py) { return head(px - 1, py - 1.5); }, 1.5, 0.5);
    paint(image, x0, y0, x1, y1, head, [&](double px, double py, double d) {
        double dome = facing(px - cx, py - cy) * std::hypot(px - cx, py - cy) / r;
        return lit(kNickel, 0.45 * dome + 0.3 * bevel(head, px, py, d, 1.5));
    });
    double dx = std::cos(angle) * (r - 1.5), dy = std::sin(angle) * (r - 1.5);
    auto slot = [&](double px, double py) { return sdCapsule(px, py, cx - dx, cy - dy, cx + dx, cy + dy, 1.1); };
    paintFlat(image, x0, y0, x1, y1, [&](double px, double py) { return slot(px, py - 0.8); }, {255, 255, 255}, 0.35);
    paintFlat(image, x0, y0, x1, y1, slot, {22, 20, 18}, 0.9);
}

// A metal part given by its distance function: base colour, brushed streaks, a light
// gradient from top to bottom and a bevelled rim of `rim` pixels.
template <class Dist>
void paintMetal(Image* image, int x0, int y0, int x1, int y1, const Dist& dist, Rgb base, double top, double bottom,
                double rim, uint32_t seed) {
    paint(image, x0, y0, x1, y1, dist, [&](double px, double py, double d) {
        double v = clamp01((py - top) / (bottom - top));
        double light = 0.16 - 0.34 * v + 0.07 * brushed(px, py, seed) + 0.45 * bevel(dist, px, py, d, rim);
        return lit(base, light);
    });
}

// gbackground.png, 480 x 272, opaque: a dark drafting board with a faint grid, the
// lock's soft shadow, and where the lock front has windows, the lock's insides: the
// bores with the upper part of each spring, and the back wall of the keyway.
inline void paintBackground(Image* image) {
    for (int y = 0; y < kScreenH; y++)
        for (int x = 0; x < kScreenW; x++) {
            double vx = (x + 0.5 - 250) / 300, vy = (y + 0.5 - 130) / 210;
            double vignette = -0.55 * smoothstep(0.3, 1.2, std::hypot(vx, vy));
            double grain = 0.06 * (valueNoise(x / 3.0, y / 3.0, 41) - 0.5) + 0.08 * (valueNoise(x / 60.0, y / 45.0, 43) - 0.5);
            Rgb c = lit(kPaper, vignette + grain);
            bool minor = (x % 16 == 8) || (y % 16 == 8);
            bool major = (x % 64 == 40) || (y % 64 == 40);
            if (major) c = mix(c, kInk, 0.16);
            else if (minor) c = mix(c, kInk, 0.07);
            blendPixel(image, x, y, c, 1);
        }
    // The lock's shadow on the board.
    auto body = [](double px, double py) {
        return std::min(sdRect(px, py, kFaceX, kFlangeTop, kBodyX + 6, kFlangeBottom, 6),
                        sdRect(px, py, kBodyX, kBodyTop, kBodyEnd, kBodyBottom, 7));
    };
    paintShadow(image, 90, 0, kScreenW, kScreenH, [&](double px, double py) { return body(px - 7, py - 8); }, 9, 0.6);

    // The keyway's back wall: wards run along it as grooves and ridges; the upper lip
    // throws a shadow and the far end is dark.
    for (int y = kKeywayTop; y < kKeywayBottom; y++)
        for (int x = kFaceX; x < kKeywayEnd; x++) {
            double v = (y + 0.5 - kKeywayTop) / (kKeywayBottom - kKeywayTop);
            double ward = 0.12 * std::sin(v * 3.14159265358979 * 5) + 0.08 * std::sin(v * 3.14159265358979 * 11);
            double light = -0.35 + ward - 0.45 * (1 - smoothstep(0, 0.18, v)) - 0.4 * smoothstep(kKeywayEnd - 40.0, kKeywayEnd, x) +
                           0.04 * brushed(x, y, 51);
            blendPixel(image, x, y, lit(kBoreMiddle, light), 1);
        }
    // The bores, each with the upper part of its spring, which the pin picture continues.
    for (int column : kPinColumns) {
        paintBore(image, column, kChamberTop, kKeywayTop);
        for (int y = kChamberTop; y < kChamberTop + 6; y++)  // under the chamber's ceiling
            for (int c = 0; c < kPinWidth; c++) blendPixel(image, column + c, y, {0, 0, 0}, 0.5 * (1 - (y - kChamberTop) / 6.0));
        paintSpring(image, column, kChamberTop, kPinRestY + kSpringBottom + 1.0, kChamberTop, kPinRestY);
    }

    // A legend in the free corner: the game's name and its four buttons, the set button
    // drawn as the CROSS button.
    auto panel = [](double px, double py) { return sdRect(px, py, 6, 8, 112, 116, 5); };
    paintFlat(image, 0, 0, 120, 124, panel, {8, 14, 24}, 0.55);
    paintFlat(image, 0, 0, 120, 124, [&](double px, double py) { return std::fabs(panel(px, py) + 0.5) - 0.5; }, kInk, 0.35);
    paintText(image, 15, 16, "TUMBLERWERK", {230, 190, 110});
    fillImageRect(pack(mix(kPaper, kInk, 0.4)), 15, 28, 88, 1, image);
    const char* lines[] = {"\x07\x08 choose", "\x05  lift", "\x01 set, as", "   it nears", "   the top"};
    for (int i = 0; i < 5; i++) paintHint(image, 15, 38 + 13 * i + (i > 2 ? -3 * (i - 2) : 0), lines[i], {200, 214, 232});
}

// lock.png, 400 x 272, drawn at (65, 0): the front of the lock, whole on the screen. Housing
// (brass) above the shear line and around the plug, with a cap closing the chambers, the
// plug (lighter brass) below the line, the front flange with the keyway's mouth, screws,
// and the plug's rear with its clip. Windows are cut, fully transparent, where the pins
// move and where the pick moves.
inline void paintLock(Image* image) {
    // Everything is laid out in screen pixels; the picture's column is screen x - 65.
    auto at = [](auto dist) {
        return [dist](double px, double py) { return dist(px + kLockX, py); };
    };
    int W = kLockWidth, H = kLockHeight;
    auto housing = at([](double sx, double sy) { return sdRect(sx, sy, kBodyX - 10, kBodyTop, kBodyEnd, kBodyBottom, 7); });
    paintMetal(image, 0, 0, W, H, housing, kBrass, kBodyTop, kBodyBottom, 3, 61);
    // The cap that closes the chambers at the top.
    auto cap = at([](double sx, double sy) { return sdRect(sx, sy, 160, kCapTop, 354, kChamberTop, 2); });
    paintShadow(image, 0, 0, W, 20, [&](double px, double py) { return cap(px, py - 1.5); }, 1.5, 0.6);
    paintMetal(image, 0, 0, W, 20, cap, kNickel, kCapTop, kChamberTop, 1.5, 63);

    // The plug, with the rear stub that carries its retaining clip.
    auto plug = at([](double sx, double sy) {
        return std::min(sdRect(sx, sy, kBodyX - 10, kPlugTop, kPlugEnd, kPlugBottom, 4),
                        sdRect(sx, sy, kPlugEnd - 8, 128, 460, 192, 5));
    });
    paint(image, 0, 0, W, H, plug, [&](double px, double py, double d) {
        double v = clamp01((py - kPlugTop) / (kPlugBottom - kPlugTop));
        double light = 0.3 * std::exp(-((v - 0.22) / 0.2) * ((v - 0.22) / 0.2)) - 0.3 * smoothstep(0.5, 1, v) +
                       0.07 * brushed(px, py, 67) + 0.4 * bevel(plug, px, py, d, 2.5);
        return lit(kPlugBrass, light);
    });
    // The shear line: a dark gap between housing and plug, all along the plug, with the
    // plug's top edge catching the light below it.
    auto gapRow = [&](int y, Rgb c, double a) {
        for (int x = kBodyX - kLockX - 10; x < kPlugEnd - kLockX; x++) blendPixel(image, x, y, c, a);
    };
    for (int y = kShearY; y < kPlugTop; y++) gapRow(y, {26, 14, 4}, 0.92);
    gapRow(kPlugTop, {255, 236, 180}, 0.35);
    gapRow(kPlugBottom - 1, {26, 14, 4}, 0.8);
    // The clip in its groove near the rear.
    auto clip = at([](double sx, double sy) { return sdRect(sx, sy, kBodyEnd + 1, 124, kBodyEnd + 5, 196, 1.5); });
    paintMetal(image, 0, 0, W, H, clip, kNickel, 124, 196, 1, 69);

    // The front flange, polished, standing proud of the body.
    auto flange = at([](double sx, double sy) { return sdRect(sx, sy, kFaceX, kFlangeTop, kBodyX + 6, kFlangeBottom, 6); });
    paintShadow(image, 0, 0, W, H, [&](double px, double py) { return flange(px - 2.5, py - 2); }, 2.5, 0.45);
    paint(image, 0, 0, W, H, flange, [&](double px, double py, double d) {
        double u = clamp01((px + kLockX - kFaceX) / (kBodyX + 6 - kFaceX));
        double light = 0.35 * std::exp(-((u - 0.3) / 0.22) * ((u - 0.3) / 0.22)) - 0.3 * smoothstep(0.6, 1, u) +
                       0.05 * brushed(py, px, 71) + 0.5 * bevel(flange, px, py, d, 3);
        return lit(kFlangeBrass, light);
    });

    paintScrew(image, 158 - kLockX, 46, 7, 0.6);
    paintScrew(image, 414 - kLockX, 46, 7, 2.1);
    paintScrew(image, 414 - kLockX, 238, 5.5, 1.2);

    // Engraved marks: the shear line's name and the pins' numbers under their chambers.
    paintEngraved(image, 354 - kLockX, kShearY - 12, "SHEAR LINE");
    for (int i = 0; i < 5; i++) {
        char number[2] = {char('1' + i), '\0'};
        paintEngraved(image, kPinColumns[i] + 9 - kLockX, kKeywayBottom + 6, number, 0.6);
    }

    // The windows.
    for (int column : kPinColumns) cutOut(image, column - kLockX, kChamberTop, column - kLockX + kPinWidth, kKeywayTop);
    cutOut(image, 0, kKeywayTop, kKeywayEnd - kLockX, kKeywayBottom);
    cutOut(image, 0, 0, kFaceX - kLockX, H);
    // Their rims: the edge towards the light is bright, the one away from it dark.
    // A rim pixel is shaded only where the front is solid, never inside a window.
    auto rim = [&](int sx, int y, Rgb c, double a) {
        if (alphaOf(getPixelImage(sx - kLockX, y, image)) > 0) blendPixel(image, sx - kLockX, y, c, a);
    };
    auto rimColumn = [&](int x, int y0, int y1, Rgb c, double a) {
        for (int y = y0; y < y1; y++) rim(x, y, c, a);
    };
    auto rimRow = [&](int y, int x0, int x1, Rgb c, double a) {
        for (int x = x0; x < x1; x++) rim(x, y, c, a);
    };
    for (int column : kPinColumns) {
        rimColumn(column - 1, kChamberTop, kKeywayTop, {20, 10, 2}, 0.6);
        rimColumn(column + kPinWidth, kChamberTop, kKeywayTop, {255, 240, 190}, 0.35);
    }
    rimRow(kKeywayTop - 1, kFaceX, kKeywayEnd, {20, 10, 2}, 0.55);
    rimRow(kKeywayBottom, kFaceX, kKeywayEnd, {255, 240, 190}, 0.4);
    rimColumn(kKeywayEnd, kKeywayTop, kKeywayBottom, {255, 240, 190}, 0.3);
}

}  // namespace pictures
