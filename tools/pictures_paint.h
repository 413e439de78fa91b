// SPDX-License-Identifier: GPL-2.0-or-later
// Painting helpers of the picture generator: colours, 'over' blending, anti-aliased shapes
// given by signed distance, noise, and lettering from the platform's 8 x 8 font. Rests on
// the graphics module's pixel operations and plain doubles: the same program, the same bytes.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics.h"
#include "pspdebug.h"

namespace pictures {

//----------------------------------------------------------------------------------
// Colours.

// A colour with channels 0..255 as doubles, so shading stays smooth until it is stored.
struct Rgb {
    double r, g, b;
};

inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline double smoothstep(double e0, double e1, double v) {
    double t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Rgb scaled(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
// Lightens towards white for positive amounts and darkens towards black for negative ones.
inline Rgb lit(Rgb a, double amount) {
    return amount >= 0 ? mix(a, {255, 255, 255}, std::min(amount, 1.0)) : scaled(a, 1 + std::max(amount, -1.0));
}

inline int channel(double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); }
inline Color pack(Rgb c, double alpha = 1) {
    return Color(channel(c.r)) | Color(channel(c.g)) << 8 | Color(channel(c.b)) << 16 |
           Color(channel(alpha * 255)) << 24;
}
inline Rgb rgbOf(Color c) { return {double(c & 0xFF), double((c >> 8) & 0xFF), double((c >> 16) & 0xFF)}; }
inline double alphaOf(Color c) { return double(c >> 24) / 255; }

// Lays colour c with opacity a over pixel (x, y): the usual 'over' rule with straight
// (not premultiplied) colours, so a transparent picture keeps correct edge colours.
inline void blendPixel(Image* image, int x, int y, Rgb c, double a) {
    if (x < 0 || y < 0 || x >= image->width || y >= image->height || a <= 0) return;
    a = std::min(a, 1.0);
    Color below = getPixelImage(x, y, image);
    double belowA = alphaOf(below);
    double outA = a + belowA * (1 - a);
    Rgb d = rgbOf(below);
    double k = belowA * (1 - a);
    Rgb out = {(c.r * a + d.r * k) / outA, (c.g * a + d.g * k) / outA, (c.b * a + d.b * k) / outA};
    putPixelImage(pack(out, outA), x, y, image);
}

//----------------------------------------------------------------------------------
// Signed distances: negative inside a shape, positive outside, in pixels.

inline double sdCircle(double px, double py, double cx, double cy, double r) {
    return std::hypot(px - cx, py - cy) - r;
}
// A box centred at (cx, cy) with half sizes hw, hh and corners rounded by r.
inline double sdBox(double px, double py, double cx, double cy, double hw, double hh, double r = 0) {
    double qx = std::fabs(px - cx) - hw + r, qy = std::fabs(py - cy) - hh + r;
    double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - r;
}
// The box spanning pixels x0..x1-1, y0..y1-1 (edges on pixel borders), corners rounded by r.
inline double sdRect(double px, double py, double x0, double y0, double x1, double y1, double r = 0) {
    return sdBox(px, py, (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, r);
}
// Distance to the segment a-b, less r: a capsule.
inline double sdCapsule(double px, double py, double ax, double ay, double bx, double by, double r) {
    double vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? clamp01((wx * vx + wy * vy) / len2) : 0;
    return std::hypot(wx - vx * t, wy - vy * t) - r;
}
struct Point {
    double x, y;
};
// A closed polygon, by the even-odd rule for the sign.
inline double sdPolygon(double px, double py, const std::vector<Point>& v) {
    double d = 1e30;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        double ex = v[j].x - v[i].x, ey = v[j].y - v[i].y, wx = px - v[i].x, wy = py - v[i].y;
        double t = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
        d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
        if ((v[i].y > py) != (v[j].y > py) && px < v[i].x + (py - v[i].y) * ex / ey) inside = !inside;
    }
    return inside ? -d : d;
}

// Light falls from the upper left; a surface facing it is lit by up to 1, one facing
// away is shaded by down to -1. (nx, ny) is the outward normal.
inline double facing(double nx, double ny) {
    constexpr double lx = -0.6, ly = -0.8;
    double len = std::hypot(nx, ny);
    return len > 0 ? (nx * lx + ny * ly) / len : 0;
}
// The outward normal of a distance function at (px, py), by central differences.
template <class Dist>
Point normalOf(const Dist& dist, double px, double py) {
    constexpr double h = 0.5;
    return {dist(px + h, py) - dist(px - h, py), dist(px, py + h) - dist(px, py - h)};
}
// Bevel light for a point at depth -d inside a shape: the edge's facing, fading to 0 at
// `width` pixels from the edge.
template <class Dist>
double bevel(const Dist& dist, double px, double py, double d, double width) {
    if (d >= 0) d = -0.01;
    if (-d >= width) return 0;
    Point n = normalOf(dist, px, py);
    return facing(n.x, n.y) * (1 - (-d) / width);
}

//----------------------------------------------------------------------------------
// Painting loops. Pixel (x, y) is sampled at its centre (x + 0.5, y + 0.5).

// Paints a shape within the pixel box [x0, x1) x [y0, y1): coverage from the distance
// gives anti-aliased edges, and shade(px, py, d) gives the colour at each covered pixel.
template <class Dist, class Shade>
void paint(Image* image, int x0, int y0, int x1, int y1, const Dist& dist, const Shade& shade) {
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            double px = x + 0.5, py = y + 0.5, d = dist(px, py);
            double cover = clamp01(0.5 - d);
            if (cover > 0) blendPixel(image, x, y, shade(px, py, d), cover);
        }
}
// Paints a flat colour within a shape.
template <class Dist>
void paintFlat(Image* image, int x0, int y0, int x1, int y1, const Dist& dist, Rgb colour, double alpha = 1) {
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            double cover = clamp01(0.5 - dist(x + 0.5, y + 0.5)) * alpha;
            if (cover > 0) blendPixel(image, x, y, colour, cover);
        }
}
// A soft shadow of a shape: full `alpha` well inside, fading out over `blur` pixels
// on either side of its edge.
template <class Dist>
void paintShadow(Image* image, int x0, int y0, int x1, int y1, const Dist& dist, double blur, double alpha) {
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            double a = alpha * (1 - smoothstep(-blur, blur, dist(x + 0.5, y + 0.5)));
            if (a > 0.002) blendPixel(image, x, y, {0, 0, 0}, a);
        }
}

