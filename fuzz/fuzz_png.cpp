// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target of the PNG loader: loadImage on arbitrary bytes; a picture that loads
// is written with saveImage (alpha kept) and loaded again, and must come back pixel
// for pixel. Rests on the graphics module (libpng) and fuzz_input.h.
#include <cstdio>

#include "fuzz_input.h"
#include "graphics.h"

namespace {

// True when both pictures have the same size and the same pixels inside it (the
// spare area of the buffers is no part of the picture).
bool SamePicture(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; y++) {
        const Color* rowA = a.pixels + size_t(y) * size_t(a.bufferWidth);
        const Color* rowB = b.pixels + size_t(y) * size_t(b.bufferWidth);
        for (int x = 0; x < a.width; x++)
            if (rowA[x] != rowB[x]) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image* image = loadImage(fuzz::StoreInput(data, size));
    if (!image) return 0;
    if (image->width < 1 || image->height < 1 || image->width > 512 || image->height > 512 ||
        image->bufferWidth < image->width || image->bufferHeight < image->height)
        fuzz::Fail("loadImage gave a picture of impossible size");

    const char* copyPath = fuzz::ScratchPath();
    saveImage(copyPath, image->pixels, image->width, image->height, image->bufferWidth, 1);
    Image* copy = loadImage(copyPath);
    if (!copy) fuzz::Fail("the picture written by saveImage does not load again");
    if (!SamePicture(*image, *copy)) fuzz::Fail("the picture loaded again differs from the one written");
    freeImage(copy);
    freeImage(image);
    return 0;
}
