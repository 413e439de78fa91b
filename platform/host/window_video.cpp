// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's picture (see window_video.h): finding a display, opening the
// window at a whole scale, full screen and back, showing a picture and saving it.
#include "host/window_video.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console.h"
#include "host/screenshot.h"
#include "host/user_folders.h"
#include "messages.h"

namespace console::window {
namespace {

using host::kPictureHeight;
using host::kPictureWidth;

constexpr int kTitleBarAllowance = 40;  // room left for the window's title bar

// The largest whole scale at which the picture, with `border` around it, fits the
// display's usable area.
int FittingScale(int border) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 2;
    int scale = std::min(usable.w / (kPictureWidth + 2 * border),
                         (usable.h - kTitleBarAllowance) / (kPictureHeight + 2 * border));
    return std::max(scale, 1);
}

// True when SDL found no display and fell back to a driver that shows nothing; a
// driver the user asked for by name (SDL_VIDEODRIVER) is taken as meant.
bool InvisibleVideoDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return true;
    bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return invisible && !(asked && std::strcmp(asked, driver) == 0);
}

// Why SDL found no display: the one named in the environment refused us, or none is named.
std::string NoDisplayReason() {
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::string("cannot connect to the display ") + value;
    }
    return "no display found";
}

// Which display SDL is to try. With no Wayland display named, SDL's Wayland driver is
// not probed (the Wayland library would print a line of its own about XDG_RUNTIME_DIR
// before ours); with no display named at all, none is tried.
bool ChooseVideoDriver() {
    auto named = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (named("SDL_VIDEODRIVER")) return true;  // the user's choice
    if (named("WAYLAND_DISPLAY")) return true;
    if (!named("DISPLAY")) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    return true;
}

}  // namespace

bool OpenVideo(Video& video, int scale, bool fullscreen) {
    if (!ChooseVideoDriver()) {
        Report("display", "cannot open a window (%s); run with --headless", NoDisplayReason().c_str());
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Report("display", "cannot open a window (%s: %s); run with --headless", NoDisplayReason().c_str(),
               SDL_GetError());
        return false;
    }
    if (InvisibleVideoDriver()) {
        Report("display", "cannot open a window (%s); run with --headless", NoDisplayReason().c_str());
        return false;
    }
    if (scale <= 0) scale = FittingScale(video.cueBorder);
    video.openedScale = scale;
    const int width = kPictureWidth + 2 * video.cueBorder, height = kPictureHeight + 2 * video.cueBorder;
    video.windowedWidth = width * scale;
    video.windowedHeight = height * scale;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    video.window = SDL_CreateWindow("Tumblerwerk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    video.windowedWidth, video.windowedHeight, flags);
    if (video.window) video.renderer = SDL_CreateRenderer(video.window, -1, 0);  // no vsync
    if (video.renderer) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        video.texture = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                          kPictureWidth, kPictureHeight);
    }
    if (!video.texture) {
        Report("display", "cannot open a window (%s); run with --headless", SDL_GetError());
        return false;
    }
    // The picture's alpha means nothing to the display: copy, don't blend.
    SDL_SetTextureBlendMode(video.texture, SDL_BLENDMODE_NONE);
    // Whole-number scaling with black bars, in the renderer's own (HiDPI) pixels.
    SDL_RenderSetLogicalSize(video.renderer, width, height);
    SDL_RenderSetIntegerScale(video.renderer, SDL_TRUE);
    SDL_SetWindowMinimumSize(video.window, width, height);
    SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
    return true;
}

void CloseVideo(Video& video) {
    if (video.texture) SDL_DestroyTexture(video.texture);
    if (video.renderer) SDL_DestroyRenderer(video.renderer);
    if (video.window) SDL_DestroyWindow(video.window);
    video.texture = nullptr;
    video.renderer = nullptr;
    video.window = nullptr;
}

