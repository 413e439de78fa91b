// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the game's five pictures (title, background, pin stack, pick, lock front) from
// code alone and writes them as PNG files into the folder it is given. Rests on the
// graphics module (createImage, the pixel operations, saveImage) and tools/pictures_*.h.
#include <cstdio>
#include <filesystem>

#include "graphics.h"
#include "pictures_layout.h"
#include "pictures_lock.h"
#include "pictures_parts.h"
#include "pictures_save.h"
#include "pictures_title.h"

namespace {

struct Picture {
    const char* file;
    int width, height;
    bool alpha;  // saved with its alpha channel
    void (*paint)(Image*);
};

constexpr Picture kPictures[] = {
    {"title.png", pictures::kScreenW, pictures::kScreenH, false, pictures::paintTitle},
    {"gbackground.png", pictures::kScreenW, pictures::kScreenH, false, pictures::paintBackground},
    {"lockmech.png", pictures::kPinWidth, pictures::kPinHeight, true, pictures::paintPinStack},
    {"lockpick.png", pictures::kPickWidth, pictures::kPickHeight, true, pictures::paintPick},
    {"lock.png", pictures::kLockWidth, pictures::kLockHeight, true, pictures::paintLock},
};

// Paints one picture and saves it; false, with one line on standard error, when the
// picture cannot be made or the file is not written.
bool makePicture(const Picture& picture, const std::filesystem::path& folder) {
    return pictures::savePicture("make_pictures", (folder / picture.file).string(), picture.file, picture.width,
                                 picture.height, picture.alpha, picture.paint);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (int status = pictures::outputFolder("make_pictures", argc, argv, &folder)) return status;
    for (const Picture& picture : kPictures)
        if (!makePicture(picture, folder)) return 1;
    std::printf("make_pictures: wrote %zu pictures to %s\n", std::size(kPictures), argv[1]);
    return 0;
}
