// SPDX-License-Identifier: GPL-2.0-or-later
// What the picture generators (make_pictures, make_icon) share around their painting:
// the output folder named on the command line, and a picture made, painted and saved
// as a PNG file. Each line on standard error starts with the tool's name.
#pragma once
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "graphics.h"

namespace pictures {

// The one argument, the folder to write into, in *folder: 0 when it is one; 2 after the
// usage line when there is not exactly one argument, 1 when it names no folder.
inline int outputFolder(const char* tool, int argc, char** argv, std::filesystem::path* folder) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", tool);
        return 2;
    }
    *folder = argv[1];
    std::error_code error;
    if (!std::filesystem::is_directory(*folder, error)) {
        std::fprintf(stderr, "%s: %s is not a folder\n", tool, argv[1]);
        return 1;
    }
    return 0;
}

// Makes a picture of width x height, paints it and saves it to path (with its alpha
// channel when `alpha`), in place of any file there. False, with one line on standard
// error, when there is no memory for it (the line names it as `name`) or the file is
// not written.
inline bool savePicture(const char* tool, const std::string& path, const std::string& name, int width, int height,
                        bool alpha, const std::function<void(Image*)>& paint) {
    Image* image = createImage(width, height);
    if (!image) {
        std::fprintf(stderr, "%s: no memory for %s\n", tool, name.c_str());
        return false;
    }
    paint(image);
    std::error_code error;
    std::filesystem::remove(path, error);
    saveImage(path.c_str(), image->pixels, image->width, image->height, image->bufferWidth, alpha ? 1 : 0);
    freeImage(image);
    auto size = std::filesystem::file_size(path, error);
    if (error || size == 0) {
        std::fprintf(stderr, "%s: could not write %s\n", tool, path.c_str());
        return false;
    }
    return true;
}

}  // namespace pictures
