// SPDX-License-Identifier: GPL-2.0-or-later
// Files a test writes: a scratch folder of its own, the names in a folder, and a file
// size limit for the test's process (a nearly full disk), pictures to write and the
// PNG files' pixels read back.
#pragma once
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>


namespace support {

inline std::string ScratchDir() {
    std::string pattern = testing::TempDir() + "tw_capture_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : testing::TempDir();
}

inline std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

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
