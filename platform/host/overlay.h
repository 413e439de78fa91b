// SPDX-License-Identifier: GPL-2.0-or-later
// What the platform draws over the game's picture: the leave dialog (the picture dimmed
// and a small box asking whether to quit), boxes of text (the keys, what to do once the
// game has ended, the pause) and the recent messages along the bottom (the first
// start's hint among them).
// Pure drawing on a packed 480 x 272 picture of 0xAABBGGRR pixels with the debug
// screen's 8 x 8 font.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pspdisplay.h"

namespace console::host {

// The picture as the overlay and the back-ends keep it: the screen's visible pixels,
// packed without the frame buffer's spare line ends.
constexpr int kPictureWidth = PSP_SCREEN_WIDTH;
constexpr int kPictureHeight = PSP_SCREEN_HEIGHT;
// Characters on one line of the picture, margins kept.
constexpr int kColumns = 58;

enum class Place { Center, Top };

// A framed box with the lines, the first a title (centred); dims the picture first if
// asked. Lines longer than kColumns are cut.
void DrawPanel(uint32_t* picture, const std::vector<std::string>& lines, Place place, bool dim);

// Dims the picture and draws the leave dialog over it; with `reset` it says R plays
// again, with `settings` how to open the settings.
void DrawLeaveDialog(uint32_t* picture, bool reset = false, bool settings = false);

// The messages, oldest first, each on a dark strip along the bottom of the picture,
// long ones wrapped onto further lines.
void DrawMessages(uint32_t* picture, const std::vector<std::string>& messages);
// A message cut into lines of at most kColumns characters, at spaces where it can be.
std::vector<std::string> Wrap(const std::string& message);

}  // namespace console::host
