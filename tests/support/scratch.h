// SPDX-License-Identifier: GPL-2.0-or-later
// For the tests of file writers that run in the test's own process: a file size limit
// for it (a nearly full disk), pictures to write and the PNG files' pixels read back.
#pragma once
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace support {

// A file size limit for this process while it lives (SIGXFSZ ignored, so a write past
// it fails with EFBIG, as one on a full disk fails with ENOSPC).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

// A picture of `height` rows `stride` pixels apart, every pixel different.
inline std::vector<uint32_t> Pattern(int height, int stride) {
    std::vector<uint32_t> pixels(size_t(stride) * height);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint32_t(i * 2654435761u);
    return pixels;
}

// The PNG's pixels as RGBA words; alpha 0xFF throughout (the file has none).
inline bool DecodePng(const std::vector<uint8_t>& bytes, int* width, int* height, std::vector<uint32_t>* pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGBA;
    *width = int(image.width);
    *height = int(image.height);
    pixels->resize(size_t(image.width) * image.height);
    return png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr) != 0;
}

}  // namespace support