bool Fullscreen(const Video& video) {
    return video.window && (SDL_GetWindowFlags(video.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool ToggleFullscreen(Video& video) {
    const bool on = !Fullscreen(video);
    if (on) SDL_GetWindowSize(video.window, &video.windowedWidth, &video.windowedHeight);
    SDL_SetWindowFullscreen(video.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Without a window manager nobody gives the window its old size back.
    if (!on) SDL_SetWindowSize(video.window, video.windowedWidth, video.windowedHeight);
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    return on;
}

void ShowPaceMark(Video& video, const std::string& mark) {
    if (mark == video.mark || !video.window) return;
    video.mark = mark;
    SDL_SetWindowTitle(video.window, mark.empty() ? "Tumblerwerk" : ("Tumblerwerk (" + mark + ")").c_str());
}

void SetWholeScale(Video& video, bool whole) {
    if (video.renderer) SDL_RenderSetIntegerScale(video.renderer, whole ? SDL_TRUE : SDL_FALSE);
}

int ResizedScale(const Video& video) {
    if (!video.window || Fullscreen(video)) return 0;
    int w = 0, h = 0;
    SDL_GetWindowSize(video.window, &w, &h);
    int scale = std::max(1, std::min(w / kPictureWidth, h / kPictureHeight));
    return scale == video.openedScale ? 0 : scale;
}

void ShowComposed(Video& video, Picture& picture, const host::Shell& shell,
                  const std::vector<std::string>& helpLines) {
    std::vector<std::string> lines = messages::Current();
    // In full screen the window's title, which shows the pace, is not seen: while the
    // player holds the game it says so along the bottom, with the messages.
    if (shell.onHold && Fullscreen(video)) lines.push_back(host::PaceMark(shell) + "   (P: go on)");
    const uint32_t* shown = host::Compose(shell, picture.shown, picture.composed, helpLines, lines);
    SDL_UpdateTexture(video.texture, nullptr, shown, kPictureWidth * 4);
    SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
    SDL_RenderClear(video.renderer);
    // The cue frame is the logical area around the picture: lit, the whole area is
    // filled and the picture covers all of it but the frame.
    const int b = video.cueBorder;
    if (b > 0 && video.cueFlash) {
        SDL_SetRenderDrawColor(video.renderer, 255, 214, 0, 255);  // amber
        const SDL_Rect all{0, 0, kPictureWidth + 2 * b, kPictureHeight + 2 * b};
        SDL_RenderFillRect(video.renderer, &all);
    }
    const SDL_Rect where{b, b, kPictureWidth, kPictureHeight};
    SDL_RenderCopy(video.renderer, video.texture, nullptr, b > 0 ? &where : nullptr);
    SDL_RenderPresent(video.renderer);
}

void ResetPicture(Picture& picture) {
    host::ResetPicture(picture.kept);
    picture.fresh = false;
    std::memset(picture.shown, 0, sizeof picture.shown);
}

bool StagePicture(Picture& picture, const uint32_t* pixels, bool noted) {
    std::lock_guard<std::mutex> lock(picture.mutex);
    const bool changed = host::KeepPicture(picture.kept, pixels, noted);
    picture.fresh = picture.fresh || changed;
    return changed;
}

bool TakePicture(Picture& picture) {
    std::lock_guard<std::mutex> lock(picture.mutex);
    if (!picture.fresh) return false;
    std::memcpy(picture.shown, picture.kept.pixels, sizeof picture.shown);
    picture.fresh = false;
    return true;
}

// Written on a thread of its own: a slow or hung disk never holds up the window (its
// close button included).
void SaveScreenshot(const Picture& picture) {
    auto pixels = std::make_shared<std::vector<uint32_t>>(std::begin(picture.shown), std::end(picture.shown));
    std::thread([pixels] {
        std::string folder = host::PicturesFolder();
        if (folder.empty()) {
            Report("screenshot", "cannot save: no home folder (set HOME or XDG_PICTURES_DIR)");
            return;
        }
        std::string error;
        std::string path = host::SaveScreenshot(folder, pixels->data(), &error);
        if (path.empty())
            Report("screenshot", "cannot write %s", error.c_str());
        else
            Report("screenshot", "saved %s", path.c_str());
    }).detach();
}

}  // namespace console::window
