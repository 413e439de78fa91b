// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics module: pictures in memory (Image) loaded from and written to PNG
// files, the two-buffer 480 x 272 screen drawn through the graphics engine, and
// software drawing with the platform's 8 x 8 font. Rests on the GU library and libpng.
#pragma once
#include <pspdisplay.h>

#include <cstdint>

// A 32-bit pixel, 0xAABBGGRR: the bytes R, G, B, A at increasing addresses.
// Alpha 0xFF is opaque, 0 transparent.
typedef uint32_t Color;

// A picture: width x height pixels in the top-left corner of a buffer whose width and
// height are powers of two. Pixel (x, y) is pixels[y * bufferWidth + x]; the buffer
// starts on a 16-byte boundary. The record and the buffer belong to the holder.
struct Image {
    int bufferWidth;   // getNextPower2(width), also the row stride
    int bufferHeight;  // getNextPower2(height)
    int width;
    int height;
    Color* pixels;
};

constexpr int SCREEN_WIDTH = PSP_SCREEN_WIDTH;
constexpr int SCREEN_HEIGHT = PSP_SCREEN_HEIGHT;
constexpr int PSP_LINE_SIZE = PSP_SCREEN_LINE;  // pixels per frame buffer line

//----------------------------------------------------------------------------------
// Pictures and PNG files.

// A new picture with every pixel of its buffer 0, or null (no memory, or a negative
// size, or one whose buffer size has no 32-bit power of two).
Image* createImage(int width, int height);
// Releases the picture's buffer and the record.
void freeImage(Image* image);
// The picture of a PNG file of at most 512 x 512 as 8-bit RGBA, its spare area
// transparent black, or null on any failure (a file that is not a regular file
// included). Prints nothing.
Image* loadImage(const char* filename);
// The PNG library's warning handler that loadImage installs: drops the warning.
struct png_struct_def;
void user_warning_fn(png_struct_def* png_ptr, const char* warning_msg);
// Writes width x height pixels, rows lineSize pixels apart, as an 8-bit RGB PNG file,
// or RGBA when saveAlpha is non-zero. Failures leave the call silently.
void saveImage(const char* filename, const Color* pixels, int width, int height, int lineSize,
               int saveAlpha);

//----------------------------------------------------------------------------------
// The screen, drawn through the graphics engine.

// Sets the engine and the display up: frame buffer 0 shown, 1 drawn into.
void initGraphics();
// Turns every guarded screen operation into a no-op; the display stays as it is.
void disableGraphics();
// Opens a command batch in the module's display list.
void guStart();
// Shows the draw buffer and makes the shown one the new draw buffer.
void flipScreen();
// Processor addresses of the frame buffer drawn into and of the one on display.
Color* getVramDrawBuffer();
Color* getVramDisplayBuffer();
// Clears the visible area of the draw buffer to 0 (black, alpha 0) and the depth to 0.
void clearScreen();
// Draws the source rectangle at (dx, dy) on the screen, blended by its alpha.
void blitAlphaImageToScreen(int sx, int sy, int width, int height, Image* source, int dx, int dy);
// Copies the source rectangle to (dx, dy) on the screen unchanged, alpha included.
void blitImageToScreen(int sx, int sy, int width, int height, Image* source, int dx, int dy);

//----------------------------------------------------------------------------------
// Software drawing: pixels written one by one, no blending, no clipping except for
// text. The caller keeps coordinates inside the target.

// Copies a rectangle between pictures, row by row, left to right.
void blitImageToImage(int sx, int sy, int width, int height, Image* source, int dx, int dy,
                      Image* destination);
// As blitImageToImage, but copies only the source pixels whose alpha is 0xFF.
void blitAlphaImageToImage(int sx, int sy, int width, int height, Image* source, int dx, int dy,
                           Image* destination);
// Fills the whole buffer of the picture, spare area included.
void clearImage(Color color, Image* image);
void fillImageRect(Color color, int x0, int y0, int width, int height, Image* image);
void fillScreenRect(Color color, int x0, int y0, int width, int height);
void putPixelScreen(Color color, int x, int y);
void putPixelImage(Color color, int x, int y, Image* image);
Color getPixelScreen(int x, int y);
Color getPixelImage(int x, int y, Image* image);
// Straight lines, both end points included.
void drawLineScreen(int x0, int y0, int x1, int y1, Color color);
void drawLineImage(int x0, int y0, int x1, int y1, Color color, Image* image);
// 8 x 8 text, one cell per byte, up to the first cell that would leave the target.
void printTextScreen(int x, int y, const char* text, Color color);
void printTextImage(int x, int y, const char* text, Color color, Image* image);
