// SPDX-License-Identifier: GPL-2.0-or-later
// The title picture: the name in big brass letters drawn from the 8 x 8 font, a key
// below it, the "press START" line with START on a button, and the controls with the
// set button drawn as the CROSS button.
// Rests on pictures_paint.h and the lock scene's colours in pictures_lock.h.
#pragma once
#include <cstring>

#include "pictures_buttons.h"
#include "pictures_lock.h"

namespace pictures {

// Paints text as raised letters: a soft drop shadow, a dark outline, then a face with a
// vertical gradient from `upper` to `lower` and bevelled edges. Each character is its
// own shape, so a pixel only weighs the strokes of the character it lies in.
inline void paintRaisedText(Image* image, const char* text, double x, double y, double unit, Rgb upper, Rgb lower,
                            Rgb outline, double weight = 0.55) {
    int n = int(std::strlen(text));
    std::vector<Strokes> glyphs;
    for (int i = 0; i < n; i++) {
        char one[2] = {text[i], '\0'};
        glyphs.push_back(textStrokes(one, x + 6 * unit * i, y, unit, weight));
    }
    double top = y, bottom = y + 7 * unit;
    double rim = 1.6 + unit * 0.12, shadow = unit * 0.5;
    for (const Strokes& g : glyphs)
        paintShadow(image, g.x0, g.y0, g.x1 + int(shadow) + 2, g.y1 + int(shadow) + 2,
                    [&](double px, double py) { return g(px - shadow * 0.6, py - shadow) - rim; }, shadow * 0.8, 0.6);
    for (const Strokes& g : glyphs)
        paintFlat(image, g.x0, g.y0, g.x1, g.y1, [&](double px, double py) { return g(px, py) - rim; }, outline);
    for (const Strokes& g : glyphs)
        paint(image, g.x0, g.y0, g.x1, g.y1, g, [&](double px, double py, double d) {
            Rgb face = mix(upper, lower, smoothstep(top, bottom, py));
            return lit(face, 0.55 * bevel(g, px, py, d, g.radius * 0.9));
        });
}

// The key: a ring bow at the left and a blade whose top edge is cut for five pins.
inline void paintKey(Image* image, double ox, double oy) {
    constexpr double kCuts[5] = {6, 11, 3, 13, 8};
    std::vector<Point> blade = {{ox + 58, oy - 10}};
    for (int i = 0; i < 5; i++) {
        double cx = ox + 84 + 36 * i;
        blade.push_back({cx - 12, oy - 10});
        blade.push_back({cx - 4, oy - 10 + kCuts[i]});
        blade.push_back({cx + 4, oy - 10 + kCuts[i]});
        blade.push_back({cx + 12, oy - 10});
    }
    blade.push_back({ox + 248, oy - 10});
    blade.push_back({ox + 262, oy + 1});
    blade.push_back({ox + 262, oy + 5});
    blade.push_back({ox + 254, oy + 12});
    blade.push_back({ox + 58, oy + 12});
    auto key = [&](double px, double py) {
        double bow = std::max(sdCircle(px, py, ox, oy, 26), -sdCircle(px, py, ox + 2, oy, 9));
        double neck = sdRect(px, py, ox + 18, oy - 12, ox + 52, oy + 14, 3);
        double shoulder = sdRect(px, py, ox + 48, oy - 18, ox + 60, oy + 20, 3);
        return std::min({bow, neck, shoulder, sdPolygon(px, py, blade)});
    };
    int x0 = int(ox - 30), y0 = int(oy - 30), x1 = int(ox + 270), y1 = int(oy + 34);
    paintShadow(image, x0, y0, x1 + 8, y1 + 8, [&](double px, double py) { return key(px - 5, py - 6); }, 5, 0.55);
    paintFlat(image, x0, y0, x1, y1, [&](double px, double py) { return key(px, py) - 1.2; }, {40, 24, 8}, 0.8);
    paint(image, x0, y0, x1, y1, key, [&](double px, double py, double d) {
        double v = clamp01((py - (oy - 26)) / 52);
        double light = 0.3 - 0.5 * v + 0.06 * brushed(px, py, 81) + 0.55 * bevel(key, px, py, d, 3);
        return lit(kPlugBrass, light);
    });
    // The groove along the blade that fits the keyway's wards.
    for (int x = int(ox + 64); x < int(ox + 246); x++) {
        blendPixel(image, x, int(oy + 3), {40, 24, 8}, 0.6);
        blendPixel(image, x, int(oy + 4), {255, 240, 190}, 0.3);
    }
    // A ring engraved around the bow's hole, and a glint on the bow.
    paintFlat(image, x0, y0, x1, y1, [&](double px, double py) { return std::fabs(sdCircle(px, py, ox + 1, oy, 17.5)) - 0.7; },
              {60, 36, 10}, 0.45);
    paintFlat(image, x0, y0, x1, y1, [&](double px, double py) { return std::fabs(sdCircle(px, py, ox + 1, oy + 1, 17.5)) - 0.5; },
              {255, 240, 200}, 0.2);
    paintFlat(image, x0, y0, x1, y1, [&](double px, double py) { return sdCircle(px, py, ox - 12, oy - 13, 3.5); },
              {255, 252, 235}, 0.35);
    // The ring's inner edge catches the light at the lower right.
    paintFlat(image, x0, y0, x1, y1, [&](double px, double py) { return std::fabs(sdCircle(px, py, ox + 2, oy, 9.5)) - 0.6; },
              {255, 236, 180}, 0.25);
}

// title.png, 480 x 272, opaque.
inline void paintTitle(Image* image) {
    for (int y = 0; y < kScreenH; y++)
        for (int x = 0; x < kScreenW; x++) {
            double vx = (x + 0.5 - 240) / 280, vy = (y + 0.5 - 120) / 200;
            double glow = 0.22 * (1 - smoothstep(0.0, 1.0, std::hypot(vx, vy))) - 0.5 * smoothstep(0.5, 1.3, std::hypot(vx, vy));
            double grain = 0.06 * (valueNoise(x / 3.0, y / 3.0, 91) - 0.5);
            Rgb c = lit(kPaper, glow + grain);
            if (x % 16 == 8 || y % 16 == 8) c = mix(c, kInk, 0.06);
            blendPixel(image, x, y, c, 1);
        }

    const char* name = "TUMBLERWERK";
    double unit = 6, width = textWidth(11, unit);
    paintRaisedText(image, name, (kScreenW - width) / 2, 30, unit, {255, 228, 150}, {196, 120, 40}, {34, 18, 6});

    const char* subtitle = "a pin-tumbler lock-picking game";
    int sub = int(std::strlen(subtitle)) * 8;
    paintText(image, (kScreenW - sub) / 2, 88, subtitle, {170, 196, 226});

    paintKey(image, 130, 140);

    // "press START", START on a rounded button like the console's.
    double small = 3, pressW = textWidth(5, small), buttonW = textWidth(5, small) + 24, gap = 16;
    double left = (kScreenW - (pressW + gap + buttonW)) / 2, baseline = 196;
    paintRaisedText(image, "press", left, baseline, small, {250, 246, 236}, {200, 206, 220}, {10, 16, 26}, 0.6);
    double bx0 = left + pressW + gap, bx1 = bx0 + buttonW, by0 = baseline - 7, by1 = baseline + 7 * small + 7;
    auto button = [&](double px, double py) { return sdRect(px, py, bx0, by0, bx1, by1, (by1 - by0) / 2); };
    paintButton(image, bx0, by0, bx1, by1, button, 3, 2.5);
    Strokes start = textStrokes("START", bx0 + 12, baseline, small, 0.6);
    paint(image, start.x0, start.y0, start.x1, start.y1, start, [&](double, double, double) { return kButtonLegend; });

    // The controls, the set button drawn as the console's CROSS button.
    const char* controls = "\x07\x08 choose a pin    \x05 lift    \x01 set it at the top";
    paintHint(image, (kScreenW - hintWidth(controls)) / 2, 244, controls, {140, 166, 198});
}

}  // namespace pictures
