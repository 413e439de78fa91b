// SPDX-License-Identifier: GPL-2.0-or-later
// PNG files: loading a picture of at most 512 x 512 into an Image as 8-bit RGBA, and
// writing rows of Color pixels as an 8-bit RGB or RGBA file. Rests on libpng 1.6.
// libpng reports errors by longjmp back to the setjmp of the calling function, so
// these functions stay C-like: no object with a destructor lives across a libpng call,
// and everything the error path releases was set before setjmp or lives on the heap.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assetfile.h"
#include "graphics.h"
#include "graphics_internal.h"

namespace {

constexpr png_uint_32 kMaxLoadSize = 512;

// libpng's error handler for loading: back to readPng's setjmp without a word (the
// library's own handler would print "libpng error: ..."; the game reports a picture
// that did not load in its own line).
void silentError(png_structp png, png_const_charp message) {
    (void)message;
    png_longjmp(png, 1);
}

// What the reader's callbacks share with readPng.
struct PngLoad {
    Image* image;
    int lastPass;  // the pass that brings the last row: 6 for an interlaced file, else 0
    bool done;     // every row of the picture is in
};

// The header is read: checks the size, asks for 8-bit RGBA pixels and makes the
// picture's buffer. A failure goes through libpng's error path.
void infoReady(png_structp png, png_infop info) {
    PngLoad* load = static_cast<PngLoad*>(png_get_progressive_ptr(png));
    Image* image = load->image;
    png_uint_32 width, height;
    int bitDepth, colorType, interlace;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (width > kMaxLoadSize || height > kMaxLoadSize) png_error(png, "larger than 512 x 512");
    image->width = int(width);
    image->height = int(height);
    image->bufferWidth = getNextPower2(int(width));
    image->bufferHeight = getNextPower2(int(height));

    // Every pixel becomes the four bytes R, G, B, A: one Color.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    load->lastPass = interlace == PNG_INTERLACE_NONE ? 0 : 6;
    void* pixels = nullptr;
    size_t bytes = size_t(image->bufferWidth) * size_t(image->bufferHeight) * sizeof(Color);
    if (png_get_rowbytes(png, info) != size_t(width) * 4 || posix_memalign(&pixels, 16, bytes) != 0)
        png_error(png, "no pixel buffer");
    image->pixels = static_cast<Color*>(pixels);
    // The spare area around the picture is drawn too (a blit of the screen's size from a
    // smaller picture): it is transparent black, as a new picture's, never what the
    // allocator left there.
    std::memset(pixels, 0, bytes);
}

// A row is decoded: it goes straight into the picture. An interlaced file brings each
// row over several passes, each adding its pixels to what the row already holds (no
// new pixels: no new row). The last row of the last pass ends the reading once its
// chunk is in (libpng's pause, called here, would miscount the rest of the piece in
// hand); of the image data after it libpng inflates one row at most.
void rowReady(png_structp png, png_bytep newRow, png_uint_32 row, int pass) {
    PngLoad* load = static_cast<PngLoad*>(png_get_progressive_ptr(png));
    Image* image = load->image;
    if (row >= png_uint_32(image->height)) return;
    png_progressive_combine_row(png, reinterpret_cast<png_bytep>(image->pixels + size_t(row) * image->bufferWidth),
                                newRow);
    if (pass == load->lastPass && row + 1 == png_uint_32(image->height)) load->done = true;
}

// Hands the next `count` bytes of the file to the reader; false when the file ends
// first. libpng's errors leave through its error path.
bool feedBytes(png_structp png, png_infop info, FILE* file, unsigned char* piece, size_t pieceSize, uint64_t count) {
    while (count > 0) {
        size_t got = std::fread(piece, 1, count < pieceSize ? size_t(count) : pieceSize, file);
        if (got == 0) return false;
        png_process_data(png, info, piece, got);
        count -= got;
    }
    return true;
}

// Hands the file to the reader chunk by chunk until the chunk that brings the
// picture's last row has gone in whole (libpng checks its CRC at its end). False when
// the file ends first.
bool feedUntilDone(png_structp png, png_infop info, FILE* file, const PngLoad* load) {
    unsigned char piece[8192];
    if (!feedBytes(png, info, file, piece, sizeof piece, 8)) return false;  // the signature
    while (!load->done) {
        unsigned char header[8];  // length and name
        if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
        png_process_data(png, info, header, sizeof header);
        uint64_t length = uint64_t(header[0]) << 24 | uint64_t(header[1]) << 16 | uint64_t(header[2]) << 8 | header[3];
        if (!feedBytes(png, info, file, piece, sizeof piece, length + 4)) return false;  // data and CRC
    }
    return true;
}

// Decodes the PNG file into the picture: its sizes and a new pixel buffer in
// image->pixels. False on any failure, with the read state released; the caller then
// releases the buffer (if any), the record and the file. The file is handed to
// libpng's progressive reader chunk by chunk, and nothing after the chunk that holds
// the picture's last row is read: a picture stops costing once it is read. (libpng's own reader would inflate
// whatever image data follows the rows, gigabytes from a file of a few megabytes, and
// read the chunks behind it, which change no pixel.)
bool readPng(FILE* file, Image* image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_set_error_fn(png, nullptr, silentError, user_warning_fn);
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngLoad load{image, 0, false};
    // A decoding error (not a PNG, truncated, corrupt, too large) lands here. Nothing
    // that this path uses changes after setjmp: the pixel buffer is reached through the
    // record.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Only IHDR, PLTE, tRNS, IDAT and IEND shape the pixels; every other chunk is
    // skipped unread. libpng would otherwise allocate and clear whatever length a text
    // or profile chunk claims (up to 2 GiB) before finding the file too short.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_progressive_read_fn(png, &load, infoReady, rowReady, nullptr);
    bool whole = feedUntilDone(png, info, file, &load);
    png_destroy_read_struct(&png, &info, nullptr);
    return whole;
}

}  // namespace

