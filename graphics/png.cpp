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

// Decodes the PNG file into the picture: its sizes and a new pixel buffer in
// image->pixels. False on any failure, with the read state released; the caller then
// releases the buffer (if any), the record and the file.
bool readPng(FILE* file, Image* image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_set_error_fn(png, nullptr, silentError, user_warning_fn);
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // A decoding error (not a PNG, truncated, corrupt) lands here. Nothing that this
    // path uses changes after setjmp: the pixel buffer is reached through the record.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_sig_bytes(png, 0);
    // Only IHDR, PLTE, tRNS, IDAT and IEND shape the pixels; every other chunk is
    // skipped unread. libpng would otherwise allocate and clear whatever length a text
    // or profile chunk claims (up to 2 GiB) before finding the file too short.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    png_uint_32 width, height;
    int bitDepth, colorType, interlace;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (width > kMaxLoadSize || height > kMaxLoadSize) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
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
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    void* pixels = nullptr;
    size_t bytes = size_t(image->bufferWidth) * size_t(image->bufferHeight) * sizeof(Color);
    if (png_get_rowbytes(png, info) != size_t(width) * 4 || posix_memalign(&pixels, 16, bytes) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image->pixels = static_cast<Color*>(pixels);
    // The spare area around the picture is drawn too (a blit of the screen's size from a
    // smaller picture): it is transparent black, as a new picture's, never what the
    // allocator left there.
    std::memset(pixels, 0, bytes);

    // Rows are decoded straight into the picture: an interlaced file fills each row
    // over several passes, each pass adding its pixels to what the row already holds.
    for (int pass = 0; pass < passes; pass++) {
        for (png_uint_32 y = 0; y < height; y++)
            png_read_row(png, reinterpret_cast<png_bytep>(image->pixels + size_t(y) * image->bufferWidth), nullptr);
    }
    // Nothing after the picture's rows is read: the chunks behind them change no pixel,
    // and the rest of the image data, however much it inflates to, costs nothing.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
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