// Makes the pixel box fully transparent: a window through the picture.
inline void cutOut(Image* image, int x0, int y0, int x1, int y1) {
    fillImageRect(0, x0, y0, x1 - x0, y1 - y0, image);
}

//----------------------------------------------------------------------------------
// Noise for metal, wood and paper textures: a fixed integer hash, no random state.

inline uint32_t hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
inline double hash01(int x, int y, uint32_t seed) { return double(hash(x, y, seed)) / 4294967295.0; }
// Smoothly interpolated lattice noise in 0..1.
inline double valueNoise(double x, double y, uint32_t seed) {
    double fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    double tx = smoothstep(0, 1, x - fx), ty = smoothstep(0, 1, y - fy);
    double top = hash01(ix, iy, seed) + (hash01(ix + 1, iy, seed) - hash01(ix, iy, seed)) * tx;
    double bottom = hash01(ix, iy + 1, seed) + (hash01(ix + 1, iy + 1, seed) - hash01(ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}
// Fine horizontal streaks of brushed metal, about -1..1.
inline double brushed(double px, double py, uint32_t seed) {
    return (valueNoise(px / 37, py / 1.3, seed) - 0.5) * 1.2 + (valueNoise(px / 9, py / 0.7, seed + 1) - 0.5) * 0.6;
}

//----------------------------------------------------------------------------------
// Lettering from the 8 x 8 font.

// Small text: each set bit of the glyphs is one pixel, 8 pixels per character.
inline void paintText(Image* image, int x, int y, const char* text, Rgb colour, double alpha = 1) {
    for (int i = 0; text[i] != '\0'; i++) {
        const unsigned char* rows = &msx[(unsigned char)text[i] * 8];
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++)
                if (rows[r] & (0x80 >> c)) blendPixel(image, x + 8 * i + c, y + r, colour, alpha);
    }
}
// Engraved small text: dark letters with a bright edge below, cut into a surface.
inline void paintEngraved(Image* image, int x, int y, const char* text, double depth = 0.55) {
    paintText(image, x, y + 1, text, {255, 240, 200}, depth * 0.45);
    paintText(image, x, y, text, {30, 18, 6}, depth);
}

// Big lettering: the font's glyphs redrawn as strokes. Each set bit becomes a point;
// points next to each other, across or down, are joined by a stroke, and so are
// diagonal neighbours that have no joint across and down, so slopes come out smooth.
// A glyph's columns 1-5 hold its shape, so characters step 6 font pixels.
struct Strokes {
    std::vector<Point> from, to;
    double radius = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixel box holding every stroke

    // Distance to the nearest stroke.
    double operator()(double px, double py) const {
        double d = 1e30;
        for (size_t i = 0; i < from.size(); i++)
            d = std::min(d, sdCapsule(px, py, from[i].x, from[i].y, to[i].x, to[i].y, radius));
        return d;
    }
};

inline bool glyphBit(unsigned char g, int c, int r) {
    if (c < 0 || c > 7 || r < 0 || r > 7) return false;
    return (msx[g * 8 + r] & (0x80 >> c)) != 0;
}

// The strokes of text at (x, y), one font pixel being `unit` pixels, stroke half-width
// `weight` font pixels. Characters step `advance` font pixels.
inline Strokes textStrokes(const char* text, double x, double y, double unit, double weight = 0.55,
                           int advance = 6) {
    Strokes s;
    s.radius = weight * unit;
    for (int i = 0; text[i] != '\0'; i++) {
        auto g = (unsigned char)text[i];
        double ox = x + (i * advance - 1) * unit;  // column 1 of the first glyph sits at x
        auto centre = [&](int c, int r) { return Point{ox + (c + 0.5) * unit, y + (r + 0.5) * unit}; };
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++) {
                if (!glyphBit(g, c, r)) continue;
                bool joined = false;
                auto join = [&](int c2, int r2) {
                    s.from.push_back(centre(c, r));
                    s.to.push_back(centre(c2, r2));
                    joined = true;
                };
                if (glyphBit(g, c + 1, r)) join(c + 1, r);
                if (glyphBit(g, c, r + 1)) join(c, r + 1);
                if (glyphBit(g, c + 1, r + 1) && !glyphBit(g, c + 1, r) && !glyphBit(g, c, r + 1)) join(c + 1, r + 1);
                if (glyphBit(g, c - 1, r + 1) && !glyphBit(g, c - 1, r) && !glyphBit(g, c, r + 1)) join(c - 1, r + 1);
                bool any = glyphBit(g, c - 1, r) || glyphBit(g, c, r - 1) ||
                           (glyphBit(g, c - 1, r - 1) && !glyphBit(g, c - 1, r) && !glyphBit(g, c, r - 1)) ||
                           (glyphBit(g, c + 1, r - 1) && !glyphBit(g, c + 1, r) && !glyphBit(g, c, r - 1));
                if (!joined && !any) join(c, r);  // a lone dot
            }
    }
    int n = 0;
    while (text[n] != '\0') n++;
    s.x0 = int(std::floor(x - unit));
    s.y0 = int(std::floor(y - unit));
    s.x1 = int(std::ceil(x + (n * advance) * unit + unit));
    s.y1 = int(std::ceil(y + 9 * unit));
    return s;
}

// Width in pixels of text drawn by textStrokes (first to last glyph column).
inline double textWidth(int chars, double unit, int advance = 6) { return ((chars - 1) * advance + 5) * unit; }

}  // namespace pictures