void user_warning_fn(png_struct_def* png_ptr, const char* warning_msg) {
    (void)png_ptr;
    (void)warning_msg;
}

Image* loadImage(const char* filename) {
    auto* image = static_cast<Image*>(std::malloc(sizeof(Image)));
    if (!image) return nullptr;
    image->pixels = nullptr;
    // At once, and only a regular file: a named pipe would make the open wait for ever.
    FILE* file = OpenAssetFile(filename);
    if (!file) {
        std::free(image);
        return nullptr;
    }
    bool loaded = readPng(file, image);
    std::fclose(file);
    if (loaded) return image;
    std::free(image->pixels);
    std::free(image);
    return nullptr;
}

void saveImage(const char* filename, const Color* pixels, int width, int height, int lineSize, int saveAlpha) {
    FILE* file = std::fopen(filename, "wb");
    if (!file) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        std::fclose(file);
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return;
    }
    // Set after setjmp and released on its error path, so volatile: a plain local
    // could read back as its value at setjmp time after the jump.
    png_bytep volatile row = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(row);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return;
    }
    png_init_io(png, file);
    // libpng refuses (through the error path) a width or height of 0 or less.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 saveAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    size_t channels = saveAlpha ? 4 : 3;
    row = static_cast<png_bytep>(std::malloc(size_t(width) * channels));
    if (!row) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return;
    }
    for (int y = 0; y < height; y++) {
        const Color* line = pixels + ptrdiff_t(y) * lineSize;
        png_bytep out = row;
        for (int x = 0; x < width; x++) {
            Color c = line[x];
            *out++ = png_byte(c);
            *out++ = png_byte(c >> 8);
            *out++ = png_byte(c >> 16);
            if (saveAlpha) *out++ = png_byte(c >> 24);
        }
        png_write_row(png, row);
    }
    std::free(row);
    row = nullptr;
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}
