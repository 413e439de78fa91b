// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's picture: the game's picture handed over at the vertical blanks,
// and the SDL window, its renderer and the streaming texture it is shown through,
// scaled by whole numbers with black bars, in a window or full screen; F12 saves it.
// Rests on SDL2's video and renderer, called from the event loop alone, as SDL's video
// wants; the console's threads only stage the picture (StagePicture).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/shell.h"

namespace console::window {

struct Video {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int openedScale = 0;                        // the window's scale as opened
    int windowedWidth = 0, windowedHeight = 0;  // the window's size before full screen
    std::string mark;                           // the pace shown in the title
    // Visible cues: a frame this many of the picture's pixels wide kept around it (set
    // before OpenVideo; 0: none, the window as without cues), lit while cueFlash.
    int cueBorder = 0;
    bool cueFlash = false;
};

// The frame's width around the picture while visible cues are on.
constexpr int kCueBorder = 4;

// Starts SDL's video and opens the window at `scale` (0: the largest whole scale that
// fits the display), full screen or not, the cue frame (video.cueBorder) around the
// picture. False when there is no display to show it
// on, reported in one line ("display: cannot open a window ..."); what was made is
// then left for CloseVideo.
bool OpenVideo(Video& video, int scale, bool fullscreen);
void CloseVideo(Video& video);

// Whether the window is full screen (SDL's window keeps it).
bool Fullscreen(const Video& video);
// Full screen on or off; a window coming back gets the size it had. Returns whether
// it is full screen now.
bool ToggleFullscreen(Video& video);
// The pace ("paused", "50 %") in the window's title, outside the picture: "Tumblerwerk
// (paused)"; empty: the name alone.
void ShowPaceMark(Video& video, const std::string& mark);
// The picture scaled by whole numbers only, with black bars (the settings' whole_scale),
// or to fill the window as far as its shape lets it.
void SetWholeScale(Video& video, bool whole);
// The whole scale of a window the player resized, to open at next time; 0 when it is
// full screen or as it was opened.
int ResizedScale(const Video& video);

// The game's picture on its way to the window.
struct Picture {
    // The picture handed over at the vertical blanks, waiting for the event loop.
    std::mutex mutex;
    host::KeptPicture kept;
    bool fresh = false;  // changed since the event loop took it
    // The event loop's.
    uint32_t shown[host::kPictureWidth * host::kPictureHeight] = {};  // the game's picture on show
    uint32_t composed[host::kPictureWidth * host::kPictureHeight] = {};
};
// Black, with nothing staged (a run's start).
void ResetPicture(Picture& picture);
// At a vertical blank, on the console's thread: stages the picture shown (see
// host::KeepPicture); true when it differs from the last one, so a still screen costs
// no drawing.
bool StagePicture(Picture& picture, const uint32_t* pixels, bool noted);
// Takes the staged picture for show; true when it is a new one.
bool TakePicture(Picture& picture);
// Shows the picture on show in the window, with the shell's panels (the help as
// `helpLines`) and the messages on show over it, in the cue frame (lit or black) when
// there is one.
void ShowComposed(Video& video, Picture& picture, const host::Shell& shell,
                  const std::vector<std::string>& helpLines);
// F12: the picture on show as the next numbered screenshot, said where on stderr.
void SaveScreenshot(const Picture& picture);

}  // namespace console::window
