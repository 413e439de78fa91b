// SPDX-License-Identifier: GPL-2.0-or-later
// The moving parts of the lock scene: the pin stack (spring, driver pin, key pin) and the
// pick, plus the bore and spring painting that the background shares with the pin so
// the two meet without a seam. Rests on pictures_paint.h and pictures_layout.h.
#pragma once
#include <cmath>
#include <vector>

#include "pictures_layout.h"
#include "pictures_paint.h"

namespace pictures {

// The palette of the lock scene.
constexpr Rgb kSteelBlue = {122, 146, 176};  // driver pins
constexpr Rgb kCopper = {196, 100, 58};      // key pins
constexpr Rgb kSpringSteel = {200, 206, 216};
constexpr Rgb kBoreEdge = {16, 12, 8};
constexpr Rgb kBoreMiddle = {62, 47, 30};
constexpr Rgb kPickSteel = {178, 186, 198};
constexpr Rgb kGrip = {150, 38, 34};

// Light across a cylinder seen from the side, t = 0 at its left edge and 1 at its
// right: a bright band left of the middle, dark towards both edges, darkest right.
inline double cylinderLight(double t) {
    double band = std::exp(-((t - 0.3) / 0.16) * ((t - 0.3) / 0.16));
    return 0.6 * band - 0.5 * smoothstep(0.55, 1.0, t) - 0.35 * (1 - smoothstep(0.0, 0.18, t));
}

// The inside of a pin chamber at column lx (0..24) of its 25-pixel width: a dark bore,
// lit a little in the middle. It depends on the column only, so the moving pin picture
// and the fixed background paint the same colour at the same place.
inline Rgb boreColour(double lx) {
    double t = (lx - 12.5) / 12.5;
    return mix(kBoreMiddle, kBoreEdge, smoothstep(0.2, 1.0, std::fabs(t + 0.15)));
}

// Paints the bore of a chamber whose left edge is image column x, rows [y0, y1).
inline void paintBore(Image* image, int x, int y0, int y1) {
    for (int y = y0; y < y1; y++)
        for (int c = 0; c < kPinWidth; c++) blendPixel(image, x + c, y, boreColour(c + 0.5), 1);
}

// One spring, a wire helix seen from the side, in the 25-pixel bore at image column x.
// Its coils run from `top` to `bottom` (image rows); only rows [clipTop, clipBottom) are
// painted, so one spring can be split between two pictures and still join up.
inline void paintSpring(Image* image, int x, double top, double bottom, int clipTop, int clipBottom) {
    constexpr double kRadius = 8.2, kWire = 1.35, kTilt = 1.6;  // coil radius, wire radius, coil ellipse
    constexpr double kPi = 3.14159265358979323846;
    constexpr int kSteps = 20;  // segments per turn
    double cx = x + 12.5;
    int turns = int(std::lround((bottom - top - 2 * kTilt) / 5.6));
    double pitch = (bottom - top - 2 * kTilt) / turns;
    std::vector<Point> front, frontEnd, back, backEnd;
    for (int i = 0; i < turns * kSteps; i++) {
        double a0 = 2 * kPi * i / kSteps, a1 = 2 * kPi * (i + 1) / kSteps;
        Point p0 = {cx + kRadius * std::cos(a0), top + kTilt + pitch * i / kSteps + kTilt * std::sin(a0)};
        Point p1 = {cx + kRadius * std::cos(a1), top + kTilt + pitch * (i + 1) / kSteps + kTilt * std::sin(a1)};
        bool isFront = std::sin((a0 + a1) / 2) > 0;
        (isFront ? front : back).push_back(p0);
        (isFront ? frontEnd : backEnd).push_back(p1);
    }
    auto nearest = [](const std::vector<Point>& a, const std::vector<Point>& b, double px, double py, double r) {
        double d = 1e30;
        for (size_t i = 0; i < a.size(); i++) d = std::min(d, sdCapsule(px, py, a[i].x, a[i].y, b[i].x, b[i].y, r));
        return d;
    };
    int x0 = x, x1 = x + kPinWidth;
    // The far side of each coil, in shadow.
    auto backDist = [&](double px, double py) { return nearest(back, backEnd, px, py, kWire * 0.9); };
    paintFlat(image, x0, clipTop, x1, clipBottom, backDist, lit(kSpringSteel, -0.62));
    // The near side, round wire lit from the upper left.
    auto frontDist = [&](double px, double py) { return nearest(front, frontEnd, px, py, kWire); };
    paint(image, x0, clipTop, x1, clipBottom, frontDist, [&](double px, double py, double d) {
        double across = (px - x0) / kPinWidth;
        return lit(kSpringSteel, 0.45 * bevel(frontDist, px, py, d, kWire * 1.2) - 0.35 * smoothstep(0.5, 1, across) +
                                     0.15 * (1 - smoothstep(0.2, 0.5, across)));
    });
}

// The span of the whole spring above a pin at rest, in pin-picture rows: from the
// chamber's ceiling down to the top of the driver pin.
constexpr double kSpringTop = kChamberTop - kPinRestY;
constexpr double kSpringBottom = kDriverTop;

// A pin with chamfered ends: the polygon of a body from column x0 to x1, rows y0 to y1.
inline std::vector<Point> chamferedBody(double x0, double y0, double x1, double y1, double top, double bottom) {
    return {{x0 + top, y0},    {x1 - top, y0},    {x1, y0 + top},    {x1, y1 - bottom},
            {x1 - bottom, y1}, {x0 + bottom, y1}, {x0, y1 - bottom}, {x0, y0 + top}};
}

// Paints a metal pin body given by its polygon: cylinder light across, bevelled rim,
// faint lengthwise turning marks.
inline void paintPinBody(Image* image, const std::vector<Point>& shape, Rgb base, double x0, double x1, int y0,
                         int y1, uint32_t seed) {
    auto dist = [&](double px, double py) { return sdPolygon(px, py, shape); };
    paint(image, int(x0), y0, int(std::ceil(x1)), y1, dist, [&](double px, double py, double d) {
        double t = (px - x0) / (x1 - x0);
        double light = cylinderLight(t) + 0.35 * bevel(dist, px, py, d, 1.6) + 0.05 * brushed(py * 3, px, seed);
        return lit(base, light);
    });
}

// lockmech.png: one pin stack, 25 x 115. The top rows show the bore and the lower part of
// the spring edge to edge; below, the driver pin (steel) and the key pin (copper), whose
// pointed tip meets the pick's tip when the pick is up.
inline void paintPinStack(Image* image) {
    paintBore(image, 0, 0, kOpaqueRows);
    paintSpring(image, 0, kSpringTop, kSpringBottom + 1.0, 0, kDriverTop + 2);
    constexpr double x0 = 2, x1 = 23;
    paintPinBody(image, chamferedBody(x0, kDriverTop, x1, kSplit, 2, 1.5), kSteelBlue, x0, x1, kDriverTop, kSplit, 7);
    // The key pin narrows to a rounded point at its foot.
    std::vector<Point> key = {{x0 + 1.5, kSplit},  {x1 - 1.5, kSplit},  {x1, kSplit + 1.5},
                              {x1, kKeyPinEnd - 9}, {12.5 + 4, kKeyPinEnd - 1.2}, {12.5 + 2.2, kKeyPinEnd},
                              {12.5 - 2.2, kKeyPinEnd}, {12.5 - 4, kKeyPinEnd - 1.2}, {x0, kKeyPinEnd - 9},
                              {x0, kSplit + 1.5}};
    paintPinBody(image, key, kCopper, x0, x1, kSplit, kKeyPinEnd + 1, 9);
}

// lockpick.png: the pick, 311 x 35, transparent around it. A rubber grip and a steel
// ferrule at the left, a thin steel shaft along the bottom, and at the right a short
// hook whose tip points up, centred at column kTipX with its top at row 2.
inline void paintPick(Image* image) {
    constexpr double kShaftR = 3.0;
    // Grip: a long rounded body, a little fuller towards the back, with finger ridges.
    auto grip = [&](double px, double py) {
        double swell = 8.6 + 0.9 * std::sin(clamp01((px - 2) / 84) * 3.14159265358979);
        return sdBox(px, py, 44, kShaftY, 42.5, swell, 6);
    };
    paintShadow(image, 0, 12, 90, 35, [&](double px, double py) { return grip(px - 1, py - 1.5); }, 1.5, 0.35);
    paint(image, 0, 12, 90, 35, grip, [&](double px, double py, double d) {
        double ridge = (px > 14 && px < 80) ? 0.5 + 0.5 * std::cos((px - 14) / 6.0 * 2 * 3.14159265358979) : 0;
        double across = (py - (kShaftY - 9)) / 18;
        double light = 0.55 * std::exp(-((across - 0.25) / 0.18) * ((across - 0.25) / 0.18)) -
                       0.45 * smoothstep(0.55, 1, across) - 0.25 * ridge + 0.4 * bevel(grip, px, py, d, 2.5);
        return lit(kGrip, light);
    });
    // Ferrule: a steel collar between grip and shaft.
    auto ferrule = [&](double px, double py) { return sdBox(px, py, kHandleEnd - 6, kShaftY, 6, 5.2, 1.5); };
    paint(image, 84, 18, 100, 35, ferrule, [&](double px, double py, double d) {
        double across = (py - (kShaftY - 5.2)) / 10.4;
        return lit(kPickSteel, cylinderLight(across) + 0.3 * bevel(ferrule, px, py, d, 1.5) - 0.1);
    });
    // Shaft and hook: one stroke of capsules, the hook a cubic curve rising to the tip.
    std::vector<Point> a, b;
    std::vector<double> r;
    a.push_back({97, kShaftY});
    b.push_back({284, kShaftY});
    r.push_back(kShaftR);
    Point p0 = {284, kShaftY}, p1 = {300, kShaftY}, p2 = {kTipX, kShaftY - 10}, p3 = {kTipX, 4.8};  // the tip's top edge: row 2
    Point prev = p0;
    constexpr int kSegments = 24;
    for (int i = 1; i <= kSegments; i++) {
        double t = double(i) / kSegments, u = 1 - t;
        Point p = {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                   u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
        a.push_back(prev);
        b.push_back(p);
        r.push_back(kShaftR - 0.5 * t);
        prev = p;
    }
    auto pick = [&](double px, double py) {
        double d = 1e30;
        for (size_t i = 0; i < a.size(); i++) d = std::min(d, sdCapsule(px, py, a[i].x, a[i].y, b[i].x, b[i].y, r[i]));
        return d;
    };
    paintShadow(image, 95, 2, kPickWidth, kPickHeight, [&](double px, double py) { return pick(px - 0.8, py - 1.6); },
                1.2, 0.35);
    paint(image, 95, 0, kPickWidth, kPickHeight, pick, [&](double px, double py, double d) {
        double light = 0.55 * bevel(pick, px, py, d, kShaftR * 1.6) - 0.1 + 0.06 * brushed(px, py * 4, 21);
        return lit(kPickSteel, light);
    });
}

}  // namespace pictures
