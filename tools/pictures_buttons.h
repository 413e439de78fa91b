// SPDX-License-Identifier: GPL-2.0-or-later
// The console's buttons as the pictures show them: a raised light button with a dark
// legend, round with a diagonal cross for CROSS, a pill with its name for START. Hints
// name the buttons this way, never by a keyboard key, since the keyboard is the window's
// and its keys carry other names on other layouts. Rests on pictures_paint.h.
#pragma once

#include "pictures_paint.h"

namespace pictures {

constexpr Rgb kButtonFace = {216, 222, 232};
constexpr Rgb kButtonLegend = {30, 40, 58};

// A raised button given by its distance function, within the pixel box [x0, x1) x
// [y0, y1) of its shape: a drop shadow below right, a face lit from above, a bevelled rim.
template <class Dist>
void paintButton(Image* image, double x0, double y0, double x1, double y1, const Dist& button, double shadow,
                 double rim) {
    paintShadow(image, int(x0) - 4, int(y0) - 4, int(x1) + 4 + int(shadow), int(y1) + 4 + int(shadow),
                [&](double px, double py) { return button(px - shadow * 0.67, py - shadow); }, shadow, 0.5);
    paint(image, int(x0) - 2, int(y0) - 2, int(x1) + 2, int(y1) + 2, button, [&](double px, double py, double d) {
        double v = clamp01((py - y0) / (y1 - y0));
        return lit(kButtonFace, 0.25 - 0.35 * v + 0.5 * bevel(button, px, py, d, rim));
    });
}

// The CROSS button: a round button of radius r centred at (cx, cy) with a diagonal cross.
inline void paintCrossButton(Image* image, double cx, double cy, double r) {
    auto button = [&](double px, double py) { return sdCircle(px, py, cx, cy, r); };
    paintButton(image, cx - r, cy - r, cx + r, cy + r, button, std::max(1.0, r / 5), std::max(1.2, r / 4));
    double arm = r * 0.46, stroke = std::max(0.8, r * 0.15);
    auto cross = [&](double px, double py) {
        return std::min(sdCapsule(px, py, cx - arm, cy - arm, cx + arm, cy + arm, stroke),
                        sdCapsule(px, py, cx - arm, cy + arm, cx + arm, cy - arm, stroke));
    };
    paintFlat(image, int(cx - r), int(cy - r), int(cx + r) + 1, int(cy + r) + 1, cross, kButtonLegend);
}

// In a hint line, this character stands for the CROSS button, which takes two cells.
// (It is the font's own small cross, so the line still reads where it is printed as text.)
constexpr char kCrossMark = '\x01';

// Width in pixels of a hint line: 8 pixels a character, 16 for the CROSS button.
inline int hintWidth(const char* text) {
    int width = 0;
    for (int i = 0; text[i] != '\0'; i++) width += text[i] == kCrossMark ? 16 : 8;
    return width;
}

// Paints a line of small text at (x, y), the top of its 8-pixel cells, with the CROSS
// button drawn in place of each kCrossMark: centred on its two cells and on the letters.
inline void paintHint(Image* image, int x, int y, const char* text, Rgb colour) {
    for (int i = 0; text[i] != '\0'; i++) {
        if (text[i] == kCrossMark) {
            paintCrossButton(image, x + 7.5, y + 3.5, 6.5);
            x += 16;
            continue;
        }
        char one[2] = {text[i], '\0'};
        paintText(image, x, y, one, colour);
        x += 8;
    }
}

}  // namespace pictures
