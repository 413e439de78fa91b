// Makes the game's five pictures (title, background, pin stack, pick, lock front) from
// code alone and writes them as PNG files into the folder it is given. Rests on the
// graphics module (createImage, the pixel operations, saveImage) and tools/pictures_*.h.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "graphics.h"
#include "pictures_layout.h"
#include "pictures_lock.h"
#include "pictures_parts.h"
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
    std::string path = (folder / picture.file).string();
    Image* image = createImage(picture.width, picture.height);
    if (!image) {
        std::fprintf(stderr, "make_pictures: no memory for %s\n", picture.file);
        return false;
    }
    picture.paint(image);
    std::error_code error;
    std::filesystem::remove(path, error);
    saveImage(path.c_str(), image->pixels, image->width, image->height, image->bufferWidth, picture.alpha ? 1 : 0);
    freeImage(image);
    auto size = std::filesystem::file_size(path, error);
    if (error || size == 0) {
        std::fprintf(stderr, "make_pictures: could not write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures OUTPUT_FOLDER\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "make_pictures: %s is not a folder\n", argv[1]);
        return 1;
    }
    for (const Picture& picture : kPictures)
        if (!makePicture(picture, folder)) return 1;
    std::printf("make_pictures: wrote %zu pictures to %s\n", std::size(kPictures), argv[1]);
    return 0;
}
