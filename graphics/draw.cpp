// SPDX-License-Identifier: GPL-2.0-or-later
// Software drawing: rectangle copies and fills, single pixels, straight lines and 8 x 8
// text, on a picture or on the screen's draw buffer, written pixel by pixel by the
// processor. Rests on the Image layout, the frame buffers and the platform's font.
#include <cstddef>

#include "graphics.h"
#include "graphics_internal.h"
#include "pspdebug.h"

namespace {

constexpr int kCell = 8;  // a character cell is 8 x 8 pixels

Color& imagePixel(Image* image, int x, int y) {
    return image->pixels[ptrdiff_t(y) * image->bufferWidth + x];
}

Color& screenPixel(int x, int y) { return getVramDrawBuffer()[ptrdiff_t(y) * PSP_LINE_SIZE + x]; }

// Bresenham's walk on the row offset y * lineWidth; draws max(|dx|, |dy|) + 1 pixels,
// the minor coordinate stepping whenever the error term is 0 or more.
void drawLine(int x0, int y0, int x1, int y1, Color color, Color* destination, int lineWidth) {
    int dy = y1 - y0, stepY = lineWidth;
    if (dy < 0) dy = -dy, stepY = -lineWidth;
    int dx = x1 - x0, stepX = 1;
    if (dx < 0) dx = -dx, stepX = -1;
    int dy2 = 2 * dy, dx2 = 2 * dx;
    int x = x0;
    ptrdiff_t row = ptrdiff_t(y0) * lineWidth, endRow = ptrdiff_t(y1) * lineWidth;
    destination[row + x] = color;
    if (dx2 > dy2) {
        int error = dy2 - dx;
        while (x != x1) {
            if (error >= 0) row += stepY, error -= dx2;
            x += stepX, error += dy2;
            destination[row + x] = color;
        }
    } else {
        if (row == endRow) return;
        int error = dx2 - dy;
        while (row != endRow) {
            if (error >= 0) x += stepX, error -= dy2;
            row += stepY, error += dx2;
            destination[row + x] = color;
        }
    }
}

// Sets the pixels of the glyph's set bits in the 8 x 8 cell at (x, y) of target.
void drawGlyph(unsigned char glyph, int x, int y, Color color, Color* target, int lineWidth) {
    const unsigned char* rows = &msx[glyph * kCell];
    for (int r = 0; r < kCell; r++)
        for (int c = 0; c < kCell; c++)
            if (rows[r] & (0x80 >> c)) target[ptrdiff_t(y + r) * lineWidth + x + c] = color;
}

// Draws text cell by cell while each cell lies inside width x height; stops at the first that doesn't.
void printText(int x, int y, const char* text, Color color, Color* target, int lineWidth, int width,
               int height) {
    if (y < 0 || y > height - kCell) return;
    for (int i = 0; text[i] != '\0'; i++) {
        long long xi = x + (long long)kCell * i;
        if (xi < 0 || xi > width - kCell) return;
        drawGlyph((unsigned char)text[i], int(xi), y, color, target, lineWidth);
    }
}

}  // namespace

void blitImageToImage(int sx, int sy, int width, int height, Image* source, int dx, int dy,
                      Image* destination) {
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++) imagePixel(destination, dx + c, dy + r) = imagePixel(source, sx + c, sy + r);
}

void blitAlphaImageToImage(int sx, int sy, int width, int height, Image* source, int dx, int dy,
                           Image* destination) {
    for (int r = 0; r < height; r++) {
        for (int c = 0; c < width; c++) {
            Color pixel = imagePixel(source, sx + c, sy + r);
            if ((pixel & 0xFF000000u) == 0xFF000000u) imagePixel(destination, dx + c, dy + r) = pixel;
        }
    }
}

void clearImage(Color color, Image* image) {
    size_t count = size_t(image->bufferWidth) * size_t(image->bufferHeight);
    for (size_t i = 0; i < count; i++) image->pixels[i] = color;
}

void fillImageRect(Color color, int x0, int y0, int width, int height, Image* image) {
    for (int y = y0; y < y0 + height; y++)
        for (int x = x0; x < x0 + width; x++) imagePixel(image, x, y) = color;
}

void fillScreenRect(Color color, int x0, int y0, int width, int height) {
    if (!graphicsInitialized()) return;
    for (int y = y0; y < y0 + height; y++)
        for (int x = x0; x < x0 + width; x++) screenPixel(x, y) = color;
}

void putPixelScreen(Color color, int x, int y) { screenPixel(x, y) = color; }

void putPixelImage(Color color, int x, int y, Image* image) { imagePixel(image, x, y) = color; }

Color getPixelScreen(int x, int y) { return screenPixel(x, y); }

Color getPixelImage(int x, int y, Image* image) { return imagePixel(image, x, y); }

void drawLineScreen(int x0, int y0, int x1, int y1, Color color) {
    drawLine(x0, y0, x1, y1, color, getVramDrawBuffer(), PSP_LINE_SIZE);
}

void drawLineImage(int x0, int y0, int x1, int y1, Color color, Image* image) {
    drawLine(x0, y0, x1, y1, color, image->pixels, image->bufferWidth);
}

void printTextScreen(int x, int y, const char* text, Color color) {
    if (!graphicsInitialized()) return;
    printText(x, y, text, color, getVramDrawBuffer(), PSP_LINE_SIZE, SCREEN_WIDTH, SCREEN_HEIGHT);
}

void printTextImage(int x, int y, const char* text, Color color, Image* image) {
    if (!graphicsInitialized()) return;
    printText(x, y, text, color, image->pixels, image->bufferWidth, image->width, image->height);
}
